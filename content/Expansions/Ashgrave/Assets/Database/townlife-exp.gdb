// Town life of the expansion: the crimes, the activities of the town's
// people and their personalities. Player-facing texts are tokens.

CrimeTheft {
    Type Crime
    Text "$$CrimeTheft$$"
    VictimReputationChange -20
    TownReputationChange -10
    CaughtHappinessChange -15
    FineMult 2
}

CrimeBrawling {
    Type Crime
    Text "$$CrimeBrawling$$"
    VictimReputationChange -10
    TownReputationChange -4
    CaughtHappinessChange -5
    FineMult 0.5
}

// Who may start an activity: happiness from "MinHappiness" to
// "MaxHappiness", money within "MinMoneyMult" to "MaxMoneyMult" times the
// average money of the NPC's level.
ActivityFishing {
    Type Activity
    NeedNpcType Normal
    UseWeight 3
    MinHappiness 0
    MaxHappiness 100
    MinMoneyMult 0
    MaxMoneyMult 5
    HappinessChange 5
    ChanceToContinue 0.5
    ContinueTime 120
    MoneyChangeMinMult 0.1
    MoneyChangeMaxMult 0.5
    PrintText "$$ActivityFishing$$"
}

ActivityPraying {
    Type Activity
    NeedNpcType Normal
    UseWeight 2
    MinHappiness -100
    MaxHappiness 50
    MinMoneyMult 0
    MaxMoneyMult 100
    HappinessChange 8
    ContinueTime 60
    StatusEffectName StatusEffectBlessed
    StatusEffectChance 0.2
    QuestName QuestLostPilgrim
    PrintText "$$ActivityPraying$$"
}

ActivityDrinking {
    Type Activity
    NeedNpcType Normal
    UseWeight 4
    MinHappiness -100
    MaxHappiness 100
    MinMoneyMult 0.5
    MaxMoneyMult 100
    HappinessChange 6
    ChanceToContinue 0.3
    ContinueTime 90
    MoneyChangeMinMult -0.3
    MoneyChangeMaxMult -0.1
    RandomTargetNpc 1
    WalkToTarget 1
    PickTargetMultCloseDistance 1
    PickTargetMultGoodReputation 0.5
    ReputationChange 2
    ReputationChangeTarget 2
    PrintText "$$ActivityDrinking$$"
}

// A drinking bout that ends in a brawl: a crime.
ActivityBrawling {
    Base ActivityDrinking
    UseWeight 1
    MaxHappiness 20
    HappinessChange -5
    TargetHappinessChange -10
    ReputationChange -15
    ReputationChangeTarget -15
    Crime CrimeBrawling
    PrintText "$$ActivityBrawling$$"
}

ActivityPickpocket {
    Type Activity
    NeedNpcType Normal
    UseWeight 1
    MinHappiness -100
    MaxHappiness 0
    MinMoneyMult 0
    MaxMoneyMult 0.5
    Steal 1
    StealSuccessChance 0.4
    StealNormalMult 0.2
    StealMinMult 0.05
    RandomTargetNpc 1
    WalkToTarget 1
    PickTargetMultMoreMoney 1
    Crime CrimeTheft
    QuestName QuestEvidenceTheft
    PrintText "$$ActivityPickpocket$$"
}

// A personality changes the chance of the activities it names by
// "ModifiedActivityChanceMult": 1 doubles it, -1 halves it. An activity
// named here also covers the activities it is based on.
PersonalityCheerful {
    Type Personality
    SpawnChance 3
    NpcChat ChatGreetingCheerful
    NpcChat ChatHaggle
    NpcChat ChatRumourBarrows
    IncompatiblePersonality PersonalitySurly
    ModifiedActivityName ActivityFishing
    ModifiedActivityChanceMult 0.5
    ModifiedActivityName ActivityBrawling
    ModifiedActivityChanceMult -1
}

PersonalitySurly {
    Type Personality
    SpawnChance 2
    NpcChat ChatGreetingSurly
    NpcChat ChatHaggle
    IncompatiblePersonality PersonalityCheerful
    IncompatiblePersonality PersonalityPious
    ModifiedActivityName ActivityBrawling
    ModifiedActivityChanceMult 1
}

PersonalityPious {
    Type Personality
    SpawnChance 2
    NpcChat ChatBlessing
    NpcChat ChatGreetingCheerful
    IncompatiblePersonality PersonalitySurly
    IncompatiblePersonality PersonalityGreedy
    ModifiedActivityName ActivityPraying
    ModifiedActivityChanceMult 2
    ModifiedActivityName ActivityDrinking
    ModifiedActivityChanceMult -0.5
}

PersonalityGreedy {
    Type Personality
    SpawnChance 1
    NpcChat ChatHaggle
    NpcChat ChatRumourBarrows
    IncompatiblePersonality PersonalityPious
    ModifiedActivityName ActivityPickpocket
    ModifiedActivityChanceMult 1.5
}

// Started by a pickpocket's theft: the hero may find the evidence.
QuestEvidenceTheft {
    Base QuestCommon
    QuestType Evidence
    NeedNpcType Steward
    ReturnNpcType Steward
    Crime CrimeTheft
    MinTime 600
    MaxTime 1200
    TitleText QuestEvidenceTheftTitle
    Text QuestEvidenceTheftText
}
