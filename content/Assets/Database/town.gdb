// NPC chats and factions.

// ---- Factions ----
// The heroes travel as the wayfarers; the townsfolk and they like each other.
// The bog's mirefolk and the restless dead hate each other and may go to war;
// every monster faction hates the wayfarers and the town.
FactionWayfarers {
    Type Faction
    Name "Wayfarers"
    DefaultReputation 50
    ReputationWith FactionTown
    ReputationFactionTown 70
}

FactionTown {
    Type Faction
    Name "Vale Folk"
    DefaultReputation 50
    ReputationWith FactionWayfarers
    ReputationFactionWayfarers 70
}

FactionMirefolk {
    Type Faction
    Name "Mirefolk"
    DefaultReputation 50
    CanGoToWar 1
    ReputationWith FactionRestless
    ReputationFactionRestless 10
    ReputationWith FactionWayfarers
    ReputationFactionWayfarers 10
    ReputationWith FactionTown
    ReputationFactionTown 10
}

FactionRestless {
    Type Faction
    Name "Restless Dead"
    DefaultReputation 50
    CanGoToWar 1
    ReputationWith FactionMirefolk
    ReputationFactionMirefolk 10
    ReputationWith FactionWayfarers
    ReputationFactionWayfarers 10
    ReputationWith FactionTown
    ReputationFactionTown 10
}

FactionKiln {
    Type Faction
    Name "Kiln Hounds"
    DefaultReputation 50
    ReputationWith FactionWayfarers
    ReputationFactionWayfarers 10
    ReputationWith FactionTown
    ReputationFactionTown 10
}
