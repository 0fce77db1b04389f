/*
 * Declares the functions that the console reaches by name, in three shapes: commands take the
 * parsed arguments and return nothing, list getters fill a vector the caller passes in, and
 * validators take nothing and return a bool. registerAll binds each of them to its name, so at run
 * time control comes from a console or server line, through the command system, into one of these
 * functions. The shapes must match the function pointer types in the tables, and a new handler
 * needs both a declaration here and a table row before a line can reach it. A few helpers at the
 * end and skillLevelFor are ordinary functions with no console name.
 */
#pragma once
// The game client's console vocabulary: one handler per command, list getter
// and validator that GameClient::setup registers (ClientCommands.cpp holds
// the table). The handlers live with the behaviour they belong to.
#include <string>
#include <vector>

#include "engine/console/CommandSystem.h"

namespace clientcmd {

// Registers the whole table in its order; setup calls it once.
void registerAll();

// ---- Quests, attributes, war, party, NPCs and the server's events
// (ClientCommandsQuest.cpp) ----
void msg(const CommandArgs& args);
void dipRes(const CommandArgs& args);
// Takes the base cost first and the skill points second, and can be used from a line that is not
// internal. By the rule given for skillLevelFor below, a base cost of 3 and 12 points make level
// 3, since 3 + 4 + 5 = 12; 11 points would stop at level 2.
void calculateSkillLevel(const CommandArgs& args);
void reloadCollision(const CommandArgs& args);
void ClientAcceptQuest(const CommandArgs& args);
void ClientDeclineQuest(const CommandArgs& args);
void ClientSkipPlayerQuest(const CommandArgs& args);
void ClientSkipQuest(const CommandArgs& args);
void ClientIncrementAttribute(const CommandArgs& args);
void ClientDecrementAttribute(const CommandArgs& args);
void War(const CommandArgs& args);
void PrevItemComparision(const CommandArgs& args);
void NextItemComparision(const CommandArgs& args);
void switchItemSetClient(const CommandArgs& args);
void selectPlayer(const CommandArgs& args);
// Sent by the server with the entity number first. The damage is declared with the letter s,
// unlike the number before it, so the two arguments are not read alike.
void dmg(const CommandArgs& args);
void kill(const CommandArgs& args);
void death(const CommandArgs& args);
// Arguments are the entity number, the time and the timer type, in that order; the server must
// send all three because the row keeps its argument check.
void timer(const CommandArgs& args);
void npcRecruit(const CommandArgs& args);
void npcDirectInvite(const CommandArgs& args);
void npcRemove(const CommandArgs& args);
void clientForceFood(const CommandArgs& args);
void clientForcePotion(const CommandArgs& args);
void npcDirectRemove(const CommandArgs& args);
void npcDirectKick(const CommandArgs& args);
void npcEquipment(const CommandArgs& args);
void npcRescue(const CommandArgs& args);
void npcDelivery(const CommandArgs& args);
void npcEscort(const CommandArgs& args);
void selectPartyMember(const CommandArgs& args);
void selectClientEntity(const CommandArgs& args);
// Takes the level and then x and y. Both this and warpDir may be sent by the server, and a line
// typed without an internal source is refused.
void warp(const CommandArgs& args);
void warpDir(const CommandArgs& args);
// The third argument tells whether the skill was really used, so the server sends this line for a
// refused use too.
void usedSkill(const CommandArgs& args);
void itemTimer(const CommandArgs& args);
// Registered with the first getters, although its neighbours here are commands.
void getAvailableQuests(std::vector<ListEntry>& list);
// The level bought with `points` when the first level costs `baseCost` and
// each further one 1 more.
int32_t skillLevelFor(int64_t baseCost, int64_t points);

// ---- Chat, selection, repair, exports and the other client commands
// (ClientCommandsMisc.cpp) ----
void finalizeTradeClient(const CommandArgs& args);
void changeMindAboutTrade(const CommandArgs& args);
void requestTradeClient(const CommandArgs& args);
void cancelTradeRequestClient(const CommandArgs& args);
// The argument picks what to export: the character, the covenant or the global stats. This and the
// two exports below are open to lines that are not internal.
void exportHtml(const CommandArgs& args);
void exportForumText(const CommandArgs& args);
void emailCharHtml(const CommandArgs& args);
void chatClient(const CommandArgs& args);
void selectPrevRecruit(const CommandArgs& args);
void selectNextRecruit(const CommandArgs& args);
void selectFirstRecruit(const CommandArgs& args);
void nextEnemy(const CommandArgs& args);
void nextEnemyInSight(const CommandArgs& args);
void nextAlly(const CommandArgs& args);
void startRumorClient(const CommandArgs& args);
void selectLifestone(const CommandArgs& args);
void RepairItemMode(const CommandArgs& args);
void wonGameText(const CommandArgs& args);
void nextQuickTip(const CommandArgs& args);
void adventureWon(const CommandArgs& args);
void adventureLost(const CommandArgs& args);
void useCurrentPowerup(const CommandArgs& args);
void rotateUserSlots(const CommandArgs& args);
void shake(const CommandArgs& args);
void ClientRepairAll(const CommandArgs& args);
void test_checkFiles(const CommandArgs& args);
void checkUnlocks(const CommandArgs& args);

// ---- Trade and diplomacy, NPC chat and story (ClientCommandsLater.cpp);
// characters, classes, adventures and users (ClientCommandsCharacters.cpp) ----
void clearOffer(const CommandArgs& args);
void clearTradeOurSide(const CommandArgs& args);
void chooseGoldAmount(const CommandArgs& args);
void addGoldToOffer(const CommandArgs& args);
void chooseInfluenceAmount(const CommandArgs& args);
void addInfluenceToOffer(const CommandArgs& args);
void chooseCrystalsAmount(const CommandArgs& args);
void addCrystalsToOffer(const CommandArgs& args);
void chooseOtherCovenant(const CommandArgs& args);
void addAgreementToOffer(const CommandArgs& args);
void addAdventureToOffer(const CommandArgs& args);
void addItemToOffer(const CommandArgs& args);
void addTradeRouteToOffer(const CommandArgs& args);
void addToOffer(const CommandArgs& args);
void removeFromOffer(const CommandArgs& args);
void offerTrade(const CommandArgs& args);
void cancelCurrentTreaty(const CommandArgs& args);
// Registered without an argument check, so the handler receives whatever the server put on the
// line and must test the count and form itself before reading. The same holds for updateTrade.
void offerToPlayer(const CommandArgs& args);
void offerExpired(const CommandArgs& args);
void updateTrade(const CommandArgs& args);
void acceptTrade(const CommandArgs& args);
void ignoreTrade(const CommandArgs& args);
void rejectTrade(const CommandArgs& args);
void randomPlayerName(const CommandArgs& args);
void randomPlayerOptions(const CommandArgs& args);
void parseCharacter(const CommandArgs& args);
void deleteCharacter(const CommandArgs& args);
void updateParsedCharacter(const CommandArgs& args);
void updateNewCharacterClass(const CommandArgs& args);
void updateNewCharacterGender(const CommandArgs& args);
void newUser(const CommandArgs& args);
void loadUser(const CommandArgs& args);
void deleteUser(const CommandArgs& args);
void deleteUserSaveAdventure(const CommandArgs& args);
void unlock(const CommandArgs& args);
// Takes the same unlock name as unlock, but is the only one of the pair that a line without an
// internal source can run.
void cheat_lock(const CommandArgs& args);
void selectBestAdventure(const CommandArgs& args);
void pickRandomHybrid(const CommandArgs& args);
void startNewWorld(const CommandArgs& args);
void clearNpcChat(const CommandArgs& args);
void npcChat(const CommandArgs& args);
void stopNpcChatSound(const CommandArgs& args);
void updateStory(const CommandArgs& args);
// Takes two arguments, the user variable's name and then force. The second has its own letter, B,
// which no other command in the table uses.
void playStoryVoice(const CommandArgs& args);
void stopStoryVoice(const CommandArgs& args);
// The getters from here on share one signature, so pairing a function with the wrong name in the
// table goes unnoticed by the compiler.
void getTradePlayerMoneyInfluence(std::vector<ListEntry>& list);
void getTradeOtherMoneyInfluence(std::vector<ListEntry>& list);
void getTradePlayerInfluence(std::vector<ListEntry>& list);
void getTradeOtherInfluence(std::vector<ListEntry>& list);
void getTradePlayerCrystals(std::vector<ListEntry>& list);
void getTradeOtherCrystals(std::vector<ListEntry>& list);
void getTradePlayerGold(std::vector<ListEntry>& list);
void getTradeOtherGold(std::vector<ListEntry>& list);
void getTradePlayerAllMoney(std::vector<ListEntry>& list);
void getTradeOtherAllMoney(std::vector<ListEntry>& list);
void getTradePlayerItems(std::vector<ListEntry>& list);
void getTradeOtherItems(std::vector<ListEntry>& list);
void getTradePlayerTreaties(std::vector<ListEntry>& list);
void getTradeOtherTreaties(std::vector<ListEntry>& list);
void getTradePlayerOffer(std::vector<ListEntry>& list);
void getTradeOtherOffer(std::vector<ListEntry>& list);
void getIncomingTradePlayerOffer(std::vector<ListEntry>& list);
void getIncomingTradeOtherOffer(std::vector<ListEntry>& list);
void getCurrentTreaties(std::vector<ListEntry>& list);
void getCovenantsForAgreement(std::vector<ListEntry>& list);
void getNpcList(std::vector<ListEntry>& list);
void getGateList(std::vector<ListEntry>& list);
void getAvailableCharacters(std::vector<ListEntry>& list);
void getNumCovenantOptions(std::vector<ListEntry>& list);
void getWorldNames(std::vector<ListEntry>& list);
void getUserWorldNames(std::vector<ListEntry>& list);
void getClassNames(std::vector<ListEntry>& list);
void getUserClassNames(std::vector<ListEntry>& list);
// The trees a hybrid hero may choose: those of the random hybrid's classes.
void getHybridTreeNames(std::vector<ListEntry>& list);
void getAvailableUsers(std::vector<ListEntry>& list);
void getAvailablePaceWorldModifiers(std::vector<ListEntry>& list);
void getAvailableNpcPaceWorldModifiers(std::vector<ListEntry>& list);
void getAvailableWorldSizes(std::vector<ListEntry>& list);
// The validators take no arguments, so what they judge has to be reachable from elsewhere when
// they are called, and the bool is their whole answer.
bool verifyCharName();
bool verifyClass();
bool verifyUserName();

// The character exports' writers (ClientCommandsLater.cpp). Each reports
// whether it wrote; the commands show their "exported" text only then.
bool writeCharacterHtml(const std::string& whatToExport);
bool writeCharacterForumText();
// Hands the page back through the reference and reports success by the return value, so check the
// result before using page, for instance before giving it to openCharacterMail.
bool buildCharacterHtml(std::string& page);
bool openCharacterMail(const std::string& htmlPage);

}  // namespace clientcmd
