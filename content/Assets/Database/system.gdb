// Singleton entries: the game rules and the settings of single systems.

// The game rules. The data version must match the program's.
GameSystem {
    Version "1.029"
}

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
