#pragma once
// The client's copy of one covenant of the world, refilled from every
// game-state record: name, definition, home, resources, relations, treaties
// and trade routes, traits, kills and lifestone health.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "client/RecruitClient.h"
#include "engine/resources/Resource.h"
#include "shared/CovenantBase.h"

class BitStream;
class CovenantTrait;

class CovenantClient : public CovenantBase {
public:
    static constexpr const char* kEliminatedSoundName = "Sounds/covenantEliminated.ogg";
    // A relation that falls from above this to it or below toward the last
    // covenant of the list shows the low-relation help.
    static constexpr float kLowRelation = 45.0f;

    CovenantClient();
    ~CovenantClient() override;

    // The absolute influence stat.
    int32_t getInfluence() const override;
    // The route's value after its age at the game clock, on the smaller of
    // cap and the other covenant's taxes; 0 for a covenant not in the list.
    int32_t getTradeRouteIncome(int32_t cap, int32_t other, int32_t routeSize,
                                const GameClock& routeStart) const override;
    // Nothing each frame yet; the player's covenant adds its alarms.
    virtual void update(float seconds) { (void)seconds; }
    // Nothing after the entities' step either; the player's covenant checks
    // its lifestone there.
    virtual void updateAfterEntities(float seconds) { (void)seconds; }

    // One covenant record of the game state; `covenants` is the record's
    // covenant count (one relation entry each). False when the stream failed.
    bool readRecord(BitStream& stream, int32_t covenants);

    // None outside the list.
    const CovenantTrait* getTrait(int32_t i) const;
    // The definition's mood name for the relation toward other ("" without
    // a record).
    std::string getRelationText(int32_t other);
    // The definition's small crest, asked for on first use; the mirrors draw
    // it over the members. Unset without a definition or crest.
    const ResourceHandle& getIconTexture();

    WorldPosition home{-1, 0.0f, 0.0f, true};
    bool received = false;
    std::vector<const CovenantTrait*> traits;
    int32_t killCount = 0;
    int32_t value = 0;
    int32_t extraValue = 0;
    bool extraFlag = false;
    int32_t lastValue = 0;
    // The player covenant's recruits by slot (empty slots none) and its
    // leader's record; the player covenant's update fills them.
    std::vector<std::unique_ptr<RecruitClient>> recruits;
    std::unique_ptr<RecruitClient> leader;

private:
    ResourceHandle eliminatedSound_;
    ResourceHandle icon_;
    bool iconAsked_ = false;
};
