/*
 * Creates and deletes the shared template tables and hooks the status effect maker into
 * SkillDefinition.
 */
#include "shared/SharedModels.h"

#include "shared/ModifierTemplate.h"
#include "shared/StatusEffectBase.h"

OwnedStatusEffect* makeSkillStatusEffect(DatabaseEntry* entry) {
    auto* effect = new StatusEffectBase();
    effect->setEntry(entry, 1, nullptr);
    return effect;
}

void installSharedModels() {
    // Tables that already exist are kept, so a repeated install does not leak them.
    if (!gStatusEffectTemplates) gStatusEffectTemplates = createStatusEffectTemplates();
    if (!gModifierTemplates) gModifierTemplates = createModifierTemplates();
    SkillDefinition::statusEffectMaker = &makeSkillStatusEffect;
}

void removeSharedModels() {
    // Unhooked first, so that SkillDefinition no longer holds the maker when the templates go.
    SkillDefinition::statusEffectMaker = nullptr;
    deleteStatusEffectTemplates(gStatusEffectTemplates);
    gStatusEffectTemplates = nullptr;
    deleteModifierTemplates(gModifierTemplates);
    gModifierTemplates = nullptr;
}
