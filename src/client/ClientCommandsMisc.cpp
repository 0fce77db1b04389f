// Chat, selection, repair, the exports and the game's other client-only
// commands.
#include "client/ClientCommands.h"

namespace clientcmd {

void finalizeTradeClient(const CommandArgs&) {}
void changeMindAboutTrade(const CommandArgs&) {}
void requestTradeClient(const CommandArgs&) {}
void cancelTradeRequestClient(const CommandArgs&) {}
void exportHtml(const CommandArgs&) {}
void exportForumText(const CommandArgs&) {}
void emailCharHtml(const CommandArgs&) {}
void chatClient(const CommandArgs&) {}
void selectPrevRecruit(const CommandArgs&) {}
void selectNextRecruit(const CommandArgs&) {}
void selectFirstRecruit(const CommandArgs&) {}
void nextEnemy(const CommandArgs&) {}
void nextEnemyInSight(const CommandArgs&) {}
void nextAlly(const CommandArgs&) {}
void startRumorClient(const CommandArgs&) {}
void selectLifestone(const CommandArgs&) {}
void RepairItemMode(const CommandArgs&) {}
void wonGameText(const CommandArgs&) {}
void nextQuickTip(const CommandArgs&) {}
void adventureWon(const CommandArgs&) {}
void adventureLost(const CommandArgs&) {}
void useCurrentPowerup(const CommandArgs&) {}
void rotateUserSlots(const CommandArgs&) {}
void shake(const CommandArgs&) {}
void ClientRepairAll(const CommandArgs&) {}
void test_checkFiles(const CommandArgs&) {}
void checkUnlocks(const CommandArgs&) {}

}  // namespace clientcmd
