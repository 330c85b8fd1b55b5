# What SWORD.CFG and ORCS.DAT say, as a pattern file: each text anywhere in the line, the
# damage before " damage", and the monster's name anywhere in the line.
miss: You swing at
hit: You slash{*} {damage} damage
crit: You critically slash{*} {damage} damage
backstab: You surprise{*} {damage} damage
missed-backstab: You lunge at
monster: dark avenger
monster: orc
monster: goblin
monster: cave bear
