// Magic modifiers.

ModifierBase {
    Type MagicModifier
    BaseOnly 1
    RequirementsMult 1.0
}
