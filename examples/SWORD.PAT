# What the weapon file 'SWORD.CFG' and the monster file 'ORCS.DAT' say, as braxmore reads them
rules: classic
miss: You swing at
hit: You slash
crit: You critically slash
backstab: You surprise
missed-backstab: You lunge at
monster: dark avenger
monster: orc
monster: goblin
monster: cave bear
