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
void updateTrade(const CommandArgs&) {}
void acceptTrade(const CommandArgs&) {}
void ignoreTrade(const CommandArgs&) {}
void rejectTrade(const CommandArgs&) {}
void getTradePlayerMoneyInfluence(std::vector<ListEntry>&) {}
void getTradeOtherMoneyInfluence(std::vector<ListEntry>&) {}
void getTradePlayerInfluence(std::vector<ListEntry>&) {}
void getTradeOtherInfluence(std::vector<ListEntry>&) {}
void getTradePlayerCrystals(std::vector<ListEntry>&) {}
void getTradeOtherCrystals(std::vector<ListEntry>&) {}
void getTradePlayerGold(std::vector<ListEntry>&) {}
void getTradeOtherGold(std::vector<ListEntry>&) {}
void getTradePlayerAllMoney(std::vector<ListEntry>&) {}
void getTradeOtherAllMoney(std::vector<ListEntry>&) {}
void getTradePlayerItems(std::vector<ListEntry>&) {}
void getTradeOtherItems(std::vector<ListEntry>&) {}
void getTradePlayerTreaties(std::vector<ListEntry>&) {}
void getTradeOtherTreaties(std::vector<ListEntry>&) {}
void getTradePlayerOffer(std::vector<ListEntry>&) {}
void getTradeOtherOffer(std::vector<ListEntry>&) {}
void getIncomingTradePlayerOffer(std::vector<ListEntry>&) {}
void getIncomingTradeOtherOffer(std::vector<ListEntry>&) {}
void getCurrentTreaties(std::vector<ListEntry>&) {}
void getCovenantsForAgreement(std::vector<ListEntry>&) {}
void getNpcList(std::vector<ListEntry>&) {}
void getGateList(std::vector<ListEntry>&) {}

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
