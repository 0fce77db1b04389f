// The expansion's entries.

// The expansion's data belong to this data version too.
GameSystemExp overrides GameSystem {
    ExpansionMinVersion1 1.029
}
