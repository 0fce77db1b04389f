// Quest definitions and unlocks.

// The baseline quest: a real quest of no kind that is never offered. Every
// quest derives from it through QuestCommon; it names the enumerations a
// quest may leave out, so that nothing is reported for them.
BaseQuest {
    Type Quest
    QuestType None
    NpcReward None
    ReturnNpcType None
    NeedNpcType None
    MinItemRarity Normal
}

QuestCommon {
    Base BaseQuest
    Type Quest
    BaseOnly 1
}
