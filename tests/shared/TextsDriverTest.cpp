/*
 * Starts the driver on the content folder and, from its after-frame callback, builds the tooltips
 * and descriptions that a viewer of each class would read. The texts pass through one shared
 * TextReport, which fails at once on an empty text but only collects missing keys. The callback
 * reads the global database and game data, so the building has to happen inside the run. Once the
 * driver has returned, the test turns the collected keys into failures, checks that enough was
 * covered and searches the log for signs of trouble.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "driver/Driver.h"
#include "engine/data/Database.h"
#include "engine/data/DatabaseEntry.h"
#include "gamedata/CharacterClass.h"
#include "gamedata/GameData.h"
#include "gamedata/SkillDefinition.h"
#include "shared/InventoryTestSupport.h"
#include "shared/SkillRules.h"
#include "shared/SkillTexts.h"
#include "shared/StatusEffectBase.h"
#include "shared/TextTestSupport.h"

namespace {
namespace Group = InventoryGroupIndex;
const std::string kContent = std::string(THORNVALE_SOURCE_DIR) + "/content";

// Texts built and the keys they lacked, with the first text that used each.
struct TextReport {
    int32_t texts = 0;
    std::map<std::string, std::string> missing;

    // An empty text fails on the spot; a missing key does not, since emplace keeps the first text
    // for a key and ignores later ones. One lacking translation thus gives one failure at the end
    // instead of one for each tooltip that uses it.
    void check(const std::string& text, const std::string& what) {
        ++texts;
        EXPECT_FALSE(text.empty()) << what;
        for (const std::string& key : untranslatedKeys(text)) missing.emplace(key, what + ":\n" + text);
    }
};

// The tooltip forms a player meets: in a bag, on offer, as a gamble, while
// selling, bought back, and described for an export.
const std::vector<std::pair<const char*, ItemTooltipFlags>> kForms = {
    {"bag", {.showHints = true}},
    {"buy", {.atVendorBuy = true, .showHints = true}},
    {"gamble", {.atVendorBuy = true, .gamble = true, .showHints = true}},
    {"sell", {.atVendorSell = true, .showHints = true}},
    {"repurchase", {.atVendorBuy = true, .repurchase = true, .showHints = true}},
    {"export", {.describeOnly = true, .comparison = true, .showHints = true}},
};

// Makes seven checks, the name and six forms, so the caller must have set group, identification
// and linked monster before. No covenant is passed.
void describeItem(const ItemBase& item, const EntityBase& viewer, const std::string& what, TextReport& report) {
    report.check(item.getDisplayName(true), what + " name");
    for (const auto& [form, flags] : kForms) {
        std::string text;
        item.buildTooltip(&viewer, nullptr, flags, text);
        report.check(text, what + " " + form);
    }
}

// The stats of a viewer at a level of the skill.
void setSkillLevel(StatArray& stats, const SkillDefinition& skill, int32_t level) {
    // Such a skill has its level in Skill1, the stat that the description calls below are given
    // too.
    if (skill.statReq == CharacterStat::None) {
        stats.set(CharacterStat::Skill1, level);
        return;
    }
    // Works back from a level to the stat value that reaches it: with pointsReq 10 and a step of
    // 5, level 3 needs 10 + 2 * 5 = 20. Without a usable per-level step pointsReq itself is the
    // step, giving 30.
    const int32_t step = skill.perLevel && skill.perLevel->pointsReq >= 1 ? skill.perLevel->pointsReq : skill.pointsReq;
    stats.set(skill.statReq, level <= 0 ? 0 : skill.pointsReq + (level - 1) * step);
}
}  // namespace

// Through the real start-up on content/: for a viewer of each class, the
// tooltip of every item (plain, with each magic modifier, unidentified), the
// description of every skill at level 0, 1 and its maximum and of every
// status effect resolve through the English texts without a missing key,
// and nothing is reported on the way.
TEST(TextsDriver, EveryContentTextResolves) {
    DriverOptions options;
    options.baseFolder = kContent;
    options.frames = 1;
    TextReport report;
    int32_t classes = 0;
    int32_t guards = 0;
    // The locals are captured by reference, which holds because runDriver is called in this same
    // scope. A failed ASSERT inside leaves only this callback; the checks after the run still take
    // place.
    options.afterFrame = [&](int) {
        PrintedTroubles troubles;
        TestGame game;
        TestInventory inventory(&game);
        InventoryHero viewer(&inventory);
        sizeHeroInventory(inventory);
        viewer.stats.set(CharacterStat::Level, 6);
        viewer.stats.set(CharacterStat::Money, 900);
        viewer.stats.set(CharacterStat::SkillPointsLeft, 2);
        DatabaseEntry* monster = gDatabase->firstEntryOfType(EntryTypeMonsterType);

        for (int32_t c = 0; c < gGameData->characterClasses.size(); ++c) {
            const CharacterClass* characterClass = gGameData->characterClasses.at(c);
            // Classes skipped here don't count towards the four expected at the end.
            if (!characterClass || characterClass->powerName.empty()) continue;
            ++classes;
            const std::string who = characterClass->getEntry()->name + " sees ";

            for (DatabaseEntry* entry = gDatabase->firstEntryOfType(EntryTypeItem); entry;
                 entry = gDatabase->nextEntryOfType(entry)) {
                TestItem item(&game);
                item.setEntry(entry);
                item.applyModifiers();
                item.finishSetup();
                item.group = Group::Bag1;
                item.slot = 0;
                describeItem(item, viewer, who + entry->name, report);
                if (item.itemType == ItemType::Guard) {
                    // A guard sold to the player names its monster.
                    ASSERT_NE(monster, nullptr);
                    // The monster has to be set before the link call, which is expected to fill
                    // linkedArchetype from it.
                    item.linkedMonster = monster;
                    item.linkMonsterArchetype();
                    ASSERT_NE(item.linkedArchetype, nullptr);
                    describeItem(item, viewer, who + entry->name + " guarding", report);
                    ++guards;
                }
            }
            for (DatabaseEntry* modifier = gDatabase->firstEntryOfType(EntryTypeMagicModifier); modifier;
                 modifier = gDatabase->nextEntryOfType(modifier)) {
                for (const char* sample : {"SwordBriar", "HelmIron"}) {
                    TestItem item(&game);
                    item.setEntry(gDatabase->findEntry(sample));
                    // The modifier goes in before applyModifiers and finishSetup, so that both
                    // work with it in place.
                    item.addMagicModifier(true, modifier, 0.5f);
                    item.applyModifiers();
                    item.finishSetup();
                    item.identified = true;
                    describeItem(item, viewer, who + sample + " " + modifier->name, report);
                    item.identified = false;
                    describeItem(item, viewer, who + "unidentified " + sample + " " + modifier->name, report);
                }
            }

            for (int32_t s = 0; s < gGameData->skills.size(); ++s) {
                const SkillDefinition& skill = *gGameData->skills.at(s);
                // A maximum of 0 or less is replaced by 3, so a level above 1 is still described.
                const int32_t maximum = getMaxSkillLevel(skill) > 0 ? getMaxSkillLevel(skill) : 3;
                for (int32_t level : {0, 1, maximum}) {
                    // A fresh copy for each level, since setSkillLevel may overwrite any stat a
                    // skill requires, and that must not leak into the next case.
                    StatArray stats{viewer.stats.count};
                    stats.copyFrom(viewer.stats);
                    setSkillLevel(stats, skill, level);
                    const std::string what = who + skill.name + " at " + std::to_string(level);
                    for (bool pointsOnly : {false, true}) {
                        std::string text;
                        buildDescription(skill, stats, characterClass, CharacterStat::Skill1, pointsOnly, text);
                        report.check(text, what);
                    }
                    std::string decrease;
                    buildDecreaseCostText(skill, stats, CharacterStat::Skill1, decrease);
                    report.check(decrease, what + " decrease");
                }
            }

            for (DatabaseEntry* entry = gDatabase->firstEntryOfType(EntryTypeStatusEffect); entry;
                 entry = gDatabase->nextEntryOfType(entry)) {
                StatusEffectBase effect;
                effect.setEntry(entry, 1, nullptr);
                StatusEffectBase perLevel;
                // The per-level growth lives in an entry of its own and is loaded as a second
                // effect, handed over only if there is one.
                if (effect.perLevel) perLevel.setEntry(effect.perLevel, 1, nullptr);
                for (int32_t level : {1, 3}) {
                    std::string text;
                    effect.buildDescription(text, effect.perLevel ? &perLevel : nullptr, level, 6, characterClass);
                    // An effect that only marks something may say nothing.
                    if (!text.empty()) report.check(text, who + entry->name + " at " + std::to_string(level));
                }
            }
        }
        for (const std::string& line : troubles.lines()) ADD_FAILURE() << line;
    };
    DriverResult result = runDriver(options);
    EXPECT_EQ(result.exitCode, 0);
    // Lower bounds, because loops that found nothing to describe would otherwise pass.
    EXPECT_GE(classes, 4);
    EXPECT_GT(guards, 0);
    EXPECT_GT(report.texts, 1000);
    for (const auto& [key, where] : report.missing) ADD_FAILURE() << "no translation of " << key << " in " << where;
    const std::string log = readWholeFile(result.writableUserFolder + "/log.txt");
    // Two fragments lack their first letter so that they match both "Error" and "error", "Warning"
    // and "warning".
    for (const char* trouble : {"Unknown", "Couldn't", "Can't", "doesn't", "rror", "arning"})
        EXPECT_EQ(log.find(trouble), std::string::npos) << trouble << "\n" << log;
}
