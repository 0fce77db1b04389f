// Singleton entries: the game rules and the settings of single systems.

// The game rules (GameSystem) have a file of their own: gamesystem.gdb.

// Filled as the systems that read them arrive.
SpawnSystem {
}

LightingSystem {
}

UISystem {
}

HelpTopics {
}

CombatSystem {
}

FactionSystem {
}

Weather {
}

DialogSoundSystem {
}
