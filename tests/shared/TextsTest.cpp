#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "engine/data/Database.h"
#include "engine/data/DatabaseEntry.h"
#include "engine/data/LocalizationSystem.h"
#include "gamedata/CharacterClass.h"
#include "gamedata/GameData.h"
#include "gamedata/SkillDefinition.h"
#include "shared/CovenantBase.h"
#include "shared/InventoryTestSupport.h"
#include "shared/SkillRules.h"
#include "shared/SkillTexts.h"
#include "shared/StatusEffectBase.h"
#include "shared/TextTestSupport.h"

namespace {
namespace Group = InventoryGroupIndex;

// The fixture under tests/fixtures/shared/texts with its own English texts,
// a viewer of level 5 with some money and a worn piece of the set.
class Texts : public ::testing::Test {
protected:
    void SetUp() override {
        systems_ = std::make_unique<SystemsEnvironment>(
            SystemsSetup{.base = fixturePath("shared/texts"),
                         .prefix = "thornvale-texts-",
                         .console = true,
                         .colors = true,
                         .random = true,
                         .database = true,
                         .loadDatabase = true,
                         .rows = {"localization", "fieldRecords", "sharedModels", "gameData"}});
        // The start-up's registration reads the texts.
        gLocalizationSystem->registerCommands();
        inventory_ = std::make_unique<TestInventory>(&game_);
        viewer_ = std::make_unique<InventoryHero>(inventory_.get());
        sizeHeroInventory(*inventory_);
        viewer_->stats.set(CharacterStat::Level, 5);
        viewer_->stats.set(CharacterStat::Money, 150);
        viewer_->stats.set(CharacterStat::Strength, 20);
        viewer_->stats.set(CharacterStat::SkillPointsLeft, 1);
        inventory_->putItem(Group::Equipment, EquipedLocation::Chest, makeItem(&game_, "WardenHauberk"));
        covenant_.stats.set(CovenantStat::Money, 10);
    }
    void TearDown() override {
        viewer_.reset();
        inventory_.reset();
        systems_.reset();
    }

    std::unique_ptr<CountedItem> item(const std::string& entry, const std::vector<std::string>& modifiers = {}) {
        return std::unique_ptr<CountedItem>(makeItem(&game_, entry, modifiers));
    }
    std::string tooltip(const ItemBase& item, const ItemTooltipFlags& flags, const CovenantBase* covenant = nullptr) {
        std::string text;
        item.buildTooltip(viewer_.get(), covenant, flags, text);
        return text;
    }
    const SkillDefinition& skill(const std::string& name) {
        const SkillDefinition* found = gGameData->findSkill(name);
        EXPECT_NE(found, nullptr) << name;
        return *found;
    }
    std::string describeSkill(const SkillDefinition& skill, int32_t level, const CharacterClass* characterClass) {
        StatArray stats{viewer_->stats.count};
        stats.copyFrom(viewer_->stats);
        stats.set(CharacterStat::Skill1, level);
        std::string text;
        buildDescription(skill, stats, characterClass, CharacterStat::Skill1, false, text);
        return text;
    }
    std::string describeEffect(const std::string& name, int32_t level, const CharacterClass* characterClass) {
        StatusEffectBase effect;
        effect.setEntry(gDatabase->findEntry(name), 1, nullptr);
        StatusEffectBase perLevel;
        if (effect.perLevel) perLevel.setEntry(effect.perLevel, 1, nullptr);
        std::string text;
        effect.buildDescription(text, effect.perLevel ? &perLevel : nullptr, level, 5, characterClass);
        return text;
    }

    std::unique_ptr<SystemsEnvironment> systems_;
    TestGame game_;
    std::unique_ptr<TestInventory> inventory_;
    std::unique_ptr<InventoryHero> viewer_;
    CovenantBase covenant_;
};

// One golden entry: the raw text, then the text the English files make of it.
void addGolden(std::string& out, const std::string& name, const std::string& text) {
    out += "== " + name + "\n" + text + "\n-- English\n" + translateMessage(text) + "\n";
    for (const std::string& key : untranslatedKeys(text)) ADD_FAILURE() << name << ": no translation of " << key;
}
}  // namespace

// Golden texts of sample items, skills and effects, raw and in English. With
// THORNVALE_WRITE_GOLDEN set the file is written anew instead.
TEST_F(Texts, GoldenItemsSkillsAndEffects) {
    std::string out;
    const ItemTooltipFlags inBag{.showHints = true};
    const ItemTooltipFlags buying{.atVendorBuy = true, .showHints = true};
    const ItemTooltipFlags selling{.atVendorSell = true, .showHints = true};

    auto sword = item("SwordBriar");
    sword->group = Group::Bag1;
    addGolden(out, "plain sword in a bag", tooltip(*sword, inBag));
    addGolden(out, "plain sword on offer", tooltip(*sword, buying));

    auto rare = item("SwordBriar", {"ModifierKeen1", "ModifierHeron1", "ModifierSmouldering1"});
    ASSERT_EQ(rare->rarity, ItemRarity::Rare);
    rare->identified = false;
    rare->group = Group::Bag1;
    addGolden(out, "unidentified rare in a bag", tooltip(*rare, inBag));
    rare->group = Group::Stash;
    addGolden(out, "unidentified rare in the stash", tooltip(*rare, inBag));

    auto helm = item("WardenHelm");
    helm->identified = true;
    helm->group = Group::Bag1;
    addGolden(out, "set piece, one of three worn, in a bag", tooltip(*helm, inBag));
    addGolden(out, "set piece, one of three worn, sold", tooltip(*helm, selling));

    auto guard = item("GuardMireling");
    guard->linkedMonster = gDatabase->findEntry("MonsterMireling2");
    guard->linkMonsterArchetype();
    ASSERT_NE(guard->linkedArchetype, nullptr);
    addGolden(out, "guard on offer to a covenant", tooltip(*guard, buying, &covenant_));
    guard->group = Group::Bag1;
    addGolden(out, "guard in a bag", tooltip(*guard, inBag, &covenant_));

    auto potion = item("PotionHealth1");
    potion->group = Group::Bag1;
    addGolden(out, "potion in a bag", tooltip(*potion, inBag));
    addGolden(out, "potion on offer", tooltip(*potion, buying));

    auto cuirass = item("CuirassPlate");
    cuirass->durability = 0;
    cuirass->broken = true;
    cuirass->group = Group::Bag1;
    addGolden(out, "broken cuirass in a bag", tooltip(*cuirass, inBag));
    addGolden(out, "broken cuirass sold", tooltip(*cuirass, selling));

    const CharacterClass* mage = gGameData->findCharacterClass("Mage");
    ASSERT_NE(mage, nullptr);
    const SkillDefinition& venom = skill("VenomStrike");
    addGolden(out, "venom strike unlearned", describeSkill(venom, 0, mage));
    addGolden(out, "venom strike at 2", describeSkill(venom, 2, mage));
    addGolden(out, "venom strike maxed", describeSkill(venom, 3, mage));
    addGolden(out, "toughness at 1", describeSkill(skill("Toughness"), 1, mage));
    {
        StatArray stats{viewer_->stats.count};
        stats.copyFrom(viewer_->stats);
        stats.set(CharacterStat::Skill1, 1);
        std::string text;
        buildDecreaseCostText(venom, stats, CharacterStat::Skill1, text);
        addGolden(out, "venom strike taken back", text);
    }

    addGolden(out, "poison at 1", describeEffect("Poison", 1, nullptr));
    addGolden(out, "poison at 3", describeEffect("Poison", 3, nullptr));
    addGolden(out, "regeneration for a mage", describeEffect("Regeneration", 1, mage));
    addGolden(out, "stun against level 5", describeEffect("Stun", 1, nullptr));

    gGameData->showSkillDetails = false;
    gGameData->showStatusEffectDetails = false;
    addGolden(out, "venom strike at 1 without details", describeSkill(venom, 1, mage));
    addGolden(out, "regeneration without details", describeEffect("Regeneration", 1, mage));

    const std::string path = fixturePath("shared/texts/golden.txt");
    if (std::getenv("THORNVALE_WRITE_GOLDEN")) {
        std::ofstream(path, std::ios::binary) << out;
        return;
    }
    EXPECT_EQ(out, readWholeFile(path)) << out;
}
