# the spear in a game that phrases each outcome two ways
hit:  You attack the {monster} with your spear, striking for {damage} damage.
hit:  You use your spear to strike the {monster} for {damage} damage.
miss: You attack the {monster} with your spear, but miss.
miss: You use your spear, but nothing hits the {monster}.
