// NPC chats and factions.
