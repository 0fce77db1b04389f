#pragma once
// The client's picture of the running game, as the server's messages bring
// it: the type baselines of the join, the 1500-slot table of entity mirrors
// indexed by the server's entity numbers, and the game state's values. Plain
// values for now; the client's world mirror gives them their behaviour
// (ranking, messages, the world's end, ambient light and sounds).
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "client/EntityClient.h"
#include "engine/core/GameClock.h"
#include "shared/GameBase.h"
#include "shared/ItemBase.h"
#include "shared/QuestBase.h"

class BaselineStore;
class BitStream;
class FieldRecord;

// An item as the server's records send it; the item mirror adds its
// inventory places.
class ItemClient : public ItemBase {
public:
    GameBase* getGame() const override;
};

// A quest as the game state sends it.
class QuestClient : public QuestBase {
public:
    GameBase* getGame() const override;
    int32_t getNpcCount() const override { return 0; }

protected:
    void readNpcName(std::string& out, int32_t index) const override { (void)index, out.clear(); }
    int32_t readNpcType(int32_t index) const override {
        (void)index;
        return 0;
    }
};

struct TownNpcClient {
    int32_t npcType = 0;
    std::string name;
};

class GameClient final : public GameBase {
public:
    static constexpr int32_t kEntitySlots = 1500;
    static constexpr int32_t kBaselineKinds = 16;
    // Cells whose centre lies closer than this to a candidate take its shader.
    static constexpr float kMapShaderReach = 4.0f;

    GameClient();
    ~GameClient();

    // ---- GameBase ----
    // The type baseline of a kind; none before a join and for kind 14.
    const FieldRecord* getBaseline(int32_t kind) const override;
    // The game's sounds and music come with the client's world mirror.
    void initFromDatabase() override {}

    // Reads the 16 prototypes of a join's answer into the type baselines:
    // kinds 3 and 15 into the live game state and player list (`playerList`
    // is the reader of the latter). False when the stream failed; the
    // baselines are then none.
    using PlayerListReader = bool (*)(BitStream& stream);
    bool buildBaselines(BitStream& stream, PlayerListReader readPlayerList);
    // The game state, removals and entity records of a ServerData; records
    // are coded against `store` (with this game's type baselines behind it)
    // when the stream is bit-packed, and stored back into it. False when the
    // message must be dropped.
    bool readServerState(BitStream& stream, BaselineStore& store, int32_t sequence);
    bool readGameState(BitStream& stream);
    // Empties the table and the game state.
    void reset();
    // Before a new world; the client's world mirror adds the interface's
    // part (menus, text events, the world map).
    void clearForNewWorld();

    EntityClient* getEntity(int32_t n) const {
        return n >= 0 && n < kEntitySlots ? entities_[size_t(n)].get() : nullptr;
    }
    // The mirror of slot n, made when the slot is empty; none outside the
    // table.
    EntityClient* makeEntity(int32_t n);
    // The mirror attached to the parent at the tag; none for tag -1.
    EntityClient* findAttachedEntity(const EntityClient* parent, int32_t tag) const;
    // The shader of one map cell (a reference taken), or -1.
    int32_t getMapShaderAt(int32_t column, int32_t row, int32_t area);
    int32_t countEntities() const;

    // The game state, as last received.
    GameClock clock;
    float gameTimeStep = 1.0f;
    bool inGame = false;
    bool won = false;
    bool lost = false;
    bool endPending = false;
    float timeOfDay = 12.0f;
    std::vector<TownNpcClient> townNpcs;
    std::vector<std::unique_ptr<QuestClient>> quests;
    float weather[3] = {0.0f, 0.0f, 0.0f};
    std::vector<int32_t> worldModifiers;
    bool alliedVictoryOffered = false;
    bool confirmWinOffered = false;
    float ambientMultiplier = 1.0f;
    float lightingValue = 1.0f;
    int32_t lastTypeCode = 16;
    // The sequence of the last applied state message.
    int32_t appliedSequence = -1;

private:
    bool readEntities(BitStream& stream, BaselineStore& store);
    void rebuildMapShaderCandidates();

    std::vector<FieldRecord*> baselines_;
    std::array<std::unique_ptr<EntityClient>, kEntitySlots> entities_;
    std::vector<int32_t> mapShaderCandidates_;
    int32_t mapShaderSequence_ = -1;
};

extern GameClient* gGameClient;
