// What the client asks a mirror when the player points at it or the
// interface lists it: the hover text with its lock and trap lines, the
// cursor kind it offers, its relation colour, whether it may be attacked,
// the many yes-or-no questions of the other client parts, and whether a
// ground item is junk for the interface's item filter.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "client/ClientSystem.h"
#include "client/CovenantClient.h"
#include "client/EntityClient.h"
#include "client/GameClient.h"
#include "client/PlayerClient.h"
#include "client/QuestClient.h"
#include "client/RecruitClient.h"
#include "client/StatusEffectClient.h"
#include "engine/console/UserVarSystem.h"
#include "engine/core/ColorSystem.h"
#include "engine/data/Database.h"
#include "engine/data/DatabaseEntry.h"
#include "engine/data/LocalizationTokens.h"
#include "gamedata/EnumNames.h"
#include "gamedata/GameData.h"
#include "gamedata/MonsterArchetypeDefinition.h"
#include "gamedata/NameTables.h"
#include "gamedata/WorldLookups.h"
#include "shared/ItemBase.h"
#include "shared/MoneyTexts.h"
#include "ui/core/UISystem.h"
#include "worldgen/World.h"

namespace {
// Colour codes of the hover text: the hints' colour and the way back.
constexpr int32_t kHintColor = 8;
constexpr int32_t kPreviousColor = 145;
// Above this a mirror counts as fully there.
constexpr float kOpaque = 0.99f;
// Stat index; isJunkItem holds an item's value against a twentieth of this stat.
constexpr int32_t kMoneyStat = 96;
// Stat index read by heroLevel, which falls back to the hero's level field when the stat is zero
// or less.
constexpr int32_t kLevelStat = 84;
// Bounds both the party membership test and the slot numbers that the tooltip turns into key
// hints.
constexpr int32_t kPartySlots = 4;

const PlayerClient* localHero() { return gClientSystem ? gClientSystem->hero.get() : nullptr; }

// Gives -1 without a hero, the same value a mirror outside any covenant may carry, so callers
// check for a negative before they compare.
int32_t heroCovenant() {
    const PlayerClient* hero = localHero();
    return hero ? hero->covenant : -1;
}

// A mirror without a definition entry counts as EntryTypeNone, so the kind tests below need no
// null check of their own.
int32_t typeOfEntry(const EntityClient& e) { return e.definitionEntry ? e.definitionEntry->getType() : EntryTypeNone; }

bool isLootEntry(int32_t type) { return type == EntryTypeItem || type == EntryTypeMoney || type == EntryTypeQuestItem; }

// The sign test keeps a mirror without a covenant from matching a hero who has none, where both
// sides would be negative.
bool ownCovenant(const EntityClient& e) { return e.covenant >= 0 && e.covenant == heroCovenant(); }

// Its covenant is at war (War or Raid) with the hero's.
bool atWarWithHero(const EntityClient& e) {
    // Whatever cannot be established counts as peace: no covenant on either side, no game client,
    // or a covenant the client does not hold.
    const int32_t own = heroCovenant();
    if (e.covenant < 0 || own < 0 || e.covenant == own || !gGameClient) return false;
    CovenantClient* other = gGameClient->getCovenant(e.covenant, false);
    return other && other->isAtWarWith(own);
}

bool fullyOpaque(const EntityClient& e) { return e.getOpacity() > kOpaque; }

// The quest item names the local player's own definition.
bool heroQuestItem(const EntityClient& e) {
    const PlayerClient* hero = localHero();
    // Requiring a definition of 0 or more stops an unset quest item entry from matching a hero
    // whose definition is unset too.
    return typeOfEntry(e) == EntryTypeQuestItem && hero && hero->definition >= 0 &&
           e.questItemEntry == hero->definition;
}

std::string nameOfEntry(const DatabaseEntry* entry) {
    return entry ? std::string(entry->getString("Name")) : std::string();
}

bool simpleTipsOn() { return gUISystem && gUISystem->showSimpleTips(); }

// Takes a fraction and gives the number without a percent sign: 0.256 becomes "25.6". The caller
// adds the sign.
std::string percent(float chance) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", double(chance * 100.0f));
    return text;
}

// The D(k) of the cursor rules: k when detailed, else walk there first.
int32_t detailedOr(bool detailed, int32_t kind) { return detailed ? kind : 4; }

bool inHeroParty(const EntityClient& e, int32_t slots) {
    const PlayerClient* hero = localHero();
    if (!hero) return false;
    // The party list may be shorter than the slots asked for, so the smaller number bounds the
    // loop.
    const int32_t count = std::min<int32_t>(slots, int32_t(hero->party.size()));
    for (int32_t i = 0; i < count; ++i)
        if (hero->party[size_t(i)] == e.entityNumber()) return true;
    return false;
}

int32_t heroLevel(const PlayerClient& hero) {
    const int32_t level = hero.stats.get(kLevelStat);
    return level > 0 ? level : hero.level;
}
}  // namespace

// ---- Archetype marks ----

bool EntityClient::canBeRescued() const { return archetypeDefinition && archetypeDefinition->canBeRescued; }
bool EntityClient::canReceiveDelivery() const { return archetypeDefinition && archetypeDefinition->canReceiveDelivery; }
bool EntityClient::canGiveDelivery() const { return archetypeDefinition && archetypeDefinition->canGiveDelivery; }
bool EntityClient::canBeEscorted() const { return archetypeDefinition && archetypeDefinition->canBeEscorted; }
bool EntityClient::givesQuests() const { return archetypeDefinition && archetypeDefinition->givesQuests; }

// ---- Kinds ----

bool EntityClient::isMonster() const { return typeOfEntry(*this) == EntryTypeMonsterType && npcType == 0; }

// Looks at the entry's kind alone, so loot that is still falling or fading is lootable already;
// canBePickedUp adds those two conditions.
bool EntityClient::isLootable() const { return isLootEntry(typeOfEntry(*this)); }

bool EntityClient::canBePickedUp() const {
    return isLootable() && getOpacity() > kOpaque && !isPlayingAnimation("fall");
}

bool EntityClient::isAttackable(bool askCursor) const {
    // The first effect in list order that has an opinion decides, and one that sets both marks
    // allows the attack. Effects outrank both the cursor rule and the canAttack key.
    for (const auto& effect : statusEffects_) {
        if (effect->allowsPlayerToAttack) return true;
        if (effect->disallowsPlayerToAttack) return false;
    }
    // getCursorType calls isAttackable() with its default argument, so that default has to stay
    // false. Otherwise a vendor or NPC without a deciding effect would send the two methods into
    // each other without end.
    if (askCursor && getCursorType(true, false) == 2) return true;
    return keys.canAttack;
}

bool EntityClient::offersQuestPlayerLacks() const {
    // Without a hero each offered quest counts as lacking, while an empty offer gives false either
    // way.
    const PlayerClient* hero = localHero();
    for (int32_t id : offeredQuests)
        if (!hero || !hero->holdsQuest(id)) return true;
    return false;
}

// ---- Questions of the table ----

bool EntityClient::isPartyMemberEntity() const { return inHeroParty(*this, kPartySlots); }

bool EntityClient::isAllyOfPlayer() const { return isPet() || isNetworkPlayer() || (isNpc && !isAttackable()); }

bool EntityClient::isOnPlayerSide() const {
    // A negative covenant is enough, so a mirror that belongs to no covenant is on the player's
    // side whatever its kind. Only members of a foreign covenant without the flag or a party place
    // reach the next line.
    if (ownCovenant(*this) || (flags() & kFlagPlayerSide) || covenant < 0 || isPartyMemberEntity()) return true;
    return (canBeRescued() || canReceiveDelivery() || canBeEscorted()) && fullyOpaque(*this);
}

bool EntityClient::isQuestRelevant() const {
    // This is not the opposite of offersQuestPlayerLacks. With quests 3 and 7 on offer and only 3
    // held by the hero, both return true.
    const PlayerClient* hero = localHero();
    if (!hero) return false;
    // The rescue, delivery and escort marks count here only while the mirror is less than fully
    // opaque; at opacity 1 the offered quests alone decide.
    if ((canBeRescued() || canReceiveDelivery() || canGiveDelivery() || canBeEscorted()) && getOpacity() < 1.0f)
        return true;
    for (int32_t id : offeredQuests)
        if (hero->holdsQuest(id)) return true;
    return false;
}

bool EntityClient::hasQuestToOffer() const { return covenant < 0 && localHero() && offersQuestPlayerLacks(); }

const QuestClient* EntityClient::findOfferedQuest() const {
    if (!gGameClient) return nullptr;
    // The client's quest list is the outer loop, so its order picks the winner when several
    // offered quests match, not the order of offeredQuests. The returned pointer still belongs to
    // that list and should not be kept beyond the entry's life.
    for (const auto& quest : gGameClient->quests)
        for (int32_t id : offeredQuests)
            if (quest && quest->questId == id) return quest.get();
    return nullptr;
}

std::string EntityClient::getQuestTitle() const {
    const QuestClient* quest = findOfferedQuest();
    return quest ? quest->getTitleText() : std::string();
}

std::string EntityClient::getQuestText() const {
    const QuestClient* quest = findOfferedQuest();
    return quest ? quest->getText() : std::string();
}

bool EntityClient::isVisibleToPlayer() const {
    if (keys.hideWhenOutOfSight && gGameClient && !gGameClient->isPositionVisible(position())) return false;
    // The question climbs from parent to parent, so one ancestor out of sight hides everything
    // attached below it. The climb ends at a mirror without a parent.
    const EntityClient* parent = getParent();
    return !parent || parent->isVisibleToPlayer();
}

bool EntityClient::isInteractive(bool asked) const {
    if (!asked || (keys.hideFromMiniMap && !keys.showAltHelp) || !isVisibleToPlayer() || !(getOpacity() > 0.0f) ||
        (flags() & kFlagNotDrawn))
        return false;
    // Loot is settled completely here. The junk filter applies only when the user variable exists
    // and is on; after that the item must be opaque and no longer falling.
    if (isLootable()) {
        const UserVar* hide = gUserVarSystem ? gUserVarSystem->findVar("ui_hideCrappyItems") : nullptr;
        if (hide && hide->boolValue() && isJunkItem()) return false;
        return canBePickedUp();
    }
    if (typeOfEntry(*this) == EntryTypeChest) return solid();
    // Solidity matters only for objects marked useOnlyWhenSolid, and canAlwaysUseFromHelp lifts
    // even that condition.
    if (keys.usableObject || keys.toggleUsableObject)
        return keys.canAlwaysUseFromHelp || !keys.useOnlyWhenSolid || solid();
    return keys.gate;
}

bool EntityClient::isShownOnMiniMap(bool worldMap) const {
    if (keys.hideFromMiniMap || (worldMap && keys.hideFromWorldMap)) return false;
    // Network players and the hero's own quest item skip the opacity, death, parent and colour
    // tests below, but not the two hide keys above.
    if (isNetworkPlayer() || heroQuestItem(*this)) return true;
    const EntityClient* parent = getParent();
    // Anything attached to a parent gets no mark of its own, and neither does a mirror whose
    // relation colour is kColorNone. A new colour rule therefore also changes what the map shows.
    if (!(getOpacity() > 0.0f) || (parent && !(parent->getOpacity() > 0.0f)) || isDead() || parent ||
        isHiddenByOwner() || getRelationColorIndex() == kColorNone)
        return false;
    // Without a sight grid a place on a level is all the map asks.
    return getWorldPosition().level >= 0;
}

float EntityClient::getHealthAlpha() const {
    if (!(getOpacity() > 0.0f)) return 0.0f;
    return isLootable() ? 0.75f : 1.0f;
}

// ---- Relation colour ----

int32_t EntityClient::getRelationColorIndex() const {
    // The colour is judged on the last mirror walkParents collected, or on this one if it
    // collected none. An attached part thus takes the colour of what carries it, and everything
    // below must read e and k, not this mirror's own fields.
    const EntityClient* chain[kMaxParentSteps];
    int32_t count = 0;
    walkParents(chain, count);
    const EntityClient& e = count > 0 ? *chain[count - 1] : *this;
    const EntityClientKeys& k = e.keys;
    const bool ownMember = ownCovenant(e);
    const bool questInterest = e.offersQuestPlayerLacks() || e.isQuestRelevant() || e.canBeRescued() ||
                               e.canReceiveDelivery() || e.canGiveDelivery() || e.canBeEscorted();
    // The first matching rule wins from here on, so the order is the priority. A vendor is kept
    // out of this line because it can still turn red or purple on the next.
    if ((k.stash || k.npcList || k.usableObject || k.toggleUsableObject) && !k.vendor) return kColorCyan;
    if (k.vendor) return e.isAttackable() ? kColorRed : questInterest ? kColorMediumPurple : kColorCyan;
    const int32_t kind = typeOfEntry(e);
    if (kind == EntryTypeChest && !k.hideFromMiniMap) return kColorCyan;
    if (e.isLocalPlayerMirror() || e.isNetworkPlayer()) return kColorGreen;
    if (heroQuestItem(e)) return kColorLightGreen;
    // Every foreign covenant ends here, so the rules below see only mirrors without a covenant or
    // members of the hero's own.
    if (e.covenant >= 0 && !ownMember) return atWarWithHero(e) ? kColorRed : kColorOrange;
    // Among the rest that are not NPCs only living monsters get a colour, and a quest on offer
    // makes one blue before its being attackable can make it red.
    if (!e.isNpc) {
        if (!e.isMonster() || e.isDead()) return kColorNone;
        if (!e.offeredQuests.empty()) return kColorBlue;
        return e.isAttackable() && !ownMember ? kColorRed : kColorGreen;
    }
    // Being attackable outranks party and covenant, so an NPC that an effect opens to attack turns
    // red even beside the hero.
    if (e.isAttackable()) return kColorRed;
    if (e.isPartyMemberEntity() || ownMember) return kColorGreen;
    if (e.renegadeOrThief) return kColorRed;
    return questInterest ? kColorMediumPurple : kColorBlue;
}

int32_t EntityClient::getOutlineColor() const { return keys.noBlip ? kColorNone : getRelationColorIndex(); }

// ---- Cursor kind ----

int32_t EntityClient::getCursorType(bool detailed, bool alternate) const {
    // The rules run from special to general and the first that applies returns, so moving one
    // changes which kind a mirror with several marks offers. Kind 2 is the one isAttackable looks
    // for.
    const PlayerClient* hero = localHero();
    const bool isHero = hero && static_cast<const EntityClient*>(hero) == this;
    // A hidden or taken-over mirror offers nothing, except when it is the hero itself.
    if ((takenOver || isHiddenByOwner()) && !isHero) return 0;
    const int32_t kind = typeOfEntry(*this);
    // In fill mode the sources are matched by entry pointer, ahead of all kind rules, and answer 4
    // even when the caller asks for detail.
    if (gGameClient && gGameClient->fillMode && gGameData && definitionEntry)
        for (const DatabaseEntry* source : gGameData->fillSources)
            if (source == definitionEntry) return 4;
    // An item must be ready for picking up; money and quest items offer their cursor while they
    // still fall or fade.
    if (kind == EntryTypeItem) return canBePickedUp() ? detailedOr(detailed, 23) : 0;
    if (kind == EntryTypeMoney || kind == EntryTypeQuestItem) return detailedOr(detailed, 23);
    const bool canWalk = archetypeDefinition && archetypeDefinition->canMove;
    // This branch returns in every case, so an ordinary vendor does not reach the NPC rules. One
    // that can be rescued or stands on the player's side passes through to them.
    if (keys.vendor && !canBeRescued() && !(flags() & kFlagPlayerSide)) {
        if (isAttackable()) return 2;
        if (canWalk && detailed) return givesQuests() && isQuestRelevant() ? 25 : 22;
        return 4;
    }
    if (isNpc) {
        if (isDead()) return 0;
        // This stands before the detail test, so an enemy NPC gives 2 in both modes, while the
        // other living NPCs give 4 when not detailed.
        if (atWarWithHero(*this) || isAttackable()) return 2;
        if (!detailed) return 4;
        const bool opaque = fullyOpaque(*this);
        if ((canBeRescued() && opaque) || (flags() & kFlagPlayerSide)) return 26;
        if (canGiveDelivery() && opaque) return 28;
        if (canReceiveDelivery() && opaque) return 27;
        if (canBeEscorted() && opaque) return 29;
        // Opaque mirrors with these marks have returned above, so this catches the ones still
        // faded: a rescuable NPC at opacity 0.5 without the player-side flag gives 0. A delivery
        // giver is left out and goes on to the quest and covenant rules.
        if (canBeRescued() || canReceiveDelivery() || canBeEscorted()) return 0;
        if (givesQuests() && covenant < 0) return !canWalk ? 4 : isQuestRelevant() ? 25 : 24;
        if (ownCovenant(*this)) return isPartyMemberEntity() ? 8 : 9;
        if (covenant < 0) return 5;
        return isPartyMemberEntity() ? 7 : 6;
    }
    if (keys.stash) return detailedOr(detailed, keys.bookshelf ? 11 : 10);
    if (keys.pedestal) return detailedOr(detailed, ownCovenant(*this) ? 16 : 17);
    if (keys.npcList) return detailedOr(detailed, 12);
    if (keys.gate) {
        if (ownCovenant(*this)) return detailedOr(detailed, 14);
        const WorldPosition at = getWorldPosition();
        // The gate counts as the player's when level, x and y all agree with the stored place; a
        // negative level there means no place is set.
        if (gWorld) {
            const WorldPosition& active = gWorld->playerGatePosition;
            if (active.level >= 0 && active.level == at.level && active.x == at.x && active.y == at.y) return 13;
        }
        // Without a hero the level is treated as known.
        return !hero || hero->isLevelKnown(at.level) ? 19 : 18;
    }
    if (kind == EntryTypeTrap) return 0;
    if (keys.lifeStone) return ownCovenant(*this) ? detailedOr(detailed, 19) : detailedOr(detailed, 2);
    if (keys.toggleUsableObject) {
        if (!detailed) return 4;
        // The same solidity rule as in isInteractive, except that canAlwaysUseFromHelp helps only
        // when the caller passes alternate. The test for a number of 0 or more keeps an unset
        // target from matching a mirror without a number.
        if ((keys.canAlwaysUseFromHelp && alternate) || !keys.useOnlyWhenSolid || solid())
            return hero && hero->target == entityNumber() && entityNumber() >= 0 && hero->interactionKind == 20 ? 21
                                                                                                                : 20;
        return 0;
    }
    if (keys.usableObject) return detailedOr(detailed, 19);
    // What cannot be attacked, or belongs to the hero's covenant, is settled here. The rules after
    // this block can rely on canAttack being set and the covenant not being the hero's.
    if (!keys.canAttack || ownCovenant(*this)) {
        if (!solid()) return 0;
        if (isLocalPlayerMirror() || isHero || isNetworkPlayer()) return 4;
        if (ownCovenant(*this)) return detailedOr(detailed, 16);
        return 0;
    }
    if (!offeredQuests.empty()) return !detailed ? 4 : isQuestRelevant() ? 25 : 24;
    // A covenant at peace with the hero's shields its objects: they give 17 and do not reach the
    // attack kind below.
    if (covenant >= 0 && !atWarWithHero(*this)) return detailedOr(detailed, 17);
    if (!detailed) return 4;
    if (!isDead() && !isPet()) return keys.noDirectAttack ? 4 : 2;
    return 4;
}

// ---- Junk ----

bool EntityClient::isJunkItem() const {
    const PlayerClient* hero = localHero();
    // Without a hero there is nothing to compare with, so nothing is junk. Set rarity and above is
    // kept whatever its value.
    if (!hero || typeOfEntry(*this) != EntryTypeItem || itemRarity >= ItemRarity::Set) return false;
    const int32_t type = keys.itemType;
    if (type == ItemType::Bag || type == ItemType::QuestStart || type == ItemType::Food || type == ItemType::Potion ||
        type == ItemType::Other)
        return false;
    const int32_t level = heroLevel(*hero);
    // Rounded down: a hero of level 25 gives 12, so items up to level 11 count as low.
    const int32_t halfLevel = int32_t(std::floor(float(level) * 0.5f));
    const int32_t itemLevel = keys.itemLevel;
    // A drink must lie below both limits. At hero level 30 they are 15 and 20, so the half
    // decides; at level 14 they are 7 and 4, so the second does.
    if (type == ItemType::Drink && !(itemLevel < halfLevel && itemLevel < level - 10)) return false;
    // The value must be under 5% of the money stat: with 1000, an item worth 49 may be junk and
    // one worth 60 is not. A hero without money has no junk at all, since a value of 0 is not
    // below 0.
    if (!(float(itemValue) < 0.05f * float(hero->stats.get(kMoneyStat)))) return false;
    // Drinks are worn nowhere: the level and the money decide.
    if (type == ItemType::Drink) return true;
    // Rings and jewelry have two places, so the second entry is filled for them; otherwise it
    // stays -1 and the loop skips it.
    int32_t locations[2] = {itemTypeToEquipedLocation(type), -1};
    if (locations[0] == EquipedLocation::Ring1) locations[1] = EquipedLocation::Ring2;
    if (locations[0] == EquipedLocation::Jewelry1) locations[1] = EquipedLocation::Jewelry2;
    // An item with no place to wear it has nothing to be compared with, so its level alone
    // decides.
    if (locations[0] == EquipedLocation::None) return itemLevel < halfLevel;
    // Of two places the cheaper wear decides; an empty one is worth 0, so
    // nothing is junk beside a free place.
    int32_t worn = -1;
    // Here -1 means no place has been looked at yet. Rings worth 400 and 100 leave 100, and a free
    // second place leaves 0.
    for (int32_t location : locations) {
        if (location < 0) continue;
        const ItemBase* item = hero->getItem(InventoryGroupIndex::Equipment, location);
        const int32_t value = item ? item->getValue(true) : 0;
        worn = worn < 0 ? value : std::min(worn, value);
    }
    // With 100 as the worn value, an item worth 50 or more stays. Below 25 it is junk at any
    // level, and from 25 to 49 only if its level is under half the hero's.
    if (!(float(itemValue) < 0.5f * float(worn))) return false;
    return float(itemValue) < 0.25f * float(worn) || itemLevel < halfLevel;
}

// ---- Names ----

void GameClient::composeRarityName(std::string& out, int32_t rarity, const std::string& name, bool isNpc, bool withName,
                                   bool withDetails, int32_t level) {
    // The colour code is appended and not closed, so it also colours whatever the caller adds
    // next. Rarity 0 adds none and keeps the running colour.
    if (rarity != 0 && gGameData && rarity > 0 && rarity < MonsterRarity::Count)
        out += gGameData->monsterColorCode[rarity];
    if (withName) {
        if (!withDetails || isNpc) {
            out += name;
            return;
        }
        // Elite goes before the name and Champion after the level. "Wolf" at level 12 gives
        // "$$Elite$$ Wolf $$LevelAbrev$$ 12" for rarity 3 and "Wolf $$LevelAbrev$$ 12
        // $$Champion$$" for rarity 1. Rarities 5 to 7 show only by colour here.
        if (rarity == 3 || rarity == 4) out += "$$Elite$$ ";
        out += name;
        if (level > 0) out += " $$LevelAbrev$$ " + std::to_string(level);
        if (rarity == 1 || rarity == 2) out += " $$Champion$$";
        return;
    }
    if (!withDetails || isNpc) return;
    // Without the name the level comes first and the rank word follows: rarity 5 at level 20 gives
    // "$$LevelAbrev$$ 20 $$Unique$$". A level of 0 or less leaves the word alone.
    const char* word = nullptr;
    if (rarity == 1 || rarity == 2) word = "$$Champion$$";
    if (rarity == 3 || rarity == 4) word = "$$Elite$$";
    if (rarity == 5) word = "$$Unique$$";
    if (rarity == 6) word = "$$Legend$$";
    if (rarity == 7) word = "$$Boss$$";
    if (level > 0) {
        out += "$$LevelAbrev$$ " + std::to_string(level);
        if (word) out += " ";
    }
    if (word) out += word;
}

void GameClient::composeNpcName(const EntityClient& entity, std::string& out, bool withName, bool withTitle) const {
    const MonsterArchetypeDefinition* archetype = entity.archetypeDefinition;
    const bool ghost = archetype && archetype->npcGhost;
    if (withName) {
        std::string name = entity.name();
        // The name is sought in three steps: the mirror's own, the name key, then the recruit tied
        // to this entity. If all fail, nothing is added.
        if (name.empty()) name = entity.keys.nameKey;
        if (name.empty()) {
            const RecruitClient* recruit = getRecruitOfEntity(&entity);
            if (recruit) name = recruit->name;
        }
        out += name;
    }
    // The ghost mark replaces every title, as the next line returns for ghosts whether a title was
    // asked for or not.
    if (ghost) out += "$$NPCsGhost$$";
    if (!withTitle || ghost || entity.npcType == NpcType::OneShot) return;
    // The four marks exclude each other in this order: an archetype that is both renegade and
    // thief is titled renegade only. Each also replaces the type title below.
    if (archetype && archetype->npcRenegade) {
        out += " $$TheRenegade$$";
        return;
    }
    if (archetype && archetype->npcPrisoner) {
        out += " $$ThePrisoner$$";
        return;
    }
    if (archetype && archetype->npcQelsCursed) {
        out += " $$TheQelsCursed$$";
        return;
    }
    if (archetype && archetype->npcThief) {
        out += " $$TheThief$$";
        return;
    }
    if (entity.npcType == NpcType::Avatar) return;
    const std::string typeTitle = "$$NpcType" + gNpcTypeTable.nameAt(entity.npcType) + "$$";
    if (entity.npcType == NpcType::None || entity.npcType == NpcType::Recruit) {
        // No rule names a class by a recruit's stats yet: the type stands
        // for the class.
        const std::string title =
            makeLocToken("RecruitTitle", "%d%s %s", entity.level, rankEnding(entity.level).c_str(), typeTitle.c_str());
        out += withName ? " " + title : title;
        return;
    }
    // The archetype entry's own title wins; the token built from the type's name stands in when
    // there is no entry or its title is empty.
    std::string title = archetype && archetype->entry ? std::string(archetype->entry->getString("Title")) : "";
    if (title.empty()) title = typeTitle;
    out += withName ? " " + makeLocToken("NpcTitle", "%s", title.c_str()) : title;
}

// ---- Hover text ----

namespace {
void lockAndTrapLines(const EntityClient& e, std::string& out) {
    const EntityClientKeys& k = e.keys;
    // A chance of zero means the object has no lock to speak of, so no lock line appears at all.
    if (k.basicKeyChance > 0.0f) {
        // The record's flag tells a lock; without one the server sends a
        // sure pick, so a doubtful chance leaves the state hidden.
        if (e.lockKnown)
            out +=
                "\n$$LockedYes$$ (" + makeLocToken("LockPickChance", "%.1f", double(e.lockPickChance * 100.0f)) + ")";
        else if (e.lockPickChance >= 1.0f)
            out += "\n$$LockedNo$$";
        else
            out += "\n$$LockedUnknown$$";
    }
    if (k.trapChance > 0.0f) {
        // A missing entry reads as no trap. With an entry present but a perception chance of zero,
        // the text admits only that the state is unknown, and the trap's name and disarm chance
        // stay hidden.
        const DatabaseEntry* trap = gDatabase && e.trapKind >= 0 ? gDatabase->getEntry(e.trapKind) : nullptr;
        if (!trap)
            out += "\n$$TrapNone$$";
        else if (!(e.perceptionChance > 0.0f))
            out += "\n$$TrapUnknown$$";
        else
            out += "\n$$TrapType$$:  " + nameOfEntry(trap) + " (" + percent(e.perceptionChance) +
                   "% $$PerceptionChanceCorrect$$) " +
                   makeLocToken("DisarmChance", "%.1f", double(e.disarmChance * 100.0f));
    }
}

std::string hints(const std::string& lines) {
    // Empty text stays empty, so no pair of colour codes is left around nothing. Callers begin
    // each line with a line break of its own.
    return lines.empty() ? std::string() : colorCode(kHintColor) + lines + colorCode(kPreviousColor);
}
}  // namespace

std::string EntityClient::buildTooltip(bool shortForm, bool showAll, bool markOwn) const {
    const PlayerClient* hero = localHero();
    const bool local = isLocalPlayerMirror() || (hero && static_cast<const EntityClient*>(hero) == this);
    const int32_t kind = typeOfEntry(*this);
    // Creatures: monsters, town people (whatever their entry's kind) and
    // players' heroes.
    const bool creature = kind == EntryTypeMonsterType || kind == EntryTypeClass || isNpc || typeCode == kHeroTypeCode;
    // Without showAll only creatures and the local player get a text; loot, chests, gates and the
    // like return empty here.
    if (!showAll && !creature && !local) return std::string();
    const bool tips = !shortForm && simpleTipsOn();
    std::string out;
    // The local player's text ends here, without level, covenant or hints.
    if (local) {
        if (showAll) out += hero ? hero->name() : name();
        if (markOwn) out += " ($$YourCharacter$$)";
        return out;
    }
    const std::string pickUp = "\n$$LeftClickToPickUp$$\n$$HoldDownAltToSeeAllItemsOnGround$$";
    if (kind == EntryTypeItem) {
        DatabaseEntry* shown = definitionEntry;
        // From Set to Legendary the name comes from the base entry for that rarity if one is
        // found. The colour is still worked out from the item's own definition entry.
        if (itemRarity >= ItemRarity::Set && itemRarity <= ItemRarity::Legendary)
            if (DatabaseEntry* base = ItemBase::baseEntryOfRarity(definitionEntry, itemRarity)) shown = base;
        if (gGameData) out += gGameData->getItemNameColor(keys.itemType, definitionEntry, itemRarity);
        out += nameOfEntry(shown);
        if (tips) out += hints(pickUp);
        return out;
    }
    if (kind == EntryTypeMoney) {
        out += formatMoney(money, true);
        if (tips) out += hints(pickUp);
        return out;
    }
    if (kind == EntryTypeQuestItem) {
        const DatabaseEntry* item = gDatabase && questItemEntry >= 0 ? gDatabase->getEntry(questItemEntry) : nullptr;
        // The entry behind a quest item may be a monster type. Then the text joins the item name
        // and the monster's name, provided the item name key is set; otherwise the plain quest
        // item name or the name key serves.
        const DatabaseEntry* monster = item && item->getType() == EntryTypeMonsterType ? item : nullptr;
        if (monster && !keys.monsterItemName.empty())
            out += keys.monsterItemName + " " + nameOfEntry(monster);
        else
            out += !keys.questItemName.empty() ? keys.questItemName : keys.nameKey;
        std::string lines = pickUp;
        if (heroQuestItem(*this)) lines += "\n$$PickupToReduceExperiencePenaltyByHalf$$";
        if (tips) out += hints(lines);
        return out;
    }
    const bool attackable = isAttackable();
    if (kind == EntryTypeChest || kind == EntryTypeDoor) {
        if (kind == EntryTypeChest) {
            if (!keys.colorName.empty()) out += colorCode(colorTypeFromName(keys.colorName));
            out += !displayName.empty() ? displayName : keys.nameKey;
            if (!shortForm && !keys.desc.empty()) out += "\n" + keys.desc;
        } else {
            out += keys.nameKey;
        }
        if (tips) {
            std::string lines;
            // At most one left-click line is chosen, and a custom tip suppresses the rest.
            // Breaking is offered only for something attackable that cannot be used.
            if (!keys.useTip.empty())
                lines += "\n" + keys.useTip;
            else if (keys.fakeUse)
                lines += "\n$$LeftClickToUse$$";
            else if (usable)
                lines += kind == EntryTypeChest ? "\n$$LeftClickToOpen$$" : "\n$$LeftClickToUse$$";
            else if (attackable && !keys.noDirectAttack)
                lines += "\n$$LeftClickToBreak$$";
            // This covers the attackable objects whose left click does not attack, because it uses
            // them or because direct attacks are barred.
            if (attackable && (usable || keys.noDirectAttack)) lines += "\n$$UseSkillsToAttack$$";
            out += hints(lines);
        }
        // The lock and trap lines come after the hints and appear in the short form too.
        lockAndTrapLines(*this, out);
        return out;
    }
    if (keys.gate) {
        std::string name = keys.simpleName;
        const int32_t at = getWorldPosition().level;
        // The number shown is the gate's own level plus the key's offset: level 7 with an offset
        // of 1 shows 8.
        if (!keys.simpleNameWithLevel.empty())
            name = makeLocToken(keys.simpleNameWithLevel, "%d", at + keys.teleportLevelOffset);
        // The sign sorts the gates: negative is a gate with no destination yet, 0 leads home, and
        // above 0 is a level whose name is looked up.
        const int32_t destination = gateDestination.level;
        if (destination < 0) {
            if (keys.townGate)
                out += shortForm ? "$$TownGate$$" : "$$TownGate$$\n$$TownGateDesc$$";
            else if (keys.covenantGate)
                out += "$$CovenantGate$$";
            else
                out += name + " $$Gate$$";
        } else if (destination == 0) {
            out += "$$GateToHome$$";
        } else {
            std::string place = gWorld ? gWorld->getLevelName(destination) : std::string();
            const int32_t covenantIndex = gGameClient ? gGameClient->findNearestCovenant(gateDestination) : -1;
            CovenantClient* owner =
                gGameClient && covenantIndex >= 0 ? gGameClient->getCovenant(covenantIndex, false) : nullptr;
            // A covenant gate names the covenant nearest to its destination; if none is found the
            // level's name stays.
            if (keys.covenantGate && owner) place = owner->getDisplayName();
            out +=
                name.empty() ? "$$GateTo$$ " + place : makeLocToken("GateXToY", "%s %s", name.c_str(), place.c_str());
        }
        if (tips)
            out += hints(destination >= 0 || keys.townGate ? "\n$$LeftClickToUse$$" : "\n$$LeftClickToActivate$$");
        return out;
    }
    if (keys.lifeStone) {
        out += keys.nameKey;
        CovenantClient* owner = gGameClient && covenant >= 0 ? gGameClient->getCovenant(covenant, false) : nullptr;
        if (owner) out += " " + owner->getDisplayName();
        if (tips)
            out += hints(ownCovenant(*this) ? "\n$$SlowlyHealsCharactersWhenUsed$$\n$$LeftClickToUse$$"
                                            : "\n$$LeftClickToAttack$$");
        return out;
    }
    if (keys.toggleUsableObject) {
        out += keys.nameKey;
        if (!shortForm && !keys.desc.empty()) out += "\n" + keys.desc;
        if (tips)
            out += hints((keys.useTip.empty() ? "\n$$LeftClickToUse$$" : "\n" + keys.useTip) +
                         (attackable ? "\n$$UseSkillsToAttack$$" : ""));
        return out;
    }
    // Creatures, town people and other players: the effects may rename it.
    std::string replacement, prefix, suffix;
    // Each of the three texts is taken from the last effect that sets it, unlike isAttackable,
    // where the first effect decides.
    for (const auto& effect : statusEffects_) {
        if (!effect->entityName.empty()) replacement = effect->entityName;
        if (!effect->entityNamePrefix.empty()) prefix = effect->entityNamePrefix;
        if (!effect->entityNameSuffix.empty()) suffix = effect->entityNameSuffix;
    }
    if (!prefix.empty()) out += prefix + " ";
    // A replacement name ends the text at once: suffix, level, covenant line and hints are all
    // left out, and only the prefix stays in front.
    if (!replacement.empty()) return out + replacement;
    if (isNpc) {
        if (gGameClient) gGameClient->composeNpcName(*this, out, showAll, markOwn);
    } else if (isNetworkPlayer()) {
        out += gClientSystem ? gClientSystem->getPlayerNameByEntity(entityNumber()) : std::string();
    } else {
        std::string shown = !keys.nameKey.empty() ? keys.nameKey : name();
        // The suffix joins the name before the level and rank are added, so it stands right behind
        // the name. NPCs and network players do not use it.
        if (!suffix.empty()) shown += " " + suffix;
        GameClient::composeRarityName(out, monsterRarity, shown, false, true, true, level);
    }
    if (shortForm) return out;
    if (keys.stash)
        out += keys.bookshelf     ? "\n$$BookshelfDesc$$"
               : keys.sharedStash ? "\n$$SharedStashDesc$$"
                                  : "\n$$PlayerStashDesc$$";
    CovenantClient* owner = gGameClient && covenant >= 0 ? gGameClient->getCovenant(covenant, false) : nullptr;
    if (owner) out += "\n" + owner->getDisplayName();
    if (isNpc) {
        int32_t slot = -1;
        if (hero)
            for (int32_t i = 0; i < kPartySlots && i < int32_t(hero->party.size()); ++i)
                if (hero->party[size_t(i)] == entityNumber()) slot = i;
        // Each party slot is shown with two numbers, counted from 1 and from 6: the third member,
        // slot 2, shows 3 and 8.
        if (slot >= 0)
            out += "\n" + makeLocToken("DropFoodOrPotionOnRecruitToHealShowKeys", "%d %d", slot + 1, slot + 6);
        else if (ownCovenant(*this))
            out += "\n$$DropFoodOrPotionOnRecruitToHeal$$";
    }
    // From here the hint colour is opened by hand and closed at the end, so a new early return in
    // between would leave it running on.
    out += colorCode(kHintColor);
    if (isNpc && !keys.desc.empty() && gGameData && gGameData->showInGameDescriptions)
        out += "\n$$PressKeyForDescription$$";
    if (simpleTipsOn()) {
        // Only the first matching role gives a line, so a gambler who is also a vendor shows the
        // gambling hint. Being attackable stands late in the chain and loses to each service above
        // it.
        if (keys.gambler)
            out += "\n$$LeftClickToGamble$$";
        else if (keys.vendor)
            out += "\n$$LeftClickToBuyAndSell$$";
        else if (keys.npcList)
            out += "\nLeft click to manage npcs";
        else if (keys.stash)
            out += "\n$$LeftClickToOpen$$";
        else if (!offeredQuests.empty())
            out += "\n$$LeftClickToTalk$$";
        else if (keys.usableObject)
            out += std::string("\n$$LeftClickToUse$$") + (attackable ? "\n$$UseSkillsToAttack$$" : "");
        else if (attackable)
            out += "\n$$LeftClickToAttack$$";
        else if (isNpc)
            out += "\n$$LeftClickToTalk$$";
        if (gGameData && gGameData->rightClickSelectsOnly) out += "\n$$RightClickToSelectOnly$$";
    }
    out += colorCode(kPreviousColor);
    return out;
}
