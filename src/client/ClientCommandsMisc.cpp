// Chat, selection, repair, the exports and the game's other client-only
// commands.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "client/CharacterExports.h"
#include "client/ClientCommands.h"
#include "client/ClientSystem.h"
#include "client/EntityClient.h"
#include "client/GameClient.h"
#include "client/ItemClient.h"
#include "client/PlayerClient.h"
#include "client/PlayerCovenantClient.h"
#include "engine/core/Print.h"
#include "gamedata/EnumNames.h"
#include "shared/InventoryLayout.h"
#include "ui/core/UISystem.h"

namespace clientcmd {
namespace {
// The strongest shake a line may ask for.
constexpr float kMaxShake = 50.0f;
// Stat index of the money that ClientRepairAll compares with the repair cost.
constexpr int32_t kMoneyStat = 96;
// Repair costs are summed over equipment slots 0 to 17.
constexpr int32_t kRepairedSlots = 18;
// The cycling of nextEnemyInSight reaches this far.
constexpr float kSightCycleDistance = 500.0f;

// A borrowed pointer: the client system keeps ownership. It is null when there is no client system
// or no hero, so each command tests it before use.
PlayerClient* hero() { return gClientSystem ? gClientSystem->hero.get() : nullptr; }

void send(const std::string& line) {
    if (gClientSystem) gClientSystem->sendCommand(line);
}

const std::string& text(const CommandArgs& args, size_t i) {
    static const std::string none;
    return i < args.size() ? args[i] : none;
}

// A missing or non-numeric argument reads as 0, and trailing text is ignored, so "12x" reads as
// 12.
int32_t intArg(const CommandArgs& args, size_t i) { return int32_t(std::strtol(text(args, i).c_str(), nullptr, 10)); }

// Missing text reads as 0, but strtof also accepts "inf" and "nan", so a caller that needs a real
// number has to test for it as shake does.
float floatArg(const CommandArgs& args, size_t i) { return std::strtof(text(args, i).c_str(), nullptr); }

// A text event in the middle of the screen.
void showCentre(const std::string& line) {
    if (gGameClient) gGameClient->addMessage(line, 5, false, false);
}
}  // namespace

// The server withdrew a covenant's offer to the player's covenant.
void offerExpired(const CommandArgs& args) {
    if (PlayerCovenantClient* covenant = gClientSystem ? gClientSystem->covenantMirror() : nullptr)
        covenant->clearOffer(intArg(args, 0));
}

void finalizeTradeClient(const CommandArgs&) {
    if (PlayerClient* h = hero()) h->finalizeTrade();
}

void changeMindAboutTrade(const CommandArgs&) {
    if (PlayerClient* h = hero()) h->cancelFinalizeTrade();
}

void requestTradeClient(const CommandArgs&) {
    if (PlayerClient* h = hero()) h->requestTrade();
}

void cancelTradeRequestClient(const CommandArgs&) {
    if (PlayerClient* h = hero()) h->cancelTradeRequest();
}

// The writer is a hook that may be unset. An unset hook and a failed write both end without a
// message.
void exportHtml(const CommandArgs&) {
    // Told only once the page is written.
    if (CharacterExports::writeHtml && CharacterExports::writeHtml()) showCentre("$$CharacterExportedToHTML$$");
}

void exportForumText(const CommandArgs&) {
    if (CharacterExports::writeForumText && CharacterExports::writeForumText())
        showCentre("$$CharacterExportedToForumText$$");
}

void emailCharHtml(const CommandArgs&) {
    std::string html;
    // The page is built into the local string first; without a builder, or when it reports
    // failure, neither the message nor the mail step is reached.
    if (!CharacterExports::htmlText || !CharacterExports::htmlText(html)) return;
    showCentre("$$OpeningEmail$$");
    if (CharacterExports::mailHtml)
        CharacterExports::mailHtml(html, CharacterExports::kMailSubject, CharacterExports::kMailBody);
    showCentre("$$OpeningEmail$$");
}

// Sends the text as one quoted argument. Typing say "hi" goes out as chat "say 'hi'", and a
// missing argument sends an empty pair of quotes.
void chatClient(const CommandArgs& args) {
    std::string line = text(args, 0);
    // The line is quoted: a quote inside would end it early.
    for (char& c : line)
        if (c == '"') c = '\'';
    send("chat \"" + line + "\"");
}

void selectPrevRecruit(const CommandArgs&) {
    if (PlayerClient* h = hero()) h->selectPreviousRecruit();
}

void selectNextRecruit(const CommandArgs&) {
    if (PlayerClient* h = hero()) h->selectNextRecruit();
}

void selectFirstRecruit(const CommandArgs&) {
    PlayerClient* h = hero();
    // The call with false is made only if the one with true reports that it selected nothing.
    if (h && !h->selectFirstRecruit(true)) h->selectFirstRecruit(false);
}

void nextEnemy(const CommandArgs&) {
    if (PlayerClient* h = hero()) h->selectNextTarget(true, 0.0f, false);
}

void nextEnemyInSight(const CommandArgs&) {
    if (PlayerClient* h = hero()) h->selectNextTarget(false, kSightCycleDistance, true);
}

void nextAlly(const CommandArgs&) {
    if (PlayerClient* h = hero()) h->selectNextAlly();
}

void startRumorClient(const CommandArgs& args) {
    // With covenant 3 current and an argument of 7 the line is "startRumor 3 7". Without a game
    // client the covenant is sent as -1.
    const int32_t covenant = gGameClient ? gGameClient->currentCovenant : -1;
    send("startRumor " + std::to_string(covenant) + " " + text(args, 0));
}

void selectLifestone(const CommandArgs& args) {
    PlayerClient* h = hero();
    if (!h || !gGameClient) return;
    const int32_t covenant = intArg(args, 0);
    // A lifestone is recognised only by its key and its covenant, so the whole entity table is
    // searched; empty slots come back null and are passed over.
    for (int32_t n = 0; n < GameClient::kEntitySlots; ++n) {
        const EntityClient* e = gGameClient->getEntity(n);
        if (e && e->keys.lifeStone && e->covenant == covenant) h->setTarget(e, false);
    }
}

void RepairItemMode(const CommandArgs& args) {
    if (!gGameClient) return;
    gGameClient->repairItemMode = intArg(args, 0) != 0;
    // Entering repair mode drops whatever the interface was dragging, so the mode does not start
    // with an item in hand. Leaving the mode does not touch the drag.
    if (gGameClient->repairItemMode && gUISystem) gUISystem->dragObject = nullptr;
}

void wonGameText(const CommandArgs& args) {
    if (gGameClient) gGameClient->wonGameText = text(args, 0);
}

void nextQuickTip(const CommandArgs&) {
    if (gGameClient) gGameClient->nextQuickTip();
}

void adventureWon(const CommandArgs&) {
    if (!gGameClient) return;
    // Two flags are needed: adventureEnded is shared with adventureLost, and only the won or lost
    // flag tells which way it ended.
    gGameClient->won = true;
    gGameClient->adventureEnded = true;
}

void adventureLost(const CommandArgs&) {
    if (!gGameClient) return;
    gGameClient->lost = true;
    gGameClient->adventureEnded = true;
}

void useCurrentPowerup(const CommandArgs&) {
    PlayerClient* h = hero();
    const int32_t slot = InventoryLayout::powerupSlot(0);
    // A negative slot means the layout has no powerup place, and it must be caught before it is
    // used as an inventory index.
    if (slot < 0) return;
    // An empty slot gives null, and the cast of null stays null, so no separate test is needed.
    // The cast is there because use is called on the client's item type.
    if (const auto* item = h ? dynamic_cast<const ItemClient*>(h->getItem(0, slot)) : nullptr) item->use(0, slot);
}

void rotateUserSlots(const CommandArgs& args) {
    PlayerClient* h = hero();
    if (!h) return;
    const int32_t start = intArg(args, 0), end = intArg(args, 1);
    // The slots are only turned, never made: a line naming one past the
    // hero's slots is dropped.
    if (!h->rotateUseSlots(start, end)) {
        printWarning("rotateUserSlots %d %d: the hero has %d use slots; ignored\n", start, end,
                     int32_t(h->useSlots.size()));
        return;
    }
    // Reached only after a successful turn, so the interface is told of a change only when the
    // slots have really moved.
    if (gUISystem) gUISystem->notifyPlayerChanged();
}

void shake(const CommandArgs& args) {
    if (!gGameClient) return;
    // Both numbers are checked before any field is written, so a bad line leaves a running shake
    // as it was.
    const float strength = floatArg(args, 0), time = floatArg(args, 1);
    if (!std::isfinite(strength) || !std::isfinite(time) || strength < 0.0f || time < 0.0f) {
        printWarning("shake %s %s: not a strength and a time; ignored\n", text(args, 0).c_str(), text(args, 1).c_str());
        return;
    }
    // The cap comes before the division, so the decay fits the strength really used. A strength of
    // 80 with a time of 4 becomes 50 and a decay of 12.5, which still runs out after 4.
    gGameClient->shakeStrength = std::min(strength, kMaxShake);
    if (time > 0.0f) {
        gGameClient->shakeDecay = gGameClient->shakeStrength / time;
    } else {
        // A time of 0 cannot be divided by, so it stops the shake at once whatever strength was
        // asked for.
        gGameClient->shakeStrength = 0.0f;
        gGameClient->shakeDecay = 0.0f;
    }
}

// The sum here decides only whether the repair sound plays; the RepairAll line is sent in any
// case.
void ClientRepairAll(const CommandArgs&) {
    PlayerClient* h = hero();
    if (!h) return;
    // Kept in 64 bits so that adding up 18 costs cannot overflow.
    int64_t total = 0;
    for (int32_t slot = 0; slot < kRepairedSlots; ++slot)
        if (const ItemBase* item = h->getItem(InventoryGroupIndex::Equipment, slot)) total += item->getRepairCost();
    // The sound needs something to repair and enough money: a cost of 120 with 100 in hand is
    // silent, and so is a cost of 0.
    if (total > 0 && total <= h->getStat(kMoneyStat) && gGameClient) gGameClient->playSound(GameSound::ItemRepair);
    send("RepairAll");
}

void test_checkFiles(const CommandArgs&) {
    if (gGameClient) gGameClient->testCheckFiles();
}

void checkUnlocks(const CommandArgs&) {
    if (gGameClient) gGameClient->checkUnlocks(true);
}

}  // namespace clientcmd
