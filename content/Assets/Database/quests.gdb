// Quest definitions and unlocks.

QuestCommon {
    Type Quest
    BaseOnly 1
}
