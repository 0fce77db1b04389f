/*
 * Fills level cells with their contents, places monsters and bonus chests, and keeps the list of
 * modifiers acting on the world. Cells asked for singly or around a position pass through fillCell
 * to the spawn system or a test's populator, and the LevelRecord marks the filled ones so they are
 * not filled twice. Tiles may be placed ahead of that, in which case the room drawn is kept in the
 * record and handed on at filling. The host functions near the end take EntityBase pointers, cast
 * them to the server's classes and forward to the entity, the Game or its quest book.
 */
#include "server/Spawner.h"

#include <algorithm>
#include <string>
#include <vector>

#include "engine/console/UserVarSystem.h"
#include "engine/core/RandomSystem.h"
#include "engine/data/Database.h"
#include "engine/data/DatabaseEntry.h"
#include "engine/data/LocalizationTokens.h"
#include "gamedata/EntryReader.h"
#include "gamedata/GameData.h"
#include "gamedata/MonsterArchetypeDefinition.h"
#include "gamedata/MonsterTypeDefinition.h"
#include "gamedata/NameTables.h"
#include "server/Actor.h"
#include "server/Announcer.h"
#include "server/Game.h"
#include "server/GameHelpers.h"
#include "server/GameRules.h"
#include "server/PlayerRoster.h"
#include "server/QuestBook.h"
#include "server/Sentient.h"
#include "server/ServerSystem.h"
#include "server/Vendor.h"
#include "server/behaviors/BehaviorStack.h"
#include "server/objects/Chest.h"
#include "server/objects/Item.h"
#include "server/objects/ItemGround.h"
#include "worldgen/Level.h"
#include "worldgen/SpawnSystem.h"
#include "worldgen/WeatherSystem.h"
#include "worldgen/World.h"
#include "worldgen/WorldModifier.h"

namespace {
// The world options a new world's modifiers follow (set by the menus).
const char* const kWorldPaceVar = "WorldPace";
const char* const kWorldNpcPaceVar = "WorldNpcPace";
const char* const kWorldDangerousMonstersVar = "WorldDangerousMonsters";
// Every variable named so, set to non-zero, adds the modifier of the rest of
// its name.
const char* const kWorldModifierPrefix = "WorldModifier_";

// Without a variable system every option reads 0. That is a pace of its own and not the normal
// one: pacedModifier(0) names the very slow entry and npcPacedModifier(0) the slow one.
int32_t userInt(const char* name) { return gUserVarSystem ? gUserVarSystem->intByName(name) : 0; }

// Runs from 0 to 4 with 2 as the middle. 2 has no case of its own, so it shares the default with
// any value out of range.
const char* pacedModifier(int32_t pace) {
    switch (pace) {
        case 0:
            return "WorldModifierVerySlowPace";
        case 1:
            return "WorldModifierSlowPace";
        case 3:
            return "WorldModifierFastPace";
        case 4:
            return "WorldModifierVeryFastPace";
        default:
            return "WorldModifierNormalPace";
    }
}

// This scale has three steps and its middle is 1, so its numbers do not match those of
// pacedModifier: 1 is normal here but slow there.
const char* npcPacedModifier(int32_t pace) {
    switch (pace) {
        case 0:
            return "WorldModifierSlowNpcPace";
        case 2:
            return "WorldModifierFastNpcPace";
        default:
            return "WorldModifierNormalNpcPace";
    }
}

// Applying multiplies and undoing divides by the same number, so a factor of 2.0 with multiplier
// 1.5 goes to 3.0 and back to 2.0. A multiplier of 0 is ignored both ways: it would wipe out the
// factor, and the undo would divide by zero.
void scale(float& factor, float multiplier, bool apply) {
    if (multiplier == 0.0f || multiplier == 1.0f) return;
    factor = apply ? factor * multiplier : factor / multiplier;
}

}  // namespace

Spawner::Spawner(Game& game) : game_(game), weather_(std::make_unique<WeatherSystem>()) { weather_->init(); }

Spawner::~Spawner() { weather_->reset(); }

// Drops what belongs to one world. The behavior stack templates and the cell populator stay. With
// both chest lists empty, spawnBonusChest returns early for every level until resetBonusChests has
// sized them again.
void Spawner::clear() {
    bonusChestOpened_.clear();
    bonusChestSpawned_.clear();
    weather_->reset();
    previousMonsterVariant_ = false;
    worldModifiers_.clear();
    specialRoomCells_.clear();
}

// ---- Filling levels ----
bool Spawner::fillCell(int32_t level, int32_t cell, int32_t mode, LevelRecord& record) const {
    // Handed on so that the populator can tell a first filling from a later one. It is a separate
    // question from isPopulated, which the callers check before they come here.
    const bool everPopulated = record.wasEverPopulated(cell);
    if (cellPopulator_) return cellPopulator_(level, cell, mode, everPopulated);
    if (!gSpawnSystem) return false;
    // Tells the spawn system what placeBuiltLevelsTiles has already done in this cell. There are
    // three cases: no draw on record, a room drawn, and a draw that gave no room, which is stored
    // as an empty name.
    PlacedTiles tiles;
    tiles.placed = record.tilesPlaced(cell);
    const auto drawn = record.drawnRooms().find(cell);
    if (tiles.placed && drawn != record.drawnRooms().end()) {
        tiles.roomDrawn = true;
        // A room the data no longer holds leaves the cell without contents.
        tiles.room = drawn->second.empty() ? nullptr : entryOrNull(drawn->second);
    }
    return gSpawnSystem->populateLevelBlock(level, cell, mode, everPopulated, &tiles);
}

// True means the cell is populated on return, whether by this call or an earlier one. A failed
// filling leaves the cell unmarked, so a later call tries it again.
bool Spawner::populateCell(int32_t level, int32_t cell, int32_t mode) {
    if (level < 0 || cell < 0 || cell >= LevelRecord::cellCount()) return false;
    LevelRecord* record = game_.levels().getLevelRecord(level);
    if (!record) return false;
    if (record->isPopulated(cell)) return true;
    const bool filled = fillCell(level, cell, mode, *record);
    if (filled) record->markPopulated(cell);
    return filled;
}

void Spawner::populateAround(const WorldPosition& position) {
    if (!gWorld) return;
    const int32_t cells = LevelRecord::cellCount();
    const int32_t steps = game_.rules().spawnSteps;
    const float stepDistance = game_.rules().spawnStepDistance;
    // Samples a square grid centred on the position. With 2 steps and a distance of 8 that is 5 by
    // 5 samples, from -16 to +16 on both axes.
    for (int32_t i = -steps; i <= steps; ++i) {
        for (int32_t j = -steps; j <= steps; ++j) {
            WorldPosition sample = position;
            sample.x += float(j) * stepDistance;
            sample.y += float(i) * stepDistance;
            sample.normalize();
            // Both start at -1, so a sample for which positionToBlock sets no level or cell is
            // skipped below.
            int32_t level = -1, cell = -1;
            gWorld->positionToBlock(sample, level, cell);
            if (level < 0 || cell < 0 || cell >= cells) continue;
            LevelRecord* record = game_.levels().getLevelRecord(level);
            // Several samples can fall in the same cell. The first that fills it marks it, and the
            // others stop here.
            if (!record || record->isPopulated(cell)) continue;
            if (fillCell(level, cell, 0, *record)) record->markPopulated(cell);
        }
    }
}

void Spawner::placeBuiltLevelsTiles() {
    // A test's own populator decides its cells whole.
    if (cellPopulator_ || !gWorld || !gSpawnSystem) return;
    const int32_t cells = LevelRecord::cellCount();
    auto& records = game_.levels().levelRecords();
    // The index in this list is the level's number, which is why it can be passed to the world and
    // the spawn system as it is.
    for (size_t i = 0; i < records.size(); ++i) {
        LevelRecord& record = *records[i];
        const int32_t level = int32_t(i);
        // A settled level has tiles in all its cells and is passed over at once, which keeps
        // repeated calls cheap. A level that is not loaded yet waits for a later call.
        if (record.tilesSettled() || !gWorld->isLevelLoaded(level)) continue;
        bool settled = true;
        for (int32_t cell = 0; cell < cells; ++cell) {
            if (record.tilesPlaced(cell)) continue;
            PlacedTiles tiles;
            // One cell that cannot be placed keeps the whole level unsettled. The next call comes
            // back to the level, but works only on cells still without tiles.
            if (!gSpawnSystem->placeLevelBlockTiles(level, cell, record.wasEverPopulated(cell), tiles)) {
                settled = false;
                continue;
            }
            record.markTilesPlaced(cell);
            // Keeps the draw by name for fillCell. The empty string records that a draw took place
            // and gave no room, which is different from having no record at all.
            if (tiles.roomDrawn) record.drawnRooms()[cell] = tiles.room ? tiles.room->name : std::string();
        }
        record.setTilesSettled(settled);
    }
}

// Must run with the world's level count before any bonus chest can spawn. The count must not be
// negative, as the cast to size_t would turn it into a huge size.
void Spawner::resetBonusChests(int32_t levels) {
    bonusChestOpened_.assign(size_t(levels), false);
    bonusChestSpawned_.assign(size_t(levels), false);
}

// Places at most one bonus chest on a level, and none on level 0. A level whose chest has been
// opened or already spawned is left alone.
void Spawner::spawnBonusChest(int32_t level) {
    if (level == 0 || !gWorld || !gGameData) return;
    const Level* found = gWorld->getLevel(level);
    if (!found || size_t(level) >= bonusChestSpawned_.size()) return;
    if (bonusChestOpened_[size_t(level)] || bonusChestSpawned_[size_t(level)]) return;
    const GameData& data = *gGameData;
    std::string name;
    // Depth is tested from the deepest limit down and wins over being a sub level. With limits of
    // 5 and 10, depth 12 takes the great chest and depth 7 the good one. At depth 3 a sub level
    // takes the decent chest and any other level the normal one.
    if (found->depth >= data.bonusChestGreatDepth)
        name = data.bonusChestGreatName;
    else if (found->depth >= data.bonusChestGoodDepth)
        name = data.bonusChestGoodName;
    else if (gWorld->isSubLevel(level))
        name = data.bonusChestDecentName;
    else
        name = data.bonusChestNormalName;
    if (name.empty() || !gSpawnSystem) return;
    EntityBase* made = gSpawnSystem->createChest(level, entryOrNull(name), 0);
    auto* chest = dynamic_cast<Chest*>(made);
    if (!chest) {
        // The object is in no entity table yet, so it has to be freed here. Deleting null, when
        // nothing was made, does nothing.
        delete made;
        return;
    }
    // Its opening tells the game, which marks the level's reward as taken.
    chest->setNotifyQuests(true);
    chest->setMarksLevelChest(true);
    WorldPosition where = found->getRandomOpenPosition();
    // The search for a free spot runs only on a loaded level. Otherwise the random open position
    // is used as drawn, without snapping to the grid.
    if (gWorld->isLevelLoaded(where.level)) {
        WorldPosition snapped = where;
        snapToGrid(snapped.x, snapped.y);
        snapped.normalize();
        // Rings out to a block's width in grid steps.
        where = game_.nearestOpenSpot(snapped, data.blockGridWidth, chest, 0);
    }
    chest->setPosition(where);
    chest->setOrigin(where);
    // A negative number means the game did not take the chest, so it is still ours to delete. The
    // spawned flag is set only after success, so a later call may try the level again.
    if (game_.addEntity(chest, 0, true) < 0) {
        delete chest;
        return;
    }
    bonusChestSpawned_[size_t(level)] = true;
}

// The block goes in and out: -1 asks for a block to be chosen, and the choice is written back to
// the caller. Any other value is used as given, so it must lie within the level's blocks. The
// result is null when the world data is missing or when what was spawned is not an Actor.
Actor* Spawner::spawnMonsterNearCell(MonsterTypeDefinition* type, int32_t level, int32_t& block, int32_t monsterLevel,
                                     int32_t enhancementBound) {
    if (level < 0 || !gGameData || !gWorld || !gSpawnSystem) return nullptr;
    const int32_t across = gGameData->blocksAcross, down = gGameData->blocksDown;
    if (across < 1 || down < 1) return nullptr;
    if (block == -1) {
        // Blocks not populated yet and away from the gates.
        LevelRecord* record = game_.levels().getLevelRecord(level);
        // Collecting the candidates first gives each open block one entry to draw from. Without a
        // LevelRecord no block counts as populated, and only the spawn system's own check narrows
        // the list.
        std::vector<int32_t> open;
        for (int32_t b = 0; b < across * down; ++b)
            if ((!record || !record->isPopulated(b)) && gSpawnSystem->canSpawnInCell(b, level)) open.push_back(b);
        // With no open block left the draw is made over all blocks, so a level that is full still
        // yields a place.
        block = open.empty() ? drawIndex(across * down) : open[size_t(drawIndex(int32_t(open.size())))];
    }
    // Blocks are numbered row by row. With 4 across, block 6 is column 2 (6 % 4) in row 1 (6 / 4).
    const WorldPosition at = gWorld->getRandomPositionInSlot(level, block % across, block / across);
    return dynamic_cast<Actor*>(gSpawnSystem->spawnMonster(monsterLevel, type, at, 0, enhancementBound));
}

// ---- Monsters ----
MonsterTypeDefinition* Spawner::baseMonsterTypeOf(const Actor* actor) const {
    MonsterTypeDefinition* type = actor ? actor->monsterType() : nullptr;
    if (!type) return nullptr;
    const int32_t rarity = type->rarity;
    // For these three rarities the definition comes from the game data by the entry's name, and
    // not from the pointer the actor carries. Other rarities, or a type without an entry, keep the
    // actor's own type.
    if ((rarity == MonsterRarity::Unique || rarity == MonsterRarity::Legend || rarity == MonsterRarity::Boss) &&
        gGameData && type->entry)
        return gGameData->findMonsterType(type->entry->name);
    return type;
}

bool Spawner::isLevelMonster(const Actor* actor) const { return actor && !actor->isInanimate() && !actor->npc(); }

// Stops at the first living monster that counts. Empty slots and entities that are no Actor fail
// the cast and are skipped, so a table without monsters answers true.
bool Spawner::areAllMonstersDead() const {
    for (const EntitySlot& slot : game_.entityTable()) {
        const auto* actor = dynamic_cast<const Actor*>(slot.entity);
        if (!actor || !isAlive(actor) || actor->isNonCombatant() || actor->npc()) continue;
        // The secret flag may sit on the archetype or on the type, and either is enough. Such
        // monsters do not hold back the answer, so they can still be alive when it is true.
        if ((actor->archetype() && actor->archetype()->secretMonster) ||
            (actor->monsterType() && actor->monsterType()->secretMonster))
            continue;
        return false;
    }
    return true;
}

// Rebuilds the list from nothing, so calling it again leaves no doubles. An archetype whose entry
// names no BehaviorStack gets no template, and cloneBehaviorStack then leaves its actors as they
// are.
void Spawner::buildBehaviorStackTemplates() {
    behaviorStackTemplates_.clear();
    if (!gGameData) return;
    for (int32_t i = 0; i < gGameData->monsterArchetypes.size(); ++i) {
        MonsterArchetypeDefinition* archetype = gGameData->monsterArchetypes[i];
        if (!archetype || !archetype->entry) continue;
        const std::string stackName = archetype->entry->getString("BehaviorStack");
        if (stackName.empty()) continue;
        auto stack = std::make_unique<BehaviorStack>();
        stack->load(archetype, stackName);
        behaviorStackTemplates_.push_back(std::move(stack));
    }
}

void Spawner::cloneBehaviorStack(const MonsterArchetypeDefinition* archetype, Actor* actor) const {
    if (!actor) return;
    for (const auto& stack : behaviorStackTemplates_) {
        // The archetypes are compared by pointer, so the one passed in must be the same object the
        // templates were built from. A copy with equal contents would not match.
        if (stack->archetype() != archetype) continue;
        BehaviorStack::clone(*stack, actor, actor->behaviors());
        return;
    }
}

// ---- World modifiers ----
void Spawner::chooseWorldModifiers(int32_t monsterStartingLevel) {
    // The drawn modifiers wait to be applied; those the options name act as
    // they join, so every modifier acts once.
    WorldModifier::chooseForWorld(worldModifiers_, monsterStartingLevel);
    // Marks where the drawn modifiers end. addWorldModifier appends and applies at once, so with 2
    // drawn only indexes 0 and 1 are left for the last loop.
    const size_t drawn = worldModifiers_.size();
    addWorldModifier(pacedModifier(userInt(kWorldPaceVar)));
    addWorldModifier(npcPacedModifier(userInt(kWorldNpcPaceVar)));
    if (userInt(kWorldDangerousMonstersVar) != 0) addWorldModifier("WorldModifierDangerousMonsters");
    addWorldModifiersFromUserVars();
    for (size_t i = 0; i < drawn; ++i) worldModifiers_[i]->applyChanceChanges();
}

// Each modifier works on the result of the one before, in list order. The argument is a copy, so
// the caller must use the returned value; with no modifiers it comes back unchanged.
float Spawner::applyWorldModifiers(float value, int32_t modifiedChanceType) {
    for (const auto& modifier : worldModifiers_) modifier->modifyNumber(modifiedChanceType, value);
    return value;
}

float Spawner::modifyActivityChance(const DatabaseEntry* activity, Actor* actor, float chance) const {
    for (const auto& modifier : worldModifiers_) modifier->modifyActivityChance(activity, chance);
    // The actor's enhancements change the result with the creatures' work.
    (void)actor;
    return chance;
}

// No note is kept of which modifiers have already acted. On a list filled by addWorldModifier or
// loadWorldModifiers this would apply their changes a second time.
void Spawner::applyWorldModifierEffects() {
    for (const auto& modifier : worldModifiers_) modifier->applyChanceChanges();
}

void Spawner::loadWorldModifiers(BitStream& stream) {
    // Loading adds to the list, so only entries from this index on are new. Applying the earlier
    // ones again would double their changes.
    const size_t before = worldModifiers_.size();
    WorldModifier::load(worldModifiers_, stream);
    for (size_t i = before; i < worldModifiers_.size(); ++i) worldModifiers_[i]->applyChanceChanges();
}

void Spawner::addWorldModifier(const std::string& entryName) {
    std::unique_ptr<WorldModifier> modifier(WorldModifier::createFromEntry(entryOrNull(entryName)));
    if (!modifier) return;
    modifier->applyChanceChanges();
    worldModifiers_.push_back(std::move(modifier));
}

// Removes the first modifier made from this entry; if the entry was added twice, the second stays
// in force. Its changes are undone before the erase, because erasing destroys the object that
// knows them.
void Spawner::removeWorldModifier(const std::string& entryName) {
    const DatabaseEntry* entry = entryOrNull(entryName);
    if (!entry) return;
    for (auto it = worldModifiers_.begin(); it != worldModifiers_.end(); ++it) {
        if ((*it)->getEntry() != entry) continue;
        (*it)->removeChanceChanges();
        worldModifiers_.erase(it);
        return;
    }
}

bool Spawner::canAddWorldModifier(const std::string& entryName) const {
    return WorldModifier::canAddByName(entryName, worldModifiers_, firstLevelMonsterLevel());
}

void Spawner::addWorldModifiersFromUserVars() {
    if (!gUserVarSystem) return;
    static const std::string kPrefix = kWorldModifierPrefix;
    std::vector<UserVar*> vars;
    gUserVarSystem->collectVarsWithPrefix(kPrefix, vars);
    // A variable set to 0 counts as off. One whose name is just the prefix is skipped too, as no
    // entry name would be left after the cut.
    for (const UserVar* var : vars)
        if (var && var->intValue != 0 && var->name.size() > kPrefix.size())
            addWorldModifier(var->name.substr(kPrefix.size()));
}

bool Spawner::isNpcTypeDisallowedAtStart(int32_t npcType) const {
    for (const auto& modifier : worldModifiers_)
        for (int32_t disallowed : modifier->disallowedNpcTypes)
            if (disallowed == npcType) return true;
    return false;
}

bool Spawner::allowsHighStressQuest() const {
    return std::none_of(worldModifiers_.begin(), worldModifiers_.end(),
                        [](const auto& modifier) { return modifier->preventsHighStressQuests; });
}

void Spawner::announceWorldStart() {
    const std::string levelName = gWorld && gWorld->getLevelCount() > 0 ? gWorld->getLevelName(0) : std::string();
    std::string key = gGameData ? gGameData->randomStartGameText() : std::string();
    // An empty key skips this first announcement, but the list of modifiers is still announced.
    // For a key such as "$$Begin$$", 9 characters long, the cut keeps 5 from index 2 and leaves
    // "Begin". The length check leaves a bare "$$$$" as it is.
    if (!key.empty()) {
        // The list holds whole tokens; the argument goes inside.
        if (key.size() > 4 && key.compare(0, 2, "$$") == 0 && key.compare(key.size() - 2, 2, "$$") == 0)
            key = key.substr(2, key.size() - 4);
        game_.announcer().announce(3, makeLocToken(key, "%s", levelName.c_str()), true);
    }
    std::string text = "$$KnownWorldModifiers$$: ";
    bool any = false;
    for (const auto& modifier : worldModifiers_) {
        // Secret modifiers are left out without a hint. If only secret ones are in force, players
        // read the same text as with none at all.
        if (modifier->secret || !modifier->getEntry()) continue;
        if (any) text += ", ";
        text += std::string(modifier->getEntry()->getString("Name"));
        any = true;
    }
    if (!any) text += "$$NoKnownWorldModifiers$$";
    game_.announcer().announce(3, text, true);
}

// ---- SpawnHost: the creatures and items arrive in full with their work ----
ItemBase* Spawner::createItem() { return new Item(); }
EntityBase* Spawner::spawnDropped(const WorldPosition& position, bool wideSearch, ItemBase* item, bool noTimer,
                                  bool showFall, bool keepOnFailure) {
    return ItemGround::spawnDropped(position, wideSearch, dynamic_cast<Item*>(item), noTimer, showFall, keepOnFailure);
}
void Spawner::playSoundAt(EntityBase* entity, const std::string& soundFile, float range) {
    if (gServerSystem && entity)
        gServerSystem->broadcastSound(soundFile, entity->entityNumber(), entity->position(), range, 1.0f, false);
}
void Spawner::spawnEffectEntityAt(EntityBase* entity, const std::string& effectName, const std::string& modelPoint) {
    if (auto* parent = dynamic_cast<Entity*>(entity); parent && !effectName.empty())
        Entity::spawnEffectEntityAt(parent, effectName, modelPoint, 1.0f, nullptr);
}
void Spawner::removeEffectAt(EntityBase* entity, const std::string& effectName, const std::string& modelPoint) {
    if (auto* parent = dynamic_cast<Entity*>(entity); parent && !effectName.empty())
        Entity::removeAttachedModel(effectName, modelPoint, parent);
}
// The target must be an Entity or nothing happens. An inflicter that is missing or of another
// class is passed on as null, and the effect is still added.
void Spawner::addStatusEffect(EntityBase* entity, DatabaseEntry* effect, EntityBase* inflicter, float strength) {
    if (auto* target = dynamic_cast<Entity*>(entity))
        target->addStatusEffect(effect, dynamic_cast<Entity*>(inflicter), strength);
}

EntityBase* Spawner::createMonster(bool vendor) { return vendor ? new Vendor() : new Actor(); }
void Spawner::setupFromMonsterEntry(MonsterTypeDefinition* type, EntityBase* monster, int32_t level, bool setUp) {
    if (auto* actor = dynamic_cast<Actor*>(monster)) actor->setupFromMonsterEntry(type, level, setUp);
}
void Spawner::setMonsterMark(EntityBase*) {}
// Returns 0 for anything that is not an Actor, so a caller cannot tell that case from a rarity of
// 0.
int32_t Spawner::getMonsterRarity(const EntityBase* monster) const {
    const auto* actor = dynamic_cast<const Actor*>(monster);
    return actor ? actor->monsterRarity() : 0;
}
void Spawner::setMonsterRarity(EntityBase* monster, int32_t rarity) {
    if (auto* actor = dynamic_cast<Actor*>(monster)) actor->setMonsterRarity(rarity);
}
MonsterTypeDefinition* Spawner::getMonsterType(const EntityBase* entity) const {
    const auto* actor = dynamic_cast<const Actor*>(entity);
    return actor ? actor->monsterType() : nullptr;
}
bool Spawner::isNpc(const EntityBase* monster) const {
    const auto* actor = dynamic_cast<const Actor*>(monster);
    return actor && actor->npc();
}
bool Spawner::isCreature(const EntityBase* entity) const { return dynamic_cast<const Sentient*>(entity) != nullptr; }
bool Spawner::isGargoyleStatue(const EntityBase* monster) const {
    const auto* actor = dynamic_cast<const Actor*>(monster);
    return actor && actor->gargoyleStatue();
}
// Pass 0 comes before a new monster's enhancements, pass 1 after them: only
// then does it start at full health.
void Spawner::recalculateStats(EntityBase* monster, int32_t pass) {
    if (auto* sentient = dynamic_cast<Sentient*>(monster)) sentient->recalculateStats(pass != 0);
}
// An Actor has its own way to take the effect. Any other Entity becomes both target and inflicter,
// with its level as the strength: at level 7 the effect gets 7.0.
void Spawner::addOwnStatusEffect(EntityBase* monster, DatabaseEntry* effect) {
    if (auto* actor = dynamic_cast<Actor*>(monster))
        actor->addOwnStatusEffect(effect);
    else if (auto* entity = dynamic_cast<Entity*>(monster); entity && effect)
        entity->addStatusEffect(effect, entity, float(entity->getStat(CharacterStat::Level)));
}
void Spawner::removeStatusEffectsByDefinition(EntityBase* monster, DatabaseEntry* effect) {
    if (auto* sentient = dynamic_cast<Sentient*>(monster); sentient && effect)
        sentient->removeStatusEffectsByDefinition(effect);
}
// An object that is not an Entity gives -1, so callers can test for a negative number in both this
// case and a refusal by the game.
int32_t Spawner::addEntity(EntityBase* entity, int32_t hint) {
    auto* serverEntity = dynamic_cast<Entity*>(entity);
    return serverEntity ? game_.addEntity(serverEntity, hint, true) : -1;
}
bool Spawner::findOpenSpotInRing(const WorldPosition& position, int32_t ring, WorldPosition& out, EntityBase* entity) {
    return game_.findOpenSpotInRing(position, ring, out, dynamic_cast<Entity*>(entity), false, false, 0);
}
void Spawner::findEntitiesInRadius(EntityBase* entity, float radius, uint32_t flagMask, const WorldPosition& position,
                                   std::vector<EntityBase*>& out) {
    // The game fills a list of Entity pointers, which cannot stand in for a list of EntityBase
    // pointers, so the results are copied over. They are added at the end of out, and what the
    // caller already had there stays.
    std::vector<Entity*> found;
    game_.findEntitiesInRadius(dynamic_cast<Entity*>(entity), radius, flagMask, position, false, found);
    out.insert(out.end(), found.begin(), found.end());
}
int32_t Spawner::countPlayers() const { return game_.roster().countPlayers(); }
// Night lies at both ends of the day, hence the "or". With sunriseStart 5 and sunsetEnd 20, times
// 3 and 22 are night, while 5 and 20 themselves are not. Without game data it is never night.
bool Spawner::isNightTime() const {
    const float t = float(game_.timeOfDay());
    return gGameData && (t < gGameData->sunriseStart || t > gGameData->sunsetEnd);
}
// From here to removeExtraEvent the calls go straight to the quest book, which holds the state.
// The Spawner keeps no copy that could fall out of step.
bool Spawner::isQuestTarget(const MonsterTypeDefinition* type) const { return game_.quests().isQuestTarget(type); }
float Spawner::questRarityMultiplier(int32_t level, const MonsterTypeDefinition* type) const {
    return game_.quests().questRarityMultiplier(level, type);
}
void Spawner::onUniqueMonsterPlaced(EntityBase* monster, const MonsterTypeDefinition* requestedType) {
    game_.quests().onUniqueMonsterPlaced(monster, requestedType);
}
void Spawner::generateQuest(DatabaseEntry* definition, int32_t level) {
    game_.quests().generateQuest(definition, level);
}
bool Spawner::playerCollectsFromMonster(const MonsterTypeDefinition* type) const {
    return game_.quests().playerCollectsFromMonster(type);
}
void Spawner::addExtraQuest(const std::string& entryName, float weight) {
    game_.quests().addExtraQuest(entryName, weight);
}
void Spawner::removeExtraQuest(const std::string& entryName, float weight) {
    game_.quests().removeExtraQuest(entryName, weight);
}
void Spawner::addExtraEvent(const std::string& entryName, float weight) {
    game_.quests().addExtraEvent(entryName, weight);
}
void Spawner::removeExtraEvent(const std::string& entryName, float weight) {
    game_.quests().removeExtraEvent(entryName, weight);
}
// The multipliers live in the Game and gather the changes of all callers. To take a change back,
// pass the same three numbers with apply false; other numbers would leave the prices shifted.
void Spawner::scalePriceFactors(float food, float drink, float item, bool apply) {
    scale(game_.foodPriceMultiplier, food, apply);
    scale(game_.drinkPriceMultiplier, drink, apply);
    scale(game_.itemPriceMultiplier, item, apply);
}
