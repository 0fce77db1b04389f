// The commands that act on the sender's covenant: its members, its raids
// and the answers to the world's end. Each acts only on what the sender
// may touch: its own covenant's members, a raid of its own members, and the
// world's answers of the first player.
#include <vector>

#include "engine/core/StringUtils.h"
#include "server/Actor.h"
#include "server/Diplomacy.h"
#include "server/Game.h"
#include "server/Player.h"
#include "server/PlayerCovenant.h"
#include "server/PlayerRoster.h"
#include "server/ServerSystem.h"
#include "server/game/ServerCommandTable.h"

namespace {

Player* asPlayer(CommandSender* sender) { return dynamic_cast<Player*>(sender); }

// A null result stands for a null player, a player without a covenant and a covenant of another
// kind alike, as the cast fails in each case. The callers below therefore test this one pointer.
PlayerCovenant* ledCovenant(const Player* player) {
    return player ? dynamic_cast<PlayerCovenant*>(player->covenant()) : nullptr;
}

// The world's answers are the first player's, who started it.
bool isFirstPlayer(const Player* player) {
    if (!gGame) return false;
    // Empty roster entries are passed over and the first one filled decides. With entries {null,
    // B, A}, B is the first player and A is refused.
    for (const Player* present : gGame->roster().players())
        if (present) return present == player;
    return false;
}

void answerAlliedVictory(const CommandArgs&, int32_t client, CommandSender* sender, bool accept) {
    Player* p = asPlayer(sender);
    if (!p || !gGame) return;
    const char* name = accept ? "alliedVictoryAccept" : "alliedVictoryReject";
    // A sender that is no player is dropped silently above, while a player who is not the first
    // gets a refusal under the command's own name.
    if (!isFirstPlayer(p)) return refuseCommand(client, name, "only the first player answers");
    if (accept)
        gGame->diplomacy().acceptAlliedVictory();
    else
        gGame->diplomacy().rejectAlliedVictory(p);
}

void confirmWin(const CommandArgs&, int32_t client, CommandSender* sender) {
    Player* p = asPlayer(sender);
    if (!p || !gGame) return;
    // The connection may be gone by now, in which case the win is still confirmed, with an empty
    // name.
    ServerConnection* connection = gServerSystem ? gServerSystem->findConnectionByClient(client) : nullptr;
    gGame->diplomacy().confirmWin(p, connection ? connection->name() : std::string());
}

void removeNpc(const CommandArgs& a, int32_t client, CommandSender* sender) {
    PlayerCovenant* own = ledCovenant(asPlayer(sender));
    auto* actor = dynamic_cast<Actor*>(gGame ? gGame->entityFromArgument(a[0]) : nullptr);
    if (!own || !actor) return;
    // The argument can name an entity anywhere in the world, so membership is tested before the
    // actor is touched. A negative slot means it is no member here.
    if (own->findMemberSlotByEntity(actor->entityNumber()) < 0)
        return refuseCommand(client, "removeNpc", "not a member of its covenant");
    actor->detachFromLeader();
    own->sendMemberHome(actor);
}

void kickout(const CommandArgs& a, int32_t client, CommandSender* sender) {
    Player* p = asPlayer(sender);
    PlayerCovenant* own = ledCovenant(p);
    if (!own) return;
    // A member slot, whatever the argument's name says.
    if (!own->dismissMember(stringToInt(a[0]), p)) refuseCommand(client, "kickout", "no member in that slot");
}

void raid(const CommandArgs& a, int32_t client, CommandSender* sender) {
    Player* p = asPlayer(sender);
    PlayerCovenant* own = ledCovenant(p);
    if (!own) return;
    std::vector<int32_t> members;
    // Argument 0 is the covenant to raid and the rest name the members to send, so four arguments
    // give a list of three.
    for (size_t i = 1; i < a.size(); ++i) members.push_back(entityNumberArgument(a[i]));
    if (!own->beginRaid(stringToInt(a[0]), members, p))
        refuseCommand(client, "Raid", "not its own members or no covenant to raid");
}

void stopRaid(const CommandArgs&, int32_t, CommandSender* sender) {
    Player* p = asPlayer(sender);
    if (PlayerCovenant* own = ledCovenant(p)) own->stopRaid(p);
}

}  // namespace

// Names match exactly, case included: "Raid" has a capital and "stopRaid" has none. The copy into
// a string makes == compare text and not pointers, so name must not be null. An unknown name gives
// an empty handler, which the caller has to test before calling it.
ServerCommandHandler covenantCommand(const char* name) {
    const std::string command = name;
    // Both answers share one function; the lambdas fix its last argument, as a handler takes just
    // three.
    if (command == "alliedVictoryAccept")
        return [](const CommandArgs& a, int32_t c, CommandSender* s) { answerAlliedVictory(a, c, s, true); };
    if (command == "alliedVictoryReject")
        return [](const CommandArgs& a, int32_t c, CommandSender* s) { answerAlliedVictory(a, c, s, false); };
    if (command == "confirmWin") return confirmWin;
    if (command == "removeNpc") return removeNpc;
    if (command == "kickout") return kickout;
    if (command == "Raid") return raid;
    if (command == "stopRaid") return stopRaid;
    return {};
}
