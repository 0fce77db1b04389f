// The quest, attribute, war, party and NPC commands the player sends, and
// the events the server sends back.
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <string>

#include "client/ClientCommands.h"
#include "client/ClientSystem.h"
#include "client/CovenantClient.h"
#include "client/GameClient.h"
#include "client/PlayerClient.h"
#include "client/RecruitClient.h"
#include "engine/console/UserVarSystem.h"
#include "engine/core/Print.h"
#include "engine/core/StringUtils.h"
#include "engine/core/TextParser.h"
#include "engine/resources/ResourceSystem.h"
#include "gamedata/GameData.h"
#include "worldgen/Level.h"
#include "worldgen/World.h"

namespace clientcmd {
namespace {

// Server texts longer than this are cut before they float over a mirror.
constexpr size_t kMaxHitPrintBytes = 128;
// The hero's eight facings.
constexpr int32_t kDirections = 8;

// Out of the float range (or not a number) reads as not finite.
float toFloat(const std::string& text) {
    const double value = textToDouble(text);
    // The range is tested before narrowing because converting a double beyond the float range is
    // undefined. A text like 1e39 gives INFINITY, and so does NaN, whose comparison is false, so
    // callers need only one isfinite test. The sign is lost: -1e39 also gives positive infinity.
    return std::fabs(value) <= double(FLT_MAX) ? float(value) : INFINITY;
}

PlayerClient* hero() { return gClientSystem ? gClientSystem->hero.get() : nullptr; }

void send(const std::string& line) {
    if (gClientSystem) gClientSystem->sendCommand(line);
}

// Null for a missing client as well as for an empty slot, so callers have one test for both.
EntityClient* entityAt(int32_t n) { return gGameClient ? gGameClient->getEntity(n) : nullptr; }

// The hero's target, the remembered one allowed; none for an empty slot.
EntityClient* targetOf(const PlayerClient& h) { return entityAt(h.getTargetNumber(true)); }

// The entity's slot among the player covenant's recruits; -1 none.
int32_t recruitIndexOf(const EntityClient& entity) {
    const CovenantClient* own = gGameClient ? gGameClient->getPlayerCovenant() : nullptr;
    if (!own) return -1;
    // Recruit slots may be null and are skipped, yet they still count, so the result is the true
    // slot number and not a position among the filled ones.
    for (size_t i = 0; i < own->recruits.size(); ++i)
        if (own->recruits[i] && own->recruits[i]->entityNumber == entity.entityNumber()) return int32_t(i);
    return -1;
}

// Targets an entity the way a click does: the open interaction closes first.
void targetClosing(PlayerClient& h, int32_t entity) {
    // The close has to come first, while the old target is still set, so that the interaction is
    // not left open over a new target.
    h.closeInteraction();
    h.targetNumber(entity);
}

// The entity-numbered line of a command that acts on the target.
void sendForTarget(const char* format) {
    // The format must contain exactly one %d, which receives the entity number. Without a hero or
    // a target nothing is sent.
    PlayerClient* h = hero();
    if (!h) return;
    if (const EntityClient* target = targetOf(*h)) send(formatString(format, target->entityNumber()));
}

// The same for party member n.
void sendForPartyMember(const CommandArgs& args, const char* format) {
    PlayerClient* h = hero();
    if (!h) return;
    // Two lookups in a row: the argument is a place in the party, getPartyMember turns it into an
    // entity number, and entityAt confirms that the entity exists here.
    if (const EntityClient* member = entityAt(h->getPartyMember(stringToInt(args[0]))))
        send(formatString(format, member->entityNumber()));
}

// The same for the target's recruit slot, with the player's covenant.
void sendForRecruit(const char* format) {
    PlayerClient* h = hero();
    if (!h || !gGameClient || !gGameClient->getPlayerCovenant()) return;
    const EntityClient* target = targetOf(*h);
    // What is sent is the slot in the covenant's recruit list, not the entity number that
    // sendForTarget sends. A target that is no recruit gives -1 and no line goes out.
    const int32_t index = target ? recruitIndexOf(*target) : -1;
    if (index != -1) send(formatString(format, index));
}

void playAtHero(int32_t sound) {
    if (gGameClient && hero()) gGameClient->playSound(sound);
}

// A number from the server that must be finite and not negative.
bool usableAmount(float value, const char* command) {
    // Since toFloat turns unreadable sizes into infinity, this single test also catches numbers
    // too large for a float. Zero is allowed.
    if (std::isfinite(value) && value >= 0.0f) return true;
    printWarning("%s: ignored the value %f\n", command, double(value));
    return false;
}

}  // namespace

// ---------------------------------------------------------------------------
// The game client's own messages

void msg(const CommandArgs& args) {
    if (!gGameClient) return;
    // The arguments are type, text and a flag, read without a count check, so the line must carry
    // all three. A type 2 message can appear twice: once as itself and once as a type 3 echo.
    const int32_t type = stringToInt(args[0]);
    gGameClient->addMessage(args[1], type, false, stringToInt(args[2]) != 0);
    // The line's echo in the list, unless the game shows only chat there.
    if ((type == 2 || type == 6) && !(gGameData && gGameData->sendOnlyChatMessages))
        gGameClient->addMessage(args[1], 3, true, false);
}

void dipRes(const CommandArgs& args) {
    // The order is turned round on purpose of the call: the second argument of the line is the
    // first parameter.
    if (gGameClient) gGameClient->setDiplomacyResponse(stringToInt(args[1]), stringToInt(args[0]));
}

// Each level costs one point more than the one before. With a first cost of 3 and 12 points, 3, 4
// and 5 are paid and the level is 3; with 11 points the last 4 do not cover 5 and the level is 2.
// Points below the first cost, negative ones included, give 0.
int32_t skillLevelFor(int64_t baseCost, int64_t points) {
    // 64 bits and a first cost of at least 1: no argument loops for long.
    int64_t cost = baseCost < 1 ? 1 : baseCost;
    int32_t level = 0;
    // The rising cost keeps the loop short: even 2147483647 points at a first cost of 1 end after
    // 65535 turns.
    while (points >= cost) {
        points -= cost;
        ++level;
        ++cost;
    }
    return level;
}

void calculateSkillLevel(const CommandArgs& args) {
    printMessage("Skill level = %d\n", skillLevelFor(stringToInt(args[0]), stringToInt(args[1])));
}

void reloadCollision(const CommandArgs&) {
    // The models are reloaded before the levels refresh their block data, so the refresh does not
    // run against the old ones. Without a world only the models are reloaded.
    if (gResourceSystem) gResourceSystem->reloadExtension("mdl", true, -1);
    if (!gWorld) return;
    for (int32_t i = 0; i < gWorld->getLevelCount(); ++i)
        if (Level* level = gWorld->getLevel(i)) level->refreshBlockData();
}

// ---------------------------------------------------------------------------
// Lines for the server

void ClientAcceptQuest(const CommandArgs&) {
    send("acceptQuest " + (gUserVarSystem ? gUserVarSystem->textByName("SelectedQuest") : std::string()));
}

// Reads QuestToDecline, while accepting and skipping both read SelectedQuest, so a menu has to
// fill the right one first.
void ClientDeclineQuest(const CommandArgs&) {
    send("declineQuest " + (gUserVarSystem ? gUserVarSystem->textByName("QuestToDecline") : std::string()));
}

void ClientSkipQuest(const CommandArgs&) {
    send("skipQuest " + (gUserVarSystem ? gUserVarSystem->textByName("SelectedQuest") : std::string()));
}

void ClientSkipPlayerQuest(const CommandArgs&) {
    const PlayerClient* h = hero();
    if (!h) return;
    const int32_t slot = gUserVarSystem ? gUserVarSystem->intByName("QuestToSkip") : -1;
    // The variable holds a slot in the hero's quest list, which must be turned into the quest's id
    // for the server. With slot 2 holding 57 the line is "skipQuest 57"; a slot outside the list
    // is sent as -1.
    const int32_t id = slot >= 0 && slot < PlayerClient::kQuestSlots ? h->questSlots[slot] : -1;
    send(formatString("skipQuest %d", id));
}

void ClientIncrementAttribute(const CommandArgs& args) {
    // The argument is passed on as typed, and the sound that follows does not wait for the
    // server's answer.
    send("IncAtrb " + args[0]);
    playAtHero(GameSound::AttributeIncrease);
}

void ClientDecrementAttribute(const CommandArgs& args) {
    send("DecAtrb " + args[0]);
    playAtHero(GameSound::AttributeIncrease);
}

void War(const CommandArgs&) {
    if (gGameClient) send(formatString("declareWar %d", gGameClient->currentCovenant));
}

void switchItemSetClient(const CommandArgs&) {
    PlayerClient* h = hero();
    if (!h) return;
    // The set is switched here at once and the server told afterwards. Both steps are needed, or
    // the two sides would hold different sets.
    h->switchItemSet();
    send("switchItemSet");
}

void npcRecruit(const CommandArgs& args) {
    PlayerClient* h = hero();
    if (!h) return;
    if (const EntityClient* target = targetOf(*h))
        send(formatString("recruit %d %d", target->entityNumber(), stringToInt(args[0])));
}

// Inviting and kicking name a recruit slot, while the remove, rescue, delivery and escort lines
// below name an entity. Swapping the helpers would send a valid-looking number of the wrong kind.
void npcDirectInvite(const CommandArgs&) { sendForRecruit("invite %d"); }
void npcDirectKick(const CommandArgs&) { sendForRecruit("kickout %d"); }
void npcDirectRemove(const CommandArgs&) { sendForTarget("removeNpc %d"); }
void npcRemove(const CommandArgs& args) { sendForPartyMember(args, "removeNpc %d"); }
void clientForceFood(const CommandArgs& args) { sendForPartyMember(args, "forceFood %d"); }
void clientForcePotion(const CommandArgs& args) { sendForPartyMember(args, "forcePotion %d"); }
void npcRescue(const CommandArgs&) { sendForTarget("rescue %d"); }
void npcDelivery(const CommandArgs&) { sendForTarget("delivery %d"); }
void npcEscort(const CommandArgs&) { sendForTarget("escort %d"); }

void warp(const CommandArgs& args) {
    PlayerClient* h = hero();
    if (!h) return;
    const float x = toFloat(args[1]);
    const float y = toFloat(args[2]);
    // The place is judged before the hero is touched, so a refused warp neither moves the hero nor
    // sends a confirmation.
    if (!std::isfinite(x) || !std::isfinite(y)) {
        printWarning("warp: ignored the place %s %s\n", args[1].c_str(), args[2].c_str());
        return;
    }
    const int32_t level = stringToInt(args[0]);
    // The level range can be checked only when a world is loaded; without one the number goes
    // through as given.
    if (gWorld && (level < 0 || level >= gWorld->getLevelCount())) {
        printWarning("warp: no level %d\n", level);
        return;
    }
    // The place is in use: walks from it cross into the neighbouring levels.
    h->teleportTo(WorldPosition{level, x, y, true});
    // The confirmation reports the position read back after the teleport, not the one in the line,
    // because the move may end elsewhere, even in a neighbouring level. Coordinates go out with
    // one decimal, so 12.34 is sent as 12.3.
    const WorldPosition& at = h->position();
    send(formatString("warpConfirm %d %.1f %.1f", at.level, double(at.x), double(at.y)));
}

// ---------------------------------------------------------------------------
// The client alone

void selectPlayer(const CommandArgs&) {
    PlayerClient* h = hero();
    // If the hero is already the target, the command leaves at once and an open interaction stays
    // open.
    if (!h || h->target == h->entityNumber()) return;
    h->closeInteraction();
    // A skill waiting for a target is forgotten, with -1 meaning none, so it is not carried over
    // to the hero.
    h->pendingSkillTree = h->pendingSkillIndex = -1;
    h->target = h->entityNumber();
}

void selectPartyMember(const CommandArgs& args) {
    PlayerClient* h = hero();
    if (!h) return;
    if (const EntityClient* member = entityAt(h->getPartyMember(stringToInt(args[0]))))
        targetClosing(*h, member->entityNumber());
}

void selectClientEntity(const CommandArgs& args) {
    if (!gClientSystem) return;
    // The argument is a player's number, which the client system translates into an entity number
    // before the lookup.
    const EntityClient* entity = entityAt(gClientSystem->getPlayerEntityIndex(stringToInt(args[0])));
    if (!entity) return;
    PlayerClient* h = hero();
    // Reached when the chosen entity exists but there is no hero to do the targeting; the player
    // then gets a message instead of silence.
    if (!h) {
        if (gGameClient) gGameClient->showInvalidAction("$$NotCloseEnough$$", false);
        return;
    }
    targetClosing(*h, entity->entityNumber());
}

void npcEquipment(const CommandArgs&) {
    PlayerClient* h = hero();
    // A hero exists only with a client system, so gClientSystem needs no test of its own further
    // down.
    if (!h) return;
    const EntityClient* target = targetOf(*h);
    if (!target) return;
    // The equipment view of the target.
    if (gClientSystem->isPlayerInGame(target->entityNumber()) || target->isNpc) h->openInteraction(15);
}

void PrevItemComparision(const CommandArgs&) {
    if (PlayerClient* h = hero()) h->cycleComparison(-1);
}

void NextItemComparision(const CommandArgs&) {
    if (PlayerClient* h = hero()) h->cycleComparison(1);
}

// ---------------------------------------------------------------------------
// The server's events

void dmg(const CommandArgs& args) {
    EntityClient* entity = entityAt(stringToInt(args[0]));
    if (!entity) return;
    // The limit counts bytes, not letters: a text of 200 bytes keeps its first 128.
    entity->addHitPrint(args[1].size() > kMaxHitPrintBytes ? args[1].substr(0, kMaxHitPrintBytes) : args[1]);
}

void kill(const CommandArgs& args) {
    const int32_t entry = stringToInt(args[0]);
    // The profile hook may be unset and runs before the hero is looked up, so a kill still reaches
    // the profile when there is no hero.
    if (GameClient::hooks.profileKill) GameClient::hooks.profileKill(entry);
    if (PlayerClient* h = hero()) h->recordKill(entry);
}

void death(const CommandArgs& args) {
    const int32_t entry = stringToInt(args[0]);
    if (GameClient::hooks.profileDeath) GameClient::hooks.profileDeath(entry);
    if (PlayerClient* h = hero()) h->recordDeath(entry);
}

void timer(const CommandArgs& args) {
    const int32_t number = stringToInt(args[0]);
    EntityClient* entity = entityAt(number);
    if (!entity) return;
    const float seconds = toFloat(args[1]);
    // Checked before any field is written, so a bad duration leaves the entity's running timer
    // alone.
    if (!usableAmount(seconds, "timer")) return;
    const int32_t kind = stringToInt(args[2]);
    entity->timerElapsed = 0.0f;
    entity->timerDuration = seconds;
    entity->timerKind = kind;
    const PlayerClient* h = hero();
    // Only a timer of kind 8 on the player's own hero closes the PlayerDead menu; the same timer
    // on another entity leaves it open.
    if (h && kind == 8 && number == h->entityNumber() && gCommandSystem)
        gCommandSystem->executeLine("hideMenu PlayerDead", true);
}

void usedSkill(const CommandArgs& args) {
    if (PlayerClient* h = hero())
        h->cancelSkillUse(stringToInt(args[0]), stringToInt(args[1]), stringToInt(args[2]) != 0);
}

void itemTimer(const CommandArgs& args) {
    PlayerClient* h = hero();
    if (!h) return;
    const int32_t index = stringToInt(args[0]);
    // Index 0 is passed over without a warning, unlike other numbers outside the table, so the
    // timers that can be started run from 1 to kItemTimers - 1.
    if (index == 0) return;
    if (index < 0 || index >= PlayerClient::kItemTimers) {
        printWarning("itemTimer: no item timer %d\n", index);
        return;
    }
    const float seconds = toFloat(args[1]);
    if (usableAmount(seconds, "itemTimer")) h->startItemTimer(index, seconds);
}

void warpDir(const CommandArgs& args) {
    PlayerClient* h = hero();
    if (!h) return;
    const int32_t direction = stringToInt(args[0]);
    // Only 0 to 7 are facings, and anything else must not reach faceAt.
    if (direction < 0 || direction >= kDirections) {
        printWarning("warpDir: no direction %d\n", direction);
        return;
    }
    h->faceAt(direction);
}

// ---------------------------------------------------------------------------
// Lists

void getAvailableQuests(std::vector<ListEntry>& list) {
    if (!gGameClient) return;
    std::vector<GameClient::QuestRow> rows;
    gGameClient->getAvailableQuests(rows);
    // The rows are a local copy, so their strings can be moved into the list. Entries already in
    // the list are kept.
    for (GameClient::QuestRow& row : rows) {
        ListEntry entry;
        entry.text = std::move(row.text);
        entry.value = std::move(row.value);
        list.push_back(std::move(entry));
    }
}

}  // namespace clientcmd
