// The quests of the Fallow Vale, on QuestCommon (quests.gdb). Random quests
// are offered by weight ("RandomQuestChance"), world events by
// "RandomEventChance". Texts are tokens; a quest's follow-ups are named and
// found when they start.

QuestTutorialArm {
    Base QuestCommon
    QuestType TutorialEquipWeapon
    AutoGiveToPlayer 1
    AutoShowQuest 1
    ActiveQuest 1
    TitleText "$$QuestTutorialArmTitle$$"
    Text "$$QuestTutorialArmText$$"
    SolveText "$$QuestTutorialArmSolved$$"
    NextQuest QuestTutorialAsk
    XpMinRewardPerMonster 10
    XpMaxRewardPerMonster 10
}

QuestTutorialAsk {
    Base QuestCommon
    QuestType TutorialGetQuest
    AutoGiveToPlayer 1
    ActiveQuest 1
    TitleText "$$QuestTutorialAskTitle$$"
    Text "$$QuestTutorialAskText$$"
    TutorialEnd 1
}

QuestCullMirelings {
    Base QuestCommon
    QuestType KillMonsters
    NeedNpcType Warmaster
    ReturnNpcType Warmaster
    ReturnForReward 1
    RandomQuestChance 3
    MinCount 6
    MaxCount 12
    MinCountMult 0.8
    MaxCountMult 1.2
    DungeonCountMult 1.5
    DefaultMonsterArchetype ArchetypeMireling
    NeedsMonsterType 1
    XpMinRewardPerMonster 4
    XpMaxRewardPerMonster 8
    MoneyRewardMinMultiplier 1
    MoneyRewardMaxMultiplier 2
    WeaponReward 1
    MagicChance 30
    MinTime 1800
    MaxTime 3600
    ShowTime 1
    ReputationChangeSuccess 2
    ReputationChangeFail -1
    TitleText "$$QuestCullMirelingsTitle$$"
    Text "$$QuestCullMirelingsText$$"
    SolveText "$$QuestCullMirelingsSolved$$"
    LateText "$$QuestLate$$"
}

// A variant: the same quest hunting only the skulkers.
QuestCullSkulkers {
    Base QuestCullMirelings
    VariantChance 1
    DefaultMonster MonsterMireling2
    MinCount 4
    MaxCount 8
}

QuestReedShards {
    Base QuestCommon
    QuestType MonsterQuestItem
    NeedNpcType Apothecary
    ReturnNpcType Apothecary
    ReturnForReward 1
    RandomQuestChance 2
    Count 1
    DefaultMonsterArchetype ArchetypeReedArcher
    DefaultItem LetterSealed
    ArmorReward 1
    MagicChance 50
    TitleText "$$QuestReedShardsTitle$$"
    Text "$$QuestReedShardsText$$"
    SolveText "$$QuestReedShardsSolved$$"
}

QuestLostPilgrim {
    Base QuestCommon
    QuestType RescueNpc
    NeedNpcType Steward
    ReturnNpcType Steward
    RandomQuestChance 2
    NeedRandomNpcName 1
    NeedRandomNpcGender 1
    MalePronoun "$$PronounHe$$"
    FemalePronoun "$$PronounShe$$"
    MoneyRewardMinMultiplier 2
    MoneyRewardMaxMultiplier 3
    MinTime 1200
    MaxTime 2400
    TitleText "$$QuestLostPilgrimTitle$$"
    Text "$$QuestLostPilgrimText$$"
    NpcDiedText "$$QuestLostPilgrimDied$$"
}

QuestClearCopse {
    Base QuestCommon
    QuestType ClearLevel
    NeedNpcType Warmaster
    ReturnNpcType Warmaster
    RandomQuestChance 1
    AboveGroundOnly 1
    XpMinRewardPerMonster 3
    XpMaxRewardPerMonster 5
    ScoreBase 50
    ScorePerCount 5
    TitleText "$$QuestClearCopseTitle$$"
    Text "$$QuestClearCopseText$$"
}

QuestBoss {
    Base QuestCommon
    QuestType Boss
    Boss 1
    Important 1
    Announce 1
    HasUniqueMonster 1
    DefaultMonster MonsterKilnWarden
    AnnounceText "$$QuestBossAnnounce$$"
    TitleText "$$QuestBossTitle$$"
    Text "$$QuestBossText$$"
    KilledText "$$QuestBossKilled$$"
    ScoreBase 500
}

QuestUniqueMonsterSpotted {
    Base QuestCommon
    QuestType UniqueMonsterSpotted
    EventOnly 1
    RandomEventChance 1
    HasUniqueMonster 1
    MinEventTime 600
    MaxEventTime 1200
    AnnounceText "$$QuestUniqueSpottedAnnounce$$"
    TitleText "$$QuestUniqueSpottedTitle$$"
}

QuestUprisingUndead {
    Base QuestCommon
    QuestType Uprising
    EventOnly 1
    Announce 1
    RandomEventChance 2
    UprisingChance 0.5
    SpreadChance 0.2
    MinEventTime 300
    MaxEventTime 900
    DefaultMonsterArchetype ArchetypeHusk
    OnFailQuestName QuestUprisingUndead
    OnFailQuestChance 0.25
    AnnounceText "$$QuestUprisingAnnounce$$"
    EventText "$$QuestUprisingEvent$$"
    EndText "$$QuestUprisingEnd$$"
}

// Asked when a hero reports a found letter; the answer decides the follow-up.
QuestSealedLetter {
    Base QuestCommon
    QuestType Delivery
    NeedNpcType Steward
    QuestGiverQuestion 1
    QuestionFormat "$$QuestSealedLetterQuestion$$"
    AnswerFormat "$$AnswerDeliver$$"
    AnswerFormat "$$AnswerKeep$$"
    OnAnswer0QuestName QuestTutorialAsk
    OnAnswer0QuestChance 1
    OnAnswer1QuestName QuestLostPilgrim
    OnAnswer1QuestChance 0.5
    OnAnswer1QuestOnlyOne 1
    TitleText "$$QuestSealedLetterTitle$$"
}
