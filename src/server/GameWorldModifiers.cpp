// The Game's side of world modifiers: the active list, adding and removing
// by name, the numbers every chance passes through, the extra quest and
// event tables and the price factors the modifiers keep.
#include <algorithm>
#include <string>
#include <vector>

#include "engine/console/UserVarSystem.h"
#include "engine/data/Database.h"
#include "engine/data/DatabaseEntry.h"
#include "engine/data/LocalizationTokens.h"
#include "gamedata/GameData.h"
#include "server/Game.h"
#include "worldgen/World.h"

namespace {
// A missing database and an unknown name both come back as null, so the callers here need one test
// for the two cases.
DatabaseEntry* entryOrNull(const std::string& name) { return gDatabase ? gDatabase->findEntry(name) : nullptr; }

// Keeps three things in step: entries[i] belongs to weights[i], and total is the sum of the
// weights. Adding weights 2 and 3 to an empty table leaves a total of 5. A weight of zero or less,
// or a name without an entry, changes nothing, so total counts listed entries alone. The same
// entry may be added more than once.
void addWeighted(std::vector<DatabaseEntry*>& entries, std::vector<float>& weights, float& total,
                 const std::string& name, float weight) {
    if (weight <= 0.0f) return;
    DatabaseEntry* entry = entryOrNull(name);
    if (!entry) return;
    entries.push_back(entry);
    weights.push_back(weight);
    total += weight;
}

// Takes out the first row whose entry and weight both match. The weight is compared exactly, so
// the caller must pass the same number it added with. Duplicates go one per call, and a pair that
// is not listed leaves the total alone.
void removeWeighted(std::vector<DatabaseEntry*>& entries, std::vector<float>& weights, float& total,
                    const std::string& name, float weight) {
    if (weight <= 0.0f) return;
    const DatabaseEntry* entry = entryOrNull(name);
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i] != entry || weights[i] != weight) continue;
        entries.erase(entries.begin() + std::ptrdiff_t(i));
        weights.erase(weights.begin() + std::ptrdiff_t(i));
        total -= weight;
        return;
    }
}

// Multiplies to apply and divides to take back: a factor of 1 scaled by 1.5 becomes 1.5, and the
// removal brings it back to 1. A multiplier of 0 counts as no change, which also keeps the removal
// from dividing by zero.
void scale(float& factor, float multiplier, bool apply) {
    if (multiplier == 0.0f || multiplier == 1.0f) return;
    factor = apply ? factor * multiplier : factor / multiplier;
}

int32_t firstLevelMonsterLevel() { return gWorld && gWorld->getLevelCount() > 0 ? gWorld->getLevelMonsterLevel(0) : 1; }
}  // namespace

// The modifiers work in list order on one running value, so each sees what the ones before it made
// of the number. With an empty list the value comes back unchanged.
float Game::applyWorldModifiers(float value, int32_t modifiedChanceType) {
    for (const auto& modifier : worldModifiers) modifier->modifyNumber(modifiedChanceType, value);
    return value;
}

float Game::modifyActivityChance(const DatabaseEntry* activity, Actor* actor, float chance) const {
    for (const auto& modifier : worldModifiers) modifier->modifyActivityChance(activity, chance);
    // The actor's enhancements change the result with the creatures' work.
    (void)actor;
    return chance;
}

// Covers the whole list at once; addWorldModifier already makes this call for the modifier it
// adds.
void Game::applyWorldModifierEffects() {
    for (const auto& modifier : worldModifiers) modifier->applyChanceChanges();
}

// Does not ask canAddWorldModifier, so a caller that wants that rule kept must ask first. A name
// that yields no modifier is ignored.
void Game::addWorldModifier(const std::string& entryName) {
    std::unique_ptr<WorldModifier> modifier(WorldModifier::createFromEntry(entryOrNull(entryName)));
    if (!modifier) return;
    // Comes before the push because the move leaves the local pointer empty.
    modifier->applyChanceChanges();
    worldModifiers.push_back(std::move(modifier));
}

// Removes the first modifier made from this entry; a second one of the same entry stays until the
// next call.
void Game::removeWorldModifier(const std::string& entryName) {
    const DatabaseEntry* entry = entryOrNull(entryName);
    if (!entry) return;
    for (auto it = worldModifiers.begin(); it != worldModifiers.end(); ++it) {
        if ((*it)->getEntry() != entry) continue;
        (*it)->removeChanceChanges();
        // Erasing destroys the modifier, so its changes are taken back first. The loop's iterator
        // is no longer valid afterwards, hence the immediate return.
        worldModifiers.erase(it);
        return;
    }
}

bool Game::canAddWorldModifier(const std::string& entryName) const {
    return WorldModifier::canAddByName(entryName, worldModifiers, firstLevelMonsterLevel());
}

void Game::addWorldModifiersFromUserVars() {
    if (!gUserVarSystem) return;
    static const std::string kPrefix = "WorldModifier_";
    std::vector<UserVar*> vars;
    gUserVarSystem->collectVarsWithPrefix(kPrefix, vars);
    // A variable WorldModifier_Abc with a non-zero value adds the modifier Abc. A zero value
    // switches it off, and a name that is just the prefix is skipped because no entry name is
    // left.
    for (const UserVar* var : vars)
        if (var && var->intValue != 0 && var->name.size() > kPrefix.size())
            addWorldModifier(var->name.substr(kPrefix.size()));
}

bool Game::isNpcTypeDisallowedAtStart(int32_t npcType) const {
    for (const auto& modifier : worldModifiers)
        for (int32_t disallowed : modifier->disallowedNpcTypes)
            if (disallowed == npcType) return true;
    return false;
}

// One objecting modifier is enough to refuse; an empty list allows the quest.
bool Game::allowsHighStressQuest() const {
    return std::none_of(worldModifiers.begin(), worldModifiers.end(),
                        [](const auto& modifier) { return modifier->preventsHighStressQuests; });
}

void Game::addExtraQuest(const std::string& entryName, float weight) {
    addWeighted(extraQuests, extraQuestWeights, extraQuestTotal, entryName, weight);
}

void Game::removeExtraQuest(const std::string& entryName, float weight) {
    removeWeighted(extraQuests, extraQuestWeights, extraQuestTotal, entryName, weight);
}

void Game::addExtraEvent(const std::string& entryName, float weight) {
    addWeighted(extraEvents, extraEventWeights, extraEventTotal, entryName, weight);
}

void Game::removeExtraEvent(const std::string& entryName, float weight) {
    removeWeighted(extraEvents, extraEventWeights, extraEventTotal, entryName, weight);
}

// To undo an earlier call, pass the same three factors with apply false, as the multipliers keep
// no record of what went into them.
void Game::scalePriceFactors(float food, float drink, float item, bool apply) {
    scale(foodPriceMultiplier, food, apply);
    scale(drinkPriceMultiplier, drink, apply);
    scale(itemPriceMultiplier, item, apply);
}

// Sends up to two announcements: a random start text with the first level's name as its argument,
// then the list of modifiers.
void Game::announceWorldStart() {
    const std::string levelName = gWorld && gWorld->getLevelCount() > 0 ? gWorld->getLevelName(0) : std::string();
    std::string key = gGameData ? gGameData->randomStartGameText() : std::string();
    // Without a text the first announcement is left out. A key $$Abc$$ has 7 characters, so the
    // cut starts at 2, takes 3 and leaves Abc; the length test makes sure something remains
    // between the markers.
    if (!key.empty()) {
        // The list holds whole tokens; the argument goes inside.
        if (key.size() > 4 && key.compare(0, 2, "$$") == 0 && key.compare(key.size() - 2, 2, "$$") == 0)
            key = key.substr(2, key.size() - 4);
        announce(3, makeLocToken(key, "%s", levelName.c_str()), true);
    }
    std::string text = "$$KnownWorldModifiers$$: ";
    bool any = false;
    for (const auto& modifier : worldModifiers) {
        // Skipped modifiers do not set any, so a world with nothing but secret ones reads the same
        // as a world without modifiers.
        if (modifier->secret || !modifier->getEntry()) continue;
        if (any) text += ", ";
        text += std::string(modifier->getEntry()->getString("Name"));
        any = true;
    }
    if (!any) text += "$$NoKnownWorldModifiers$$";
    announce(3, text, true);
}
