// The server commands' handlers: most convert their arguments and pass them
// to one operation of the sending player; the rest decide something here.
// Every refusal of a check is written to the log through the command gate.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <utility>

#include "engine/core/Print.h"
#include "engine/core/StringUtils.h"
#include "gamedata/GameData.h"
#include "server/Actor.h"
#include "server/Entity.h"
#include "server/Game.h"
#include "server/MessageLine.h"
#include "server/Player.h"
#include "server/PlayerCovenant.h"
#include "server/PlayerTrades.h"
#include "server/ServerSystem.h"
#include "server/game/ServerCommandTable.h"
#include "shared/InventoryBase.h"
#include "worldgen/World.h"

namespace {

// Counted in bytes, not characters: text in accented or non-Latin letters reaches the limit
// sooner.
constexpr size_t kMaxChatBytes = 256;
// The message kind of chat and of the players' comings and goings.
constexpr int32_t kChatKind = 7;

// Gives null for a sender that is null or is no Player. The handlers that need a player then
// return without logging a refusal.
Player* asPlayer(CommandSender* sender) { return dynamic_cast<Player*>(sender); }

// An argument that was not sent reads as 0, so a handler cannot tell it from a real 0. Where that
// matters, the handler has to look at the size itself.
int32_t intArg(const CommandArgs& a, size_t i) { return i < a.size() ? stringToInt(a[i]) : 0; }

Entity* entityArg(const CommandArgs& a, size_t i) {
    return gGame && i < a.size() ? gGame->entityFromArgument(a[i]) : nullptr;
}

// -1 stands both for an argument that was not sent and for text that names no entity.
int32_t entityNumberArg(const CommandArgs& a, size_t i) { return i < a.size() ? entityNumberArgument(a[i]) : -1; }

void refuse(int32_t client, const char* command, const std::string& why) { refuseCommand(client, command, why); }

using Place = Player::ItemCommand;

// Every (group, slot) a client names passes the player's one check; a
// refused place is logged and nothing of the command runs.
bool placeAllowed(const Player* p, int32_t client, const char* command, Place kind, int32_t group, int32_t slot) {
    // The check answers with the reason for a refusal, or null when the place is allowed; that
    // text goes into the log as it is.
    const char* why = p->checkItemPlace(kind, group, slot);
    if (why) refuse(client, command, why);
    return why == nullptr;
}

// A command whose work arrives with a later batch: registered, so that the
// line is known, and noted for the developer.
ServerCommandHandler notYet(const char* name) {
    // The handler keeps the pointer and not a copy of the text, so name must outlive the table.
    // String literals, as the rows use, do.
    return [name](const CommandArgs&, int32_t, CommandSender*) { printDeveloper("%s is not handled yet\n", name); };
}

// ---- Handlers with logic of their own ----

void warpConfirm(const CommandArgs& a, int32_t client, CommandSender* sender) {
    Player* p = asPlayer(sender);
    float x = 0.0f, y = 0.0f;
    if (!p) return;
    // Both numbers are indexed without a test of the size, so the row must keep its three
    // arguments and must not be given kNoCheck. The same holds for useSkill and throwObject.
    if (!readFloatArgument(a[1], x) || !readFloatArgument(a[2], y)) return refuse(client, "WarpConfirm", "no number");
    const WorldPosition where{intArg(a, 0), x, y, true};
    // The client has to name the spot it was warped to, give or take 0.5. An answer for another
    // spot, such as a late one for an earlier warp, is ignored and the player goes on waiting.
    if (where.withinDistance(p->warpPosition(), 0.5f)) p->setAwaitingWarpConfirm(false);
}

void useSkill(const CommandArgs& a, int32_t client, CommandSender* sender) {
    Player* p = asPlayer(sender);
    float x = 0.0f, y = 0.0f;
    if (!p) return;
    if (!readFloatArgument(a[4], x) || !readFloatArgument(a[5], y)) return refuse(client, "useSkill", "no number");
    // The place is put together from arguments 3 to 5 and goes first in the call, although the
    // command names the skill first. The target may be null, as when the skill is aimed at the
    // ground.
    p->requestUseSkill(WorldPosition{intArg(a, 3), x, y, true}, intArg(a, 0), intArg(a, 1), entityArg(a, 2));
}

void throwObject(const CommandArgs& a, int32_t client, CommandSender* sender) {
    Player* p = asPlayer(sender);
    float x = 0.0f, y = 0.0f;
    if (!p) return;
    if (!readFloatArgument(a[3], x) || !readFloatArgument(a[4], y)) return refuse(client, "ThrowObject", "no number");
    // Group and slot are the first two arguments and the aim is the last three. The numbers are
    // read before the place is checked, so a bad number is the refusal that gets logged when both
    // are wrong.
    if (!placeAllowed(p, client, "ThrowObject", Place::Throw, intArg(a, 0), intArg(a, 1))) return;
    p->throwItem(intArg(a, 0), intArg(a, 1), WorldPosition{intArg(a, 2), x, y, true});
}

void switchPlaces(const CommandArgs&, int32_t client, CommandSender* sender) {
    Player* p = asPlayer(sender);
    if (!p) return;
    Entity* target = p->getActionTarget();
    // The command carries no entity number: the partner is whatever the player currently targets,
    // and never the player himself.
    if (!target || target == p) return;
    // Another player is never moved without a word of his own.
    if (dynamic_cast<Player*>(target)) return refuse(client, "switchPlaces", "the target is a player");
    const float tile = gGameData ? gGameData->tileSize : 0.0f;
    // The two may stand one tile apart beyond their own sizes: with radii of 0.5 each and a tile
    // of 1, the limit is 2. Without game data the tile counts as 0, so they have to touch.
    if (p->distanceTo(target, false) > p->radius() + target->radius() + tile) return;
    if (p->isEnemy(target)) return;
    // Both positions are read before anyone moves. Read later, the target's would already be the
    // parking place on level -1, and the player would be sent there.
    const WorldPosition mine = p->position();
    const WorldPosition theirs = target->position();
    // Out of the way first, so that neither finds the other in its spot.
    target->warpTo(WorldPosition{-1, 0.0f, 0.0f, true});
    p->warpTo(theirs);
    target->warpTo(mine);
}

void resurrect(const CommandArgs&, int32_t client, CommandSender* sender) {
    Player* p = asPlayer(sender);
    if (!p) return;
    // Only the dead may ask for this; gateTown below makes the opposite demand, so a dead player
    // has to come back to life before using a town gate.
    if (!p->isDead()) return refuse(client, "resurrect", "the player lives");
    p->requestResurrect();
}

void gateTown(const CommandArgs& a, int32_t client, CommandSender* sender) {
    Player* p = asPlayer(sender);
    if (!p) return;
    if (p->isDead()) return refuse(client, "gateTown", "the player is dead");
    if (!gWorld) return;
    // Running timed actions are ended before the warp, so that nothing begun at the old place
    // finishes at the new one.
    p->cancelTimedActions();
    p->warpTo(gWorld->getTownGatePosition(intArg(a, 0)));
}

void gateTravel(const CommandArgs& a, int32_t, CommandSender* sender) {
    if (Player* p = asPlayer(sender)) p->teleportToGate(intArg(a, 0));
}

void gateToCovenant(const CommandArgs& a, int32_t, CommandSender* sender) {
    if (Player* p = asPlayer(sender)) p->teleportToCovenant(intArg(a, 0));
}

void teleportStone(const CommandArgs&, int32_t, CommandSender* sender) {
    if (Player* p = asPlayer(sender)) p->useTeleportStone();
}

void entityInfo(const CommandArgs& a, int32_t, CommandSender*) {
    if (const Entity* entity = entityArg(a, 0)) entity->getDebugInfo();
}

// Serves both powerup commands, which differ only in the direction. A game set up with no powerup
// slots has nothing to shift.
void shiftPowerups(CommandSender* sender, bool down) {
    Player* p = asPlayer(sender);
    if (!p || !gGameData || gGameData->inventoryNumPowerups == 0) return;
    if (down)
        p->shiftPowerupsDown();
    else
        p->shiftPowerupsUp();
}

void chat(const CommandArgs& a, int32_t client, CommandSender*) {
    if (!gGame || !gServerSystem) return;
    // Cleaning comes before the test for empty text, so a message made up only of control
    // characters is not sent at all.
    const std::string text = cleanChatText(a[0]);
    if (text.empty()) return;
    ServerConnection* connection = gServerSystem->findConnectionByClient(client);
    // The name comes from the connection and not from the message, so a client cannot speak under
    // another's name. Rook's "hello" goes out as "Rook: hello". The sender is not needed, which
    // lets a connection chat without a player in the world.
    const std::string name = connection ? connection->name() : std::string();
    gServerSystem->broadcastText(buildMessageLine(kChatKind, name + ": " + text, true));
}

void recruit(const CommandArgs& a, int32_t client, CommandSender* sender) {
    Player* p = asPlayer(sender);
    // The cast turns down chests, stones and other entities that are no Actor; these are passed
    // over without a log entry, unlike the two checks that follow.
    auto* actor = dynamic_cast<Actor*>(entityArg(a, 0));
    if (!p || !actor) return;
    // Monsters, vendors and others' members never join, nor anyone twice.
    if (!mayBeProspect(actor, p)) return refuse(client, "recruit", "no one who may be recruited");
    if (!p->isWithinUseReach(actor)) return refuse(client, "recruit", "the recruit is out of reach");
    // Any second argument other than 0 asks for the recruit to join the party at once.
    p->recruit(actor, intArg(a, 1) != 0);
}

// ---- Trades between players ----

void offer(const CommandArgs& a, int32_t, CommandSender* sender) {
    // The row for this command uses kNoCheck because the number of terms varies, so the handler
    // tests for the two leading arguments itself.
    if (a.size() < 2) return;
    // Deals with covenants come later; such an offer never touches a trade
    // between heroes.
    if (intArg(a, 1) >= 0) {
        printDeveloper("offers to covenants are not handled yet\n");
        return;
    }
    // A money term below 0 would take money from the one it is offered to.
    std::vector<TradeTerm> terms;
    // Terms come in threes from argument 2 on, and an incomplete group at the end is ignored. With
    // 9 arguments the loop reads 2 to 4 and 5 to 7 and leaves 8 out.
    for (size_t i = 2; i + 2 < a.size(); i += 3) {
        const TradeTerm term{intArg(a, i), intArg(a, i + 1), intArg(a, i + 2)};
        // Only the bad term is dropped; the rest of the offer still stands.
        if (term.kind == TradeTermKind::Money && term.value < 0) continue;
        terms.push_back(term);
    }
    Player* p = asPlayer(sender);
    // Terms count only within a trade that is already under way, so a player without a partner
    // offers nothing. The list is moved into the trade and must not be used here afterwards.
    if (p && gGame && gGame->trades().partnerOf(p)) gGame->trades().offer(p, std::move(terms));
}

void requestTrade(const CommandArgs&, int32_t client, CommandSender* sender) {
    Player* p = asPlayer(sender);
    if (!p) return;
    Entity* aimed = p->getActionTarget();
    // The entity type is compared first, and that comparison is what makes the static cast valid.
    // A missing target, another kind of entity and the player himself all end in the same refusal.
    Player* target = aimed && aimed->getEntityType() == EntityTypeCode::Player ? static_cast<Player*>(aimed) : nullptr;
    if (!target || target == p) return refuse(client, "requestTrade", "the target is no other player");
    // The one who is asked goes first and the one who asks second; swapped, the request would
    // appear to come from the target.
    if (gGame) gGame->trades().request(target, p);
}

void cancelTrade(const CommandArgs&, int32_t, CommandSender* sender) {
    Player* p = asPlayer(sender);
    if (!p || !gGame) return;
    PlayerTrades& trades = gGame->trades();
    // The partner is looked up while the trade still stands, and his side is cancelled before the
    // sender's own. Cancelling the sender first could leave nobody to find.
    if (Player* partner = trades.partnerOf(p)) trades.cancel(partner, false);
    trades.cancel(p, false);
}

void npcDonation(const CommandArgs&, int32_t, CommandSender* sender) {
    // The receiver is the player's current action target and not an entity number sent by the
    // client.
    if (Player* p = asPlayer(sender)) p->donateToNpc(p->getActionTarget());
}

// ---- The table ----

using H = ServerCommandHandler;

// Takes a plain function pointer, so the lambdas in the rows must not capture anything; what they
// need comes from the player, the arguments or the globals. A sender who is no player is ignored.
H withPlayer(void (*run)(Player* p, const CommandArgs& a)) {
    return [run](const CommandArgs& a, int32_t, CommandSender* sender) {
        if (Player* p = asPlayer(sender)) run(p, a);
    };
}

// A command on one inventory place of the player's, checked first.
H onPlace(const char* name, Place kind, void (*run)(Player* p, const CommandArgs& a)) {
    // Arguments 0 and 1 have to be the group and the slot, in that order. Commands that carry them
    // elsewhere, or that name a second place, need a handler of their own, as forceUse and
    // moveItem have.
    return [name, kind, run](const CommandArgs& a, int32_t client, CommandSender* sender) {
        Player* p = asPlayer(sender);
        if (p && placeAllowed(p, client, name, kind, intArg(a, 0), intArg(a, 1))) run(p, a);
    };
}

void moveItem(const CommandArgs& a, int32_t client, CommandSender* sender) {
    Player* p = asPlayer(sender);
    // Both ends of the move are checked, the source always and the destination unless it is the
    // bookshelf. The item moves only when neither check refuses.
    if (!p || !placeAllowed(p, client, "moveItem", Place::Move, intArg(a, 0), intArg(a, 1))) return;
    // A book finds its own place on the shelf, whatever slot was named.
    if (intArg(a, 2) != InventoryGroupIndex::Bookshelf &&
        !placeAllowed(p, client, "moveItem", Place::Move, intArg(a, 2), intArg(a, 3)))
        return;
    p->requestMoveItem(intArg(a, 0), intArg(a, 1), intArg(a, 2), intArg(a, 3));
}

void buyItem(const CommandArgs& a, int32_t client, CommandSender* sender) {
    Player* p = asPlayer(sender);
    // The goods are checked as a Buy place and the destination as a Move place, since the first
    // names what is for sale and the second where it should end up.
    if (!p || !placeAllowed(p, client, "buyItem", Place::Buy, intArg(a, 0), intArg(a, 1))) return;
    // A place for the goods is optional; a named one must be a slot.
    const int32_t newGroup = intArg(a, 2), newSlot = intArg(a, 3);
    // A slot below 0 means that no destination was named, so 2 1 -1 -1 checks only the goods. With
    // 2 1 0 4, slot 4 of group 0 has to pass as well.
    if (newSlot >= 0 && newGroup < InventoryBase::kGroupCount &&
        !placeAllowed(p, client, "buyItem", Place::Move, newGroup, newSlot))
        return;
    p->buyItem(intArg(a, 0), intArg(a, 1), newGroup, newSlot);
}

void forceUse(const CommandArgs& a, int32_t client, CommandSender* sender) {
    Player* p = asPlayer(sender);
    // The entity comes first in this command, so group and slot are arguments 1 and 2. That is why
    // it cannot go through onPlace.
    if (!p || !placeAllowed(p, client, "forceUse", Place::Give, intArg(a, 1), intArg(a, 2))) return;
    p->forceUseItem(entityNumberArg(a, 0), intArg(a, 1), intArg(a, 2));
}

void fillObject(const CommandArgs& a, int32_t client, CommandSender* sender) {
    Player* p = asPlayer(sender);
    if (!p || !placeAllowed(p, client, "FillObject", Place::Fill, intArg(a, 0), intArg(a, 1))) return;
    // Being allowed to use the container is not enough: its target must be within use reach too,
    // and each failure has its own reason in the log.
    if (!p->isWithinUseReach(entityArg(a, 2))) return refuse(client, "FillObject", "the target is out of reach");
    p->fillObject(intArg(a, 0), intArg(a, 1), entityNumberArg(a, 2));
}

// A row with this flag has a handler that must cope with any number of arguments, so it has to
// test the size before indexing, as offer does.
constexpr uint32_t kNoCheck = CommandNoArgumentCheck;

// The argument names in a row's third column give the order by which its handler indexes: for
// moveItem, a[2] is newGroup. Whoever adds, drops or reorders an argument must change the format,
// the names and the indices in the handler together, since nothing ties them at compile time.
std::vector<ServerCommandRow> makeRows() {
    return {
        {"offer", "", "", "Trade offer from the player to a covenant", true, true, kNoCheck, offer},
        {"acceptOffer", "", "", "Player accepted the offer", true, true, kNoCheck, notYet("acceptOffer")},
        {"rejectOffer", "", "", "Player rejected the offer", true, true, kNoCheck, notYet("rejectOffer")},
        {"cancelTreaty", "d", "covenantIndex", "Cancels the current treaty with the specified covenant", true, true, 0,
         notYet("cancelTreaty")},
        {"cancelTradeRoute", "d", "covenantIndex", "Cancels the current trade route with the specified covenant", true,
         true, 0, notYet("cancelTradeRoute")},
        {"declareWar", "d", "covenantIndex", "Declares war with the specified covenant", true, true, 0,
         notYet("declareWar")},
        {"suggestTrade", "", "", "Asks the ai to suggest a trade", true, true, 0, notYet("suggestTrade")},
        {"alliedVictoryAccept", "", "", "Accepts the allied victory", true, true, 0,
         covenantCommand("alliedVictoryAccept")},
        {"alliedVictoryReject", "", "", "Rejects the allied victory", true, true, 0,
         covenantCommand("alliedVictoryReject")},
        {"confirmWin", "", "", "Confirms the win", true, true, 0, covenantCommand("confirmWin")},
        {"switchItemSet", "", "", "Switches the player items", true, true, 0,
         withPlayer([](Player* p, const CommandArgs&) { p->switchItemSet(); })},
        {"IdentifyAll", "", "", "Identifies all of the players items", true, true, 0,
         withPlayer([](Player* p, const CommandArgs&) { p->identifyAll(false); })},
        {"RepairAll", "", "", "Repairds all of the players items", true, true, 0,
         withPlayer([](Player* p, const CommandArgs&) { p->repairAll(false); })},
        {"SkipTutorial", "", "", "Skips the tutorial", true, true, 0, notYet("SkipTutorial")},
        {"RestartTutorial", "", "", "Restart the tutorial", true, true, 0, notYet("RestartTutorial")},
        {"WarpConfirm", "dff", "level x y", "Confirms the warp", true, true, 0, warpConfirm},
        {"useSkill", "ddddff", "skillTreeIndex skillIndex targetEntnum mouseLevel mouseX mouseY",
         "Uses the specifiec skill", true, true, 0, useSkill},
        {"IncAtrb", "s", "attributeName", "Increases the named attribute", true, true, 0,
         withPlayer([](Player* p, const CommandArgs& a) { p->increaseAttribute(a[0]); })},
        {"DecAtrb", "s", "attributeName", "Decreases the named attribute", true, true, 0,
         withPlayer([](Player* p, const CommandArgs& a) { p->decreaseAttribute(a[0]); })},
        {"increaseSkill", "dd", "skillTreeIndex skillIndex", "Increases the specified skill", true, true, 0,
         withPlayer([](Player* p, const CommandArgs& a) { p->increaseSkill(intArg(a, 0), intArg(a, 1)); })},
        {"decreaseSkill", "dd", "skillTreeIndex skillIndex", "Decreases the specified skill", true, true, 0,
         withPlayer(
             [](Player* p, const CommandArgs& a) { p->decreaseSkill(intArg(a, 0), intArg(a, 1), true, false); })},
        {"moveItem", "dddd", "oldGroup oldSlot newGroup newSlot", "Moves items around", true, true, 0, moveItem},
        {"useItem", "dd", "group slot", "Uses the specified item", true, true, 0,
         onPlace("useItem", Place::Use,
                 [](Player* p, const CommandArgs& a) { p->useInventoryItem(intArg(a, 0), intArg(a, 1)); })},
        {"dropItem", "dd", "group slot", "Drop the specified item", true, true, 0,
         onPlace(
             "dropItem", Place::Drop,
             [](Player* p, const CommandArgs& a) { p->dropItem(intArg(a, 0), intArg(a, 1), p->getActionTarget()); })},
        {"sellItem", "dd", "group slot", "Sell the specified item", true, true, 0,
         onPlace("sellItem", Place::Sell,
                 [](Player* p, const CommandArgs& a) { p->sellItem(intArg(a, 0), intArg(a, 1)); })},
        {"buyItem", "dddd", "group slot newGroup newSlot", "Buy the specified item", true, true, 0, buyItem},
        {"repairItem", "dd", "group slot", "Repairs the specified item", true, true, 0,
         onPlace("repairItem", Place::Repair,
                 [](Player* p, const CommandArgs& a) { p->repairItem(intArg(a, 0), intArg(a, 1)); })},
        {"splitItem", "dd", "group slot", "Splits the specified item", true, true, 0,
         onPlace("splitItem", Place::Split,
                 [](Player* p, const CommandArgs& a) { p->splitItem(intArg(a, 0), intArg(a, 1)); })},
        {"forceUse", "ddd", "entnum group slot", "Forces the entity to use the players item", true, true, 0, forceUse},
        {"forceFood", "d", "entnum", "Forces the entity to use the players food", true, true, 0,
         withPlayer([](Player* p, const CommandArgs& a) { p->forceFood(entityNumberArg(a, 0)); })},
        {"forcePotion", "d", "entnum", "Forces the entity to use the players potion", true, true, 0,
         withPlayer([](Player* p, const CommandArgs& a) { p->forcePotion(entityNumberArg(a, 0)); })},
        {"recruit", "dd", "entnum joinParty", "Tries to recruit specified entity to join the covenant", true, true, 0,
         recruit},
        {"rescue", "d", "entnum", "Tries to rescue the specified entity", true, true, 0, notYet("rescue")},
        {"delivery", "d", "entnum", "Tries to delivery a package to the specified entity", true, true, 0,
         notYet("delivery")},
        {"escort", "d", "entnum", "Tries to escort the specified entity", true, true, 0, notYet("escort")},
        {"invite", "d", "recruitNum", "Invites a recruited npc to join the party", true, true, 0,
         withPlayer([](Player* p, const CommandArgs& a) {
             // The limit is read from the rules when the command runs, so a changed rule applies
             // to the next invitation. Without a game it is 0.
             p->inviteRecruit(gGame ? gGame->rules().maxAdventureGroupSize : 0, intArg(a, 0));
         })},
        {"removeNpc", "d", "entnum", "Removes the specified npc from the group", true, true, 0,
         covenantCommand("removeNpc")},
        {"kickout", "d", "entnum", "Kicks out the specified entity from the group", true, true, 0,
         covenantCommand("kickout")},
        {"switchPlaces", "", "", "Switches places with the current friendlt target", true, true, 0, switchPlaces},
        {"resurrect", "", "", "Tells the server to resurrect the player back in the covenant", true, true, 0,
         resurrect},
        {"useEntity", "d", "entnum", "Uses the specified entity", true, true, 0,
         withPlayer([](Player* p, const CommandArgs& a) { p->requestUseEntity(entityNumberArg(a, 0)); })},
        {"pickupEntity", "d", "entnum", "Picks up the specified entity", true, true, 0,
         withPlayer([](Player* p, const CommandArgs& a) { p->pickUpEntity(entityNumberArg(a, 0)); })},
        {"acceptQuest", "d", "questIndex", "Accepts the quest from the current npc", true, true, 0,
         notYet("acceptQuest")},
        {"declineQuest", "d", "questToDecline", "Declines the current quest", true, true, 0, notYet("declineQuest")},
        {"skipQuest", "d", "questToSkip", "Skips the current quest", true, true, 0, notYet("skipQuest")},
        {"solveQuest", "", "", "Solves the quest from the current npc", true, true, 0, notYet("solveQuest")},
        {"completeQuest", "d", "questIndex", "Completes the specified quest", true, true, 0, notYet("completeQuest")},
        {"questAnswer", "d", "answerIndex", "Answers the quest question", true, true, 0, notYet("questAnswer")},
        {"gate", "d", "gateNum", "Teleports to the specified gate", true, true, 0, gateTravel},
        {"gateToCovenant", "d", "covenantNum", "Teleports to the specified covenant", true, true, 0, gateToCovenant},
        {"gateTown", "d", "townGateNum", "Teleports to the specified town gate", true, true, 0, gateTown},
        {"entityInfo", "d", "entityNum", "Prints out info about the specified entity", false, false, CommandHostOnly,
         entityInfo},
        {"Raid", "iIIIIIIIIII", "covenantIndex npc1 npc2 npc3 npc4 npc5 npc6 npc7 npc8 npc9 npc10",
         "Starts a raid on the specified covenant", true, true, 0, covenantCommand("Raid")},
        {"stopRaid", "", "", "Stops the current raid", true, true, 0, covenantCommand("stopRaid")},
        {"resetNpcIntro", "", "", "Resets the intro on the current npc", true, true, 0, notYet("resetNpcIntro")},
        {"getNpcChat", "", "", "Gets the npc chat from the current npc", true, true, 0, notYet("getNpcChat")},
        {"stopSharedAdventure", "", "", "Stops the shared adventure", true, false, 0, notYet("stopSharedAdventure")},
        {"startRumor", "dd", "covenantIndex rumorLevel", "Starts a rumor against the current covenant", true, false, 0,
         notYet("startRumor")},
        {"shiftPowerupsDown", "", "", "Shifts the players powerups down", true, false, 0,
         [](const CommandArgs&, int32_t, CommandSender* s) { shiftPowerups(s, true); }},
        {"shiftPowerupsUp", "", "", "Shifts the players powerups up", true, false, 0,
         [](const CommandArgs&, int32_t, CommandSender* s) { shiftPowerups(s, false); }},
        {"chat", "s", "chatMessage", "Sends a chat message to everyone", false, false, 0, chat},
        {"ThrowObject", "ddddd", "group item level x y", "Throws the specified object", true, false, 0, throwObject},
        {"FillObject", "ddd", "group item target", "Fills the specified object with the target", true, false, 0,
         fillObject},
        {"requestTrade", "", "", "Requests trade with current player target", true, false, 0, requestTrade},
        {"cancelTradeRequest", "", "", "Cancels the outstanding trade request", true, false, 0,
         withPlayer([](Player* p, const CommandArgs&) {
             // For this command and the two after it, the client names no partner. The trade is
             // found from the player alone, so the rows need no arguments.
             if (gGame) gGame->trades().cancelRequest(p);
         })},
        {"startTrade", "", "", "Starts a trade with the requester", true, false, 0,
         withPlayer([](Player* p, const CommandArgs&) {
             if (gGame) gGame->trades().start(p);
         })},
        {"rejectTrade", "", "", "Rejects a trade with the requester", true, false, 0,
         withPlayer([](Player* p, const CommandArgs&) {
             if (gGame) gGame->trades().reject(p);
         })},
        {"cancelTrade", "", "", "Cancels a trade with the requester", true, false, 0, cancelTrade},
        {"finalizeTrade", "d", "tradeCount", "Finalizes a trade with the requester", true, false, 0,
         withPlayer([](Player* p, const CommandArgs& a) {
             if (gGame) gGame->trades().finalize(p, intArg(a, 0));
         })},
        {"teleportStone", "", "", "Uses the player's teleport stone", true, false, 0, teleportStone},
        {"petStance", "d", "stance", "Sets the pets stance", true, false, 0,
         withPlayer([](Player* p, const CommandArgs& a) { p->setFollowersAttackAll(intArg(a, 0) != 0); })},
        {"npcDonation", "", "", "Gives the current npc a donation", true, false, 0, npcDonation},
        {"npcFight", "", "", "Stats a fight with the current npc", true, false, 0, notYet("npcFight")},
    };
}

}  // namespace

// Resolves the text to an entity first and returns that entity's own number. Whatever is not -1
// therefore belonged to an entity that existed at the time of the call, even if the text held some
// other number.
int32_t entityNumberArgument(const std::string& text) {
    const Entity* entity = gGame ? gGame->entityFromArgument(text) : nullptr;
    return entity ? entity->entityNumber() : -1;
}

// Writes to the log through the game and sends the client nothing itself. Without a connection the
// name is replaced, as in "Refused gateTown from a player: the player is dead". The connection may
// be null when it is passed on.
void refuseCommand(int32_t client, const char* command, const std::string& why) {
    if (!gGame) return;
    ServerConnection* connection = gServerSystem ? gServerSystem->findConnectionByClient(client) : nullptr;
    const std::string who = connection ? connection->name() : std::string("a player");
    gGame->logCommandRefusal(connection, std::string("Refused ") + command + " from " + who + ": " + why);
}

const std::vector<ServerCommandRow>& serverCommandRows() {
    // Built on the first call and kept until the program ends, so callers may hold on to the
    // reference and to the rows in it.
    static const std::vector<ServerCommandRow> rows = makeRows();
    return rows;
}

// False means the value does not fit a float, and out is then left as it was. Text that is no
// number is not an error and reads as 0, so "abc" gives 0, "12abc" gives 12 and "1e999" is
// refused.
bool readFloatArgument(const std::string& text, float& out) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    // from_chars accepts neither leading white space nor a plus sign, so both are skipped by hand.
    // Without this, "+5" would read as 0.
    if (i < text.size() && text[i] == '+') ++i;
    double value = 0.0;
    const std::from_chars_result r = std::from_chars(text.data() + i, text.data() + text.size(), value);
    if (r.ec == std::errc::result_out_of_range) return false;
    if (r.ec != std::errc()) value = 0.0;
    // from_chars also reads words such as "inf" and "nan", which would spoil any later distance or
    // position. The bound lies just below the largest float, so the conversion that follows cannot
    // overflow.
    if (!std::isfinite(value) || std::fabs(value) > 3.4e38) return false;
    out = float(value);
    return true;
}

// Drops control characters, shortens runs of dollar signs and then cuts to length. The comparison
// is with the last character kept, so "a$$$b" becomes "a$b", and a pair with a control character
// between its signs is joined and shortened as well.
std::string cleanChatText(const std::string& text) {
    std::string out;
    out.reserve(std::min(text.size(), kMaxChatBytes));
    for (char c : text) {
        // Where char is signed, the bytes of UTF-8 letters are negative and would fall under the
        // test for control characters. As unsigned, 0xC3 is 195 and is kept.
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f) continue;
        // "$$" opens a text token on every client: a run of them is one.
        if (c == '$' && !out.empty() && out.back() == '$') continue;
        out += c;
    }
    if (out.size() > kMaxChatBytes) {
        // out[cut] is the first byte to be dropped. If it continues a character, the cut moves
        // back to where that character begins. A three-byte character starting at byte 255 is cut
        // whole: byte 256 is a continuation, 255 is not, and 255 bytes remain.
        size_t cut = kMaxChatBytes;
        // Never half a character.
        while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80) --cut;
        out.resize(cut);
    }
    return out;
}
