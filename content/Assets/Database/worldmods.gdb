// World modifiers: rules that hold for one whole world. The pace choices of
// a new world add one of the pace modifiers each; the others are drawn at
// random by their SpawnChance (between MinWorldModifiers and
// MaxWorldModifiers of them).

WorldModifierBase {
    BaseOnly 1
    Type WorldModifier
    SpawnChance 0
}

// ---- The pace of quests and events ----
WorldModifierVerySlowPace {
    Base WorldModifierBase
    Name "$$WorldModifierVerySlowPace$$"
    ModifiedNumberMultQuests -1
    ModifiedNumberMultEvents -1
    ModifiedNumberMultQuestEventTime 1
}

WorldModifierSlowPace {
    Base WorldModifierBase
    Name "$$WorldModifierSlowPace$$"
    ModifiedNumberMultQuests -0.5
    ModifiedNumberMultEvents -0.5
    ModifiedNumberMultQuestEventTime 0.5
}

// The steady pace changes nothing; it names the choice among the others.
WorldModifierNormalPace {
    Base WorldModifierBase
    Name "$$WorldModifierNormalPace$$"
}

WorldModifierFastPace {
    Base WorldModifierBase
    Name "$$WorldModifierFastPace$$"
    ModifiedNumberMultQuests 0.5
    ModifiedNumberMultEvents 0.5
    ModifiedNumberMultQuestEventTime -0.5
}

WorldModifierVeryFastPace {
    Base WorldModifierBase
    Name "$$WorldModifierVeryFastPace$$"
    ModifiedNumberMultQuests 1
    ModifiedNumberMultEvents 1
    ModifiedNumberMultQuestEventTime -1
}

// ---- The pace of the town's life ----
WorldModifierSlowNpcPace {
    Base WorldModifierBase
    Name "$$WorldModifierSlowNpcPace$$"
    ModifiedNumberMultActivityTime 0.5
}

WorldModifierNormalNpcPace {
    Base WorldModifierBase
    Name "$$WorldModifierNormalNpcPace$$"
}

WorldModifierFastNpcPace {
    Base WorldModifierBase
    Name "$$WorldModifierFastNpcPace$$"
    ModifiedNumberMultActivityTime -0.5
}

// ---- Monsters ----
WorldModifierDangerousMonsters {
    Base WorldModifierBase
    Name "$$WorldModifierDangerousMonsters$$"
    ModifiedNumberMultMonsterRarity 0.5
    ModifiedNumberMultExperience 0.25
}

// ---- Drawn at random ----
// Food costs half as much again.
WorldModifierLeanHarvest {
    Base WorldModifierBase
    Name "$$WorldModifierLeanHarvest$$"
    SpawnChance 1
    FoodPriceMult 1.5
}

// The dead do not rest: uprisings come more often.
WorldModifierRestlessDead {
    Base WorldModifierBase
    Name "$$WorldModifierRestlessDead$$"
    SpawnChance 1
    MinPlayerLevel 2
    QuestType QuestUprisingUndead
    QuestExtraChance 2
}

// Somewhere lies more money than usual; nobody is told.
WorldModifierHiddenHoard {
    Base WorldModifierBase
    Name "$$WorldModifierHiddenHoard$$"
    SpawnChance 0.5
    Secret 1
    ModifiedNumberMultMoney 0.5
}
