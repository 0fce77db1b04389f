// The hero's lives: resurrection, the limited lives and the challenges that
// refuse or charge it, and the hero's state at the start of a world.
#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>
#include <string>

#include "engine/data/Database.h"
#include "engine/data/DatabaseEntry.h"
#include "engine/data/LocalizationTokens.h"
#include "gamedata/CharacterClass.h"
#include "gamedata/EnumNames.h"
#include "gamedata/GameData.h"
#include "gamedata/MonsterTypeDefinition.h"
#include "gamedata/SkillDefinition.h"
#include "server/Actor.h"
#include "server/Announcer.h"
#include "server/Covenant.h"
#include "server/Game.h"
#include "server/Player.h"
#include "server/PlayerCovenant.h"
#include "server/Quest.h"
#include "server/QuestBook.h"
#include "server/ServerSystem.h"
#include "server/creatures/Skill.h"
#include "server/objects/Gate.h"
#include "shared/InventoryBase.h"
#include "shared/ItemBase.h"
#include "worldgen/AreaFlagList.h"
#include "worldgen/World.h"

namespace {

constexpr float kResurrectSoundRange = 100.0f;

// The covenant's lifestone, or a free spot up to five rings around it.
WorldPosition spotNearLifestone(const Covenant& covenant, Entity* entity) {
    const Entity* stone = covenant.getLifestone();
    if (!stone) return WorldPosition{-1, 0.0f, 0.0f, false};
    WorldPosition spot;
    if (gGame && gGame->findOpenSpot(stone->position(), spot, 5, entity, false, true, false, 0)) return spot;
    return stone->position();
}

// The sum is taken in 64 bits and then clamped, so 2147483647 plus 5 stays at 2147483647 instead
// of wrapping to a negative count.
int32_t addSaturating(int32_t a, int32_t b) {
    return int32_t(std::clamp<int64_t>(int64_t(a) + b, INT32_MIN, INT32_MAX));
}

// The model's pick among its "idle" variants, left alone while it plays.
void playIdleAnimation(Player& hero) {
    // A negative index means the model has no "idle" animation, and nothing is started then.
    if (hero.findAnimation("idle") >= 0)
        hero.playAnimation("idle", AnimationPriority::Idle, AnimationLoopMode::Loop, true);
}

}  // namespace

// All refusals come before the hero is moved or healed, so a refused hero stays dead where it
// fell. A living hero returns at once, which lets callers ask without checking. The life itself is
// charged only at the end.
void Player::resurrect(bool moveToSafety) {
    if (!isDead()) return;
    StatArray& s = stats();
    if (gGameData->limitedLives && s.get(CharacterStat::Lives) < 1) return;
    if (hasHardcoreChallenge()) return;
    if (hasSemiHardcoreChallenge()) {
        const int32_t vitality = std::max(0, s.get(CharacterStat::BaseVitality) - gGameData->semiHardcorePenalty);
        // The loss is stored before the test, so it counts even when it is fatal. With a base
        // vitality of 3 and a penalty of 5, 0 is stored and the hero stays dead.
        s.set(CharacterStat::BaseVitality, vitality);
        if (vitality <= 0) return;
    }

    if (moveToSafety) {
        // Town is the choice only for a hero without a covenant. A covenant without a lifestone
        // yields level -1, and the hero then rises where it died.
        if (Covenant* own = getCovenant()) {
            const WorldPosition spot = spotNearLifestone(*own, this);
            if (spot.level >= 0) warpTo(spot);
        } else if (gGameData->resurrectBackInTown && gWorld && gWorld->getLevelCount() > 0) {
            warpTo(Gate::townStart());
        }
    }

    // The fraction is cut off: 0.25 of a maximum of 250 gives 62.
    setHealth(int32_t(gGameData->resurrectHealthPercent * float(maxHealth())));
    if (characterClass() && characterClass()->canRegenPower) {
        const int32_t least = int32_t(float(s.get(CharacterStat::MaxPower)) * gGameData->resurrectPowerPercent);
        // Power is only raised to the least amount; a hero who died with more keeps it.
        if (s.get(CharacterStat::Power) < least) s.set(CharacterStat::Power, least);
    }
    s.set(CharacterStat::Stamina, s.get(CharacterStat::MaxStamina));
    s.set(CharacterStat::Hunger, 0);
    playIdleAnimation(*this);
    setDyingStage(0);
    setSolid(true);
    if (gGame) gGame->quests().applyQuestStatusEffects(this);
    if (gServerSystem)
        gServerSystem->broadcastSound("Sounds/Player/resurrect.ogg", entityNumber(), position(), kResurrectSoundRange,
                                      1.0f, false);
    refreshModifierEffects();

    if (gGameData->limitedLives) {
        // The check at the top let only heroes with a life left through, so 3 becomes 2 here and
        // the last life becomes 0.
        const int32_t lives = std::max(0, s.get(CharacterStat::Lives) - 1);
        s.set(CharacterStat::Lives, lives);
        if (gServerSystem && gServerSystem->servesRemoteClients()) {
            // Others play on: a networked hero never runs out of lives.
            if (lives == 0) s.set(CharacterStat::Lives, 1);
        } else {
            // A single life has a token of its own without a number; other counts, 0 included, are
            // passed into the text.
            showMessage(lives == 1 ? makeLocToken("OneLifeLeft") : makeLocToken("XLivesLeft", "%d", lives), 2);
            if (gGameData->bonusNoLivesLeftScore > 0 && lives == 0)
                awardBonus("", "BonusNoLivesLeft", gGameData->bonusNoLivesLeftScore);
        }
    }
    setLowestHealth(0);
}

// While the covenant is raiding or under attack, the hero stays dead for the time the covenant
// sets. Otherwise it rises at once, at the lifestone or in town.
void Player::requestResurrect() {
    Covenant* own = getCovenant();
    if (own && (own->isRaiding() || own->isUnderAttack())) {
        startTimedAction(resurrectEventType, TimedAction::Resurrecting, own->getResurrectTime(this));
        return;
    }
    resurrect(true);
}

// Goes through the same checks as the direct request, so a hero who is no longer dead by now is
// not charged again.
void Player::onResurrectEvent(Event* event) {
    (void)event;
    resurrect(true);
}

// Resurrection runs first because it can refuse; the refills, the bonus lives and the final
// refresh build on its outcome.
void Player::startWorld() {
    for (int32_t slot = 0; slot < kQuestSlots; ++slot)
        if (Quest* q = quest(slot)) q->reset();
    // No move to safety here: resetForNewWorld warps the hero to the town start itself afterwards.
    // A dead hero still pays for this resurrection.
    resurrect(false);
    // A hero whose resurrection was refused is still dead and must not be healed by this, unless
    // its maximum health is itself zero or less.
    if (maxHealth() <= 0 || !isDead()) setHealth(maxHealth());
    applyWorldEffects();
    StatArray& s = stats();
    if (characterClass() && characterClass()->canRegenPower)
        s.set(CharacterStat::Power, s.get(CharacterStat::MaxPower));
    // A new world's covenant starts over: no crystals or influence, a whole
    // lifestone, no guards.
    if (auto* own = dynamic_cast<PlayerCovenant*>(covenant_)) own->resetState();
    removeMonsterItemsFromBags();
    if (SkillList* list = skills()) {
        for (SkillBase* skill : list->skills) {
            if (!skill->definition) continue;
            // Only a skill the hero has learned gives lives: one at level 0
            // would give them to every hero of the class.
            const int32_t level = skill->getEffectiveLevel(false);
            if (!skill->definition->changedStats.empty() && level > 0) {
                const int32_t extra = skill->definition->getStatChange(CharacterStat::Lives, level);
                // The bonus is added to the current count, after the resurrection above, so these
                // lives cannot pay for it.
                if (extra > 0) s.set(CharacterStat::Lives, addSaturating(s.get(CharacterStat::Lives), extra));
            }
            // Reached by skills at level 0 too, since the level limits only the bonus lives.
            skill->cooling = false;
        }
    }
    refreshAfterEquipmentChange();
}

// Carries the hero into another world while its activated gates survive. They are saved first, the
// hero is reset and started, and only then are the gate lists rebuilt and the flags put back.
void Player::resetForNewWorld() {
    activatedGatesCarried().copyFlagsFrom(activatedGates());
    AreaFlagList kept(activatedGatesCarried().sequenceMode);
    // Each entry is copied into an object of its own, so rebuilding the hero's two lists cannot
    // change what is kept here.
    for (const auto& entry : activatedGatesCarried().entries)
        kept.entries.push_back(std::make_unique<AreaFlagEntry>(*entry));
    kept.built = activatedGatesCarried().built;

    resetTransientState();
    // One false for each level of the world. The lower bound of 0 matters because a negative count
    // cast to size_t would ask for an enormous vector.
    visitedLevels().assign(size_t(std::max(0, gWorld ? gWorld->getLevelCount() : 0)), false);
    startWorld();
    setFlag(PlayerFlag::TownTeleportCharge, true);

    activatedGates().rebuild();
    activatedGatesCarried().rebuild();
    // The flags must go in after both rebuilds, or the rebuilt lists would not carry them.
    activatedGates().copyFlagsFrom(kept);
    activatedGatesCarried().copyFlagsFrom(kept);
    warpTo(Gate::townStart());
}

void Player::applyWorldEffects() {
    playIdleAnimation(*this);
    addStatusEffectByName("StatusEffectBasicRegen", this, 1.0f);
    // The basic regeneration above needs neither world nor database, so it is requested even when
    // one is absent.
    if (!gWorld || !gDatabase) return;
    for (const std::string& name : gWorld->playerStatusEffects)
        if (DatabaseEntry* entry = gDatabase->findEntry(name)) addStatusEffect(entry, this, 1.0f);
}

void Player::removeMonsterItemsFromBags() {
    InventoryBase* bags = getInventory();
    if (!bags) return;
    // Only the four bags are searched; marked items in other groups stay. The loop counts on Bag1
    // to Bag4 having consecutive values.
    for (int32_t group = InventoryGroupIndex::Bag1; group <= InventoryGroupIndex::Bag4; ++group) {
        InventorySlotGroup* slots = bags->getGroup(group);
        if (!slots) continue;
        for (int32_t slot = 0; slot < slots->slotCount; ++slot) {
            const ItemBase* item = slots->itemAt(slot);
            if (item && item->linkedArchetype) slots->deleteItem(slot);
        }
    }
}

void Game::announcePlayerDeath(Player* player, Entity* killer) {
    if (!player) return;
    const std::string level = gWorld ? gWorld->getLevelName(player->position().level) : std::string();
    const char* hero = player->name().c_str();
    // Casting a null killer gives null as well, so a death without a killer and one by something
    // that is not an actor share the plain text.
    const auto* actor = dynamic_cast<const Actor*>(killer);
    const MonsterTypeDefinition* type = actor ? actor->monsterType() : nullptr;
    const std::string typeName = type ? type->name : std::string();
    const int32_t rarity = actor ? actor->monsterRarity() : MonsterRarity::Normal;
    std::string text;
    // The order decides the wording: an NPC is named before its rarity is looked at, the three
    // high rarities get their color, and an actor with no type name falls back to the plain text.
    if (!actor) {
        text = makeLocToken("PlayerXHasDied", "%s %s", hero, level.c_str());
    } else if (actor->npc()) {
        text = makeLocToken("PlayerXWasKilledByY", "%s %s %s", hero, const_cast<Actor*>(actor)->getName().c_str(),
                            level.c_str());
    } else if (rarity == MonsterRarity::Unique || rarity == MonsterRarity::Legend || rarity == MonsterRarity::Boss) {
        // Color code, type name and "^c145" are joined without spaces, so the text still has three
        // parts, hero, killer and level, as for an NPC.
        text =
            makeLocToken("PlayerXWasKilledByY", "%s %s%s%s %s", hero,
                         gGameData->monsterColorCode[size_t(rarity)].c_str(), typeName.c_str(), "^c145", level.c_str());
    } else if (!typeName.empty()) {
        text = makeLocToken("PlayerXWaskilledByAY", "%s %s %s", hero, typeName.c_str(), level.c_str());
    } else {
        text = makeLocToken("PlayerXHasDied", "%s %s", hero, level.c_str());
    }
    announcer().announce(3, text, true);
    Player::recordFallenHero(player, killer);
    // Quests bet on no death fail, and the OnlyHope challenge ends, with the
    // quests' and the challenges' own work.
}
