// Items. Sub-database 5 receives the quality and legendary variants generated
// from these entries.

// The baseline item: a real entry that never drops by itself.
BaseItem {
    Type Item
    SpawnChance 0
}

// Parent of the ordinary items: magic allowed, and the words of the quality
// grades that name the generated variants ("SwordBriar-Fine").
ItemCommonBase {
    Base BaseItem
    BaseOnly 1
    ModifiersAllowed 1
    QualityTerrible Shoddy
    QualityPoor Worn
    QualityGood Fine
    QualityExcellent Masterwork
}
