#pragma once
// A set of lines an NPC may say, read from a database entry of type
// "NpcChat": in which kind of dialogue, for which hero levels and reputation
// levels, how likely, and whether it belongs to the dynamic chat.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/data/SimpleData.h"

class NpcChat : public SimpleData {
public:
    NpcChat() = default;
    ~NpcChat() override;
    NpcChat(const NpcChat&) = delete;
    NpcChat& operator=(const NpcChat&) = delete;

    void loadFromDatabase(DatabaseEntry* entry) override;

    // "ChanceEachChat" x the number of lines: more lines, more often picked.
    float chatWeight() const;
    // One line, uniformly from random stream 0; "" (and no draw) without lines.
    std::string pickChatText() const;
    // The dialogue matches (the normal flag when normalOnly, else the dialog
    // type by hash and text, case ignored), and level and reputation level
    // lie within the bounds, both included.
    bool isEligible(const std::string& dialogType, bool normalOnly, int32_t dialogTypeHash, int32_t level,
                    int32_t reputationLevel) const;

    std::string dialogType;
    int32_t dialogTypeHash = 0;
    bool normal = false;  // dialog type "Normal", case ignored
    float minLevel = 0.0f;
    float maxLevel = 0.0f;
    float minReputationLevel = 0.0f;
    float maxReputationLevel = 0.0f;
    float dynamicChance = 0.0f;
    float dynamicTimeLimit = 0.0f;
    float chanceEachChat = 0.0f;
    std::vector<std::string> chatTexts;
    bool dynamic = false;
};
