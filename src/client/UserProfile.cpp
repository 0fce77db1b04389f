/*
 * Keeps one user's lasting progress: unlocks, the stat range of each adventure won, kill and death
 * tallies, and bonus stats, together with their file format. The client reports events through
 * hooks that look up the current profile, which gGameClient holds as a shared pointer. Adventures
 * and tallies are tied to database entries in memory but written to the file by name, and turned
 * back into entries when read. Wins and bought skill levels are saved at once, while kills and
 * deaths stay in memory until a later save. Queries about an adventure take its position from
 * findAdventure, and -1 is a harmless argument there.
 */
#include "client/UserProfile.h"

#include <algorithm>
#include <climits>
#include <limits>

#include "client/ClientSystem.h"
#include "client/GameClient.h"
#include "client/PlayerClient.h"
#include "engine/console/CommandSystem.h"
#include "engine/console/UserVarSystem.h"
#include "engine/core/Print.h"
#include "engine/core/StringUtils.h"
#include "engine/data/Database.h"
#include "engine/data/LocalizationTokens.h"
#include "engine/files/FilePaths.h"
#include "engine/files/FileSystem.h"
#include "engine/files/SaveVersions.h"
#include "engine/files/UserFiles.h"
#include "engine/net/BitStream.h"
#include "gamedata/EnumNames.h"
#include "gamedata/GameData.h"
#include "gamedata/SkillDefinition.h"
#include "shared/SkillBase.h"
#include "worldgen/World.h"

namespace {
// No name or text of ours comes near this; a longer one means a broken file.
constexpr size_t kMaxFileString = 256;

// An overlong string marks the whole stream as failed, so callers handle it in the same way as a
// truncated file.
bool readText(BitStream& stream, std::string& out) {
    stream.readString(out);
    if (out.size() > kMaxFileString) {
        out.clear();
        stream.markFailed();
    }
    return !stream.hasFailed();
}

// A count whose elements take at least minBytes each must fit in what is left.
int32_t readCount(BitStream& stream, int32_t minBytes) {
    // Checked before any loop trusts the number: a count of 1000 at 5 bytes each needs 40000 bits
    // left. The product is 64-bit so that a huge count cannot wrap round and pass. The -1 makes a
    // caller's loop run zero times, and the failed stream tells it why.
    const int32_t n = stream.readInt(32);
    if (stream.hasFailed() || n < 0 || int64_t(n) * minBytes * 8 > stream.remainingBits()) {
        stream.markFailed();
        return -1;
    }
    return n;
}

// On failure the list may hold the strings read so far, so the caller must discard it.
bool readTextList(BitStream& stream, std::vector<std::string>& out) {
    const int32_t n = readCount(stream, 1);
    out.clear();
    for (int32_t i = 0; i < n; ++i) {
        std::string text;
        if (!readText(stream, text)) return false;
        out.push_back(std::move(text));
    }
    return !stream.hasFailed();
}

// A null result covers a missing database and an empty name as well, so callers need only one
// test.
const DatabaseEntry* findEntry(const std::string& name) {
    return gDatabase && !name.empty() ? gDatabase->findEntry(name) : nullptr;
}

// An index without an entry gives an empty name. Written to the file, that name finds no entry
// when read back, so such a tally lasts only as long as the loaded profile.
std::string entryName(int32_t index) {
    const DatabaseEntry* entry = gDatabase && index >= 0 ? gDatabase->getEntry(index) : nullptr;
    return entry ? entry->name : std::string();
}

// Entries go out by name, since an index is only good for the database it came from. Tallies
// without an entry are written too, so the count in front matches what follows.
void writeTallies(BitStream& stream, const std::vector<UserProfile::Tally>& tallies) {
    stream.writeInt(32, int32_t(tallies.size()));
    for (const UserProfile::Tally& t : tallies) {
        stream.writeString(entryName(t.entry));
        stream.writeInt(32, t.count);
    }
}

// Tallies of monster entries the database no longer has are dropped.
bool readTallies(BitStream& stream, std::vector<UserProfile::Tally>& out) {
    // The 5 is one byte at least for the name plus four for the 32-bit count.
    const int32_t n = readCount(stream, 5);
    out.clear();
    for (int32_t i = 0; i < n; ++i) {
        std::string name;
        if (!readText(stream, name)) return false;
        // Read before the name is looked up, so that a dropped tally still uses up its bits and
        // the next one starts in the right place.
        const int32_t count = stream.readInt(32);
        if (stream.hasFailed()) return false;
        if (const DatabaseEntry* entry = findEntry(name)) out.push_back({entry->index, count});
    }
    return !stream.hasFailed();
}

// Counts one more for the entry, adding a tally the first time. An index the database does not
// know is kept under its raw value, but only while the whole list, known entries included, is
// shorter than kMaxUnknownTallies. Known entries are not held to that limit.
void addToTally(std::vector<UserProfile::Tally>& tallies, int32_t databaseIndex) {
    const DatabaseEntry* entry = gDatabase && databaseIndex >= 0 ? gDatabase->getEntry(databaseIndex) : nullptr;
    const int32_t key = entry ? entry->index : databaseIndex;
    auto it =
        std::find_if(tallies.begin(), tallies.end(), [key](const UserProfile::Tally& t) { return t.entry == key; });
    if (it == tallies.end()) {
        // A server's indices of nothing must not grow the profile without end.
        if (!entry && tallies.size() >= UserProfile::kMaxUnknownTallies) return;
        // The iterator has to be taken from insert, because growing the vector can invalidate the
        // old one.
        it = tallies.insert(tallies.end(), {key, 0});
    }
    // Stops at the largest value, as overflowing a signed integer is undefined.
    if (it->count < INT32_MAX) ++it->count;
}

// Gives -1 both for a name the database lacks and for an entry that was never counted.
int32_t tallyOf(const std::vector<UserProfile::Tally>& tallies, const std::string& name) {
    const DatabaseEntry* entry = findEntry(name);
    if (!entry) return -1;
    for (const UserProfile::Tally& t : tallies)
        if (t.entry == entry->index) return t.count;
    return -1;
}

std::string userVar(const char* name) { return gUserVarSystem ? gUserVarSystem->textByName(name) : std::string(); }
void setUserVar(const char* name, const std::string& value) {
    if (gUserVarSystem) gUserVarSystem->getVar(name)->setText(value);
}

// A borrowed pointer: gClientSystem keeps ownership, so fetch it anew for each use instead of
// storing it.
PlayerClient* localHero() { return gClientSystem ? gClientSystem->hero.get() : nullptr; }

// Clamps where a plain cast would change the value: 3000000000 becomes 2147483647.
int32_t saturated(int64_t value) {
    return int32_t(
        std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}
}  // namespace

UserProfile::UserProfile() = default;

// ---------------------------------------------------------------------------
// The file

std::string UserProfile::bareUserName(const std::string& typed) {
    // Cuts after the last slash of either kind, so "a/b\Bob.usr" leaves "Bob.usr" for
    // removeExtension.
    const size_t slash = typed.find_last_of("/\\");
    return removeExtension(slash == std::string::npos ? typed : typed.substr(slash + 1));
}

// The result can be empty, and load, save and verifyUserName each test for that before using it.
std::string UserProfile::filePath(const std::string& name) { return userFilePath(name, "usr"); }

// The order of these fields is the file format, and read() must take them in exactly the same
// order. newUnlocks is not written, so it does not outlast the session.
void UserProfile::write(BitStream& stream) const {
    stream.writeInt(32, kSaveFileVersion);
    stream.writeString(userName);
    stream.writeInt(32, difficulty);
    stream.writeStringList(unlocks);
    bonusStats.write(stream);
    stream.writeInt(32, int32_t(adventures.size()));
    for (const AdventureRecord& record : adventures) {
        // A record without an adventure still writes an empty name to keep the layout intact;
        // read() then drops that record.
        stream.writeString(record.adventure ? record.adventure->name : std::string());
        record.lowest.write(stream);
        record.highest.write(stream);
        record.lowestFun.write(stream);
        record.highestFun.write(stream);
        stream.writeStringList(record.winningClasses);
    }
    writeTallies(stream, killTallies);
    writeTallies(stream, deathTallies);
}

// Everything is read into a separate profile and moved over at the very end, so a failed read
// leaves this one as it was.
bool UserProfile::read(BitStream& stream) {
    UserProfile in;
    const int32_t version = stream.readInt(32);
    // Accepts versions from 0 to the current one. The number is not used further down, so all
    // accepted versions are read with one layout; a change of layout needs a branch on it.
    if (stream.hasFailed() || version < 0 || version > kSaveFileVersion) return false;
    if (!readText(stream, in.userName)) return false;
    in.difficulty = stream.readInt(32);
    if (!readTextList(stream, in.unlocks)) return false;
    in.bonusStats.read(stream);
    // A count of 100 must have at least 2000 bytes behind it. A bad count gives -1, which skips
    // the loop, and the failure test below then rejects the file.
    const int32_t adventureCount = readCount(stream, 5 * 4);
    for (int32_t i = 0; i < adventureCount && !stream.hasFailed(); ++i) {
        std::string name;
        if (!readText(stream, name)) return false;
        AdventureRecord record;
        record.lowest.read(stream);
        record.highest.read(stream);
        record.lowestFun.read(stream);
        record.highestFun.read(stream);
        if (!readTextList(stream, record.winningClasses)) return false;
        // An adventure the database dropped takes its record with it.
        record.adventure = findEntry(name);
        // The lookup comes only after the whole record has been read, since skipping earlier would
        // leave the stream in the middle of it.
        if (record.adventure) in.adventures.push_back(std::move(record));
    }
    // Kills come before deaths, as in write(). The first failure ends the chain before the profile
    // is replaced.
    if (stream.hasFailed() || !readTallies(stream, in.killTallies) || !readTallies(stream, in.deathTallies))
        return false;
    *this = std::move(in);
    return true;
}

// An empty name means the user named in the UserName variable.
bool UserProfile::load(const std::string& name) {
    const std::string user = name.empty() ? userVar("UserName") : name;
    if (user.empty() || !gFileSystem) return false;
    const std::string path = filePath(user);
    if (path.empty() || isUserFileRefused(path)) return false;
    BitStream stream;
    if (!gFileSystem->loadIntoBitStream(path, stream)) return false;
    stream.rewind();
    if (!read(stream)) {
        printError("Save game is either corrupt or from a newer version than the game: %s\n", path.c_str());
        // Both load() and save() ask isUserFileRefused first, so marking the path here keeps a
        // later save from replacing a file that could not be read.
        refuseUserFile(path);
        return false;
    }
    // Run on each load, so an adventure won earlier also grants unlocks that its database entry
    // has gained since. Whatever is added here counts as new.
    applyUnlocksOnWin();
    return true;
}

// A profile without a user name is never written. The stream is filled completely before the file
// system is called.
bool UserProfile::save() const {
    if (!gFileSystem || userName.empty()) return false;
    const std::string path = filePath(userName);
    if (path.empty() || isUserFileRefused(path)) return false;
    BitStream stream;
    write(stream);
    return gFileSystem->saveFileSafely(path, stream.data(), size_t(stream.size()), FileSystem::OldFile::KeepAsBak);
}

// ---------------------------------------------------------------------------
// The current user

UserProfile* UserProfile::current() { return gGameClient ? gGameClient->userProfile.get() : nullptr; }

// The save has to come first, because after the drop current() gives null and there is nothing
// left to write.
void UserProfile::saveAndDropCurrent() {
    if (UserProfile* profile = current()) profile->save();
    dropCurrent();
}

// Gives up only the client's share of the profile, without saving; another holder of the shared
// pointer keeps it alive.
void UserProfile::dropCurrent() {
    if (gGameClient) gGameClient->userProfile.reset();
}

// Loads into a fresh profile and swaps it in only on success, so a failed choice leaves the
// current user in place. The outgoing profile is not saved here; saveAndDropCurrent does that.
// UserName is set from the name stored in the file, which need not be spelled like the argument.
bool UserProfile::selectUser(const std::string& name) {
    if (!gGameClient) return false;
    auto profile = std::make_shared<UserProfile>();
    if (!profile->load(name)) return false;
    gGameClient->userProfile = profile;
    setUserVar("UserName", profile->userName);
    return true;
}

// Does not check whether the name is taken, so verifyUserName should come first. The new profile
// becomes current only once its file has been written.
bool UserProfile::createUser(const std::string& name) {
    const std::string bare = bareUserName(name);
    if (!gGameClient || bare.empty()) return false;
    auto profile = std::make_shared<UserProfile>();
    profile->userName = bare;
    if (!profile->save()) return false;
    gGameClient->userProfile = profile;
    setUserVar("UserName", bare);
    return true;
}

// Checks the name in the NewUserName variable and puts the reason for a refusal in LastError.
// Success does not clear an older LastError, so go by the return value.
bool UserProfile::verifyUserName() {
    const std::string bare = bareUserName(userVar("NewUserName"));
    if (bare.empty()) {
        setUserVar("LastError", "$$ErrorUserNameEmpty$$");
        return false;
    }
    // A name that is not empty may still give no usable path, and is reported in the same way.
    const std::string path = filePath(bare);
    if (path.empty()) {
        setUserVar("LastError", "$$ErrorUserNameEmpty$$");
        return false;
    }
    // Without a file system the name passes here, but createUser then fails because save() needs
    // one.
    if (gFileSystem && gFileSystem->fileExists(WritableUser, path)) {
        setUserVar("LastError", "$$ErrorUserNameUsed$$");
        return false;
    }
    return true;
}

// The hooks capture nothing and ask for current() at each call. Changing users therefore needs no
// new installation, and with no user the events are ignored.
void UserProfile::installHooks() {
    GameClient::hooks.profileKill = [](int32_t entry) {
        if (UserProfile* profile = current()) profile->addKill(entry);
    };
    GameClient::hooks.profileDeath = [](int32_t entry) {
        if (UserProfile* profile = current()) profile->addDeath(entry);
    };
    GameClient::hooks.profileAdventureWon = [] {
        if (UserProfile* profile = current()) profile->recordWin();
    };
    GameClient::hooks.creationValues = []() -> const StatArray* {
        // Points into the current profile, so it must not be kept past a change or drop of the
        // user.
        const UserProfile* profile = current();
        return profile ? &profile->bonusStats : nullptr;
    };
}

// Must clear each hook that installHooks sets; add new ones in both places.
void UserProfile::removeHooks() {
    GameClient::hooks.profileKill = nullptr;
    GameClient::hooks.profileDeath = nullptr;
    GameClient::hooks.profileAdventureWon = nullptr;
    GameClient::hooks.creationValues = nullptr;
}

// ---------------------------------------------------------------------------
// Unlocks

void UserProfile::addUnlock(const std::string& name) {
    // Compares exact spelling, while hasUnlock ignores case. A name already held is not announced
    // as new again.
    if (std::find(unlocks.begin(), unlocks.end(), name) != unlocks.end()) return;
    unlocks.push_back(name);
    newUnlocks.push_back(name);
}

bool UserProfile::hasUnlock(const std::string& name) const {
    return std::any_of(unlocks.begin(), unlocks.end(),
                       [&](const std::string& held) { return compareNoCase(held, name) == 0; });
}

void UserProfile::removeUnlock(const std::string& name) {
    // Needs the exact spelling. newUnlocks is left alone, so a removed unlock can still appear in
    // getNewUnlocksText.
    auto it = std::find(unlocks.begin(), unlocks.end(), name);
    if (it != unlocks.end()) unlocks.erase(it);
}

std::string UserProfile::findLastUnlockWithPrefix(const std::string& prefix) const {
    // Searches from the back because unlocks are kept in the order they were added: with "Tier1"
    // then "Tier2" held, the prefix "tier" gives "Tier2".
    for (auto it = unlocks.rbegin(); it != unlocks.rend(); ++it)
        if (startsWithNoCase(*it, prefix)) return *it;
    return std::string();
}

std::string UserProfile::getNewUnlocksText() const {
    // The list is not emptied by reading it, so a second call gives the same text.
    if (newUnlocks.empty()) return "$$NoNewUnlocks$$\n";
    std::string text;
    for (const std::string& name : newUnlocks) {
        const DatabaseEntry* entry = findEntry(name);
        // An unlock may be named without its prefix: "Foo" is tried as it stands, then as
        // "UnlockFoo". If neither is in the database it is left out of the text.
        if (!entry) entry = findEntry("Unlock" + name);
        if (!entry) continue;
        switch (entry->getType()) {
            case EntryTypeMonsterArchetype:
                text +=
                    makeLocToken("BeastiaryEntryUnlock", "%s", std::string(entry->getString("ArchetypeName")).c_str()) +
                    "\n";
                break;
            case EntryTypeAdventure:
                text += makeLocToken("NextAdventureUnlock", "%s", std::string(entry->getString("Name")).c_str()) + "\n";
                break;
            case EntryTypeUnlock: {
                const std::string unlockName = entry->getString("UnlockName");
                if (containsNoCase(unlockName, "award")) text += makeLocToken("AwardUnlock", "%s", unlockName.c_str());
                text += "\n";
                break;
            }
            case EntryTypeClass:
                text += makeLocToken("ClassUnlock", "%s %s", std::string(entry->getString("PlayerName")).c_str(),
                                     std::string(entry->getString("Name")).c_str()) +
                        "\n";
                break;
            default:
                break;
        }
    }
    return text;
}

// Can be repeated freely, since addUnlock ignores names already held.
void UserProfile::applyUnlocksOnWin() {
    std::vector<std::string> names;
    for (const AdventureRecord& record : adventures) {
        if (!record.adventure) continue;
        record.adventure->getStringList("UnlockOnWin", names);
        for (const std::string& name : names) addUnlock(name);
    }
}

// ---------------------------------------------------------------------------
// Adventures and trophies

void UserProfile::recordWin() {
    // Only a win in a known adventure with OfficialAdventure set, and with a local hero present,
    // is recorded; otherwise nothing changes and nothing is saved.
    const DatabaseEntry* adventure = gWorld ? findEntry(gWorld->name) : nullptr;
    const PlayerClient* hero = localHero();
    if (!adventure || adventure->getInt("OfficialAdventure") == 0 || !hero) return;
    // Must be taken before the record is touched, as the reward is the difference this win makes.
    // It is 0 for a first win.
    const int32_t before = getTrophyPoints(adventure->name);
    int32_t i = findAdventure(adventure->name);
    // A first win is both the lowest and the highest so far, so both sides start from the same
    // values.
    if (i < 0) {
        AdventureRecord record;
        record.adventure = adventure;
        record.lowest.copyFrom(hero->stats);
        record.highest.copyFrom(hero->stats);
        for (int32_t f = 0; f < kFunStatCount; ++f) {
            record.lowestFun.set(f, hero->funStats[f]);
            record.highestFun.set(f, hero->funStats[f]);
        }
        adventures.push_back(std::move(record));
        // The code below uses i for the new record as well as for an old one.
        i = int32_t(adventures.size()) - 1;
    } else {
        AdventureRecord& record = adventures[size_t(i)];
        // Each stat widens its own range, so one record can mix several runs: scores of 500 and
        // then 300 leave 300 as lowest and 500 as highest.
        for (int32_t s = 0; s < kStatCount; ++s) {
            const int32_t value = hero->stats.get(s);
            if (value < record.lowest.get(s)) record.lowest.set(s, value);
            if (value > record.highest.get(s)) record.highest.set(s, value);
        }
        for (int32_t f = 0; f < kFunStatCount; ++f) {
            const int32_t value = hero->funStats[f];
            if (value < record.lowestFun.get(f)) record.lowestFun.set(f, value);
            if (value > record.highestFun.get(f)) record.highestFun.set(f, value);
        }
    }
    const DatabaseEntry* classEntry =
        gGameData ? gGameData->characterClasses.entryAt(hero->stats.get(CharacterStat::Class)) : nullptr;
    // A class is listed once per adventure, and only if its entry has OfficialClass set.
    if (classEntry && classEntry->getInt("OfficialClass") != 0 && !hasWonAdventureWithClass(i, classEntry->name))
        adventures[size_t(i)].winningClasses.push_back(classEntry->name);
    // Pays only for improvement: if bronze were worth 1 point and silver 3, moving from bronze to
    // silver would add 2, and winning silver again would add nothing.
    const int32_t gained = getTrophyPoints(adventure->name) - before;
    if (gained > 0) bonusStats.addCapped(CharacterStat::SkillPointsLeft, gained, 0);
    save();
}

// Compares entry pointers, so records must hold entries of the database in use. The result is a
// position in adventures.
int32_t UserProfile::findAdventure(const std::string& name) const {
    const DatabaseEntry* entry = findEntry(name);
    if (!entry) return -1;
    for (size_t i = 0; i < adventures.size(); ++i)
        if (adventures[i].adventure == entry) return int32_t(i);
    return -1;
}

int32_t UserProfile::getClassesWonCount(int32_t i) const {
    return i >= 0 && size_t(i) < adventures.size() ? int32_t(adventures[size_t(i)].winningClasses.size()) : 0;
}

bool UserProfile::hasWonAdventureWithClass(int32_t i, const std::string& className) const {
    if (i < 0 || size_t(i) >= adventures.size()) return false;
    const std::vector<std::string>& classes = adventures[size_t(i)].winningClasses;
    return std::any_of(classes.begin(), classes.end(),
                       [&](const std::string& won) { return compareNoCase(won, className) == 0; });
}

int32_t UserProfile::getAdventureStat(int32_t i, bool highest, int32_t statIndex, bool normal) const {
    if (i < 0 || size_t(i) >= adventures.size()) return 0;
    const AdventureRecord& record = adventures[size_t(i)];
    // The index is checked against the array chosen here, because normal and fun stats are
    // numbered separately.
    const StatArray& values =
        normal ? (highest ? record.highest : record.lowest) : (highest ? record.highestFun : record.lowestFun);
    return statIndex >= 0 && statIndex < values.count ? values.get(statIndex) : 0;
}

int32_t UserProfile::sumAdventureStat(int32_t statIndex, bool highest, bool normal) const {
    // Added up in 64 bits and clamped only at the end, so two values of 2000000000 give 2147483647
    // and not a negative number.
    int64_t sum = 0;
    for (size_t i = 0; i < adventures.size(); ++i) sum += getAdventureStat(int32_t(i), highest, statIndex, normal);
    return saturated(sum);
}

// Takes the largest of the highest values or the smallest of the lowest ones. Having no adventures
// gives -1, which a stat could also hold, so check for an empty list where that matters.
int32_t UserProfile::bestAdventureStat(int32_t statIndex, bool highest, bool normal) const {
    if (adventures.empty()) return -1;
    int32_t best = getAdventureStat(0, highest, statIndex, normal);
    for (size_t i = 1; i < adventures.size(); ++i) {
        const int32_t value = getAdventureStat(int32_t(i), highest, statIndex, normal);
        best = highest ? std::max(best, value) : std::min(best, value);
    }
    return best;
}

// True only for the grade whose range holds the best score. With minimums of 100 for bronze and
// 500 for silver, 499 is bronze and 500 is not. An empty nextGrade means there is no upper limit.
bool UserProfile::hasTrophy(int32_t i, const std::string& grade, const std::string& nextGrade) const {
    if (i < 0 || size_t(i) >= adventures.size() || !adventures[size_t(i)].adventure) return false;
    const AdventureRecord& record = adventures[size_t(i)];
    const int64_t score = record.highest.get(CharacterStat::Score);
    if (score < record.adventure->getInt(grade + "TrophyMinScore")) return false;
    if (nextGrade.empty()) return true;
    const int64_t nextMinimum = record.adventure->getInt(nextGrade + "TrophyMinScore");
    // A next minimum of 1 or less sets no upper limit either. The 64-bit type keeps the
    // subtraction from overflowing.
    return !(nextMinimum - 1 > 0) || score <= nextMinimum - 1;
}

// Gives the points of a single grade, not the sum of the grades below it; 0 means no trophy, no
// record or no game data.
int32_t UserProfile::getTrophyPoints(const std::string& adventureName) const {
    const int32_t i = findAdventure(adventureName);
    if (i < 0 || !gGameData) return 0;
    if (hasTrophy(i, "Bronze", "Silver")) return gGameData->bronzeTrophyPoints;
    if (hasTrophy(i, "Silver", "Gold")) return gGameData->silverTrophyPoints;
    if (hasTrophy(i, "Gold", "")) return gGameData->goldTrophyPoints;
    return 0;
}

// ---------------------------------------------------------------------------
// Tallies

void UserProfile::addKill(int32_t databaseIndex) { addToTally(killTallies, databaseIndex); }

void UserProfile::addDeath(int32_t databaseIndex) { addToTally(deathTallies, databaseIndex); }

int32_t UserProfile::getKillTally(const std::string& name) const { return tallyOf(killTallies, name); }

int32_t UserProfile::getDeathTally(const std::string& name) const { return tallyOf(deathTallies, name); }

// ---------------------------------------------------------------------------
// Bonus skill levels

void UserProfile::updateFakePlayerSkill(int32_t tree, int32_t skill) {
    // Works only on a preview hero. The hero supplies the skill's definition, but the level and
    // the points to pay for it are both in bonusStats.
    PlayerClient* hero = localHero();
    if (!hero || !hero->previewHero) return;
    const SkillBase* found = hero->skills.findSkill(tree, skill);
    if (!found || !found->definition) return;
    // Each tree has a block of 20 stats starting at 10, so tree 2, skill 3 is stat 53. The range
    // test below must precede any use of it.
    const int32_t stat = 10 + 20 * tree + skill;
    if (stat < 0 || stat >= kStatCount) return;
    const SkillDefinition& definition = *found->definition;
    // The price rises with the bonus levels already held: a base of 2 and an increase of 1 make
    // the level after three cost 5. A skill whose statReq is not None costs nothing.
    const int64_t cost =
        definition.statReq == CharacterStat::None
            ? int64_t(definition.baseCost) + int64_t(definition.costIncreasePerLevel) * bonusStats.get(stat)
            : 0;
    // Tested before either stat changes, so a level that cannot be paid for leaves the profile
    // untouched.
    if (bonusStats.get(CharacterStat::SkillPointsLeft) < cost) return;
    bonusStats.add(stat, 1);
    bonusStats.subtractFloored(CharacterStat::SkillPointsLeft, saturated(cost));
    // Runs after both stats have changed, so the command can work from the new values.
    if (gCommandSystem) gCommandSystem->executeLine("updateFakePlayer", true);
    save();
}
