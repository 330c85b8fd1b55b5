hit: You slash into {monster} with a dwarven battleaxe.
hit: You swing a dwarven battleaxe at {monster} with all your might.
then crit: You have scored {*}CRITICAL hit!
monster: muscular mountain lion
monster: Mhun bodyguard
