#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "driver/Driver.h"
#include "engine/console/DebugSystem.h"
#include "engine/core/ColorSystem.h"
#include "engine/core/Memory.h"
#include "engine/core/Print.h"
#include "engine/data/Database.h"
#include "engine/data/DatabaseEntry.h"
#include "engine/data/LocalizationSystem.h"
#include "engine/resources/ModelResource.h"
#include "engine/resources/ResourceSystem.h"
#include "gamedata/CharacterClass.h"
#include "gamedata/GameData.h"
#include "gamedata/SkillDefinition.h"
#include "gamedata/SkillTree.h"
#include "shared/EntityScenario.h"
#include "shared/MoneyTexts.h"
#include "shared/SkillBase.h"
#include "shared/SkillListBase.h"
#include "shared/SkillTestSupport.h"
#include "shared/StatusEffectBase.h"

namespace {
const std::string kContent = std::string(THORNVALE_SOURCE_DIR) + "/content";

// Every .mdl of the sample content, as the game names them under Models.
std::vector<std::string> contentModels() {
    std::vector<std::string> names;
    const std::string models = kContent + "/Assets/Models/";
    for (const auto& entry : std::filesystem::recursive_directory_iterator(models))
        if (entry.is_regular_file() && entry.path().extension() == ".mdl")
            names.push_back(entry.path().string().substr(models.size()));
    std::sort(names.begin(), names.end());
    return names;
}

// Counts the warnings and errors printed while it is installed, passing
// every message on to the console's sink.
PrintSink gConsoleSink = nullptr;
int gTroubles = 0;
void countingSink(int kind, const std::string& text) {
    if (kind == MessageWarning || kind == MessageError) {
        ++gTroubles;
        ADD_FAILURE() << text;
    }
    if (gConsoleSink) gConsoleSink(kind, text);
}
}  // namespace

// The attack scenario on every model of content/ whose "attack" is timed by
// the attack speed, through the real start-up and its loader thread.
TEST(SharedModelsDriver, EveryContentAttackPlaysForTheAttackSpeed) {
    const std::vector<std::string> models = contentModels();
    int32_t attackModels = 0;
    DriverOptions options;
    options.baseFolder = kContent;
    options.frames = 2;
    options.afterFrame = [&](int frame) {
        if (frame != 0) return;
        gConsoleSink = printSink();
        gTroubles = 0;
        setPrintSink(&countingSink);
        for (const std::string& name : models) {
            SCOPED_TRACE(name);
            RecordingEntity entity;
            waitForIdle(entity, name);
            const ModelAnimation* attack = entity.getAnimationByName("attack");
            if (!attack || !attack->matchAttackSpeed) continue;
            ++attackModels;
            // 25 updates of 20 ms make the 500 ms; each frame passes in an
            // update of its own, however many frames the attack has.
            ASSERT_LT(float(attack->frameCount()) / 0.5f * 0.02f, 1.0f);
            runAttackScenario(entity, AttackTiming{0.02f, 25, 1});
            // The prefix is put in front once: the same model again does nothing.
            const int32_t slot = entity.model().index;
            entity.setModel("Models/" + name);
            EXPECT_EQ(entity.model().index, slot);
        }
        setPrintSink(gConsoleSink);
    };
    DriverResult result = runDriver(options);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(attackModels, 15);  // seven heroes and eight monsters
    EXPECT_EQ(gTroubles, 0);
    const std::string log = readWholeFile(result.writableUserFolder + "/log.txt");
    for (const char* trouble : {"Couldn't", "damaged", "Unknown", "doesn't exist", "has no resource kind"})
        EXPECT_EQ(log.find(trouble), std::string::npos) << trouble << "\n" << log;
}

// The coin tokens of the money texts are in the sample content's English.
TEST(SharedModelsDriver, MoneyTextsTranslateOnContent) {
    DriverOptions options;
    options.baseFolder = kContent;
    options.frames = 1;
    std::string shown, conversion;
    options.afterFrame = [&](int) {
        shown = translateMessage(formatMoney(-12345, true) + "|" + formatMoneyShort(3) + "|" + formatMoneyLong(20101));
        conversion = translateMessage(formatMoneyConversion());
    };
    EXPECT_EQ(runDriver(options).exitCode, 0);
    EXPECT_EQ(shown.find("$$"), std::string::npos) << shown;
    EXPECT_NE(shown.find("1g ^c145^c12823s ^c145^c02645c"), std::string::npos) << shown;
    EXPECT_NE(shown.find("2 Gold Pieces\n^c1281 Silver Piece\n^c0261 Copper Piece"), std::string::npos) << shown;
    EXPECT_NE(conversion.find("100 Copper Pieces^c145 = ^c1281 Silver Piece"), std::string::npos) << conversion;
}

namespace {
// What the skill checks on content/ found.
struct SkillReport {
    int32_t classes = 0;
    int32_t classesInData = -1;
    int32_t skills = 0;
    int32_t linked = 0;
    int32_t effects = 0;
    int32_t perLevelEffects = 0;
    int32_t effectEntries = 0;
    int32_t troubles = 0;  // warnings and errors on the console
};

// A definition naming a status effect holds it, loaded from the named entry,
// and one for the effect's per-level entry when it has one.
void checkOwnedEffects(const SkillDefinition& skill, SkillReport& report) {
    SCOPED_TRACE(skill.entryName());
    if (skill.statusEffect.empty()) {
        EXPECT_EQ(skill.statusEffectObject, nullptr);
        return;
    }
    const StatusEffectBase* effect = StatusEffectBase::fromOwned(skill.statusEffectObject.get());
    ASSERT_NE(effect, nullptr);
    EXPECT_NE(skill.statusEffectEntry, nullptr);
    EXPECT_EQ(effect->getEntry(), skill.statusEffectEntry);
    ++report.effects;
    EXPECT_EQ(effect->perLevel, skill.statusEffectPerLevelEntry);
    const StatusEffectBase* perLevel = StatusEffectBase::fromOwned(skill.statusEffectPerLevelObject.get());
    if (!skill.statusEffectPerLevelEntry) {
        EXPECT_EQ(perLevel, nullptr);
        return;
    }
    ASSERT_NE(perLevel, nullptr);
    EXPECT_EQ(perLevel->getEntry(), skill.statusEffectPerLevelEntry);
    ++report.perLevelEffects;
}

// A hero of the class gets a list whose tree and slot indexes are those of
// the class's trees; a linked skill reads the linked skill's stat.
void checkClassSkills(const CharacterClass& characterClass, SkillReport& report) {
    SCOPED_TRACE(characterClass.entryName());
    TestHero hero;
    SkillListBase list;
    EXPECT_TRUE(list.update(&characterClass, 0.05f, &hero));
    size_t filled = 0;
    for (int32_t tree = 0; tree < characterClass.getSkillTreeCount(); ++tree) {
        const SkillTree* skillTree = characterClass.getSkillTree(tree, &hero);
        for (int32_t slot = 0; skillTree && slot < skillTree->getSkillCount(); ++slot) {
            if (!skillTree->getSkill(slot)) continue;
            ++filled;
            const SkillBase* skill = list.findSkill(tree, slot);
            ASSERT_NE(skill, nullptr) << tree << " " << slot;
            EXPECT_EQ(skill->definition, skillTree->getSkill(slot));
            EXPECT_EQ(skill->owner, &hero);
        }
    }
    EXPECT_EQ(list.skills.size(), filled);
    for (SkillBase* skill : list.skills) {
        if (skill->definition->linked.empty()) continue;
        ++report.linked;
        ASSERT_NE(skill->linkedSkill, nullptr) << skill->definition->entryName();
        EXPECT_EQ(skill->linkedSkill->definition->entryName(), skill->definition->linked);
        const int32_t own = skill->getSkillStatIndex(true);
        const int32_t followed = skill->linkedSkill->getSkillStatIndex(true);
        ASSERT_NE(own, 0);
        ASSERT_NE(followed, 0);
        EXPECT_EQ(skill->getSkillStatIndex(false), followed);
        hero.stats.set(own, 1);
        hero.stats.set(followed, 3);
        EXPECT_EQ(skill->getEffectiveLevel(false), 3);
        EXPECT_EQ(skill->getEffectiveLevel(true), 1);
    }
    report.skills += int32_t(list.skills.size());
    ++report.classes;
}
}  // namespace

// Through the real start-up on content/: every skill entry built its status
// effects, every class's hero gets its skills from its trees, every status
// effect entry loads, and nothing was reported on the way.
TEST(SharedModelsDriver, EveryClassGetsItsSkillsOnContent) {
    DriverOptions options;
    options.baseFolder = kContent;
    options.frames = 1;
    SkillReport report;
    options.afterFrame = [&](int) {
        ASSERT_NE(gGameData, nullptr);
        report.classesInData = gGameData->characterClasses.size();
        for (int32_t i = 0; i < gGameData->skills.size(); ++i) checkOwnedEffects(*gGameData->skills[i], report);
        for (int32_t i = 0; i < gGameData->characterClasses.size(); ++i)
            checkClassSkills(*gGameData->characterClasses[i], report);
        for (DatabaseEntry* entry = gDatabase->firstEntryOfType(EntryTypeStatusEffect); entry;
             entry = gDatabase->nextEntryOfType(entry)) {
            if (entry->baseOnly) continue;
            StatusEffectBase effect;
            effect.setEntry(entry, 3, nullptr);
            EXPECT_EQ(effect.effectModelNames.size(), effect.effectTagNames.size()) << entry->name;
            ++report.effectEntries;
        }
        const std::string warning = colorCode(ColorYellow), error = colorCode(ColorRed);
        for (const std::string& line : gDebugSystem->linesNewestFirst()) {
            if (line.find(warning) == std::string::npos && line.find(error) == std::string::npos) continue;
            ++report.troubles;
            ADD_FAILURE() << line;
        }
    };
    DriverResult result = runDriver(options);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_GT(report.classes, 0);
    EXPECT_EQ(report.classes, report.classesInData);
    EXPECT_GT(report.skills, 0);
    EXPECT_GE(report.linked, 1);
    EXPECT_GT(report.effects, 0);
    EXPECT_GT(report.perLevelEffects, 0);
    EXPECT_GT(report.effectEntries, 0);
    EXPECT_EQ(report.troubles, 0);
    const std::string log = readWholeFile(result.writableUserFolder + "/log.txt");
    for (const char* trouble : {"Unknown", "Couldn't", "Can't", "doesn't", "cycle", "rror", "arning"})
        EXPECT_EQ(log.find(trouble), std::string::npos) << trouble << "\n" << log;
}
