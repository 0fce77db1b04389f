// What a click means for the local hero: walking, attacking with a skill,
// targeting, and the interaction kinds whose menus open and close.
#include <algorithm>
#include <charconv>
#include <cmath>

#include "client/ClientSystem.h"
#include "client/GameClient.h"
#include "client/PlayerClient.h"
#include "client/StatusEffectClient.h"
#include "engine/console/UserVarSystem.h"
#include "engine/console/VirtualKeySystem.h"
#include "engine/core/Print.h"
#include "engine/data/Database.h"
#include "engine/data/DatabaseEntry.h"
#include "engine/data/LocalizationTokens.h"
#include "gamedata/CharacterClass.h"
#include "gamedata/EnumNames.h"
#include "gamedata/GameData.h"
#include "gamedata/SkillDefinition.h"
#include "graphics/InputSystem.h"
#include "shared/SkillRules.h"
#include "shared/StatusEffectBase.h"
#include "ui/core/UIMenu.h"
#include "ui/core/UISystem.h"

// Static, so these hooks serve all player clients. Each may be empty and is tested before it is
// called.
PlayerClient::MenuCalls PlayerClient::menuCalls;

namespace {
// setAction compares with a strict less-than, so a monster at exactly this distance does not block
// the action.
constexpr float kEnemiesTooCloseDistance = 200.0f;
constexpr int32_t kPowerStat = 80;

bool alive(const EntityClient& e) { return !e.isDead(); }

// Straight-line distance: an offset of 120 by 160 gives 200.
float centreDistance(const EntityClient& a, const EntityClient& b) {
    const Vec2 d = a.position().offsetTo(b.position());
    return std::sqrt(d.x * d.x + d.y * d.y);
}

// Adds a space and the value with six decimals, so 12.5 becomes " 12.500000". std::to_chars
// ignores the locale, which keeps the decimal point a point. A value too long for the buffer is
// written as zero, so the field count of the line stays the same.
void appendFixed(std::string& line, float value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, double(value), std::chars_format::fixed, 6);
    line += ' ';
    if (result.ec == std::errc())
        line.append(buffer, result.ptr);
    else
        line += "0.000000";
}

// The watcher is told before the UI is tested, so it hears of the call even when no UI system
// exists.
void pushNamed(const std::string& name) {
    if (PlayerClient::menuCalls.watch) PlayerClient::menuCalls.watch("push", name);
    if (gUISystem) gUISystem->pushMenuByName(name);
}

void popNamed(const std::string& name) {
    if (PlayerClient::menuCalls.watch) PlayerClient::menuCalls.watch("pop", name);
    if (gUISystem) gUISystem->popMenuByName(name);
}

// Found by name and put on the stack, or taken off it.
void findAndPush(const std::string& name) {
    // The watcher hears of the request whether or not a menu of that name is found.
    if (PlayerClient::menuCalls.watch) PlayerClient::menuCalls.watch("findPush", name);
    if (UIMenu* menu = gUISystem ? gUISystem->findMenu(name) : nullptr) gUISystem->pushMenu(menu);
}

void findAndPop(const std::string& name) {
    if (PlayerClient::menuCalls.watch) PlayerClient::menuCalls.watch("findPop", name);
    if (UIMenu* menu = gUISystem ? gUISystem->findMenu(name) : nullptr) gUISystem->popMenu(menu);
}

void setShown(const std::string& name, bool shown) {
    if (PlayerClient::menuCalls.watch) PlayerClient::menuCalls.watch(shown ? "show" : "hide", name);
    if (gUISystem) gUISystem->setMenuVisible(name, shown);
}

// The world map is switched through a user variable rather than the menu stack, so closing it
// means writing "0" and not popping a menu.
void setWorldMapDrawn(bool drawn) {
    if (PlayerClient::menuCalls.watch) PlayerClient::menuCalls.watch("drawWorldMap", drawn ? "1" : "0");
    if (gUserVarSystem) gUserVarSystem->setTextByName("drawWorldMap", drawn ? "1" : "0");
}

bool userFlag(const char* name) {
    const UserVar* var = gUserVarSystem ? gUserVarSystem->findVar(name) : nullptr;
    return var && var->boolValue();
}

bool isMonsterEntry(const EntityClient& e) {
    return e.definitionEntry && e.definitionEntry->getType() == EntryTypeMonsterType;
}

// The member pointer lets one loop serve different effect flags. Empty entries in the list are
// skipped.
bool carriesEffect(const EntityClient& e, bool StatusEffectBase::*flag) {
    for (const auto& effect : e.statusEffects())
        if (effect && (*effect).*flag) return true;
    return false;
}

// A quest-giving town person: one that offers quests of its own.
bool isQuestNpc(const EntityClient& e) { return e.isNpc && !e.offeredQuests.empty(); }

bool isLockable(const EntityClient& e) {
    const int32_t type = e.definitionEntry ? e.definitionEntry->getType() : -1;
    return type == EntryTypeChest || type == EntryTypeDoor;
}

// Both numbers must lie inside the skill grid. Use slots can hold anything, so handleMouseButton
// checks them here before using a skill.
bool validSkillAddress(int32_t tree, int32_t index) {
    return tree >= 0 && tree < PlayerClient::kSkillTrees && index >= 0 && index < PlayerClient::kSkillsPerTree;
}
}  // namespace

// ---- Skills and targets ----

SkillClient* PlayerClient::getSkill(int32_t tree, int32_t index) const {
    // Null comes back for an address outside the grid, and also when the cast finds no
    // SkillClient, so callers test the result.
    if (!validSkillAddress(tree, index)) return nullptr;
    return dynamic_cast<SkillClient*>(skills.findSkill(tree, index));
}

float PlayerClient::getSkillBonus(int32_t kind, int32_t argument) const {
    return skills.sumSkillBonus(this, kind, argument);
}

// Having exactly the cost is enough. A missing skill or definition counts as not having the power.
bool PlayerClient::hasPowerForSkill(int32_t tree, int32_t index) const {
    const SkillClient* skill = getSkill(tree, index);
    if (!skill || !skill->definition) return false;
    return stats.get(kPowerStat) >= skill->definition->getPowerCost(skill->getEffectiveLevel(false));
}

// Tree 0, index 0 is the answer unless a bow is held and a tree has its basic bow attack at index
// 1. The first such tree wins.
void PlayerClient::findWeaponAttackSkill(int32_t& tree, int32_t& index) const {
    tree = 0;
    index = 0;
    if (!holdsBow()) return;
    const EntityClient* table = tableEntity();
    // An effect that forbids skills leaves the default in place even with a bow in hand.
    if (table && carriesEffect(*table, &StatusEffectBase::cantUseSkills)) return;
    for (int32_t t = 0; t < kSkillTrees; ++t) {
        const SkillClient* skill = getSkill(t, 1);
        const SkillDefinition* d = skill ? skill->definition : nullptr;
        if (d && d->isBasicBowAttack()) {
            tree = t;
            index = 1;
            return;
        }
    }
}

// Tries the current target, then the hovered entity, then, if asked, the remembered one. A dead
// current target is passed over, but one whose maximum health is 0 or less is kept, since being
// dead says nothing about it.
EntityClient* PlayerClient::getTarget(bool useRemembered) const {
    if (!gGameClient) return nullptr;
    EntityClient* current = gGameClient->getEntity(target);
    if (current && (!current->isDead() || current->maxHealth() <= 0)) return current;
    if (EntityClient* h = gGameClient->getEntity(hovered)) return h;
    return useRemembered ? gGameClient->getEntity(rememberedTarget) : nullptr;
}

int32_t PlayerClient::getTargetIndex() const {
    // Type 30 is what getCursorType reports while the game is paused with specialState set. The
    // game client's special target then takes the place of the usual one.
    if (getCursorType() == 30 && gGameClient) return gGameClient->specialTarget;
    return getTarget() ? target : -1;
}

// Hostile means cursor type 2. The remembered target is asked only when getTarget finds nothing,
// so a friendly current target settles the answer.
bool PlayerClient::isTargetHostile() const {
    if (const EntityClient* t = getTarget()) return t->getCursorType(true, false) == 2;
    const EntityClient* remembered = gGameClient ? gGameClient->getEntity(rememberedTarget) : nullptr;
    return remembered && remembered->getCursorType(true, false) == 2;
}

// The skill is released in either case, but its cooldown starts only if it was really used.
void PlayerClient::cancelSkillUse(int32_t tree, int32_t index, bool used) {
    SkillClient* skill = getSkill(tree, index);
    if (!skill) return;
    skill->inUse = false;
    if (used) skill->startCooldown();
}

// A flag counts only while its skill is marked in use, which lasts from sendUseSkill until
// something such as cancelSkillUse clears the mark.
bool PlayerClient::hasActiveFlaggedSkill(bool SkillDefinition::*flag) const {
    for (int32_t t = 0; t < kSkillTrees; ++t)
        for (int32_t i = 0; i < kSkillsPerTree; ++i) {
            const SkillClient* skill = getSkill(t, i);
            if (skill && skill->inUse && skill->definition && (*skill->definition).*flag) return true;
        }
    return false;
}

// Settles the target, puts off an auto-attack that is out of range, then marks the skill in use
// and sends the command. The entity passed in is kept only for skills that always work; for the
// others the target is worked out again here.
void PlayerClient::sendUseSkill(int32_t tree, int32_t index, EntityClient* entity) {
    const EntityClient* table = tableEntity();
    SkillClient* skill = getSkill(tree, index);
    if (!table || table->isDead() || !skill || !skill->definition || !gGameClient) return;
    const SkillDefinition& d = *skill->definition;
    EntityClient* chosen = entity;
    if (!d.alwaysWorks) {
        EntityClient* current = gGameClient->getEntity(target);
        // A living current target comes before the hovered entity. Each need below may then reject
        // the choice, and once it is null the remaining tests are skipped.
        chosen = current && !current->isDead() ? current : gGameClient->getEntity(hovered);
        if (chosen && d.needsDeadBody && !chosen->isCorpse()) chosen = nullptr;
        if (chosen && d.needsLockAbleObject && !isLockable(*chosen)) chosen = nullptr;
        if (chosen && d.needsEnemy && !chosen->isAttackable()) chosen = nullptr;
        // With no fitting entity left, the one under the cursor is picked and made the target. If
        // nothing is there either, the usual target order decides, including the remembered one.
        if (!chosen || (d.needsFriend && !chosen->isAllyOfPlayer())) {
            const int32_t picked =
                GameClient::hooks.pickEntity ? GameClient::hooks.pickEntity(cursorX, cursorY, -1) : -1;
            chosen = gGameClient->getEntity(picked);
            if (chosen) {
                setTarget(chosen, true);
            } else {
                chosen = getTarget(true);
            }
        }
    }
    if (d.canAutoAttack) {
        // Auto-attacks go by getTarget with the remembered target allowed, whatever was chosen
        // above.
        chosen = getTarget(true);
        const int32_t code = skill->checkUse(this, stats, chosen, entityStateMask, false);
        // Out of range, nothing is sent: the hero takes up action 2 and the skill waits in the
        // pending fields until sendPendingSkill finds it usable. Other failure codes do not stop
        // the command here.
        if (code == SkillUseFailure::OutOfRange) {
            setAction(2, false);
            pendingSkillTree = tree;
            pendingSkillIndex = index;
            return;
        }
    }
    // While this mark stands, hasActiveFlaggedSkill sees the skill, and setAction refuses kind 2
    // if the skill stops attacking.
    skill->inUse = true;
    // Starting a skill ends the use of an object.
    if (interactionKind == 18 || interactionKind == 19) setAction(0, false);
    int32_t number = -1;
    // A friend skill names its target by the party frame, not by the chosen entity, and only a
    // party member is accepted. Otherwise -1 is sent.
    if (d.needsFriend) {
        const int32_t framed = menuCalls.partyFrameEntity ? menuCalls.partyFrameEntity() : -1;
        number = framed >= 0 && isPartyMember(framed) ? framed : -1;
    } else if (chosen) {
        number = chosen->entityNumber();
    }
    WorldPosition ground;
    // When the cursor is not over ground, level -1 with zero coordinates is sent, so the line
    // keeps all its fields.
    if (!groundAtScreen(cursorX, cursorY, ground)) ground = WorldPosition{-1, 0.0f, 0.0f, false};
    // The fields are tree, index, entity number, level, x and y, as in "useSkill 1 4 27 2
    // 12.500000 8.000000".
    std::string line = "useSkill " + std::to_string(tree) + ' ' + std::to_string(index) + ' ' + std::to_string(number) +
                       ' ' + std::to_string(ground.level);
    appendFixed(line, ground.x);
    appendFixed(line, ground.y);
    if (gClientSystem) gClientSystem->sendCommand(line);
    // The hero turns only towards someone else who is a valid target. Two entities on the same
    // spot give a zero offset, which has no direction to face.
    if (chosen && chosen != table && chosen->entityNumber() != entityNumber() && isTargetValid(d, this, chosen)) {
        const Vec2 toward = position().offsetTo(chosen->position());
        if (toward.x != 0.0f || toward.y != 0.0f) faceAt(vec2Direction8(toward));
    }
    if (d.stopAttacking && interactionKind == 2) setAction(0, false);
}

// True tells the caller that the use may be repeated while the button is held; handleMouseButton
// starts its hold on that. Skills that always work or act on the hero return false, so they go off
// once per press.
bool PlayerClient::useSkillOnTarget(int32_t tree, int32_t index, EntityClient* entity, bool force, bool cursorFlag) {
    const int32_t cursor = entity ? entity->getCursorType(true, cursorFlag) : 0;
    const SkillClient* skill = getSkill(tree, index);
    if (!skill || !skill->definition) return false;
    const SkillDefinition& d = *skill->definition;
    if (d.alwaysWorks || d.self) {
        sendUseSkill(tree, index, entity);
        return false;
    }
    if ((cursor == 2 || force) && d.canAutoAttack) {
        // A hostile entity is engaged with its full interaction, which sets the action too. A
        // forced use on anything else just sets the target.
        if (cursor == 2)
            interactWithEntity(entity, cursorFlag);
        else
            setTarget(entity, true);
        if (hasPowerForSkill(tree, index)) {
            sendUseSkill(tree, index, entity);
            return true;
        }
        // The message names the power by the hero's class, because classes have their own word for
        // it. An unknown class leaves the name empty.
        const CharacterClass* heroClass = gGameData ? gGameData->getCharacterClass(stats.get(kClassStat)) : nullptr;
        const std::string powerName = heroClass ? heroClass->powerName : std::string();
        if (gGameClient)
            gGameClient->addMessage(makeLocToken("NotEnoughPower", "%s", powerName.c_str()), 4, false, false);
        return false;
    }
    // A skill that does not auto-attack is sent once and the action goes back to 0. It is sent
    // without a power check here; the check only shapes the returned value.
    if (cursor == 2 || force) {
        setTarget(entity, true);
        sendUseSkill(tree, index, entity);
        setAction(0, false);
        return hasPowerForSkill(tree, index);
    }
    // Neither hostile nor forced: the press becomes an ordinary interaction and no skill is used.
    if (entity) interactWithEntity(entity, cursorFlag);
    return false;
}

// Retries a skill that sendUseSkill put off for range. Until the skill is usable and the target in
// range, the pending fields stay as they are and a later call tries again.
void PlayerClient::sendPendingSkill() {
    if (pendingSkillTree < 0) return;
    SkillClient* skill = getSkill(pendingSkillTree, pendingSkillIndex);
    EntityClient* t = gGameClient ? gGameClient->getEntity(target) : nullptr;
    if (!t && gGameClient) t = gGameClient->getEntity(rememberedTarget);
    if (!skill || !skill->definition || !t) return;
    if (skill->checkUse(this, stats, t, entityStateMask, false) != 0 || !isInUseRange(*skill->definition, this, t))
        return;
    const int32_t tree = pendingSkillTree, index = pendingSkillIndex;
    // Cleared before sending, because sendUseSkill may find the target out of range once more and
    // fill the fields anew. Clearing afterwards would lose that.
    pendingSkillTree = pendingSkillIndex = -1;
    sendUseSkill(tree, index, t);
}

// ---- Use slots ----

PlayerClient::UseSlot PlayerClient::getUseSlot(int32_t n) {
    // An impossible slot number reads as an empty slot. A valid one beyond the end grows the list,
    // so even reading may change its size.
    if (n < 0 || n >= kMaxUseSlots) return UseSlot{};
    if (size_t(n) >= useSlots.size()) useSlots.resize(size_t(n) + 1);
    return useSlots[size_t(n)];
}

// Slots between the old end and n are filled with default ones: setting slot 5 in an empty list
// makes six. A number out of range warns and changes nothing.
bool PlayerClient::setUseSlot(int32_t n, int32_t kind, int32_t tree, int32_t index, int32_t extra) {
    if (n < 0 || n >= kMaxUseSlots) {
        printWarning("Use slot %d is past the last of %d; not set.", n, kMaxUseSlots);
        return false;
    }
    if (size_t(n) >= useSlots.size()) useSlots.resize(size_t(n) + 1);
    useSlots[size_t(n)] = UseSlot{kind, tree, index, extra};
    return true;
}

// ---- Interaction ----

int32_t PlayerClient::getCursorType() const {
    const bool autoAttack = userFlag("ui_autoAttack");
    // An idle hero who has not moved this frame and still remembers a target reports 3 when
    // auto-attack is on. This is tested before the pause, so it wins over 30.
    if (interactionKind == 0 && rememberedTarget >= 0 && !movedThisFrame && autoAttack) return 3;
    if (gClientSystem && gClientSystem->isPaused() && specialState) return 30;
    return interactionKind;
}

// Reading consumes restartUse: a single 0 is reported between two equal kinds, so the second press
// shows as a new use instead of one long one.
int32_t PlayerClient::takeReportedAction() {
    if (restartUse) {
        restartUse = false;
        return 0;
    }
    return getCursorType();
}

// In toggle mode the stored state decides and the keys are not read. Otherwise either of the two
// bound keys is enough.
bool PlayerClient::isStayStillHeld() const {
    if (userFlag("ui_useStayStillToggle")) return stayStill;
    if (!gVirtualKeySystem || !gInputSystem) return false;
    for (const char* name : {"VirtualStayStill1", "VirtualStayStill2"}) {
        const int32_t code = gVirtualKeySystem->findVirtualKey(name, true);
        if (code >= 0 && gInputSystem->isKeyDown(gVirtualKeySystem->getBoundKeyCode(code))) return true;
    }
    return false;
}

// Goes through all entity slots and keeps the closest living, visible monster that is not
// inanimate and shows cursor type 2. At equal distance the lower slot stays, as only a strictly
// smaller distance replaces it.
EntityClient* PlayerClient::findNearestHostileMonster() const {
    if (!gGameClient) return nullptr;
    EntityClient* best = nullptr;
    float bestDistance = 0.0f;
    for (int32_t n = 0; n < GameClient::kEntitySlots; ++n) {
        EntityClient* e = gGameClient->getEntity(n);
        if (!e || n == entityNumber() || !alive(*e) || (e->flags() & EntityClient::kFlagHidden) ||
            !isMonsterEntry(*e) || e->isInanimate() || e->getCursorType(true, false) != 2)
            continue;
        const float d = centreDistance(*this, *e);
        if (!best || d < bestDistance) {
            best = e;
            bestDistance = d;
        }
    }
    return best;
}

// Which menu a kind opened is not recorded, so all its possible menus are popped. A menu added to
// openKindMenus needs its counterpart here, or it stays open when the action changes.
void PlayerClient::closeKindMenus(int32_t kind) {
    switch (kind) {
        case 1:
            popNamed("PlayerDead");
            break;
        case 5:
            findAndPop("NpcMenu");
            break;
        case 6:
            findAndPop("NpcUnavailableMenu");
            break;
        case 7:
            popNamed("NpcSharedAdventureMenu");
            break;
        case 8:
            popNamed("NpcInPartyMenu");
            break;
        case 9:
            popNamed("NpcInCovenantMenu");
            break;
        case 10:
            popNamed("Stash");
            // The stash's bags, stashBag0 to stashBag7, are menus of their own and must go along
            // with it.
            for (int32_t i = 0; i < 8; ++i) popNamed("stashBag" + std::to_string(i));
            break;
        case 11:
            popNamed("Bookshelf");
            break;
        case 12:
            popNamed("NpcList");
            break;
        case 13:
            popNamed("GateList");
            break;
        case 14:
            setWorldMapDrawn(false);
            break;
        case 15:
            popNamed("NpcEquipment");
            popNamed("NpcEquipmentFull");
            popNamed("NpcEquipmentOnly");
            break;
        case 16:
            popNamed("House");
            break;
        case 17:
            popNamed("HouseEnemy");
            break;
        case 22:
            popNamed("Buy-sell");
            popNamed("VendorMenu");
            popNamed("VendorMenuWithQuests");
            // Hidden even if the vendor was opened through a menu that never showed it.
            setShown("BagControl", false);
            popNamed("GetQuest");
            break;
        case 24:
            popNamed("GetQuest");
            popNamed("QuestNpcMenu");
            popNamed("NpcPotentialRecruitMenu");
            popNamed("QuestQuestion");
            break;
        case 25:
            popNamed("SolveQuest");
            break;
        case 26:
            popNamed("NpcRescueMenu");
            break;
        case 27:
            popNamed("NpcDeliveryMenu");
            break;
        case 28:
            popNamed("NpcGiveDeliveryMenu");
            break;
        case 29:
            popNamed("NpcEscortMenu");
            break;
        default:
            break;
    }
}

// Called by setAction once interactionKind holds the new kind. Some cases set it back to 0, either
// because the action is refused or because it is over at once.
void PlayerClient::openKindMenus(int32_t kind) {
    EntityClient* t = getTarget();
    const int32_t npcType = t ? t->getNpcType() : 0;
    switch (kind) {
        case 1:
            pushNamed("PlayerDead");
            break;
        case 5:
            findAndPush("NpcMenu");
            break;
        case 6:
            findAndPush("NpcUnavailableMenu");
            break;
        case 7:
            pushNamed("NpcSharedAdventureMenu");
            break;
        case 8:
            if (!userFlag("ui_disablePartyMemberDialog")) pushNamed("NpcInPartyMenu");
            break;
        case 9:
            pushNamed("NpcInCovenantMenu");
            break;
        case 10: {
            const bool shared = t && t->keys.sharedStash;
            // Heroes under either hardcore challenge may not open a shared stash. The kind returns
            // to 0 before any menu is pushed, so nothing is left to close.
            if (shared && (hasHardcoreChallenge() || hasSemiHardcoreChallenge())) {
                interactionKind = 0;
                return;
            }
            pushNamed("Stash");
            showHelpTopic(shared ? "SharedStash" : "Stash", false);
            break;
        }
        case 11:
            pushNamed("Bookshelf");
            showHelpTopic("Bookshelf", false);
            break;
        case 12:
            pushNamed("NpcList");
            break;
        case 13:
            pushNamed("GateList");
            break;
        case 14:
            setWorldMapDrawn(true);
            showHelpTopic("CovenantGate", false);
            break;
        case 15:
            // Network players are tested first and get the full view. An NPC of the hero's own
            // covenant, or with covenant -1, gets the plain one, and all others the last.
            if (t && t->isNetworkPlayer())
                pushNamed("NpcEquipmentFull");
            else if (t && t->isNpc && (t->covenant == covenant || t->covenant == -1))
                pushNamed("NpcEquipment");
            else
                pushNamed("NpcEquipmentOnly");
            break;
        case 16:
            pushNamed("House");
            showHelpTopic("HouseLayout", false);
            break;
        case 17:
            pushNamed("HouseEnemy");
            break;
        case 19:
            if (t && t->keys.lifeStone) showHelpTopic("Lifestone", false);
            break;
        case 22:
            // A vendor with quests of its own opens a choice menu instead of going straight to
            // trade, and the quest index decides which of the two it is.
            if (t && isQuestNpc(*t)) {
                pushNamed(gGameClient && gGameClient->findQuestIndex(t) >= 0 ? "VendorMenuWithQuests" : "VendorMenu");
            } else {
                pushNamed("Buy-sell");
                setShown("BagControl", true);
            }
            if (npcType >= 6 && npcType <= 8) showHelpTopic("Vendors", false);
            if (npcType == 10) showHelpTopic("Gambler", false);
            if (npcType == 9) showHelpTopic("GuardVendor", false);
            break;
        case 23:
            // Picking up is done with one command. The kind returns to 0 at once, so the next
            // pickup is not dropped as a repeat.
            if (t && gClientSystem) gClientSystem->sendCommand("pickupEntity " + std::to_string(t->entityNumber()));
            interactionKind = 0;
            break;
        case 24:
            // Offering quests outranks the NPC type, so type 4 with quests gets the quest menu and
            // not the recruit one.
            if (t && isQuestNpc(*t))
                pushNamed("QuestNpcMenu");
            else if (npcType == 4)
                pushNamed("NpcPotentialRecruitMenu");
            else
                pushNamed(t && gGameClient && gGameClient->findQuestIndex(t) >= 0 ? "QuestQuestion" : "GetQuest");
            if (npcType >= 1 && npcType <= 3) showHelpTopic("QuestGivers", false);
            break;
        case 25:
            if (t) pushNamed("SolveQuest");
            break;
        case 26:
            pushNamed("NpcRescueMenu");
            break;
        case 27:
            pushNamed("NpcDeliveryMenu");
            break;
        case 28:
            pushNamed("NpcGiveDeliveryMenu");
            break;
        case 29:
            pushNamed("NpcEscortMenu");
            break;
        default:
            break;
    }
}

// The one gate for changing the action: the refusals come first, then the old menus close and the
// new ones open. Force gets past the damageBreaks test and the same-kind test but not the others.
void PlayerClient::setAction(int32_t kind, bool force) {
    EntityClient* t = getTarget();
    // An unforced attack is refused while the target carries an effect that damage would break.
    if (!force && kind == 2 && t && carriesEffect(*t, &StatusEffectBase::damageBreaks)) return;
    if (kind == 4 && isStayStillHeld()) return;
    // These kinds open the vendor and quest menus, which are refused with a hostile monster
    // nearby, even when forced. A floating text tells the player, and at the limit the oldest text
    // makes room.
    if (kind == 22 || kind == 24 || kind == 25) {
        const EntityClient* hostile = findNearestHostileMonster();
        if (hostile && centreDistance(*this, *hostile) < kEnemiesTooCloseDistance) {
            if (textEvents.size() >= kMaxTextEvents) textEvents.erase(textEvents.begin());
            textEvents.push_back(TextEvent{"$$EnemiesTooClose$$", 5.0f, 320.0f, 100.0f});
            return;
        }
    }
    // Without force, repeating a kind does nothing. With force, its menus are closed and opened
    // again.
    if (!force && kind == interactionKind) return;
    if (kind == 2 && hasActiveFlaggedSkill(&SkillDefinition::stopAttacking)) return;
    // Pressed again on the object whose use it started: a found gate takes the hero
    // home on its second use.
    if (force && kind == interactionKind && (kind == 18 || kind == 19)) restartUse = true;
    // The order matters: closing needs the old kind, and the new one must be stored before
    // opening, because openKindMenus may reset it to 0 and that has to last.
    closeKindMenus(interactionKind);
    interactionKind = kind;
    openKindMenus(kind);
}

void PlayerClient::interactWithEntity(EntityClient* entity, bool flag) {
    if (!entity) return;
    if (entity->entityNumber() != target) {
        // With the kind at 0, setAction does not take kind 18 or 19 on another object for a second
        // press on the same one.
        interactionKind = 0;
        targetNumber(entity->entityNumber());
    }
    // Asked after the target is set, because the check takes no entity.
    const bool reach = isTargetInReach();
    // Forced, so clicking the same entity again acts again.
    setAction(entity->getCursorType(reach, flag), true);
}

// Leaves the same state as a left press that began an attack: the button held and the attack
// locked. Releasing the left button in handleMouseButton undoes both.
void PlayerClient::holdAfterLabelPick() {
    holdButton(true, kHoldLeft);
    attackLock = true;
}

// Special modes come first, then the entity under the click is found, then the button decides. The
// left button always returns true. False comes from other buttons, when the right-click skill is
// off or the button is released.
bool PlayerClient::handleMouseButton(int32_t button, bool pressed, int32_t x, int32_t y) {
    cursorX = x;
    cursorY = y;
    if (gInputSystem) {
        // The pointer position is taken from the input system, not from the arguments, so the two
        // may differ.
        pointerSeenX = gInputSystem->cursorX;
        pointerSeenY = gInputSystem->cursorY;
    }
    WorldPosition ground;
    const bool onGround = groundAtScreen(x, y, ground) && ground.level >= 0;
    // In throw mode the left press is used up even if it missed the ground, so the hero does not
    // walk instead.
    if (button == 0 && pressed && gGameClient && gGameClient->throwMode) {
        if (onGround) gGameClient->throwObject(ground);
        return true;
    }
    if (button == 0 && pressed && gGameClient && gGameClient->fillMode) {
        gGameClient->fillObject(x, y);
        return true;
    }
    EntityClient* current = gGameClient ? gGameClient->getEntity(target) : nullptr;
    // A locked attack lets go once its target has fallen: the next repeat
    // walks.
    if (attackLock && (!current || current->isDead())) attackLock = false;
    EntityClient* clicked = nullptr;
    // While an attack is held, its living target stays the clicked one wherever the pointer goes,
    // so repeats do not jump to another entity.
    if (buttonHeld && (holdKind == kHoldLeft || holdKind == kHoldRight) && current && !current->isDead()) {
        clicked = current;
    } else if (!attackLock && gGameClient) {
        // The hero can be picked only while the current target is an ally or an NPC that is not
        // hostile. Otherwise the hero's own number is left out and the click reaches what stands
        // behind.
        const bool heroPickable =
            current && ((current->isNpc && current->getCursorType(true, false) != 2) || current->isAllyOfPlayer());
        const int32_t excluded = heroPickable ? -1 : entityNumber();
        clicked =
            gGameClient->getEntity(GameClient::hooks.pickEntity ? GameClient::hooks.pickEntity(x, y, excluded) : -1);
    }
    if (button == 1 && pressed && clicked && gGameData && gGameData->rightClickSelects) {
        setTarget(clicked, true);
        return true;
    }
    if (button == 0) {
        if (!pressed) {
            // Release ends both the hold and the lock, so the next press picks its target afresh.
            holdButton(false, kHoldWalk);
            attackLock = false;
            return true;
        }
        // Empty ground or a fallen entity means walking. The body still becomes the target, and
        // holding the button then keeps the hero walking.
        if (!clicked || clicked->isDead()) {
            // With the attack still locked the press is swallowed, so the hero does not walk off
            // in the middle of a fight.
            if (attackLock) return true;
            if (clicked) targetNumber(clicked->entityNumber());
            if (onGround) moveTo(ground);
            setAction(0, false);
            holdButton(true, kHoldWalk);
            return true;
        }
        int32_t tree = 0, index = 0;
        findWeaponAttackSkill(tree, index);
        // Locks on only when the attack may repeat. Talking to someone, or lacking power, leaves
        // the button unheld.
        if (useSkillOnTarget(tree, index, clicked, false, false)) {
            holdButton(true, kHoldLeft);
            attackLock = true;
        }
        return true;
    }
    if (!gGameData || !gGameData->rightClickUsesSkill) return false;
    if (!pressed) {
        holdButton(false, kHoldWalk);
        return false;
    }
    // Tree 0, index 1 is used when no use slot is set up for the right button, which is what -1
    // means below.
    int32_t tree = 0, index = 1;
    if (gGameData->rightClickSkillSlotIndex != -1) {
        const UseSlot slot = getUseSlot(gGameData->rightClickSkillSlotIndex);
        // A slot that holds no usable skill turns the click into plain targeting.
        if (slot.kind != 1 || !validSkillAddress(slot.tree, slot.skill)) {
            setTarget(clicked, true);
            return true;
        }
        tree = slot.tree;
        index = slot.skill;
    }
    // The hold starts only for a skill that may repeat; any other outcome drops a hold left from
    // before.
    if (useSkillOnTarget(tree, index, clicked, false, false))
        holdButton(true, kHoldRight);
    else
        holdButton(false, kHoldWalk);
    return true;
}
