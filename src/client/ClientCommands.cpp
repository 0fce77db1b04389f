// The client's command table: every command, list getter, validator and
// user variable of the game client, registered once in this order.
#include "client/ClientCommands.h"

#include <cstdint>

#include "engine/console/UserVarSystem.h"

namespace clientcmd {
namespace {

// Bits a table row combines in its flags field. They are this table's own values, not the command
// system's: registerRows turns Internal into a separate bool and the other two into
// CommandNoArgumentCheck and CommandAllowedFromServer. The enum is unscoped, so rows can join
// values with | and store the result as a plain uint32_t. For example offerToPlayer holds 1 | 2 |
// 4 = 7, and warp holds 1 | 4 = 5. A new bit has no effect until registerRows tests it.
enum RowFlag : uint32_t {
    // Refused unless the line's source marks it internal.
    Internal = 1u << 0,
    // Any arguments are taken.
    NoCheck = 1u << 1,
    // A line the server sends to its clients.
    FromServer = 1u << 2,
};

// One console command as plain data. The rows are filled by position, and the first four fields
// share one type, so reordering the fields, or swapping two strings in a row, still compiles and
// registers a wrong command. The strings are literals that live as long as the program, so the
// pointers never dangle.
struct CommandRow {
    const char* name;
    // One letter per argument, in the order the line gives them; "" means the command takes none.
    // Each row has as many letters as argNames has words: warp pairs "dff" with "level x y".
    // Change both together, along with the handler that reads the arguments.
    const char* letters;
    // Argument names parted by single spaces, so a name cannot itself hold a space.
    const char* argNames;
    const char* help;
    // RowFlag bits, or 0 for a command that may come from any source marked internal or not and
    // has its arguments checked, such as exportHtml or checkUnlocks.
    uint32_t flags;
    // A plain function pointer, so a handler carries no state of its own: it gets the parsed line
    // through args and has to find the game objects it works on elsewhere.
    void (*handler)(const CommandArgs& args);
};

// One list getter: the name it is looked up by and the function that fills the caller's list.
// Getters have no letters, help or flags, which is why they sit in tables apart from the commands.
struct GetterRow {
    const char* name;
    void (*getter)(std::vector<ListEntry>& list);
};

// The commands and getters are split into first, middle and last tables because the registration
// order interleaves them: these rows, then kFirstGetters, then kMiddleCommands. In each row the
// console name is spelled like its handler. The compiler checks only the handler, so a rename must
// change the string by hand, as well as whatever scripts or server lines use it.
const CommandRow kFirstCommands[] = {
    {"msg", "dsd", "messageType message logMessage", "Adds a message to the message queue", Internal | FromServer,
     &msg},
    {"dipRes", "dd", "responseIndex covenantIndex", "Sets the diplomacy response string", Internal | FromServer,
     &dipRes},
    {"calculateSkillLevel", "dd", "baseCost skillPoints", "Gets the skill level from for the given data", 0,
     &calculateSkillLevel},
    {"reloadCollision", "", "", "Reloads collision data for models/levels", 0, &reloadCollision},
};

// The getters registered between the first and the middle commands. The trade ones mostly come in
// Player and Other pairs, one for each side of the trade. Each name must stay next to its own
// function: the signatures are all alike, so a mismatched pair compiles and fills the wrong list.
const GetterRow kFirstGetters[] = {
    {"getTradePlayerMoneyInfluence", &getTradePlayerMoneyInfluence},
    {"getTradeOtherMoneyInfluence", &getTradeOtherMoneyInfluence},
    {"getTradePlayerInfluence", &getTradePlayerInfluence},
    {"getTradeOtherInfluence", &getTradeOtherInfluence},
    {"getTradePlayerCrystals", &getTradePlayerCrystals},
    {"getTradeOtherCrystals", &getTradeOtherCrystals},
    {"getTradePlayerGold", &getTradePlayerGold},
    {"getTradeOtherGold", &getTradeOtherGold},
    {"getTradePlayerAllMoney", &getTradePlayerAllMoney},
    {"getTradeOtherAllMoney", &getTradeOtherAllMoney},
    {"getTradePlayerItems", &getTradePlayerItems},
    {"getTradeOtherItems", &getTradeOtherItems},
    {"getTradePlayerTreaties", &getTradePlayerTreaties},
    {"getTradeOtherTreaties", &getTradeOtherTreaties},
    {"getTradePlayerOffer", &getTradePlayerOffer},
    {"getTradeOtherOffer", &getTradeOtherOffer},
    {"getIncomingTradePlayerOffer", &getIncomingTradePlayerOffer},
    {"getIncomingTradeOtherOffer", &getIncomingTradeOtherOffer},
    {"getCurrentTreaties", &getCurrentTreaties},
    {"getCovenantsForAgreement", &getCovenantsForAgreement},
    {"getNpcList", &getNpcList},
    {"getGateList", &getGateList},
    {"getAvailableQuests", &getAvailableQuests},
    {"getAvailableCharacters", &getAvailableCharacters},
    {"getNumCovenantOptions", &getNumCovenantOptions},
    {"getWorldNames", &getWorldNames},
    {"getUserWorldNames", &getUserWorldNames},
    {"getClassNames", &getClassNames},
    {"getUserClassNames", &getUserClassNames},
    {"getHybridTreeNames", &getHybridTreeNames},
};

// The bulk of the commands, registered after the first getters and before the character
// validators. Rows marked FromServer are the ones the server drives, such as dmg, warp or npcChat;
// each of them is marked Internal as well. Only offerToPlayer and updateTrade carry NoCheck: their
// letters are "", so the arguments the server sends along would not match a checked format.
// Unqualified handler names such as kill find the clientcmd function before a global one of the
// same name, because this table is nested in that namespace.
const CommandRow kMiddleCommands[] = {
    {"clearOffer", "", "", "Clear the current trade offer", Internal, &clearOffer},
    {"clearTradeOurSide", "", "", "Clear our side of the current trade offer", Internal, &clearTradeOurSide},
    {"chooseGoldAmount", "i", "side", "Choose gold amount", Internal, &chooseGoldAmount},
    {"addGoldToOffer", "", "", "Adds gold to the current trade offer", Internal, &addGoldToOffer},
    {"chooseInfluenceAmount", "i", "side", "Choose influence amount", Internal, &chooseInfluenceAmount},
    {"addInfluenceToOffer", "", "", "Adds influence to the current trade offer", Internal, &addInfluenceToOffer},
    {"chooseCrystalsAmount", "i", "side", "Choose crystals amount", Internal, &chooseCrystalsAmount},
    {"addCrystalsToOffer", "", "", "Adds crystals to the current trade offer", Internal, &addCrystalsToOffer},
    {"chooseOtherCovenant", "ii", "agreementType tradeSide", "Choose other covenant", Internal, &chooseOtherCovenant},
    {"addAgreementToOffer", "", "", "Adds an agreement to the current trade offer", Internal, &addAgreementToOffer},
    {"addAdventureToOffer", "", "", "Adds adventure to the current trade offer", Internal, &addAdventureToOffer},
    {"addItemToOffer", "ii", "side itemIndex", "Adds item to the current trade offer", Internal, &addItemToOffer},
    {"addTradeRouteToOffer", "i", "tradeRouteType", "Adds trade route to the current trade offer", Internal,
     &addTradeRouteToOffer},
    {"addToOffer", "ii", "side type", "Adds to the current trade offer", Internal, &addToOffer},
    {"removeFromOffer", "i", "offerIndex", "Removes the trade item at the index specified from the trade offer",
     Internal, &removeFromOffer},
    {"offerTrade", "i", "tradeType", "Offers the current trade", Internal, &offerTrade},
    {"cancelCurrentTreaty", "", "", "Cancels the currently selected treaty", Internal, &cancelCurrentTreaty},
    {"offerToPlayer", "", "", "Trade offer to the player covenant", Internal | NoCheck | FromServer, &offerToPlayer},
    {"offerExpired", "i", "covenantIndex", "Trade offer to the player covenant has expired", Internal | FromServer,
     &offerExpired},
    {"updateTrade", "", "", "Update player trade", Internal | NoCheck | FromServer, &updateTrade},
    {"finalizeTradeClient", "", "", "Finalizes the current trade", Internal, &finalizeTradeClient},
    {"changeMindAboutTrade", "", "", "Change mind about trade", Internal, &changeMindAboutTrade},
    {"requestTradeClient", "", "", "Requests a trade", Internal, &requestTradeClient},
    {"cancelTradeRequestClient", "", "", "Cancels the outstanding trade request", Internal, &cancelTradeRequestClient},
    {"acceptTrade", "", "", "Accepts the current trade", Internal, &acceptTrade},
    {"ignoreTrade", "", "", "Ignores the current trade", Internal, &ignoreTrade},
    {"rejectTrade", "", "", "Rejects the current trade", Internal, &rejectTrade},
    {"ClientAcceptQuest", "", "", "Accepts the current quest", Internal, &ClientAcceptQuest},
    {"ClientDeclineQuest", "", "", "Declines the current quest", Internal, &ClientDeclineQuest},
    {"ClientSkipPlayerQuest", "", "", "Skips the current quest", Internal, &ClientSkipPlayerQuest},
    {"ClientSkipQuest", "", "", "Skips the current quest", Internal, &ClientSkipQuest},
    {"ClientIncrementAttribute", "s", "AttributeName", "Increments the named attribute", Internal,
     &ClientIncrementAttribute},
    {"ClientDecrementAttribute", "s", "AttributeName", "Decrements the named attribute", Internal,
     &ClientDecrementAttribute},
    {"War", "", "", "Declares war on current covenant", Internal, &War},
    {"PrevItemComparision", "", "", "Goes to the previous item comparision person", Internal, &PrevItemComparision},
    {"NextItemComparision", "", "", "Goes to the next item comparision person", Internal, &NextItemComparision},
    {"switchItemSetClient", "", "", "Switches the players item set", Internal, &switchItemSetClient},
    {"selectPlayer", "", "", "Selects the player", Internal, &selectPlayer},
    {"dmg", "is", "entityNum damage", "Tells the client about a damage event", Internal | FromServer, &dmg},
    {"kill", "d", "databaseIndex", "Report of a kill", Internal | FromServer, &kill},
    {"death", "d", "databaseIndex", "Report of a death", Internal | FromServer, &death},
    {"timer", "ifi", "entityNum time timerType", "Tells the client about a timer event", Internal | FromServer, &timer},
    {"npcRecruit", "b", "joinParty", "Tries to recruit the currently selected npc to join the covenant/party", Internal,
     &npcRecruit},
    {"npcDirectInvite", "", "", "Invites a recruited npc to the party", Internal, &npcDirectInvite},
    {"npcRemove", "d", "partyMemberNumber", "Removes a npc from the party", Internal, &npcRemove},
    {"clientForceFood", "d", "partyMemberNumber", "Forces the npc to use player's food", Internal, &clientForceFood},
    {"clientForcePotion", "d", "partyMemberNumber", "Forces the npc to use player's potion", Internal,
     &clientForcePotion},
    {"npcDirectRemove", "", "", "Removes a npc from the party", Internal, &npcDirectRemove},
    {"npcDirectKick", "", "", "Kicks out the specified npc from the covenant", Internal, &npcDirectKick},
    {"npcEquipment", "", "", "Shows the currently selected npcs equipment", Internal, &npcEquipment},
    {"npcRescue", "", "", "Tries to rescue the currently selected npc", Internal, &npcRescue},
    {"npcDelivery", "", "", "Tries to deliver a package to the currently selected npc", Internal, &npcDelivery},
    {"npcEscort", "", "", "Tries to escort the currently selected npc", Internal, &npcEscort},
    {"selectPartyMember", "d", "partyMemberIndex", "Selects the specified party member", Internal, &selectPartyMember},
    {"selectClientEntity", "d", "clientIndex", "Selects the specified client entity", Internal, &selectClientEntity},
    {"warp", "dff", "level x y", "Warps the player to the specified coordinates", Internal | FromServer, &warp},
    {"warpDir", "d", "direction", "Warps the player to the specified direction", Internal | FromServer, &warpDir},
    {"usedSkill", "ddd", "skillTreeIndex skillIndex used", "Tells the client that a skill was used (or not used)",
     Internal | FromServer, &usedSkill},
    {"itemTimer", "df", "itemTimerIndex time", "Tells the client that a item timer needs to be started",
     Internal | FromServer, &itemTimer},
    {"exportHtml", "s", "whatToExport", "Exports something to html (character, covenant, or global stats)", 0,
     &exportHtml},
    {"exportForumText", "", "", "Exports character as forum text", 0, &exportForumText},
    {"emailCharHtml", "", "", "Exports and sets up email with character html", 0, &emailCharHtml},
    {"randomPlayerName", "", "", "Generates a random player name", Internal, &randomPlayerName},
    {"randomPlayerOptions", "", "", "Picks random player options", Internal, &randomPlayerOptions},
    {"parseCharacter", "", "", "parses character to get some info", Internal, &parseCharacter},
    {"deleteCharacter", "", "", "Deletes the current character", Internal, &deleteCharacter},
    {"updateParsedCharacter", "", "", "Updates the parsed character", Internal, &updateParsedCharacter},
    {"updateNewCharacterClass", "s", "class", "Updates the new character class info", Internal,
     &updateNewCharacterClass},
    {"updateNewCharacterGender", "s", "gender", "Updates the new character class info", Internal,
     &updateNewCharacterGender},
    {"clearNpcChat", "", "", "Clears the chat text from npc", Internal, &clearNpcChat},
    {"npcChat", "s", "chatText", "Chat text from npc", Internal | FromServer, &npcChat},
    {"chatClient", "s", "chatText", "Chat text", Internal, &chatClient},
    {"stopNpcChatSound", "", "", "Stops the current npc chat sound", Internal, &stopNpcChatSound},
    {"selectPrevRecruit", "", "", "Selects the previous recruit", Internal, &selectPrevRecruit},
    {"selectNextRecruit", "", "", "Selects the next recruit", Internal, &selectNextRecruit},
    {"selectFirstRecruit", "", "", "Selects the first recruit", Internal, &selectFirstRecruit},
    {"nextEnemy", "", "", "Selects the next enemy", Internal, &nextEnemy},
    {"nextEnemyInSight", "", "", "Selects the next enemy in sight", Internal, &nextEnemyInSight},
    {"nextAlly", "", "", "Selects the next ally", Internal, &nextAlly},
    {"startRumorClient", "d", "rumorLevel", "Starts a rumor against the current covenant", Internal, &startRumorClient},
    {"selectLifestone", "d", "covenantIndex", "Selects the specified covenant's lifestone", Internal, &selectLifestone},
    {"RepairItemMode", "d", "onOrOff", "Turns repair item mode on or off", Internal, &RepairItemMode},
    {"wonGameText", "s", "text", "Sets the won game text", Internal | FromServer, &wonGameText},
    {"nextQuickTip", "", "", "Shows the next quick tip", Internal, &nextQuickTip},
};

// Users, unlocks, story and world commands, registered after the user variables. Here unlock is
// Internal and open to the server, while cheat_lock has no flags at all, so it needs no internal
// source but is not open to the server.
const CommandRow kLastCommands[] = {
    {"newUser", "", "", "Creates a new user", Internal, &newUser},
    {"loadUser", "", "", "Loads a user", Internal, &loadUser},
    {"deleteUser", "", "", "Deletes the current user", Internal, &deleteUser},
    {"deleteUserSaveAdventure", "", "", "Deletes the current user adventure save", Internal, &deleteUserSaveAdventure},
    {"unlock", "s", "unlockName", "Unlocks the specified thing", Internal | FromServer, &unlock},
    {"adventureWon", "", "", "Adventure won", Internal | FromServer, &adventureWon},
    {"adventureLost", "", "", "Adventure lost", Internal | FromServer, &adventureLost},
    {"cheat_lock", "s", "unlockName", "Locks the specified thing", 0, &cheat_lock},
    {"selectBestAdventure", "sss", "worldUuserVar unlockText defaultValue", "Selects the best adventure available",
     Internal, &selectBestAdventure},
    {"updateStory", "ss", "userVar storyUserVar", "Updates the story", Internal, &updateStory},
    {"playStoryVoice", "sB", "userVar force", "Play the story dialog", Internal, &playStoryVoice},
    {"stopStoryVoice", "", "", "Stops the story dialog", Internal, &stopStoryVoice},
    {"useCurrentPowerup", "", "", "Uses the current powerup", Internal, &useCurrentPowerup},
    {"pickRandomHybrid", "", "", "Pick a random hybrid class", Internal, &pickRandomHybrid},
    {"rotateUserSlots", "dd", "start end", "Rotates the specified user slots", Internal, &rotateUserSlots},
    {"startNewWorld", "", "", "Starts a new world", Internal, &startNewWorld},
    {"shake", "ff", "strength time", "Shakes the screen", Internal | FromServer, &shake},
    {"ClientRepairAll", "", "", "Repair all items", Internal, &ClientRepairAll},
    {"test_checkFiles", "", "", "Checks some files to make sure everything is ok", 0, &test_checkFiles},
    {"checkUnlocks", "", "", "Updates unlocks", 0, &checkUnlocks},
};

// Getters registered at the very end, after verifyUserName. They are kept apart from kFirstGetters
// only to hold that place in the order.
const GetterRow kLastGetters[] = {
    {"getAvailableUsers", &getAvailableUsers},
    {"getAvailablePaceWorldModifiers", &getAvailablePaceWorldModifiers},
    {"getAvailableNpcPaceWorldModifiers", &getAvailableNpcPaceWorldModifiers},
    {"getAvailableWorldSizes", &getAvailableWorldSizes},
};

// A user variable and the text it starts from. Values are given as text even when they are numbers
// or switches, as in "300.0" and "1", because getVar takes its default in that form.
struct UserVarRow {
    const char* name;
    const char* defaultText;
};
// Variables that registerAll asks for by name at setup, so that they exist with these defaults
// before anything else needs them. Another place that asks for one of them should use the same
// name, letter for letter.
const UserVarRow kUserVars[] = {
    {"autoSaveTime", "300.0"},
    {"ui_drawPlayerHelmet", "1"},
    {"ui_colorCodeEquipment", "1"},
    {"ui_canShakeScreen", "1"},
};

// Registers one command table from top to bottom. Taking the array by reference lets N be deduced
// from the table, so adding a row needs no count to be kept up to date; a bare pointer would lose
// the length and not compile. The caller must have checked gCommandSystem, since it is used here
// without a test.
template <size_t N>
void registerRows(const CommandRow (&rows)[N]) {
    for (const CommandRow& row : rows) {
        // Starts empty for each row so that no flag carries over from the row before.
        uint32_t flags = 0;
        // The two flags are translated one by one rather than passed through, so the RowFlag
        // numbers need not match those of the command system. A row of 7 gives both system flags,
        // a row of 5 only CommandAllowedFromServer, and a row of 0 or 1 none.
        if (row.flags & NoCheck) flags |= CommandNoArgumentCheck;
        if (row.flags & FromServer) flags |= CommandAllowedFromServer;
        // The call takes the letters before the name, the reverse of their order in CommandRow.
        // Both are const char*, so swapping them would compile and register the command under its
        // letters. Internal travels as the bool before the flags; the comparison with 0 makes it a
        // plain true or false.
        gCommandSystem->registerCommand(row.handler, row.letters, row.name, row.argNames, row.help,
                                        (row.flags & Internal) != 0, flags);
    }
}

// The same walk for a getter table, with the same need for a checked gCommandSystem. Only the name
// and the function are passed on, since a getter has no arguments to describe.
template <size_t N>
void registerGetters(const GetterRow (&rows)[N]) {
    for (const GetterRow& row : rows) gCommandSystem->registerListProvider(row.name, row.getter);
}

}  // namespace

// Fills the command system from the tables above, with the validators and user variables set
// between them. The sequence of calls is the registration order the tables are cut for, so a row
// moved to another table also moves in that order. Nothing here guards against a second call,
// which would send every row to the command system again.
void registerAll() {
    // Without a command system nothing at all is registered, not even the user variables, although
    // they belong to another system. The return is silent, so setup has to create the command
    // system first.
    if (!gCommandSystem) return;
    registerRows(kFirstCommands);
    registerGetters(kFirstGetters);
    registerRows(kMiddleCommands);
    // Validators are registered by name like the getters but return a bool and take no arguments.
    // These two concern character creation and come before the user variables; verifyUserName
    // follows the last commands.
    gCommandSystem->registerValidator("verifyCharName", &verifyCharName);
    gCommandSystem->registerValidator("verifyClass", &verifyClass);
    // The user variable system is optional here: when it is null this step is skipped and the
    // remaining commands, validator and getters are still registered. The value getVar returns is
    // dropped, as the call is made only so that the variable is set up with its default.
    if (gUserVarSystem)
        for (const UserVarRow& row : kUserVars) gUserVarSystem->getVar(row.name, row.defaultText);
    // Outside the if above, which covers only the loop, so these rows are registered with or
    // without user variables.
    registerRows(kLastCommands);
    gCommandSystem->registerValidator("verifyUserName", &verifyUserName);
    registerGetters(kLastGetters);
}

}  // namespace clientcmd
