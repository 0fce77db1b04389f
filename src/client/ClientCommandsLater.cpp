// Least forms of the commands, list getters and validators whose behaviour
// comes with later work: each does nothing, sends nothing and fills nothing,
// so the table stands whole and the interface finds every name.
#include "client/ClientCommands.h"

namespace clientcmd {

// Trade and diplomacy: wait for the trade screen and the diplomacy offers.
void clearOffer(const CommandArgs&) {}
void clearTradeOurSide(const CommandArgs&) {}
void chooseGoldAmount(const CommandArgs&) {}
void addGoldToOffer(const CommandArgs&) {}
void chooseInfluenceAmount(const CommandArgs&) {}
void addInfluenceToOffer(const CommandArgs&) {}
void chooseCrystalsAmount(const CommandArgs&) {}
void addCrystalsToOffer(const CommandArgs&) {}
void chooseOtherCovenant(const CommandArgs&) {}
void addAgreementToOffer(const CommandArgs&) {}
void addAdventureToOffer(const CommandArgs&) {}
void addItemToOffer(const CommandArgs&) {}
void addTradeRouteToOffer(const CommandArgs&) {}
void addToOffer(const CommandArgs&) {}
void removeFromOffer(const CommandArgs&) {}
void offerTrade(const CommandArgs&) {}
void cancelCurrentTreaty(const CommandArgs&) {}
void offerToPlayer(const CommandArgs&) {}
void offerExpired(const CommandArgs&) {}
void updateTrade(const CommandArgs&) {}
void acceptTrade(const CommandArgs&) {}
void ignoreTrade(const CommandArgs&) {}
void rejectTrade(const CommandArgs&) {}
void getTradePlayerMoneyInfluence(std::vector<std::string>&) {}
void getTradeOtherMoneyInfluence(std::vector<std::string>&) {}
void getTradePlayerInfluence(std::vector<std::string>&) {}
void getTradeOtherInfluence(std::vector<std::string>&) {}
void getTradePlayerCrystals(std::vector<std::string>&) {}
void getTradeOtherCrystals(std::vector<std::string>&) {}
void getTradePlayerGold(std::vector<std::string>&) {}
void getTradeOtherGold(std::vector<std::string>&) {}
void getTradePlayerAllMoney(std::vector<std::string>&) {}
void getTradeOtherAllMoney(std::vector<std::string>&) {}
void getTradePlayerItems(std::vector<std::string>&) {}
void getTradeOtherItems(std::vector<std::string>&) {}
void getTradePlayerTreaties(std::vector<std::string>&) {}
void getTradeOtherTreaties(std::vector<std::string>&) {}
void getTradePlayerOffer(std::vector<std::string>&) {}
void getTradeOtherOffer(std::vector<std::string>&) {}
void getIncomingTradePlayerOffer(std::vector<std::string>&) {}
void getIncomingTradeOtherOffer(std::vector<std::string>&) {}
void getCurrentTreaties(std::vector<std::string>&) {}
void getCovenantsForAgreement(std::vector<std::string>&) {}
void getNpcList(std::vector<std::string>&) {}
void getGateList(std::vector<std::string>&) {}

// Characters, users and their files: wait for the character and user
// screens, the profile and the unlocks' texts.
void randomPlayerName(const CommandArgs&) {}
void randomPlayerOptions(const CommandArgs&) {}
void parseCharacter(const CommandArgs&) {}
void deleteCharacter(const CommandArgs&) {}
void updateParsedCharacter(const CommandArgs&) {}
void updateNewCharacterClass(const CommandArgs&) {}
void updateNewCharacterGender(const CommandArgs&) {}
void deleteUser(const CommandArgs&) {}
void deleteUserSaveAdventure(const CommandArgs&) {}
void unlock(const CommandArgs&) {}
void cheat_lock(const CommandArgs&) {}
void selectBestAdventure(const CommandArgs&) {}
void pickRandomHybrid(const CommandArgs&) {}
void startNewWorld(const CommandArgs&) {}
void getAvailableCharacters(std::vector<std::string>&) {}
void getNumCovenantOptions(std::vector<std::string>&) {}
void getWorldNames(std::vector<std::string>&) {}
void getUserWorldNames(std::vector<std::string>&) {}
void getClassNames(std::vector<std::string>&) {}
void getUserClassNames(std::vector<std::string>&) {}
void getAvailableUsers(std::vector<std::string>&) {}
void getAvailablePaceWorldModifiers(std::vector<std::string>&) {}
void getAvailableNpcPaceWorldModifiers(std::vector<std::string>&) {}
void getAvailableWorldSizes(std::vector<std::string>&) {}
bool verifyCharName() { return true; }
bool verifyClass() { return true; }
bool verifyUserName() { return true; }

// NPC chat and the story: wait for the NPC dialog and its voices.
void clearNpcChat(const CommandArgs&) {}
void npcChat(const CommandArgs&) {}
void stopNpcChatSound(const CommandArgs&) {}
void updateStory(const CommandArgs&) {}
void playStoryVoice(const CommandArgs&) {}
void stopStoryVoice(const CommandArgs&) {}

// The character exports: wait for the HTML and forum-text writers and the
// platform's clipboard and mail.
bool writeCharacterHtml(const std::string&) { return false; }
bool writeCharacterForumText() { return false; }
bool buildCharacterHtml(std::string&) { return false; }
bool openCharacterMail(const std::string&) { return false; }

}  // namespace clientcmd
