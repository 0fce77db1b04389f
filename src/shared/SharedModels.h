#pragma once
// What the shared models give the layers below them while they run, set up
// by their row of the system table before the game data load: the maker of
// the skill definitions' status effects, the status effects' per-entry
// templates and the magic modifiers' templates. Removing takes them away again.
#include "gamedata/SkillDefinition.h"

void installSharedModels();
void removeSharedModels();

// The maker installed: a new StatusEffectBase given the entry at a stack
// count of 1.
OwnedStatusEffect* makeSkillStatusEffect(DatabaseEntry* entry);
