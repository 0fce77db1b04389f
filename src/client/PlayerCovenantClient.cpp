/*
 * Keeps the client's copy of the player's own covenant and moves it between network, character
 * file and history file. Server updates enter through readUpdate(), while writeForConnect() and
 * writeToCharacter() send the held state out in two different layouts. Between updates, update()
 * samples a per-minute history of the listed covenants' stats, and updateAfterEntities() copies
 * the announced leaders, aligns treaties and raises the alarm and lifestone warnings. Both depend
 * on the global game client, whose covenant list supplies the other covenants. Readers and writers
 * come in pairs that must agree field by field, because the streams carry no field names.
 */
#include "client/PlayerCovenantClient.h"

#include <algorithm>

#include "client/ClientSystem.h"
#include "client/EntityClient.h"
#include "client/InventoryClient.h"
#include "client/RecruitClient.h"
#include "engine/core/Print.h"
#include "engine/core/SizeChecks.h"
#include "engine/files/FileSystem.h"
#include "engine/files/UserFiles.h"
#include "engine/net/BitStream.h"
#include "engine/resources/ResourceSystem.h"
#include "gamedata/EnumNames.h"
#include "gamedata/GameData.h"
#include "gamedata/NameTables.h"
#include "netplay/NetProtocol.h"

namespace {
// The rules may ask for any number of recruits; a list this long is already
// far beyond any covenant.
constexpr int32_t kMaxRecruitSlots = 1024;
// Recruit records one message or file may carry, kept or dropped.
constexpr int32_t kMaxRecruitRecords = 4096;
// A recruit record in either form holds at least its entry, a stat count or
// values, and its lists: never under this many bits.
constexpr int64_t kMinRecruitRecordBits = 4 * 8;
constexpr int32_t kMaxOfferSlots = kMaxCovenants;

// Without game data, or with a negative rule, this gives 0 slots, so the constructor creates an
// empty recruit list.
int32_t recruitSlotsOfRules() {
    const int32_t wanted = gGameData ? gGameData->maxRecruits : 0;
    return std::clamp(wanted, 0, kMaxRecruitSlots);
}

int32_t covenantsOfGame() { return gGameClient ? gGameClient->covenantCount() : 0; }

// Marks the stream as well as returning false, so that a caller testing either the result or
// hasFailed() sees the rejection.
bool fail(BitStream& stream) {
    stream.markFailed();
    return false;
}

// The name a history file goes by: a path loses its folders and its
// character extension.
std::string historyNameOf(const std::string& characterPath) {
    std::string name = characterPath;
    const size_t slash = name.find_last_of("/\\");
    if (slash != std::string::npos) name.erase(0, slash + 1);
    // The name must be longer than the extension, so a file called just ".chr" keeps its name
    // instead of becoming empty. "saves/Hero.CHR" ends as "Hero": the comparison uses a lowered
    // copy of the tail, and the rest keeps its case.
    if (name.size() > 4) {
        std::string tail = name.substr(name.size() - 4);
        std::transform(tail.begin(), tail.end(), tail.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        if (tail == ".chr") name.resize(name.size() - 4);
    }
    return name;
}

const char* const kBadHistoryFile = "Save game is either corrupt or from a newer version than the game: %s\n";
}  // namespace

// The position in this table is the stat number historyValue() takes and the column order in
// history files. Reordering it would make existing files read back under the wrong stats.
const int32_t PlayerCovenantClient::kHistoryStatIndices[kHistoryStats] = {
    CovenantStat::House,
    CovenantStat::AbsoluteInfluence,
    CovenantStat::People,
    CovenantStat::Items,
    CovenantStat::LifeStone,
    CovenantStat::InfluenceAdventure,
    CovenantStat::InfluenceCompetition,
    CovenantStat::InfluenceWorld,
    CovenantStat::InfluenceTransferred,
};

// The number of recruit slots is fixed from the rules here, and both recruit readers drop what
// does not fit. The game data therefore has to be loaded before a mirror is built.
PlayerCovenantClient::PlayerCovenantClient() : totals(kCounters), counters(kCounters) {
    inventory = std::make_unique<InventoryClient>();
    recruits.resize(size_t(recruitSlotsOfRules()));
    leader = std::make_unique<RecruitClient>();
    if (gResourceSystem) {
        gResourceSystem->request(kAlarmSoundName, alarmSound_);
        gResourceSystem->request(kTreatyRequestSoundName, treatyRequestSound_);
    }
    reset();
}

PlayerCovenantClient::~PlayerCovenantClient() = default;

// Empties the history and the warning state but leaves recruits, stats and counters alone. With no
// entries left, the next sampleHistory() records at once, whatever nextSample says.
void PlayerCovenantClient::reset() {
    historyMinima.fill(0);
    historyMaxima.fill(0);
    history.clear();
    historyFull = false;
    nextSample = GameClock{};
    alert = underAttack = raiding = false;
    // Full health as the previous ratio makes a lifestone that is already damaged at the first
    // check count as a fresh drop, so its warning appears.
    lastLifestoneRatio = 1.0f;
    influenceLeader = powerLeader = -1;
    for (ClientTradeOffer& offer : offers) offer.terms.clear();
}

void PlayerCovenantClient::update(float seconds) {
    (void)seconds;
    if (gGameClient && gGameClient->inGame) sampleHistory();
}

// Overwrites the leaders held here on each call while a game client exists, which is why
// readFromCharacter() also hands its loaded leaders to the game client.
void PlayerCovenantClient::updateAfterEntities(float seconds) {
    checkLifestoneWarnings(seconds);
    // The leaders the game client last announced travel with the character.
    if (gGameClient) {
        influenceLeader = gGameClient->influenceLeader;
        powerLeader = gGameClient->powerLeader;
    }
}

// ---- Records ----

bool PlayerCovenantClient::readRecruits(BitStream& s) {
    const int32_t n = s.readInt(32);
    // The count is checked against the bits left before the loop trusts it: 100 records need at
    // least 3200 bits. A corrupt count is refused here instead of driving thousands of reads.
    if (s.hasFailed() || n < 0 || n > kMaxRecruitRecords || !countFits(n, kMinRecruitRecordBits, s.remainingBits()))
        return fail(s);
    // Compares with the previous count, so it has to come before recruitCount is replaced. An
    // unchanged or zero count shows no help.
    if (n > 0 && n != recruitCount && gClientSystem && gClientSystem->hero) GameClient::showHelpTopic("YourRecruits");
    recruitCount = n;
    // Recruits are marked first, unmarked as their records arrive, and the ones still marked are
    // destroyed at the end. Surviving slots keep their objects, so pointers from getRecruit() to
    // them stay valid. A failed read returns before the removal.
    for (auto& recruit : recruits)
        if (recruit) recruit->stale = true;
    for (int32_t i = 0; i < n; ++i) {
        const int32_t slot = s.readInt(32);
        if (s.hasFailed()) return false;
        if (slot < 0 || slot >= int32_t(recruits.size())) {
            // Still read, so that the rest of the message is.
            RecruitClient dropped;
            if (!dropped.readUpdate(s)) return fail(s);
            printMessage("CR - Recruit record for slot %d dropped: the covenant has %d slots\n", slot,
                         int32_t(recruits.size()));
            continue;
        }
        std::unique_ptr<RecruitClient>& recruit = recruits[size_t(slot)];
        if (!recruit) recruit = std::make_unique<RecruitClient>();
        if (!recruit->readUpdate(s)) return fail(s);
        recruit->stale = false;
    }
    for (auto& recruit : recruits)
        if (recruit && recruit->stale) recruit.reset();
    return true;
}

// The read order is the message layout. Values are stored as they arrive, so after a false return
// the mirror can hold a mix of old and new state, unlike readFromCharacter().
bool PlayerCovenantClient::readUpdate(BitStream& s) {
    if (!readNetString(s, name)) return false;
    townPosition.level = s.readInt(32);
    townPosition.x = s.readFloat();
    townPosition.y = s.readFloat();
    townPosition.valid = true;
    index = s.readInt(32);
    if (s.hasFailed() || !inventory->read(s, false, false, kSaveFileVersion)) return fail(s);
    if (!readRecruits(s)) return false;
    for (int32_t i = 0; i < kCounters; ++i) {
        const int32_t value = s.readInt(32);
        const int32_t old = counters.get(i);
        if (value != old) {
            // The totals gather changes, not the values sent: a counter going from 10 to 14 adds
            // 4, and one going back to 10 takes 4 away. Subtracting as unsigned avoids signed
            // overflow when the two values lie far apart.
            totals.add(i, int32_t(uint32_t(value) - uint32_t(old)));
            counters.set(i, value);
        }
    }
    stats.set(CovenantStat::MaxNPCs, s.readInt(32));
    stats.set(CovenantStat::MaxLifeStone, s.readInt(32));
    stats.set(CovenantStat::Money, s.readInt(32));
    destroyed = s.readBool();
    underAttack = s.readBool();
    alert = s.readBool();
    raiding = s.readBool();
    target = s.readInt(32);
    raidTarget = target;
    setLifestoneHealth(s.readInt(32));
    setLifestoneMaxHealth(s.readInt(32));
    // The leader's record follows only when this flag is set. Otherwise the object stays allocated
    // and its entity number becomes -1, which isLeaderEntity() takes as no leader.
    const bool leaderPresent = s.readBool();
    if (s.hasFailed()) return false;
    if (leaderPresent) return leader->readUpdate(s);
    leader->entityNumber = -1;
    return true;
}

// Copies the raid target and two maxima into the game client's list entry for this covenant, so
// code that walks the list sees them. It does nothing when the list holds this very object.
void PlayerCovenantClient::refreshListEntry() const {
    CovenantClient* entry = gGameClient ? gGameClient->getCovenant(index, false) : nullptr;
    if (!entry || entry == this) return;
    entry->raidTarget = raidTarget;
    for (int32_t stat : {CovenantStat::MaxNPCs, CovenantStat::MaxLifeStone}) entry->stats.set(stat, stats.get(stat));
}

// Each of the two flags tells the reader whether its part follows. Nothing comes after a false
// stateLoaded, so a field added at the end would be missing in that case.
void PlayerCovenantClient::writeForConnect(BitStream& s) const {
    s.writeString(name.empty() ? getDefinitionName() : name);
    s.writeBool(inventoryLoaded);
    if (inventoryLoaded) inventory->write(s, false);
    s.writeBool(stateLoaded);
    if (!stateLoaded) return;
    // The server reads as many records as the count says: the count is that
    // of the filled slots, whatever the last update said.
    const int32_t filled = int32_t(std::count_if(recruits.begin(), recruits.end(), [](const auto& r) { return !!r; }));
    s.writeInt(32, filled);
    for (size_t slot = 0; slot < recruits.size(); ++slot) {
        if (!recruits[slot]) continue;
        // Empty slots are skipped, so each record carries its slot number: with slots 0 and 3
        // filled, the stream holds the count 2, then 0 and its record, then 3 and its record.
        s.writeInt(32, int32_t(slot));
        recruits[slot]->writeForConnect(s);
    }
    stats.writeValues(s);
    s.writeInt(32, getLifestoneHealth());
    s.writeInt(32, getLifestoneMaxHealth());
}

// Must stay in step with readFromCharacter(). Records carry no slot numbers here, so gaps close on
// loading: recruits saved from slots 0 and 3 return in slots 0 and 1. The version reaches only the
// recruit records; the other fields are written the same way for any version.
void PlayerCovenantClient::writeToCharacter(BitStream& s, int32_t version) const {
    const int32_t filled = int32_t(std::count_if(recruits.begin(), recruits.end(), [](const auto& r) { return !!r; }));
    s.writeInt(32, filled);
    for (const auto& recruit : recruits)
        if (recruit) recruit->writeAtVersion(s, version);
    s.writeInt(32, getLifestoneHealth());
    s.writeInt(32, getLifestoneMaxHealth());
    s.writeInt(32, stats.get(CovenantStat::Money));
    s.writeString(name.empty() ? getDefinitionName() : name);
    s.writeInt(32, influenceLeader);
    s.writeInt(32, powerLeader);
    totals.write(s);
    stats.write(s);
}

bool PlayerCovenantClient::readFromCharacter(BitStream& s, int32_t version) {
    const int32_t n = s.readInt(32);
    if (s.hasFailed() || n < 0 || n > kMaxRecruitRecords || !countFits(n, kMinRecruitRecordBits, s.remainingBits()))
        return fail(s);
    // Read whole before anything of the mirror changes.
    std::vector<std::unique_ptr<RecruitClient>> read(recruits.size());
    int32_t kept = 0;
    for (int32_t i = 0; i < n; ++i) {
        auto recruit = std::make_unique<RecruitClient>();
        // Records beyond the last slot are still parsed, since the fields after the recruits can
        // only be found by reading past them.
        if (!recruit->read(version, s)) return fail(s);
        // A record that finds no slot is dropped.
        if (size_t(kept) < read.size()) read[size_t(kept++)] = std::move(recruit);
    }
    const int32_t health = s.readInt(32);
    const int32_t maximum = s.readInt(32);
    const int32_t money = s.readInt(32);
    std::string readName;
    if (!readNetString(s, readName)) return false;
    const int32_t influence = s.readInt(32);
    const int32_t power = s.readInt(32);
    // Reading into copies leaves the members untouched if the stream turns out to be too short.
    StatArray readTotals = totals;
    readTotals.read(s);
    StatArray readStats = stats;
    readStats.read(s);
    if (s.hasFailed()) return false;

    // From here on nothing can fail, so the mirror changes as a whole or not at all. The old
    // recruits are destroyed, and pointers from getRecruit() to them go with them.
    recruits = std::move(read);
    recruitCount = kept;
    setLifestoneHealth(health);
    setLifestoneMaxHealth(maximum);
    name = readName;
    influenceLeader = influence;
    powerLeader = power;
    totals = readTotals;
    stats = readStats;
    // Has to follow the assignment of stats, which would otherwise replace the separately stored
    // money with the value inside the array.
    stats.set(CovenantStat::Money, money);
    if (gGameClient) {
        gGameClient->influenceLeader = influence;
        gGameClient->powerLeader = power;
    }
    stateLoaded = true;
    return true;
}

// The write and read callbacks hold the plain pointer, so the mirror must outlive the block. With
// a null mirror only skip is set.
CharacterCovenantBlock PlayerCovenantClient::characterBlockOf(PlayerCovenantClient* mirror) {
    CharacterCovenantBlock block;
    if (mirror) {
        block.write = [mirror](BitStream& s, int32_t version) { mirror->writeToCharacter(s, version); };
        block.read = [mirror](BitStream& s, int32_t version) { return mirror->readFromCharacter(s, version); };
    }
    // The block has no stored length, so skipping it means parsing it in full into a throwaway
    // mirror. A malformed block is reported as false here too.
    block.skip = [](BitStream& s, int32_t version) {
        PlayerCovenantClient scratch;
        return scratch.readFromCharacter(s, version);
    };
    return block;
}

// ---- History ----

void PlayerCovenantClient::sampleHistory() {
    if (!gGameClient) return;
    const GameClock& now = gGameClient->clock;
    if (now.isBefore(nextSample) && !history.empty()) return;
    // The entry number is the game minute counted from zero: 1 day, 2 hours and 5 minutes give
    // 1440 + 120 + 5 = 1565. The 64-bit arithmetic keeps a huge day count from overflowing before
    // the range check.
    const int64_t entry = int64_t(now.minutes) + 60 * int64_t(now.hours) + 1440 * int64_t(now.days);
    if (entry < 0 || entry >= kMaxHistoryEntries) {
        if (!historyFull)
            printMessage("The covenant history stops: game minute %lld is beyond its %d entries\n",
                         static_cast<long long>(entry), kMaxHistoryEntries);
        historyFull = true;
        return;
    }
    const int32_t covenants = covenantsOfGame();
    // The minutes the clock skipped read as zeros without holding records:
    // a server's jump of the clock must not cost a record per covenant and
    // minute.
    if (int64_t(history.size()) <= entry) history.resize(size_t(entry) + 1);
    // Must be taken after the resize above, which may move the entries and would leave an earlier
    // reference dangling.
    HistoryEntry& records = history[size_t(entry)];
    // The list may have grown since the entry was made.
    if (records.size() < size_t(covenants)) records.resize(size_t(covenants), HistoryRecord{});
    for (int32_t c = 0; c < covenants; ++c) {
        const CovenantClient* covenant = gGameClient->getCovenant(c, false);
        HistoryRecord& record = records[size_t(c)];
        for (int32_t k = 0; k < kHistoryStats; ++k) {
            // A covenant number without an object is recorded as zeros, which keeps the record
            // positions equal to the covenant numbers. Since reset() starts the extremes at 0, a
            // stat that stays positive keeps a minimum of 0.
            const int32_t value = covenant ? covenant->stats.get(kHistoryStatIndices[k]) : 0;
            record[size_t(k)] = value;
            if (value < historyMinima[size_t(k)])
                historyMinima[size_t(k)] = value;
            else if (value > historyMaxima[size_t(k)])
                historyMaxima[size_t(k)] = value;
        }
    }
    // The size is one past the last entry, so after filling entry 1565 the next sample waits for
    // minute 1566. Calls within the same minute return early.
    nextSample = GameClock::make(int32_t(history.size()), 0.0f);
}

// Entries the clock skipped hold no records and read as 0, just like numbers out of range, so a
// caller cannot tell a missing value from a real zero.
int32_t PlayerCovenantClient::historyValue(int32_t entry, int32_t covenant, int32_t stat) const {
    if (entry < 0 || size_t(entry) >= history.size() || stat < 0 || stat >= kHistoryStats) return 0;
    const HistoryEntry& records = history[size_t(entry)];
    if (covenant < 0 || size_t(covenant) >= records.size()) return 0;
    return records[size_t(covenant)][size_t(stat)];
}

// readHistory() expects exactly this order, and a change of layout needs a new kHistoryVersion
// with a matching branch there.
void PlayerCovenantClient::writeHistory(BitStream& s) const {
    s.writeInt(32, kHistoryVersion);
    s.writeInt(32, nextSample.days);
    s.writeInt(32, nextSample.hours);
    s.writeInt(32, nextSample.minutes);
    s.writeFloat(nextSample.seconds);
    for (int32_t k = 0; k < kHistoryStats; ++k) {
        s.writeInt(32, historyMinima[size_t(k)]);
        s.writeInt(32, historyMaxima[size_t(k)]);
    }
    // Every entry with the largest record count; the shorter ones padded
    // with zero records, so no entry loses a covenant.
    size_t perEntry = 0;
    // If the entries hold 0, 3 and 4 records, perEntry is 4 and all three are written with four
    // records. The reader can then work out the block's size from two numbers.
    for (const HistoryEntry& records : history) perEntry = std::max(perEntry, records.size());
    s.writeInt(32, int32_t(history.size()));
    s.writeInt(32, int32_t(perEntry));
    for (const HistoryEntry& records : history)
        for (size_t c = 0; c < perEntry; ++c)
            for (int32_t k = 0; k < kHistoryStats; ++k) s.writeInt(32, c < records.size() ? records[c][size_t(k)] : 0);
}

bool PlayerCovenantClient::readHistory(BitStream& s) {
    const int32_t version = s.readInt(32);
    if (s.hasFailed() || version < kOldestHistoryVersion || version > kHistoryVersion) return fail(s);
    GameClock next;
    next.days = s.readInt(32);
    next.hours = s.readInt(32);
    next.minutes = s.readInt(32);
    next.seconds = s.readFloat();
    HistoryRecord minima{}, maxima{};
    for (int32_t k = 0; k < kHistoryStats; ++k) {
        // Older blocks kept the maxima only; the minima stay 0.
        if (version >= kHistoryWithMinima) minima[size_t(k)] = s.readInt(32);
        maxima[size_t(k)] = s.readInt(32);
    }
    const int32_t entries = s.readInt(32);
    const int32_t perEntry = s.readInt(32);
    if (s.hasFailed() || entries < 0 || entries > kMaxHistoryEntries || perEntry < 0 || perEntry > kMaxCovenants)
        return fail(s);
    // Multiplied in 64 bits, because entries, covenants and stats together could overflow 32. The
    // product is compared with the remaining data before the vectors are allocated, so a damaged
    // header is refused first.
    const int64_t values = int64_t(entries) * perEntry * kHistoryStats;
    if (!countFits(values, 32, s.remainingBits())) return fail(s);
    std::vector<HistoryEntry> read(size_t(entries), HistoryEntry(size_t(perEntry), HistoryRecord{}));
    for (HistoryEntry& records : read)
        for (HistoryRecord& record : records)
            for (int32_t& value : record) value = s.readInt(32);
    if (s.hasFailed()) return false;
    // The members are replaced only after the whole block has been read, so a failed load keeps
    // the history already in memory.
    history = std::move(read);
    historyMinima = minima;
    historyMaxima = maxima;
    nextSample = next;
    historyFull = false;
    return true;
}

// The name given here and the path given to loadHistory() must reduce to the same file name, or a
// saved history will not be found again.
bool PlayerCovenantClient::saveHistory(const std::string& characterName) const {
    if (!gFileSystem) return false;
    const std::string path = userFilePath(characterName, "his");
    if (path.empty()) return false;
    if (isUserFileRefused(path)) {
        printWarning("The covenant history %s was not read this run and is kept as it is\n", path.c_str());
        return false;
    }
    BitStream s;
    // Writer and reader must use the same packing setting; loadHistory() makes the same call
    // before filling its stream.
    s.setBitPacked(false);
    writeHistory(s);
    const bool saved = gFileSystem->saveFileSafely(path, s.data(), size_t(s.size()));
    if (!saved) printWarning("The covenant history could not be written to %s\n", path.c_str());
    return saved;
}

// A character without a history file is not an error: the result is true and the history in memory
// stays as it was. False is left for a missing file system or a file that cannot be read.
bool PlayerCovenantClient::loadHistory(const std::string& characterPath) {
    if (!gFileSystem) return false;
    const std::string path = userFilePath(historyNameOf(characterPath), "his");
    if (path.empty() || !gFileSystem->fileExists(WritableUser, path)) return true;
    BitStream s;
    s.setBitPacked(false);
    if (gFileSystem->loadIntoBitStream(path, s)) {
        // Filling the stream may leave its position elsewhere, and readHistory() has to start at
        // the version number.
        s.rewind();
        if (readHistory(s)) return true;
    }
    // A file this run cannot read is never written over by it.
    refuseUserFile(path);
    printError(kBadHistoryFile, path.c_str());
    return false;
}

// ---- Offers ----

void PlayerCovenantClient::fitOffers() { offers.resize(size_t(std::clamp(covenantsOfGame(), 0, kMaxOfferSlots))); }

// The list is refitted to the current covenant count first, so offers beyond a shrunken count are
// dropped, and without a game client there are none. An offer with no terms replaces the old one
// silently.
void PlayerCovenantClient::setOffer(int32_t covenant, const ClientTradeOffer& offer) {
    fitOffers();
    if (covenant < 0 || size_t(covenant) >= offers.size()) return;
    if (!offer.terms.empty()) GameClient::playLocalSound(treatyRequestSound_);
    offers[size_t(covenant)] = offer;
}

// The reference points into the offer list or to a shared empty offer. It should not be kept
// across later offer calls, since each refits the list and may move its elements.
const ClientTradeOffer& PlayerCovenantClient::getOffer(int32_t covenant) {
    static const ClientTradeOffer none;
    fitOffers();
    return covenant >= 0 && size_t(covenant) < offers.size() ? offers[size_t(covenant)] : none;
}

void PlayerCovenantClient::clearOffer(int32_t covenant) {
    fitOffers();
    if (covenant >= 0 && size_t(covenant) < offers.size()) offers[size_t(covenant)].terms.clear();
}

// Checked against the fixed cap and not the current count, so a covenant can be ignored before it
// has an offer slot. The flags are kept apart from the offers, so refitting those does not lose
// them.
void PlayerCovenantClient::ignoreOffers(int32_t covenant) {
    if (covenant < 0 || covenant >= kMaxOfferSlots) return;
    if (ignored.size() <= size_t(covenant)) ignored.resize(size_t(covenant) + 1, false);
    ignored[size_t(covenant)] = true;
}

// Returns the lowest numbered covenant with terms that is not ignored, or -1. An ignored offer
// stays stored and getOffer() still returns it.
int32_t PlayerCovenantClient::findCovenantWithOffers() {
    fitOffers();
    for (size_t c = 0; c < offers.size(); ++c) {
        if (c < ignored.size() && ignored[c]) continue;
        if (!offers[c].terms.empty()) return int32_t(c);
    }
    return -1;
}

// ---- Recruits ----

int32_t PlayerCovenantClient::findRecruitOfEntity(const EntityClient* entity) const {
    if (!entity) return -1;
    for (size_t slot = 0; slot < recruits.size(); ++slot)
        if (recruits[slot] && recruits[slot]->entityNumber == entity->entityNumber()) return int32_t(slot);
    return -1;
}

// The recruit remains owned by its slot. The pointer is null for an empty slot and becomes invalid
// once an update removes that recruit or a character load replaces the list.
RecruitClient* PlayerCovenantClient::getRecruit(int32_t slot) const {
    return slot >= 0 && size_t(slot) < recruits.size() ? recruits[size_t(slot)].get() : nullptr;
}

bool PlayerCovenantClient::isLeaderEntity(const EntityClient* entity) const {
    // The test for -1 keeps an absent leader from matching an entity whose own number is -1.
    return entity && leader && leader->entityNumber != -1 && leader->entityNumber == entity->entityNumber();
}

// Appends to both lists in step without clearing them. The slot texts are real slot numbers, so
// with slots 0 and 3 filled they are "0" and "3", not list positions.
void PlayerCovenantClient::listRecruits(std::vector<std::string>& names, std::vector<std::string>& slots) const {
    for (size_t slot = 0; slot < recruits.size(); ++slot) {
        if (!recruits[slot]) continue;
        names.push_back(recruits[slot]->name);
        slots.push_back(std::to_string(slot));
    }
}

bool PlayerCovenantClient::isProtectedCovenantUnderAttack() const {
    if (destroyed || !gGameClient) return false;
    // The const is cast away only to call getTreaty(), which cannot be called on a const object.
    auto* self = const_cast<PlayerCovenantClient*>(this);
    for (int32_t c = 0; c < int32_t(relations.size()) && c < covenantsOfGame(); ++c) {
        // Covenants without a relation are passed over before the treaty is asked for, as is the
        // player's own.
        if (!relations[size_t(c)] || c == index) continue;
        const int32_t treaty = self->getTreaty(c);
        if (treaty != CovenantTreaty::MutualProtectionPact && treaty != CovenantTreaty::Alliance) continue;
        // The covenant record's flag after the leader's money: under attack.
        if (const CovenantClient* other = gGameClient->getCovenant(c, false); other && other->extraFlag) return true;
    }
    return false;
}

// ---- Lifestone and alarm ----

void PlayerCovenantClient::checkLifestoneWarnings(float seconds) {
    // The cooldown runs only once an alarm has sounded, so the first one plays without delay. It
    // also keeps running after an attack ends, so a new attack within it waits for the rest.
    if (alarmActive) alarmCooldown = std::max(alarmCooldown - seconds, 0.0f);
    if (gGameClient && index >= 0) {
        // The player's covenant mirrors the other covenants' view of it.
        for (int32_t c = 0; c < covenantsOfGame(); ++c) {
            CovenantClient* other = gGameClient->getCovenant(c, false);
            if (!other) continue;
            // A relation that cannot be had counts as peace on either side. The other covenant's
            // view wins, and setTreaty() is called only when the two differ.
            const int32_t theirs = other->ensureRelation(index) ? other->getTreaty(index) : CovenantTreaty::Peace;
            const int32_t ours = ensureRelation(c) ? getTreaty(c) : CovenantTreaty::Peace;
            if (theirs != ours) setTreaty(c, theirs);
        }
    }
    if ((underAttack || alert) && (!alarmActive || alarmCooldown <= 0.0f)) {
        GameClient::playLocalSound(alarmSound_);
        alarmActive = true;
        alarmCooldown = kAlarmRepeatSeconds;
    }
    const int32_t maximum = getLifestoneMaxHealth();
    // A maximum below 1 counts as full health, which avoids a division by zero and false warnings
    // before the values are known.
    const float ratio = maximum < 1 ? 1.0f : float(getLifestoneHealth()) / float(maximum);
    static constexpr struct {
        float below;
        const char* text;
    } kWarnings[] = {{0.1f, "$$LifestoneAlmostDestroyed$$"},
                     {0.25f, "$$LifestoneInDanger$$"},
                     {0.5f, "$$LifestoneIsThreatened$$"},
                     {0.75f, "$$LifestoneIsDamaged$$"}};
    // The thresholds run from lowest to highest and the loop stops at the first one crossed, so a
    // sudden drop gives only the gravest text: from 0.8 to 0.2 skips 0.1, matches 0.25 and never
    // reaches 0.5 or 0.75.
    for (const auto& warning : kWarnings) {
        if (ratio < warning.below && lastLifestoneRatio >= warning.below) {
            if (ClientSystem::textEventPoster)
                ClientSystem::textEventPoster(
                    ClientSystem::OverlayText{warning.text, 320.0f, 240.0f, kWarningSeconds, 0, true});
            break;
        }
    }
    // Stored even when no warning was due. A ratio that stays low crosses nothing again, while one
    // that recovers to a threshold and falls below it warns anew.
    lastLifestoneRatio = ratio;
}
