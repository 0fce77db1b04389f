// The saved heroes of the front end's lists, read from their files.
#include <cstdio>

#include "client/CharacterFile.h"
#include "client/FrontEndChoices.h"
#include "client/PlayerClient.h"
#include "client/PlayerCovenantClient.h"
#include "engine/core/Print.h"
#include "engine/files/FileSystem.h"
#include "engine/files/UserFiles.h"
#include "engine/net/BitStream.h"
#include "gamedata/CharacterClass.h"
#include "gamedata/GameData.h"

namespace frontend {
namespace {
// Builds the rows that list saved heroes. listSavedCharacters goes through the user's character
// files, readSavedCharacter loads each into a temporary PlayerClient, and characterRowText turns
// its stats and flags into text. The covenant's name reaches the row through a
// PlayerCovenantClient that is filled while the file is read, so reading must come first.
constexpr int32_t kLevelStat = 84;
constexpr int32_t kClassStat = 92;
constexpr int32_t kHardcoreFlag = 65;
constexpr int32_t kSemiHardcoreFlag = 76;
}  // namespace

// Stays empty until the covenant's state is loaded, which makes characterRowText leave out the
// brackets.
std::string covenantNameOf(const PlayerCovenantClient* covenant) {
    if (!covenant || !covenant->stateLoaded) return std::string();
    return covenant->name.empty() ? covenant->getDefinitionName() : covenant->name;
}

std::string characterRowText(const std::string& name, const PlayerClient& hero, const std::string& covenantName) {
    std::string row = name;
    if (!covenantName.empty()) row += "(" + covenantName + ")";
    std::string classText;
    const int32_t classIndex = hero.stats.get(kClassStat);
    if (const CharacterClass* cls = gGameData ? gGameData->getCharacterClass(classIndex) : nullptr)
        classText = cls->getDisplayName(&hero.stats, -1, -1);
    char level[48];
    std::snprintf(level, sizeof(level), "\n  level %d ", hero.stats.get(kLevelStat));
    // For "Bron" of covenant "Ash" at level 12 the row now starts "Bron(Ash)", then has "  level
    // 12 " and the class on the next line.
    row += level + classText + "\n  ";
    hero.getChallengeModesText(row, false);
    const bool hardcore = hero.hasPlayerFlag(kHardcoreFlag) || hero.hasPlayerFlag(kSemiHardcoreFlag);
    // The maximum must be above zero, so a hero without health stats isn't shown as dead.
    if (hardcore && hero.getMaxHealth() > 0 && hero.getHealth() < 1) row += " (^c001$$Dead$$^c145)";
    return row;
}

std::unique_ptr<PlayerClient> readSavedCharacter(const std::string& name, bool full, bool warn,
                                                 PlayerCovenantClient* covenant) {
    const std::string path = characterFilePathFor(name);
    BitStream bytes;
    if (path.empty() || !gFileSystem || !gFileSystem->loadIntoBitStream(path, bytes)) return nullptr;
    auto hero = std::make_unique<PlayerClient>();
    CharacterReadOptions options;
    // The covenant's block lies past the header: a mirror needs the whole file.
    options.full = full || covenant;
    const CharacterCovenantBlock block = PlayerCovenantClient::characterBlockOf(covenant);
    // The options keep the block's address, so the block must outlive the read.
    options.covenant = &block;
    std::string fault;
    if (readCharacterFile(*hero, bytes, options, &fault) != CharacterFileStatus::Loaded) {
        if (warn) printWarning("Skipped the character file %s: %s\n", path.c_str(), fault.c_str());
        // A partly read hero is discarded here, so callers get a complete one or null.
        return nullptr;
    }
    return hero;
}

std::vector<SavedCharacter> listSavedCharacters() {
    std::vector<SavedCharacter> out;
    for (const std::string& name : listUserFiles("chr")) {
        // The row names the hero's covenant as its file's block stored it.
        std::unique_ptr<PlayerCovenantClient> covenant;
        // Made anew for each file, so one hero's covenant can't show up in the next row.
        if (gGameData && gGameData->usingCovenants) covenant = std::make_unique<PlayerCovenantClient>();
        std::unique_ptr<PlayerClient> hero = readSavedCharacter(name, false, true, covenant.get());
        if (hero) out.push_back({name, characterRowText(name, *hero, covenantNameOf(covenant.get()))});
    }
    return out;
}

}  // namespace frontend
