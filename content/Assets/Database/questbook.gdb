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
    TitleText QuestTutorialArmTitle
    Text QuestTutorialArmText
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
    TitleText QuestTutorialAskTitle
    Text QuestTutorialAskText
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
    UseDifficultyTimeMult 1
    HasWorldLevel 1
    ReputationChangeSuccess 2
    ReputationChangeFail -1
    TitleText QuestCullMirelingsTitle
    Text QuestCullMirelingsText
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
    DefaultMonsterArchetype ArchetypeMireling
    DefaultItem LetterSealed
    ArmorReward 1
    ChestReward ChestIronbound
    TalkToText QuestReedShardsTalkTo
    MagicChance 50
    TitleText QuestReedShardsTitle
    Text QuestReedShardsText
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
    TitleText QuestLostPilgrimTitle
    Text QuestLostPilgrimText
    NpcDiedText "$$QuestLostPilgrimDied$$"
}

QuestClearCopse {
    Base QuestCommon
    QuestType ClearLevel
    NeedNpcType Warmaster
    ReturnNpcType Warmaster
    RandomQuestChance 1
    AboveGroundOnly 1
    HasWorldLevel 1
    Optional 1
    MinCount 1
    MaxCount 1
    XpMinRewardPerMonster 3
    XpMaxRewardPerMonster 5
    ScoreBase 50
    ScorePerCount 5
    TitleText QuestClearCopseTitle
    Text QuestClearCopseText
}

QuestBoss {
    Base QuestCommon
    QuestType Boss
    Boss 1
    Important 1
    Announce 1
    HasUniqueMonster 1
    DefaultMonster MonsterKilnWarden
    AnnounceText QuestBossAnnounce
    TitleText QuestBossTitle
    Text QuestBossText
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
    AnnounceText QuestUniqueSpottedAnnounce
    TitleText QuestUniqueSpottedTitle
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
    AnnounceText QuestUprisingAnnounce
    EventText "$$QuestUprisingEvent$$"
    EndText "$$QuestUprisingEnd$$"
}

// Asked when a hero reports a found letter; the answer decides the follow-up.
QuestSealedLetter {
    Base QuestCommon
    QuestType Delivery
    NeedNpcType Steward
    QuestGiverQuestion 1
    QuestionFormat QuestSealedLetterQuestion
    AnswerFormat AnswerDeliver
    AnswerFormat AnswerKeep
    OnAnswer0QuestName QuestTutorialAsk
    OnAnswer0QuestChance 1
    OnAnswer1QuestName QuestLostPilgrim
    OnAnswer1QuestChance 0.5
    OnAnswer1QuestOnlyOne 1
    TitleText QuestSealedLetterTitle
}

// A blade for hire: the recruit's level is rolled around the quest's, and
// the recruit joins once enough mirelings have fallen.
QuestHireBlade {
    Base QuestCommon
    QuestType Recruit
    NeedNpcType Warmaster
    ReturnNpcType Warmaster
    RandomQuestChance 1
    NeedRandomNpcName 1
    NeedRandomNpcGender 1
    MinLevelChange -1
    MaxLevelChange 2
    MinCount 3
    MaxCount 5
    DefaultMonsterArchetype ArchetypeMireling
    NeedsMonsterType 1
    XpMinRewardPerMonster 2
    XpMaxRewardPerMonster 4
    HasWorldLevel 1
    TitleText QuestHireBladeTitle
    Text QuestHireBladeText
}

// Old Marrow holds a townsman for ransom: pay, or go and get him back.
QuestRansom {
    Base QuestCommon
    QuestType Kidnapping
    NeedNpcType Steward
    ReturnNpcType Steward
    RandomQuestChance 1
    DefaultMonster MonsterHuskOldMarrow
    NeedsMonsterType 1
    HasUniqueMonster 1
    CostMinMultiplier 2
    CostMaxMultiplier 4
    XpMinRewardPerMonster 20
    XpMaxRewardPerMonster 30
    MoneyRewardMinMultiplier 1
    MoneyRewardMaxMultiplier 2
    ReputationChangeSuccess 3
    QuestGiverQuestion 1
    QuestionFormat QuestRansomQuestion
    AnswerFormat QuestRansomPay
    AnswerFormat QuestRansomRefuse
    TitleText QuestRansomTitle
    Text QuestRansomText
}

// A pilgrim walks from one level down to the next and wants company.
QuestEscortPilgrim {
    Base QuestCommon
    QuestType Escort
    NeedNpcType Steward
    ReturnNpcType Steward
    RandomQuestChance 1
    NeedRandomNpcName 1
    NeedRandomNpcGender 1
    HasWorldLevel 1
    CostMinMultiplier 0.5
    CostMaxMultiplier 1
    XpMinRewardPerMonster 15
    XpMaxRewardPerMonster 25
    MoneyRewardMinMultiplier 2
    MoneyRewardMaxMultiplier 3
    TitleText QuestEscortPilgrimTitle
    Text QuestEscortPilgrimText
}

// Two named mirelings lead the raids; both must fall.
QuestMireRaiders {
    Base QuestCommon
    QuestType KillMonsterGroup
    NeedNpcType Warmaster
    ReturnNpcType Warmaster
    ReturnForReward 1
    RandomQuestChance 1
    DefaultMonsterArchetype ArchetypeMireling
    NeedsMonsterType 1
    HasWorldLevel 1
    XpMinRewardPerMonster 10
    XpMaxRewardPerMonster 14
    MoneyRewardMinMultiplier 1
    MoneyRewardMaxMultiplier 1.5
    TitleText QuestMireRaidersTitle
    Text QuestMireRaidersText
}

// Someone wants Old Marrow dead for what he did; the reason is rolled.
QuestMarrowRevenge {
    Base QuestCommon
    QuestType Revenge
    NeedNpcType Apothecary
    ReturnNpcType Apothecary
    ReturnForReward 1
    ReturnToSpecificNpc 1
    RandomQuestChance 1
    NeedRandomNpcName 1
    NeedRandomNpcGender 1
    DefaultMonster MonsterHuskOldMarrow
    NeedsMonsterType 1
    HasUniqueMonster 1
    HasWorldLevel 1
    XpMinRewardPerMonster 30
    XpMaxRewardPerMonster 40
    MoneyRewardMinMultiplier 2
    MoneyRewardMaxMultiplier 3
    TextList "$$RevengeCauseFarm$$"
    TextList "$$RevengeCauseBrother$$"
    TitleText QuestMarrowRevengeTitle
    Text QuestMarrowRevengeText
}
