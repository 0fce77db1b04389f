// Objects, chests, doors, torches, traps, hazards, projectiles, special rooms.
