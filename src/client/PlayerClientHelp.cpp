// The game teaching as it goes: help topics shown once as buttons, remembered
// as seen, and small hint images fading in and out by the hero.
#include <algorithm>

#include "client/ClientSystem.h"
#include "client/GameClient.h"
#include "client/PlayerClient.h"
#include "engine/console/UserVarSystem.h"
#include "engine/data/Database.h"
#include "engine/data/DatabaseEntry.h"
#include "gamedata/CharacterClass.h"
#include "gamedata/EnumNames.h"
#include "gamedata/GameData.h"
#include "graphics/GraphicsSystem.h"
#include "shared/InventoryBase.h"
#include "shared/ItemBase.h"
#include "ui/core/HelpTopicList.h"
#include "ui/core/UISystem.h"

namespace {
// A missing variable system or an unknown variable reads as false, so a flag has to exist and be
// set before it switches anything on.
bool userFlag(const char* name) {
    const UserVar* var = gUserVarSystem ? gUserVarSystem->findVar(name) : nullptr;
    return var && var->boolValue();
}

// An entity without a definition entry gives -1 here and an empty name below, so callers can
// compare without testing the entry first.
int32_t typeOfEntry(const EntityClient& e) { return e.definitionEntry ? e.definitionEntry->getType() : -1; }

std::string nameOfEntry(const EntityClient& e) { return e.definitionEntry ? e.definitionEntry->name : std::string(); }
}  // namespace

// A number beyond the stored flags counts as unseen, which lets the vector stay shorter than the
// topic list until markHelpTopicSeen grows it.
bool PlayerClient::isHelpTopicSeen(int32_t topic) const {
    return topic >= 0 && size_t(topic) < helpTopicsSeen.size() && helpTopicsSeen[size_t(topic)];
}

// Follows the chain from the named topic to the first unseen one and gives that one a button. If
// topic 3 is seen and its successor 4 is not, asking for 3 adds the button for 4. Nothing happens
// outside a running game or when the whole chain is seen.
void PlayerClient::showHelpTopic(const std::string& name, bool open) {
    HelpTopicList* list = HelpTopicList::installed;
    if (!list || !gGameClient || !gGameClient->inGame) return;
    // A negative index, whether from this lookup or from the end of a chain, ends the loop through
    // its own condition.
    int32_t topic = list->indexOf(name);
    // A chain is walked at most once round, whatever the list holds.
    for (int32_t steps = 0; topic >= 0 && topic < list->count() && steps <= list->count(); ++steps) {
        if (!isHelpTopicSeen(topic)) {
            list->addButton(topic);
            if (open) {
                // The variable is set before the menu is shown, so the menu has its topic from the
                // start. At this point the topic is still the named one, because open is cleared
                // on the first step along the chain.
                if (gUserVarSystem) gUserVarSystem->setTextByName("helpTopic", name);
                if (gUISystem) gUISystem->setMenuVisible("helpTopic", true);
                if (menuCalls.watch) menuCalls.watch("show", "helpTopic");
            }
            return;
        }
        topic = list->nextInChain(topic);
        // A follow-up topic gets a button but does not open the menu, since the caller asked to
        // open a different one.
        open = false;
    }
}

// Once a topic is seen, the next in its chain is offered as a button, so a chain unfolds one topic
// at a time.
void PlayerClient::markHelpTopicSeen(int32_t topic) {
    HelpTopicList* list = HelpTopicList::installed;
    if (!list || topic < 0 || topic >= list->count()) return;
    // Growing fills the new places with false, so topics not yet reached stay unseen and the write
    // below is in range.
    if (helpTopicsSeen.size() < size_t(list->count())) helpTopicsSeen.resize(size_t(list->count()), false);
    // Set before the next topic is offered, so a chain that leads back here passes this topic by.
    helpTopicsSeen[size_t(topic)] = true;
    const int32_t next = list->nextInChain(topic);
    if (next >= 0) showHelpTopic(list->nameOf(next), false);
}

// Sizes the flags to the list in one go and offers no buttons, unlike marking the topics one by
// one.
void PlayerClient::markAllHelpTopicsSeen() {
    HelpTopicList* list = HelpTopicList::installed;
    if (list) helpTopicsSeen.assign(size_t(std::max(0, list->count())), true);
}

void PlayerClient::resetHelpTopics() {
    HelpTopicList* list = HelpTopicList::installed;
    // The flags are cleared before topic 0 is shown, because showHelpTopic would otherwise pass
    // over it as seen. Without a list the flags end up empty, which also reads as unseen.
    helpTopicsSeen.assign(list ? size_t(std::max(0, list->count())) : 0, false);
    if (list && list->count() > 0) showHelpTopic(list->nameOf(0), true);
}

// Picks topics by what the entity is. The first group gives at most one special topic besides
// "Alt", and rarity is tested before bags, so a bag with itemRarity above 0 asks for "ItemRarity"
// and not "Bags".
void PlayerClient::showEntityHelpTopics(const EntityClient* entity) {
    if (!entity) return;
    const int32_t type = typeOfEntry(*entity);
    if (type == EntryTypeItem || type == EntryTypeMoney || type == EntryTypeQuestItem) {
        showHelpTopic("Alt", false);
        if (type == EntryTypeMoney)
            showHelpTopic("Money", false);
        else if (type == EntryTypeItem && entity->itemRarity > 0)
            showHelpTopic("ItemRarity", false);
        else if (type == EntryTypeItem && entity->keys.itemType == ItemType::Bag)
            showHelpTopic("Bags", false);
    } else if (type == EntryTypeMonsterType && nameOfEntry(*entity) == "MonsterCaveIn") {
        showHelpTopic("CaveIns", false);
    } else if (type == EntryTypeTrap && nameOfEntry(*entity) == "TrapAcid") {
        showHelpTopic("Acid", false);
    } else if (type == EntryTypeDoor && entity->keys.secret) {
        showHelpTopic("SecretDoors", false);
    }
    // On level 0 the object topic below is held back, while the topics above are still offered.
    if (position().level == 0) return;
    // Attackable monsters are left out of the first test, but an entity with either usable key
    // qualifies whatever its type.
    if ((type != EntryTypeMonsterType && entity->isAttackable(false)) || entity->keys.usableObject ||
        entity->keys.toggleUsableObject)
        showHelpTopic("ObjectInteraction", false);
}

// Keeps no memory of its own: it tests the conditions afresh on each call and leaves it to
// showHelpTopic to pass over what was seen.
void PlayerClient::updateHelpTopics() {
    const EntityClient* table = tableEntity();
    if (!table) return;
    // Doubling the health tests for less than half without dividing: 49 of 100 gives 98 and asks
    // for the topic, 50 gives 100 and does not.
    if (table->health() * 2 < table->maxHealth()) showHelpTopic("LowHealth", false);
    if (const EntityClient* member = gGameClient ? gGameClient->getEntity(getPartyMember(0)) : nullptr)
        if (member->health() * 2 < member->maxHealth()) showHelpTopic("PartyMemberLowHealth", false);
    // The mana limit is a quarter: 24 of 100 gives 96 and counts as low, 25 does not.
    if (table->power * 4 < table->maxPower) showHelpTopic("LowMana", false);
    if (table->isDead()) showHelpTopic("Death", false);
    if (hasBadlyWornEquipment()) showHelpTopic("Durability", false);
    if (gGameClient && gGameClient->hasMatchingQuest(true, true, true, false)) showHelpTopic("WaysBackToTown", false);
}

bool PlayerClient::hasBadlyWornEquipment() const {
    // Without an inventory the loop never starts and the answer is false.
    for (int32_t slot = 0; inventory && slot < kEquipmentSlots; ++slot) {
        const ItemBase* item = inventory->getItem(InventoryGroupIndex::Equipment, slot);
        if (item && item->isBadlyWorn()) return true;
    }
    return false;
}

// The index is compared with characterClass before the base class is called, so setting the same
// class again teaches nothing.
void PlayerClient::setDefinitionIndex(int32_t index) {
    // A new class teaches its own topic, named by the class's title.
    if (index != characterClass)
        if (const CharacterClass* chosen = gGameData ? gGameData->getCharacterClass(index) : nullptr)
            showHelpTopic(chosen->getDisplayName(&stats, -1, -1), false);
    EntityClient::setDefinitionIndex(index);
}

// ---- Hints ----

void PlayerClient::queueHelpHint(const ResourceHandle* hint) {
    if (!hint || !userFlag("ui_showUseHints")) return;
    // Takes the first free record, where a null hint means free. When all are taken the new hint
    // is dropped and the running ones go on.
    for (HelpHint& record : helpHints) {
        if (record.hint) continue;
        record.hint = hint;
        record.alpha = 0.0f;
        record.fadingIn = true;
        return;
    }
}

// Goes through all records without stopping at the first match, because queueHelpHint does not
// look for a hint that is already queued.
void PlayerClient::removeHelpHint(const ResourceHandle* hint) {
    for (HelpHint& record : helpHints) {
        if (record.hint != hint) continue;
        record.hint = nullptr;
        record.alpha = 0.0f;
        record.fadingIn = false;
    }
}

// Frees all records at once, without fading them out.
void PlayerClient::clearHelpHints() {
    for (HelpHint& record : helpHints) {
        record.hint = nullptr;
        record.alpha = 0.0f;
        record.fadingIn = false;
    }
}

// Drives each hint through its life: alpha climbs to 1, turns, falls below 0, and the record is
// freed. At a fade-in speed of 2, full strength takes half a second. Without game data both speeds
// are 0 and alpha stands still.
void PlayerClient::updateHelpHints(float seconds) {
    const float in = gGameData ? gGameData->useHintFadeInSpeed : 0.0f;
    const float out = gGameData ? gGameData->useHintFadeOutSpeed : 0.0f;
    for (HelpHint& record : helpHints) {
        if (!record.hint) continue;
        if (record.fadingIn) {
            record.alpha += seconds * in;
            // Clamping hides any overshoot from a long frame. There is no pause at full strength:
            // the next call already fades out.
            if (record.alpha >= 1.0f) {
                record.alpha = 1.0f;
                record.fadingIn = false;
            }
        } else {
            record.alpha -= seconds * out;
            if (record.alpha < 0.0f) {
                record.hint = nullptr;
                record.alpha = 0.0f;
            }
        }
    }
}

void PlayerClient::collectHelpHintQuads(std::vector<HintQuad>& out) const {
    // Cleared before the early return, so a reused vector never keeps quads from an earlier call.
    out.clear();
    if (!gClientSystem) return;
    // The view-math module places the hero as the frame shows it, flat or
    // projected.
    const Vec2 hero = gClientSystem->worldToScreen(position(), true, false);
    const float size = gGameData ? gGameData->useHintSize : 0.0f;
    for (const HelpHint& record : helpHints) {
        if (!record.hint) continue;
        // The record's own x and y are offsets from the hero on the screen, and the result is the
        // quad's top-left corner.
        const float x = hero.x + record.x, y = hero.y + record.y;
        out.push_back(HintQuad{record.hint, x, y, x + size, y + size, record.alpha});
    }
}

void PlayerClient::updateVisuals() {
    if (!gGraphicsSystem) return;
    std::vector<HintQuad> quads;
    collectHelpHintQuads(quads);
    const float white[3] = {1.0f, 1.0f, 1.0f};
    for (const HintQuad& quad : quads)
        gGraphicsSystem->drawImage(*quad.hint, quad.x0, quad.y0, quad.x1, quad.y1, white, quad.alpha, true, false,
                                   false);
}
