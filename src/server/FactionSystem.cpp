// The faction table, reputations, wars, the relation levels creatures fight
// by, and the reputations' world-file record.
#include <algorithm>
#include <set>

#include "engine/core/Print.h"
#include "engine/core/StringUtils.h"
#include "engine/data/Database.h"
#include "engine/net/BitStream.h"
#include "gamedata/GameData.h"
#include "gamedata/MonsterArchetypeDefinition.h"
#include "gamedata/MonsterTypeDefinition.h"
#include "server/Covenant.h"
#include "server/GameSystems.h"
#include "server/Sentient.h"

namespace {
// The least bits of a saved faction (its name and record count) and of one
// record (name, value, flag) in either stream mode: a count that cannot fit
// in what is left is refused before anything is kept.
constexpr int64_t kMinFactionBits = 8 + 17;
// A name, a number and a flag make at least 26 bits, so 10 records cannot fit in fewer than 260.
constexpr int64_t kMinRecordBits = 8 + 17 + 1;

// The name getters return references, so an unknown index needs an empty string that outlives the
// call.
const std::string kNoName;

// Call this straight after reading a count and before sizing anything by it. The product is taken
// in 64 bits so that a large count cannot wrap round and pass.
bool readable(const BitStream& stream, uint32_t count, int32_t bound, int64_t minBits) {
    return !stream.hasFailed() && count <= uint32_t(bound) && int64_t(count) * minBits <= stream.remainingBits();
}
}  // namespace

// The pointer leads into the vector and is good only until a record is next added to this faction.
FactionReputation* Faction::findRecord(int32_t other) {
    for (FactionReputation& record : reputations)
        if (record.other == other) return &record;
    return nullptr;
}

const FactionReputation* Faction::findRecord(int32_t other) const {
    for (const FactionReputation& record : reputations)
        if (record.other == other) return &record;
    return nullptr;
}

// The settings come first because loadFactions looks up the player and NPC factions by the names
// they hold.
FactionSystem::FactionSystem() {
    registerGameSystem(this);
    loadSettings();
    loadFactions();
    warnOfUndefinedFactions();
}

// Checks the names against the database, not the faction table, so an entry of another type counts
// as undefined as well. Each name is reported once, however many archetypes and types use it.
void FactionSystem::warnOfUndefinedFactions() const {
    if (!gDatabase || !gGameData) return;
    std::set<std::string> warned;
    auto check = [&](const std::string& name) {
        if (name.empty() || warned.count(name)) return;
        const DatabaseEntry* entry = gDatabase->findEntry(name);
        if (entry && entry->getType() == EntryTypeFaction) return;
        warned.insert(name);
        printWarning("Faction %s has no database entry\n", name.c_str());
    };
    for (int32_t i = 0; i < gGameData->monsterArchetypes.size(); ++i)
        check(gGameData->monsterArchetypes[i]->factionName);
    for (int32_t i = 0; i < gGameData->monsterTypes.size(); ++i) check(gGameData->monsterTypes[i]->factionName);
}

FactionSystem::~FactionSystem() {
    unregisterGameSystem(this);
    clearFactions();
}

// ---- Settings and the faction table ----

void FactionSystem::loadSettings() {
    // Without the entry, the thresholds and faction names keep the values they already had.
    const DatabaseEntry* entry = gDatabase ? gDatabase->findEntry("FactionSystem") : nullptr;
    if (!entry) return;
    changePerKill_ = entry->getFloat("ChangePerKill");
    maxHate_ = entry->getFloat("MaxHateReputation");
    maxDislike_ = entry->getFloat("MaxDislikeReputation");
    minLike_ = entry->getFloat("MinLikeReputation");
    minLove_ = entry->getFloat("MinLoveReputation");
    playerFactionName_ = entry->getString("PlayerFactionName");
    npcFactionName_ = entry->getString("NpcFactionName");
}

void FactionSystem::loadFactions() {
    if (gDatabase) {
        std::vector<DatabaseEntry*> others;
        for (DatabaseEntry* entry = gDatabase->firstEntryOfType(EntryTypeFaction); entry;
             entry = gDatabase->nextEntryOfType(entry)) {
            // The faction may already exist because an earlier entry named it in ReputationWith.
            // addFaction then returns the same index and the details are filled in now.
            const int32_t index = addFaction(entry->name);
            if (index < 0) continue;
            // This reference is good only until addFaction below grows the table, so everything
            // written through it comes before that loop. After that only the index is used.
            Faction& faction = factions_[size_t(index)];
            faction.name = entry->getString("Name");
            faction.canGoToWar = entry->getInt("CanGoToWar") != 0;
            faction.defaultReputation = entry->getFloat("DefaultReputation");
            entry->getEntryList("ReputationWith", others);
            for (const DatabaseEntry* other : others) {
                if (!other) continue;
                // A faction named here before its own entry is reached is added with just its
                // entry name. This gives it an index to hang the record on.
                const int32_t b = addFaction(other->name);
                // The key is built from the other entry's name, so an entry called Wolves is
                // looked up under ReputationWolves.
                setReputationRecord(index, b, entry->getFloat("Reputation" + other->name));
            }
        }
    }
    // Looked up once the whole table is filled; a name that matches no faction leaves -1.
    playerFaction_ = findFaction(playerFactionName_);
    npcFaction_ = findFaction(npcFactionName_);
}

void FactionSystem::clearFactions() {
    factions_.clear();
    // Both indices point into the table just emptied, so they go back to -1 with it.
    playerFaction_ = npcFaction_ = -1;
}

// Names are compared without regard to case, so two spellings that differ only in case are one
// faction. An empty name finds nothing.
int32_t FactionSystem::findFaction(const std::string& entryName) const {
    if (entryName.empty()) return -1;
    for (const Faction& faction : factions_)
        if (compareNoCase(faction.entryName, entryName) == 0) return faction.index;
    return -1;
}

// Returns the existing index for a known name, so adding twice is harmless. A faction's index is
// its place in the table, which holds because factions are only appended or cleared all together.
int32_t FactionSystem::addFaction(const std::string& entryName) {
    if (entryName.empty()) return -1;
    const int32_t found = findFaction(entryName);
    if (found >= 0) return found;
    Faction faction;
    faction.entryName = entryName;
    faction.index = int32_t(factions_.size());
    factions_.push_back(std::move(faction));
    return factions_.back().index;
}

// The pointer goes stale when a faction is added, so keep the index where it must last longer.
Faction* FactionSystem::getFaction(int32_t index) {
    return index >= 0 && size_t(index) < factions_.size() ? &factions_[size_t(index)] : nullptr;
}

const Faction* FactionSystem::getFaction(int32_t index) const {
    return index >= 0 && size_t(index) < factions_.size() ? &factions_[size_t(index)] : nullptr;
}

const std::string& FactionSystem::getFactionName(int32_t index) const {
    const Faction* faction = getFaction(index);
    return faction ? faction->name : kNoName;
}

const std::string& FactionSystem::getFactionEntryName(int32_t index) const {
    const Faction* faction = getFaction(index);
    return faction ? faction->entryName : kNoName;
}

// ---- Reputations ----

float FactionSystem::getReputation(int32_t a, int32_t b) const {
    // A recorded value comes first, even for a faction toward itself. Without one, a faction gives
    // itself 100 and others its default. An unknown faction on either side gives the neutral 50.
    const Faction* faction = getFaction(a);
    if (!faction || b < 0) return 50.0f;
    if (const FactionReputation* record = faction->findRecord(b)) return record->reputation;
    return a == b ? 100.0f : faction->defaultReputation;
}

// A null type or an unknown faction name becomes -1, which getReputation answers with 50.
float FactionSystem::getReputationBetween(const MonsterTypeDefinition* x, const MonsterTypeDefinition* y) const {
    const int32_t a = x ? findFaction(x->getFactionName()) : -1;
    const int32_t b = y ? findFaction(y->getFactionName()) : -1;
    return getReputation(a, b);
}

void FactionSystem::changeReputation(int32_t a, int32_t b, float delta) {
    if (!getFaction(a) || !getFaction(b)) return;
    // The first change starts from what getReputation gives without a record: a default of 40 and
    // a delta of -15 store 25. Unlike kills, this path keeps the result within 0 to 100.
    setReputationRecord(a, b, std::clamp(getReputation(a, b) + delta, 0.0f, 100.0f));
}

// The value is stored as given, so any limit is the caller's to apply. An existing record keeps
// its war flag, and a new one starts at peace.
void FactionSystem::setReputationRecord(int32_t faction, int32_t b, float value) {
    Faction* own = getFaction(faction);
    if (!own || !getFaction(b)) return;
    if (FactionReputation* record = own->findRecord(b)) {
        record->reputation = value;
        return;
    }
    own->reputations.push_back(FactionReputation{b, value, false});
}

// Gives 0 for the most hostile up to 4 for the most friendly, and relies on the four thresholds
// rising in order. A reputation exactly on a threshold belongs to the higher level: with a hate
// limit of 10, 9.9 gives 0 and 10 gives 1.
int32_t FactionSystem::reputationToLevel(float reputation) const {
    if (reputation < maxHate_) return 0;
    if (reputation < maxDislike_) return 1;
    if (reputation < minLike_) return 2;
    if (reputation < minLove_) return 3;
    return 4;
}

// ---- War and peace ----

void FactionSystem::declareWar(int32_t a, int32_t b) {
    if (!getFaction(a) || !getFaction(b)) return;
    // War is stored on both sides, since areAtWar reads only the first faction's record.
    for (auto [from, to] : {std::pair{a, b}, std::pair{b, a}}) {
        Faction& faction = factions_[size_t(from)];
        FactionReputation* record = faction.findRecord(to);
        if (!record) {
            faction.reputations.push_back(FactionReputation{to, 50.0f, false});
            // Taken after the push, which may have moved the vector's records.
            record = &faction.reputations.back();
        }
        record->atWar = true;
    }
}

// Only the flags are cleared. The reputations stay, so the relation level follows them again, and
// a side without a record needs nothing.
void FactionSystem::makePeace(int32_t a, int32_t b) {
    for (auto [from, to] : {std::pair{a, b}, std::pair{b, a}})
        if (Faction* faction = getFaction(from))
            if (FactionReputation* record = faction->findRecord(to)) record->atWar = false;
}

bool FactionSystem::areAtWar(int32_t a, int32_t b) const {
    const Faction* faction = getFaction(a);
    const FactionReputation* record = faction ? faction->findRecord(b) : nullptr;
    return record && record->atWar;
}

// Both factions must exist and both must allow war.
bool FactionSystem::canGoToWar(int32_t a, int32_t b) const {
    const Faction* x = getFaction(a);
    const Faction* y = getFaction(b);
    return x && y && x->canGoToWar && y->canGoToWar;
}

// ---- Creatures ----

int32_t FactionSystem::factionOf(const Entity* entity) const {
    if (!entity) return -1;
    // The type codes of players and actors, which only sentients give, spare
    // the cast on the senses' and the targeting's hot paths.
    const int32_t type = entity->getEntityType();
    if (type == EntityTypeCode::Player) return playerFaction_;
    if (type == EntityTypeCode::Actor) return static_cast<const Sentient*>(entity)->factionIndex();
    const auto* sentient = dynamic_cast<const Sentient*>(entity);
    if (!sentient) return -1;
    return sentient->getEntityType() == EntityTypeCode::Player ? playerFaction_ : sentient->factionIndex();
}

// Tells how the subject sees the object, which need not be the same the other way round. Whoever
// is in a covenant stands for the player faction, and two covenant members are left to the
// covenant's own rules.
int32_t FactionSystem::getRelationLevel(const Entity* subject, const Entity* object) const {
    if (!subject || !object) return kNeutralRelation;
    Covenant* objectCovenant = object->getCovenant();
    int32_t own = -1;
    if (Covenant* subjectCovenant = subject->getCovenant()) {
        if (objectCovenant) return Covenant::entityRelationLevel(object, subjectCovenant);
        const int32_t other = factionOf(object);
        // A covenant member sees the player and NPC factions at level 3 whatever the records say,
        // so neither war nor reputation is looked at here.
        if (other >= 0 && (other == playerFaction_ || other == npcFaction_)) return 3;
        own = playerFaction_;
    } else {
        own = factionOf(subject);
    }
    const int32_t other = objectCovenant ? playerFaction_ : factionOf(object);
    const Faction* faction = getFaction(own);
    if (!faction || other < 0) return kNeutralRelation;
    if (const FactionReputation* record = faction->findRecord(other)) {
        // War outranks reputation and gives the same level as hatred, even where the stored value
        // is high.
        if (record->atWar) return 0;
        return reputationToLevel(record->reputation);
    }
    // The same fallback as in getReputation: without a record, 100 toward one's own faction and
    // the default toward others.
    return reputationToLevel(own == other ? 100.0f : faction->defaultReputation);
}

void FactionSystem::onKill(Entity* killer, Entity* victim, int32_t suppressed) {
    // Suppressed kills are counted too; they only leave the reputations alone.
    ++killsSeen_;
    if (suppressed) return;
    applyKillToReputations(victim, killer, changePerKill_);
}

// Changes how factions see the killer's faction. A kill between two covenant members, or with a
// side that has no known faction, changes nothing.
void FactionSystem::applyKillToReputations(Entity* victim, Entity* killer, float change) {
    if (!victim || !killer) return;
    const bool victimInCovenant = victim->getCovenant() != nullptr;
    const bool killerInCovenant = killer->getCovenant() != nullptr;
    if (victimInCovenant && killerInCovenant) return;
    const int32_t v = victimInCovenant ? playerFaction_ : factionOf(victim);
    const int32_t k = killerInCovenant ? playerFaction_ : factionOf(killer);
    if (!getFaction(v) || !getFaction(k)) return;
    // setReputationRecord may add records to a faction but never adds a faction, so walking the
    // table by reference stays valid.
    for (Faction& faction : factions_) {
        const int32_t p = faction.index;
        // Kills move reputations past 0..100; the levels still apply.
        if (p == v) {
            // The victim's own faction takes the full change, with no scaling by how it feels.
            setReputationRecord(p, k, getReputation(p, k) + change);
            continue;
        }
        const float liking = getReputation(p, v);
        const float towardKiller = getReputation(p, k);
        // A faction that likes the victim, and likes it more than the killer, takes a share set by
        // that liking. With a liking of 80, 50 toward the killer and a change of -2, it ends at 50
        // - 1.6 = 48.4.
        if (liking >= minLike_ && liking > towardKiller)
            setReputationRecord(p, k, towardKiller + liking * change * 0.01f);
    }
}

// ---- World file ----

void FactionSystem::saveReputations(BitStream& stream) const {
    // Factions are saved by entry name and not by index, because an index depends on the order in
    // which the database was loaded.
    stream.writeUInt(32, uint32_t(factions_.size()));
    for (const Faction& faction : factions_) {
        stream.writeString(faction.entryName);
        stream.writeUInt(32, uint32_t(faction.reputations.size()));
        for (const FactionReputation& record : faction.reputations) {
            stream.writeString(getFactionEntryName(record.other));
            stream.writeFloat(record.reputation);
            stream.writeBool(record.atWar);
        }
    }
}

bool FactionSystem::loadReputations(BitStream& stream) {
    struct SavedRecord {
        std::string other;
        float reputation;
        bool atWar;
    };
    struct SavedFaction {
        std::string name;
        std::vector<SavedRecord> records;
    };
    // Everything is read before anything is applied: a stream that does not
    // read whole changes nothing.
    const uint32_t count = stream.readUInt(32);
    // Checked before the vector is sized, so a count the stream cannot hold allocates nothing.
    if (!readable(stream, count, kMaxSavedFactions, kMinFactionBits)) return false;
    std::vector<SavedFaction> saved(count);
    for (SavedFaction& faction : saved) {
        stream.readString(faction.name);
        const uint32_t records = stream.readUInt(32);
        if (!readable(stream, records, kMaxSavedRecords, kMinRecordBits)) return false;
        faction.records.resize(size_t(records));
        for (SavedRecord& record : faction.records) {
            stream.readString(record.other);
            record.reputation = stream.readFloat();
            record.atWar = stream.readBool();
        }
        // Catches a stream that ran out within the records, which the check on their count cannot
        // rule out.
        if (stream.hasFailed()) return false;
    }
    // A faction that no longer exists takes its records with it.
    for (const SavedFaction& faction : saved) {
        // The name is looked up in the present table, so a faction whose index has changed since
        // the save still gets its own records.
        const int32_t index = findFaction(faction.name);
        if (index < 0) continue;
        for (const SavedRecord& record : faction.records) {
            const int32_t other = findFaction(record.other);
            if (other < 0) continue;
            setReputationRecord(index, other, record.reputation);
            // findRecord cannot return null here, because the line above has just set or created
            // that record.
            if (record.atWar) factions_[size_t(index)].findRecord(other)->atWar = true;
        }
    }
    return true;
}
