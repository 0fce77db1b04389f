#pragma once
// The player's own covenant as the client keeps it: the server's record of
// it in every server-data message, its recruits, leader and inventory, the
// offers other covenants made to it, a per-minute history of every
// covenant's strength for the charts, and the lifestone warnings and the
// town alarm. It stores itself in the Connect message (so the server can
// rebuild it), in the character file and in its own history file.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "client/CharacterFile.h"
#include "client/CovenantClient.h"
#include "client/GameClient.h"
#include "engine/core/GameClock.h"
#include "engine/resources/Resource.h"
#include "gamedata/StatArray.h"

class BitStream;
class EntityClient;
class RecruitClient;

class PlayerCovenantClient final : public CovenantClient {
public:
    // The history stats of one record, in record order, as CovenantStat
    // indices.
    static constexpr int32_t kHistoryStats = 9;
    static const int32_t kHistoryStatIndices[kHistoryStats];
    static constexpr int32_t kCounters = 4;
    // The history block keeps its own version numbering, apart from the
    // save versions of the file around it: 1 kept the maxima only, 2 added
    // the minima.
    static constexpr int32_t kOldestHistoryVersion = 1;
    static constexpr int32_t kHistoryWithMinima = 2;
    static constexpr int32_t kHistoryVersion = kHistoryWithMinima;
    // One entry a game minute: a clock past this many stops the sampling.
    static constexpr int32_t kMaxHistoryEntries = 100000;
    static constexpr float kAlarmRepeatSeconds = 5.0f;
    static constexpr float kWarningSeconds = 5.0f;
    static constexpr const char* kAlarmSoundName = "Sounds/alarm.ogg";
    static constexpr const char* kTreatyRequestSoundName = "Sounds/treatyRequest.ogg";

    using HistoryRecord = std::array<int32_t, kHistoryStats>;
    using HistoryEntry = std::vector<HistoryRecord>;

    // Recruit slots sized to the rules' MaxRecruits.
    PlayerCovenantClient();
    ~PlayerCovenantClient() override;

    bool isPlayerCovenant() const override { return true; }
    // The history sample, before the entities move.
    void update(float seconds) override;
    // The treaties, the alarm and the lifestone warnings, after the entities.
    void updateAfterEntities(float seconds) override;

    // The per-world state: history, flags, leaders, the offers' terms.
    // Recruits, totals and the inventory stay.
    void reset();

    // ---- Records ----
    // The covenant block of a server-data message. A recruit slot outside
    // the recruit list has its record read and dropped with a log line.
    // False, with the stream failed, for a block that breaks off or carries
    // a count out of bounds.
    bool readUpdate(BitStream& stream);
    // The own entry of the game client's covenant list, after each applied
    // server update: what only this block carries (the raid target, the
    // recruit and lifestone caps) reaches the list's record too.
    void refreshListEntry() const;
    // The covenant block of the Connect message.
    void writeForConnect(BitStream& stream) const;
    // The covenant block of the character file, in the file's version.
    void writeToCharacter(BitStream& stream, int32_t version) const;
    // False, with the stream failed, for a block that breaks off or carries
    // a count beyond the bytes left; the mirror keeps what it held then.
    bool readFromCharacter(BitStream& stream, int32_t version);

    // The character file's handlers of the block: this mirror's, or with
    // none only the skip of a stored block.
    static CharacterCovenantBlock characterBlockOf(PlayerCovenantClient* mirror);

    // ---- History ----
    void sampleHistory();
    // The whole history file's bytes.
    void writeHistory(BitStream& stream) const;
    // False for a broken, newer or oversized file; the history stays as it
    // was then.
    bool readHistory(BitStream& stream);
    // "chars/<name>.his" through the safe save; false when it cannot be
    // written.
    bool saveHistory(const std::string& characterName) const;
    // Takes the character's name or its file's path. A missing file leaves
    // the history untouched and answers true; a broken one logs, leaves it
    // untouched and answers false.
    bool loadHistory(const std::string& characterPath);
    int32_t historyEntryCount() const { return int32_t(history.size()); }
    // Zero for an entry, covenant or stat outside the history.
    int32_t historyValue(int32_t entry, int32_t covenant, int32_t stat) const;

    // ---- Offers ----
    void setOffer(int32_t covenant, const ClientTradeOffer& offer);
    // The stored offer of a covenant; an empty one outside the list.
    const ClientTradeOffer& getOffer(int32_t covenant);
    void clearOffer(int32_t covenant);
    void ignoreOffers(int32_t covenant);
    // The lowest covenant not ignored whose offer holds a term; -1 none.
    int32_t findCovenantWithOffers();

    // ---- Recruits ----
    int32_t findRecruitOfEntity(const EntityClient* entity) const;
    RecruitClient* getRecruit(int32_t slot) const;
    bool isLeaderEntity(const EntityClient* entity) const;
    // One row a filled slot: the recruit's name, then the slot as "%d".
    void listRecruits(std::vector<std::string>& names, std::vector<std::string>& slots) const;
    // Not destroyed, and some covenant with a mutual-protection pact or an
    // alliance with this one is under attack.
    bool isProtectedCovenantUnderAttack() const;

    // ---- Lifestone and alarm ----
    void checkLifestoneWarnings(float seconds);

    bool inventoryLoaded = false;
    bool stateLoaded = false;
    int32_t recruitCount = 0;
    StatArray totals;
    StatArray counters;
    std::vector<HistoryEntry> history;
    HistoryRecord historyMinima{};
    HistoryRecord historyMaxima{};
    GameClock nextSample;
    // Set once a clock beyond the history's bound was seen.
    bool historyFull = false;
    std::vector<ClientTradeOffer> offers;
    std::vector<bool> ignored;
    bool underAttack = false;
    bool alert = false;
    bool raiding = false;
    int32_t target = -1;
    bool alarmActive = false;
    float alarmCooldown = 0.0f;
    float lastLifestoneRatio = 1.0f;
    int32_t influenceLeader = -1;
    int32_t powerLeader = -1;

private:
    // Grows or shrinks the offers to the game client's covenant count.
    void fitOffers();
    bool readRecruits(BitStream& stream);

    ResourceHandle alarmSound_;
    ResourceHandle treatyRequestSound_;
};
