// The front end's characters, classes, adventures and users: the menus'
// validators, list getters and commands, over the database's class and
// adventure entries, the user folder's files and the menus' user variables.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "client/ClientCommands.h"
#include "client/ClientSystem.h"
#include "client/FrontEndChoices.h"
#include "client/GameClient.h"
#include "client/PlayerClient.h"
#include "client/UserProfile.h"
#include "engine/console/UserVarSystem.h"
#include "engine/core/PlatformSystem.h"
#include "engine/core/Print.h"
#include "engine/core/RandomSystem.h"
#include "engine/core/StringUtils.h"
#include "engine/data/Database.h"
#include "engine/data/NameGenerator.h"
#include "engine/files/FileSystem.h"
#include "engine/files/UserFiles.h"
#include "gamedata/CharacterClass.h"
#include "gamedata/GameData.h"
#include "graphics/GraphicsSystem.h"

namespace clientcmd {
namespace {
// Index into the hero's stats that publishParsed reads for ParsedCharacterLevel.
constexpr int32_t kLevelStat = 84;
constexpr int32_t kLoadingCursor = 7;

// Without a variable system each variable reads as empty text, so the validators below refuse
// instead of crashing.
std::string var(const std::string& name) { return gUserVarSystem ? gUserVarSystem->textByName(name) : std::string(); }

void setVar(const std::string& name, const std::string& text) {
    if (!gUserVarSystem) return;
    // A null result from getVar drops the write silently; callers get no sign that the text was
    // not stored.
    if (UserVar* v = gUserVarSystem->getVar(name, "", true)) v->setText(text);
}

// Returning false here lets a validator store its message and fail in one statement. The text
// stays in LastError until something overwrites it.
bool refuse(const char* message) {
    setVar("LastError", message);
    return false;
}

// Returns a reference, so the fallback for a missing argument has to be a static string that
// outlives the call. Commands can therefore read optional arguments without checking the count.
const std::string& text(const CommandArgs& args, size_t i) {
    static const std::string none;
    return i < args.size() ? args[i] : none;
}

// Draws from the client's stream 0, so a menu never moves the server's.
float draw() {
    // Stream 0 is used on both paths. With neither generator the result is 0, which makes
    // drawIndex pick index 0 and turns on each option in randomPlayerOptions whose chance is above
    // 0.
    if (gGameClient) return gGameClient->clientRandom().randomFloat(0);
    return gRandomSystem ? gRandomSystem->randomFloat(0) : 0.0f;
}

// floor(count x draw), the last index when the product reaches count.
int32_t drawIndex(int32_t count) {
    // With a count of 3, a draw of 0.5 gives 1.5 and so index 1, while a product of 3.0 would give
    // 3 and is pulled back to 2. The count must be at least 1, since 0 would return -1.
    const int32_t i = int32_t(float(count) * draw());
    return std::min(i, count - 1);
}

bool usingCovenants() { return gGameData && gGameData->usingCovenants; }

void addRow(std::vector<ListEntry>& list, const std::string& shown, const std::string& value) {
    ListEntry row;
    row.text = shown;
    row.value = value;
    list.push_back(std::move(row));
}

// Class or adventure rows: the entry's Name and its entry name, in load order.
void addEntryRows(std::vector<ListEntry>& list, int32_t type, bool (*wanted)(const DatabaseEntry&)) {
    // The filter is a plain function pointer, so the lambdas passed in cannot capture anything.
    // The row shows the Name field but carries the entry name, which is what a later findEntry
    // needs.
    if (!gDatabase) return;
    for (const DatabaseEntry* e = gDatabase->firstEntryOfType(type); e; e = gDatabase->nextEntryOfType(e))
        if (wanted(*e)) addRow(list, std::string(e->getString("Name")), e->name);
}

// Without a game client there is nobody to ask, and the entry counts as unlocked.
bool unlocked(const DatabaseEntry& e) { return !gGameClient || gGameClient->isUnlocked(&e); }

// The hero's stats and flags for the parsed-character variables.
void publishParsed(const PlayerClient& hero) {
    // Shared by parseCharacter, which passes a hero read from disk, and updateParsedCharacter,
    // which passes the live one, so both fill the same variables in the same form.
    setVar("ParsedCharacterLevel", std::to_string(hero.stats.get(kLevelStat)));
    static const char* const kBeats[] = {"Normal", "Champion", "Elite", "Legendary"};
    // The order of kBeats is tied to the flag numbers: Normal is flag 5, Champion 6, Elite 7 and
    // Legendary 8. Reordering the names would publish the wrong flags.
    for (int32_t i = 0; i < 4; ++i)
        setVar(std::string("ParsedCharacterBeat") + kBeats[i], hero.hasPlayerFlag(5 + i) ? "1" : "0");
}

// A refused name has no path: there is nothing of it to delete.
void deleteNamed(const std::string& name, const char* extension) {
    const std::string path = userFilePath(name, extension);
    if (!path.empty()) deleteUserFile(path);
}
}  // namespace

// ---- Validators ----

bool verifyCharName() {
    // The checks run in a fixed order and the first failure wins, so LastError holds one message
    // even when several things are wrong. The covenant name is demanded only when the game data
    // uses covenants.
    if (usingCovenants() && var("CovenantName").empty()) return refuse("$$ErrorCovenantNameEmpty$$");
    const std::string typed = var("playerName");
    if (typed.empty()) return refuse("$$ErrorCharacterNameEmpty$$");
    bool climbs = false;
    // The typed text is kept beside the reduced name because the file check below needs both. The
    // climbing flag is tested before the reduced name is used for anything.
    const std::string name = frontend::reduceCharacterName(typed, &climbs);
    // A name that climbs out of its folder is never a hero's.
    if (climbs) return refuse("$$ErrorCharacterNameInvalid$$");
    // Typed text can still reduce to nothing, so emptiness is tested a second time on the result.
    if (name.empty()) return refuse("$$ErrorCharacterNameEmpty$$");
    // The file the hero will be saved to counts too: "Mr. Reed" reduces to
    // "Mr" but is saved as "Mr Reed.chr".
    for (const std::string& path : {userFilePath(name, "chr"), userFilePath(typed, "chr")})
        if (!path.empty() && gFileSystem && gFileSystem->fileExists(WritableUser, path))
            return refuse("$$ErrorCharacterNameUsed$$");
    // Success does not clear LastError, so its text means something only after a false return.
    return true;
}

// Checks the class first because the class says how many HybridTree variables matter. With
// playerChosenSkillTrees at 2, HybridTree1 and HybridTree2 must both name skill tree entries; with
// 0 the loop is skipped and the class alone is enough.
bool verifyClass() {
    const CharacterClass* cls = gGameData ? gGameData->findCharacterClass(var("PlayerClass")) : nullptr;
    if (!cls) return refuse("$$ErrorInvalidClass$$");
    for (int32_t i = 1; i <= cls->playerChosenSkillTrees; ++i) {
        // A missing database yields null here and is refused in the same way as an unknown tree
        // name.
        const DatabaseEntry* tree = gDatabase ? gDatabase->findEntry(var("HybridTree" + std::to_string(i))) : nullptr;
        if (!tree || tree->getType() != EntryTypeSkillTree) return refuse("$$ErrorInvalidHybrid$$");
    }
    return true;
}

bool verifyUserName() { return UserProfile::verifyUserName(); }

// ---- List getters ----

void getAvailableCharacters(std::vector<ListEntry>& list) {
    // The row shows the composed text but carries the bare character name.
    for (const frontend::SavedCharacter& c : frontend::listSavedCharacters()) addRow(list, c.rowText, c.name);
}

// The row's value is the file part of the pair, not the name that is shown.
void getAvailableUsers(std::vector<ListEntry>& list) {
    for (const auto& [name, file] : frontend::listUsers()) addRow(list, name, file);
}

void getWorldNames(std::vector<ListEntry>& list) {
    addEntryRows(list, EntryTypeAdventure, [](const DatabaseEntry&) { return true; });
}

// Keeps only adventures whose OfficialAdventure is 0 and which the player has unlocked;
// getWorldNames applies neither test.
void getUserWorldNames(std::vector<ListEntry>& list) {
    addEntryRows(list, EntryTypeAdventure,
                 [](const DatabaseEntry& e) { return e.getInt("OfficialAdventure") == 0 && unlocked(e); });
}

void getClassNames(std::vector<ListEntry>& list) {
    addEntryRows(list, EntryTypeClass, [](const DatabaseEntry& e) { return e.getInt("PlayerClass") != 0; });
}

// Narrows getClassNames to unofficial, unlocked classes. The PlayerClass test comes along, so
// classes not meant for players stay out of both lists.
void getUserClassNames(std::vector<ListEntry>& list) {
    addEntryRows(list, EntryTypeClass, [](const DatabaseEntry& e) {
        return e.getInt("PlayerClass") != 0 && e.getInt("OfficialClass") == 0 && unlocked(e);
    });
}

// Flattens the candidates' tree lists into one list in order of first appearance. Names that find
// no entry, or an entry of another type, are skipped, so each row leads to a tree that verifyClass
// accepts.
void getHybridTreeNames(std::vector<ListEntry>& list) {
    if (!gDatabase) return;
    std::vector<std::string> listed;
    for (const std::vector<std::string>& trees : frontend::hybridCandidates())
        for (const std::string& treeName : trees) {
            const DatabaseEntry* tree = gDatabase->findEntry(treeName);
            if (!tree || tree->getType() != EntryTypeSkillTree) continue;
            // The comparison uses the entry's own name, not the candidate's spelling, and ignores
            // case. A tree shared by two candidates is therefore listed once.
            const bool seen = std::any_of(listed.begin(), listed.end(),
                                          [&](const std::string& t) { return equalsNoCase(t, tree->name); });
            if (seen) continue;
            listed.push_back(tree->name);
            addRow(list, std::string(tree->getString("Name")), tree->name);
        }
}

// The value 0 stands for a random number of covenants and is offered even without game data. With
// a minimum of 2 and a maximum of 4 the values are 0, 2, 3 and 4; a minimum above the maximum
// leaves only the random row.
void getNumCovenantOptions(std::vector<ListEntry>& list) {
    addRow(list, "$$NumCovenantsRandom$$", "0");
    if (!gGameData) return;
    for (int32_t n = gGameData->minAiCovenants; n <= gGameData->maxAiCovenants; ++n)
        addRow(list, std::to_string(n) + " $$NumCovenantsCovenants$$", std::to_string(n));
}

void getAvailablePaceWorldModifiers(std::vector<ListEntry>& list) {
    static const char* const kRows[] = {"$$WorldModifierVerySlowPace$$", "$$WorldModifierSlowPace$$",
                                        "$$WorldModifierNormalPace$$", "$$WorldModifierFastPace$$",
                                        "$$WorldModifierVeryFastPace$$"};
    // The value is the row's position, so normal pace is 2. Inserting a row in the middle would
    // change the meaning of the values after it.
    for (int32_t i = 0; i < 5; ++i) addRow(list, kRows[i], std::to_string(i));
}

void getAvailableNpcPaceWorldModifiers(std::vector<ListEntry>& list) {
    static const char* const kRows[] = {"$$WorldModifierSlowNpcPace$$", "$$WorldModifierNormalNpcPace$$",
                                        "$$WorldModifierFastNpcPace$$"};
    // Position again serves as the value, but with three rows normal is 1, not 2 as in the world
    // pace list.
    for (int32_t i = 0; i < 3; ++i) addRow(list, kRows[i], std::to_string(i));
}

// Rows run from small to large while the values do not: normal is 0, small 1 and large 2. The
// numbers are therefore written out and not taken from the position.
void getAvailableWorldSizes(std::vector<ListEntry>& list) {
    addRow(list, "$$WorldModifierSizeSmall$$", "1");
    addRow(list, "$$WorldModifierSizeNormal$$", "0");
    addRow(list, "$$WorldModifierSizeLarge$$", "2");
}

// ---- Commands ----

void randomPlayerName(const CommandArgs&) {
    // The class decides which name list is used, so without a valid PlayerClass the name already
    // in the variable stays.
    const CharacterClass* cls = gGameData ? gGameData->findCharacterClass(var("PlayerClass")) : nullptr;
    if (!cls || !gNameGenerator) return;
    // The seed comes from the client's stream when there is a client, from the general generator
    // otherwise, and is 0 with neither.
    const uint32_t seed =
        gGameClient ? gGameClient->clientRandom().step(0) : (gRandomSystem ? gRandomSystem->step(0) : 0);
    setVar("PlayerName", gNameGenerator->generateName(cls->male ? "npcsMale" : "npcsFemale", seed));
}

// Each option gets its own draw and is written as 1 or 0, so earlier choices are overwritten. With
// a chance of 0.25, a draw of 0.1 turns the option on, while a draw of exactly 0.25 leaves it off
// because the comparison is strict.
void randomPlayerOptions(const CommandArgs&) {
    static const char* const kOptions[] = {"PlayerCursed",  "PlayerEgo",     "PlayerUnlucky", "PlayerHonorableDeath",
                                           "PlayerPoverty", "PlayerFragile", "PlayerClumsy"};
    static const char* const kExpansionOptions[] = {"PlayerSemiHardcore", "PlayerLost", "PlayerPrimaDonna",
                                                    "PlayerOnlyHope", "PlayerHunger"};
    const float chance = gGameData ? gGameData->randomPlayerOptionChance : 0.0f;
    // No draw at all when the chance is 0: the stream stays where it was.
    const auto pick = [chance](const char* name) { setVar(name, chance > 0.0f && chance > draw() ? "1" : "0"); };
    for (const char* name : kOptions) pick(name);
    // These come after the common options, so the expansion's presence does not shift the draws
    // the first seven receive. Without the expansion these variables are left untouched, not set
    // to 0.
    if (gPlatformSystem && gPlatformSystem->expansionPresent)
        for (const char* name : kExpansionOptions) pick(name);
}

// Picks two different candidates and then one of the first three trees of each, writing
// HybridTree1 and HybridTree2. The index 0 to 2 is not checked against the list, so each candidate
// must hold at least three names.
void pickRandomHybrid(const CommandArgs&) {
    const std::vector<std::vector<std::string>> candidates = frontend::hybridCandidates();
    const int32_t count = int32_t(candidates.size());
    // Two distinct candidates cannot be drawn from fewer than two, so the variables keep their
    // values.
    if (count < 2) return;
    // Two distinct candidates, as a sample of two out of count.
    std::vector<int32_t> pool(size_t(count), 0);
    for (int32_t i = 0; i < count; ++i) pool[size_t(i)] = i;
    const int32_t first = drawIndex(count);
    // Moving the first pick to the end takes it out of the range of the second draw. With five
    // candidates and draws of 0.5, the first pick is index 2, the pool becomes 0, 1, 4, 3, 2, and
    // the second draw over four places lands on place 2, which holds 4.
    std::swap(pool[size_t(first)], pool[size_t(count - 1)]);
    const int32_t second = pool[size_t(drawIndex(count - 1))];
    const int32_t chosen[2] = {pool[size_t(count - 1)], second};
    for (int32_t k = 0; k < 2; ++k)
        setVar("HybridTree" + std::to_string(k + 1), candidates[size_t(chosen[k])][size_t(drawIndex(3))]);
}

// The changed half of the pair comes as the argument and the other half from its variable;
// updateNewCharacterGender does the same the other way round.
void updateNewCharacterClass(const CommandArgs& args) {
    frontend::applyNewCharacter(text(args, 0), var("PlayerGender"));
}

void updateNewCharacterGender(const CommandArgs& args) {
    frontend::applyNewCharacter(var("PlayerClassBase"), text(args, 0));
}

// Loads the named save only long enough to publish its stats; the hero is destroyed when the
// command ends. If the save cannot be read, the ParsedCharacter variables keep their former
// values, but WorldAvailableToLoad is still written.
void parseCharacter(const CommandArgs&) {
    const std::string name = var("playerName");
    std::unique_ptr<PlayerClient> hero = frontend::readSavedCharacter(name, false, true);
    if (hero) publishParsed(*hero);
    const std::string worldFile = userFilePath(name, "wld");
    // A refused name gives an empty path, and that is reported as no world instead of being looked
    // up.
    const bool world = !worldFile.empty() && gFileSystem && gFileSystem->fileExists(WritableUser, worldFile);
    setVar("WorldAvailableToLoad", world ? "1" : "0");
}

// Publishes from the hero in play, not from a file, and does not touch WorldAvailableToLoad.
void updateParsedCharacter(const CommandArgs&) {
    if (gClientSystem && gClientSystem->hero) publishParsed(*gClientSystem->hero);
}

void deleteCharacter(const CommandArgs&) {
    const std::string name = var("playerName");
    // Through the same path rule as the saves, so "Mr. Reed" finds
    // "Mr Reed.chr" and no name reaches outside the folder.
    for (const char* extension : {"chr", "his", "map", "wld"}) deleteNamed(name, extension);
    // Resuming must not point at a hero that was just deleted. Another character's name is left in
    // place.
    if (equalsNoCase(var("resumeGameChar"), name)) setVar("resumeGameChar", "");
}

void deleteUser(const CommandArgs&) {
    const std::string name = var("UserName");
    deleteNamed(name, "usr");
    // The loaded profile is dropped only when it belongs to the deleted user; deleting someone
    // else leaves the current user loaded.
    if (UserProfile::current() && equalsNoCase(UserProfile::current()->userName, name)) UserProfile::dropCurrent();
    setVar("UserName", "");
}

// These saves are named after the user, not after a character. Without a game client the name is
// empty and nothing is deleted.
void deleteUserSaveAdventure(const CommandArgs&) {
    const std::string name = gGameClient ? gGameClient->getUserName() : std::string();
    if (name.empty()) return;
    for (const char* extension : {"map", "chr", "wld"}) deleteNamed(name, extension);
}

void unlock(const CommandArgs& args) {
    if (UserProfile* profile = UserProfile::current()) profile->addUnlock(text(args, 0));
}

// The counterpart of unlock. In both, a missing argument reaches the profile as empty text, and
// nothing happens without a current profile.
void cheat_lock(const CommandArgs& args) {
    if (UserProfile* profile = UserProfile::current()) profile->removeUnlock(text(args, 0));
}

void newUser(const CommandArgs&) { UserProfile::createUser(var("NewUserName")); }

// Reads UserName, the variable deleteUser clears, whereas newUser reads NewUserName.
void loadUser(const CommandArgs&) { UserProfile::selectUser(var("UserName")); }

// The arguments are the variable to write, the unlock prefix to search for and a fallback. The
// fallback is used both when there is no profile and when no unlock matches, so the variable is
// written in each case.
void selectBestAdventure(const CommandArgs& args) {
    const UserProfile* profile = UserProfile::current();
    std::string best = profile ? profile->findLastUnlockWithPrefix(text(args, 1)) : std::string();
    if (best.empty()) best = text(args, 2);
    setVar(text(args, 0), best);
}

void startNewWorld(const CommandArgs&) {
    // The screen and cursor change before the line is sent, so the player already sees the loading
    // picture when the new world begins. Before graphics are initialised this step is skipped and
    // the line still goes out.
    if (gGraphicsSystem && gGraphicsSystem->initialised) {
        gGraphicsSystem->drawLoadingScreen();
        gGraphicsSystem->setCursor(kLoadingCursor);
    }
    if (gClientSystem) gClientSystem->sendCommand(frontend::newWorldLine());
}

}  // namespace clientcmd
