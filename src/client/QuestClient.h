#pragma once
// A quest as the game state sends it, with the client's part: announcing
// its completion, failure and progress once each, and completing the one
// quest only the client can judge (the tutorial's use slots).
#include <cstdint>
#include <string>

#include "shared/QuestBase.h"

class QuestClient : public QuestBase {
public:
    void onReset() override;
    // A quest just set up reports no progress.
    void setUp(bool fromRecord, const QuestBase* relatedQuest, int32_t a, int32_t b) override;
    GameBase* getGame() const override;
    // The game client's town NPCs.
    int32_t getNpcCount() const override;

    // Once a frame from the hero for each of its quests.
    void updateAnnouncements();

    bool announced = false;
    int32_t lastShownProgress = -1;

protected:
    void readNpcName(std::string& out, int32_t index) const override;
    int32_t readNpcType(int32_t index) const override;
};
