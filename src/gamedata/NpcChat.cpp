/*
 * Loads one set of chat lines from its entry, then answers whether the set fits a conversation,
 * how heavily it weighs in a choice, and which line to say.
 */
#include "gamedata/NpcChat.h"

#include "engine/core/RandomSystem.h"
#include "engine/data/DatabaseHash.h"
#include "gamedata/EntryReader.h"

NpcChat::~NpcChat() = default;

void NpcChat::loadFromDatabase(DatabaseEntry* entry) {
    const EntryReader r(entry);
    dialogType = r.getString("DialogType");
    dialogTypeHash = hashStringNoCase(dialogType);
    normal = equalsNoCase(dialogType, "Normal");
    minLevel = r.getFloat("MinLevel");
    maxLevel = r.getFloat("MaxLevel");
    minReputationLevel = r.getFloat("MinReputationLevel");
    maxReputationLevel = r.getFloat("MaxReputationLevel");
    dynamicChance = r.getFloat("DynamicChance");
    dynamicTimeLimit = r.getFloat("DynamicTimeLimit");
    chanceEachChat = r.getFloat("ChanceEachChat");
    r.getStringList("ChatText", chatTexts);
    dynamic = r.getBool("Dynamic");
}

// Two lines at 0.5 each weigh 1.0; a set without lines weighs 0.
float NpcChat::chatWeight() const { return chanceEachChat * float(chatTexts.size()); }

std::string NpcChat::pickChatText() const {
    if (chatTexts.empty()) return std::string();
    return chatTexts[size_t(randomInt(RandomGeneral, int32_t(chatTexts.size())))];
}

bool NpcChat::isEligible(const std::string& wantedType, bool normalOnly, int32_t wantedTypeHash, int32_t level,
                         int32_t reputationLevel) const {
    // With normalOnly the wanted type and hash are ignored. Otherwise the wanted hash must come
    // from hashStringNoCase, as the stored one does. Comparing numbers first spares the string
    // comparison on a mismatch, and the text check tells apart two types that share a hash.
    if (normalOnly) {
        if (!normal) return false;
    } else if (dialogTypeHash != wantedTypeHash || !equalsNoCase(dialogType, wantedType)) {
        return false;
    }
    const float heroLevel = float(level);
    // A maxLevel of 0 does not mean unlimited: it rejects every level above 0.
    if (heroLevel < minLevel || heroLevel > maxLevel) return false;
    const float reputation = float(reputationLevel);
    return reputation >= minReputationLevel && reputation <= maxReputationLevel;
}
