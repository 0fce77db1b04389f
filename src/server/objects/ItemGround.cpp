/*
 * Puts items into the world and ties each one to the ground entity that carries it. spawnDropped()
 * finds a spot, links the item with its ground entity in both directions, schedules the timed
 * removal and adds the entity to the game. From then on the ground entity owns the item, and its
 * destructor deletes it unless itemNotOwned_ is set or detachItem() has taken it back first.
 * update() leads from the fall to the idle animation, and save() and load() carry the item's
 * record along.
 */
#include "server/objects/ItemGround.h"

#include <string>

#include "engine/core/RandomSystem.h"
#include "engine/data/Database.h"
#include "engine/data/DatabaseEntry.h"
#include "engine/data/Event.h"
#include "engine/data/EventSystem.h"
#include "engine/files/SaveVersions.h"
#include "engine/net/BitStream.h"
#include "gamedata/EnumNames.h"
#include "gamedata/GameData.h"
#include "server/Game.h"
#include "server/Player.h"
#include "server/Sentient.h"
#include "server/objects/Item.h"
#include "shared/EntityAnimation.h"

namespace {
// How far the disappear sound carries.
constexpr float kDisappearSoundRange = 300.0f;
constexpr int32_t kNormalRings = 4;
}  // namespace

ItemGround::ItemGround() { setSolid(false); }

// The sound needs all three: a time limit, no pick-up and a sound name. An item that lies for ever
// (time 0) goes silently.
ItemGround::~ItemGround() {
    if (!itemNotOwned_ && item_) {
        if (timeOnGround_ > 0.0f && !pickedUp_ && !item_->disappearSoundName.empty())
            Entity::playSoundAt(this, item_->disappearSoundName, kDisappearSoundRange, 0.0f);
        delete item_;
    }
    item_ = nullptr;
    exclusiveViewer_ = nullptr;
}

ItemGround* ItemGround::spawnDropped(const WorldPosition& position, bool wideSearch, Item* item, bool noTimeout,
                                     bool playFall, bool keepOnFailure) {
    if (!gGame || !item || position.level == -1) return nullptr;
    WorldPosition spot;
    // A wide search takes the level's tile width as its ring count; without game data it falls
    // back to the normal 4.
    const int32_t rings = wideSearch && gGameData ? gGameData->levelTileWidth : kNormalRings;
    // Ground items look for cells free of other ground items and chests.
    if (!gGame->findOpenSpot(position, spot, rings, nullptr, true, false, wideSearch, 0)) return nullptr;
    auto* ground = new ItemGround();
    ground->item_ = item;
    Item::setGroundEntity(ground, item);
    ground->setPosition(spot);
    ground->setOrigin(spot);
    int32_t facing = Direction::South;
    if (item->randomDirection && gRandomSystem) {
        // A draw of 0.99 gives 7.92 and so 7; a draw of exactly 1 would give 8, which the clamp
        // brings back into the eight directions.
        facing = int32_t(gRandomSystem->randomFloat(0) * 8.0f);
        if (facing > 7) facing = 7;
    }
    ground->setFacing(facing);
    if (!noTimeout) {
        ground->timeOnGround_ = item->getTimeOnGround();
        // A time of 0 schedules nothing, so the item stays until something else removes it.
        if (ground->timeOnGround_ > 0.0f && gEventSystem && Entity::deleteEventType) {
            Event* event = gEventSystem->newEvent(Entity::deleteEventType);
            event->name = Entity::deleteEventType->name;
            gGame->events().scheduleEvent(event, ground, ground->timeOnGround_);
        }
    }
    ground->setEntry(item->getEntry());
    if (gGame->addEntity(ground, 0, true) >= 0) {
        if (playFall) startFall(ground);
        return ground;
    }
    // The caller gets a ground entity that is linked to its item but did not get into the game's
    // table.
    if (keepOnFailure) return ground;
    // The item has to be detached before the delete, or the destructor would take the caller's
    // item with it. The timed removal is cancelled too, as it would otherwise fire for a deleted
    // entity.
    ground->detachItem();
    if (gGame) gGame->events().cancelTimedEventsFor(ground);
    delete ground;
    return nullptr;
}

Item* ItemGround::detachItem() {
    Item* held = item_;
    item_ = nullptr;
    if (held) Item::setGroundEntity(nullptr, held);
    return held;
}

void ItemGround::startFall(ItemGround* ground) {
    // A model without a "fall" animation skips the fall and can be picked up at once.
    if (!ground || ground->findAnimation("fall") < 0) return;
    ground->playAnimation("fall", AnimationPriority::Attak, AnimationLoopMode::Once, false);
}

bool ItemGround::canBePickedUp(const ItemGround* ground) {
    return ground && !ground->pickedUp_ && !ground->isPlayingAnimation("fall");
}

void ItemGround::update(float seconds) {
    Entity::update(seconds);
    if (isPlayingAnimation("idle")) {
        raiseAnimationPriority(AnimationPriority::Idle, AnimationLoopMode::Loop);
        return;
    }
    // A running fall has a higher priority than idle and is left to finish.
    if (animation() == -1 || animationPriority() < AnimationPriority::Idle ||
        animationPriority() == AnimationPriority::ServerControlled)
        playAnimation("idle", AnimationPriority::Idle, AnimationLoopMode::Loop, false);
}

void ItemGround::writeNetworkState(BitStream& stream, Player* receivingPlayer) {
    (void)receivingPlayer;
    // After the common state, which the host writes first.
    const DatabaseEntry* entry = getEntry();
    // Each of the three types writes exactly two 32-bit values, padded with 0 where it has one;
    // other types write none. The reader must choose by the same entry type.
    const int32_t type = entry ? entry->getType() : EntryTypeNone;
    if (type == EntryTypeItem) {
        stream.writeInt(32, item_ ? item_->rarity : 0, true);
        stream.writeInt(32, item_ ? item_->getValue(true) : 0, true);
    } else if (type == EntryTypeMoney) {
        stream.writeInt(32, item_ ? item_->stackCount : 0, true);
        stream.writeInt(32, 0);
    } else if (type == EntryTypeQuestItem) {
        const DatabaseEntry* linked = item_ ? item_->linkedMonster : nullptr;
        if (linked)
            stream.writeInt(32, int32_t(linked->index), true);
        else
            stream.writeInt(32, -1);
        stream.writeInt(32, 0);
    }
}

void ItemGround::save(BitStream& stream) {
    if (item_) item_->write(stream, true);
}

bool ItemGround::load(int32_t version, BitStream& stream) {
    // Older saves hold no item record here, so nothing may be read from the stream.
    if (version < SaveVersion::kWithGroundItem) return true;
    if (!item_) {
        item_ = new Item();
        Item::setGroundEntity(this, item_);
    }
    const ItemReadResult result = item_->read(stream, true, version);
    if (result.status == ItemReadStatus::NoEntry) reportUnknownItemEntry(result.unknownEntry);
    return result.status == ItemReadStatus::Read;
}

void ItemGround::setExclusiveViewer(Player* player) { exclusiveViewer_ = player; }

Player* ItemGround::getExclusiveViewer() const { return dynamic_cast<Player*>(exclusiveViewer_.get()); }
