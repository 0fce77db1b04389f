/*
 * Adds sounds, timers and price factors to the shared item. Loading fills the shared fields first
 * and then requests the sounds. Using or repairing sends a command line through gClientSystem and
 * plays a sound without waiting for an answer; the item itself is not changed here.
 */
#include "client/ItemClient.h"

#include <string>

#include "client/ClientSystem.h"
#include "client/GameClient.h"
#include "client/PlayerClient.h"
#include "engine/data/DatabaseEntry.h"
#include "engine/resources/ResourceSystem.h"
#include "gamedata/EnumNames.h"
#include "gamedata/NameTables.h"

void ItemClient::loadFromDatabase(DatabaseEntry* entry) {
    ItemBase::loadFromDatabase(entry);
    if (!entry) return;
    // An empty name releases the handle, so an item loaded again does not keep the sound of its
    // former record.
    const auto keep = [](const std::string& name, ResourceHandle& handle) {
        if (name.empty() || !gResourceSystem)
            handle.release();
        else
            gResourceSystem->request(name, handle);
    };
    keep(std::string(entry->getString("UseSoundName")), useSound);
    keep(std::string(entry->getString("DropSoundName")), dropSound);
    showSkillHint = entry->getInt("ShowSkillHint") != 0;
}

bool ItemClient::canBeUsed() const {
    const PlayerClient* hero = gClientSystem ? gClientSystem->hero.get() : nullptr;
    if (!hero) return false;
    // The range check guards the index into itemTimers; a kind outside it has no timer and goes
    // straight to the shared rule.
    if (itemTimerKind > ItemTimer::None && itemTimerKind < ItemTimer::Count) {
        const PlayerClient::ItemTimerState& timer = hero->itemTimers[itemTimerKind];
        if (timer.active && timer.remaining > 0.0f) return false;
    }
    return ItemBase::canBeUsed();
}

float ItemClient::getValueMultiplier() const {
    const GameClient* game = gGameClient;
    if (!game) return 1.0f;
    if (itemType == ItemType::Food) return game->foodPriceMultiplier;
    if (itemType == ItemType::Drink) return game->drinkPriceMultiplier;
    return game->itemPriceMultiplier;
}

GameBase* ItemClient::getGame() const { return gGameClient; }

// For group 1 and slot 4 the line sent is "useItem 1 4".
void ItemClient::use(int32_t group, int32_t slot) const {
    if (gClientSystem) gClientSystem->sendCommand("useItem " + std::to_string(group) + " " + std::to_string(slot));
    GameClient::playLocalSound(useSound);
}

void ItemClient::repair(int32_t group, int32_t slot) const {
    if (gClientSystem) gClientSystem->sendCommand("repairItem " + std::to_string(group) + " " + std::to_string(slot));
    if (gGameClient) gGameClient->playSound(GameSound::ItemRepair);
}

void ItemClient::playDropSound() const { GameClient::playLocalSound(dropSound); }
