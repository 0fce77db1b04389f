// What a mirror answers the pointer and the interface, on the client
// fixture's town people, creatures, chest, gates and items: the cursor kind
// and relation colour rule by rule, the hover texts token by token (each
// translating through the content pack's texts), the name builders and the
// junk filter's item rules.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/ClientSystem.h"
#include "client/CovenantClient.h"
#include "client/EntityClient.h"
#include "client/GameClient.h"
#include "client/ItemClient.h"
#include "client/PlayerClient.h"
#include "client/QuestClient.h"
#include "driver/HeadlessSystems.h"
#include "engine/console/UserVarSystem.h"
#include "engine/core/ColorSystem.h"
#include "engine/data/Database.h"
#include "engine/data/DatabaseEntry.h"
#include "engine/data/LocalizationSystem.h"
#include "gamedata/EnumNames.h"
#include "gamedata/GameData.h"
#include "gamedata/NameTables.h"
#include "support/TestSupport.h"
#include "ui/core/UISystem.h"

namespace {
// A missing entry fails the test through EXPECT_NE but does not stop it, so the caller carries on
// with -1 as the index.
int32_t indexOf(const char* entry) {
    const DatabaseEntry* e = gDatabase->findEntry(entry);
    EXPECT_NE(e, nullptr) << entry;
    return e ? int32_t(e->index) : -1;
}

// Short names for the relation colours, so that each row of the cursor table fits on a line.
constexpr int32_t kRed = EntityClient::kColorRed, kGreen = EntityClient::kColorGreen, kBlue = EntityClient::kColorBlue,
                  kOrange = EntityClient::kColorOrange, kCyan = EntityClient::kColorCyan,
                  kPurple = EntityClient::kColorMediumPurple, kNone = EntityClient::kColorNone;

// The hero's slot in the table, and the covenants: the hero's, one at war
// with it and one at peace.
constexpr int32_t kHeroSlot = 1400;
// These are both the covenants' indices and the values an entity's covenant field takes. The tests
// use -1 for an entity that belongs to none, so 0 is a real covenant and not an empty value.
constexpr int32_t kOwn = 0, kFoe = 1, kNeutral = 2;

// The token keys of a text, nested ones included.
std::vector<std::string> tokenKeys(const std::string& text) {
    // Walks from one "$$" to the next and tells opening marks from closing ones. For
    // "$$NpcTitle~<$$NpcTypeVendorBasic$$@@>~$$" it yields NpcTitle, then NpcTypeVendorBasic, and
    // skips the last "$$" because ">~" stands before it.
    std::vector<std::string> keys;
    size_t at = 0;
    while ((at = text.find("$$", at)) != std::string::npos) {
        // The test for at >= 2 comes first because at is unsigned: at the start of the text, at -
        // 2 would wrap round and compare would throw.
        if (at >= 2 && text.compare(at - 2, 2, ">~") == 0) {
            at += 2;  // the end of a token with arguments
            continue;
        }
        // The key runs over letters, digits and underscores only, so it stops at "~" or at the
        // closing "$$". The cast matters because isalnum is undefined for negative char values.
        size_t end = at + 2;
        while (end < text.size() && (std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '_')) ++end;
        keys.push_back(text.substr(at + 2, end - at - 2));
        // A plain token is stepped over together with its closing "$$", which would otherwise be
        // read as the start of another key. With arguments the search resumes right after the key,
        // so that tokens nested in them are found too. When the key ends the text, end equals its
        // size, which compare still accepts.
        at = text.compare(end, 2, "$$") == 0 ? end + 2 : end;
    }
    return keys;
}

// Every test gets its own environment, hero and covenants from the constructor. The helpers are
// static so that the captureless lambdas in the case tables can call them.
class EntityQueriesTest : public ::testing::Test {
protected:
    static SystemsSetup setup() {
        // The listed fixture groups are what the systems load from. The graphics system is the
        // headless one, so the interface can start without a window.
        SystemsSetup s = databaseSetup(
            fixturePath("client"), {"resources", "shaders", "graphics", "ui", "gameData", "clientHost", "gameClient"});
        s.graphics = new HeadlessGraphicsSystem();
        s.prefix = "thornvale-entityqueries-";
        // The interface's start binds its variables (the simple tips).
        s.steps = {"resources", "shaders.register", "graphics.register", "ui.start"};
        return s;
    }
    // The environment is a member and so is built before this body runs, which the body relies on:
    // it reaches the client, the hero and the covenants through the global systems.
    EntityQueriesTest() : env_(setup()) {
        // The counter is static and outlives a single test, so it is set back here to make each
        // test number its mirrors from 10 again.
        nextSlot = 10;
        gClientSystem->hero = std::make_unique<PlayerClient>();
        hero().setEntityNumber(kHeroSlot);
        hero().covenant = kOwn;
        // This loop must come before the treaties and names: it asks for each covenant with true,
        // while the later calls pass false and use the result without checking it.
        for (int32_t c : {kOwn, kFoe, kNeutral}) gGameClient->getCovenant(c, true)->index = c;
        // War is entered on both sides, so an answer does not depend on which covenant's treaties
        // are consulted. The third covenant gets no treaty at all, and that is what the tests
        // count as peace.
        gGameClient->getCovenant(kFoe, false)->setTreaty(kOwn, CovenantTreaty::War);
        gGameClient->getCovenant(kOwn, false)->setTreaty(kFoe, CovenantTreaty::War);
        gGameClient->getCovenant(kOwn, false)->name = "Thornwatch";
        gGameClient->getCovenant(kFoe, false)->name = "Blackfen";
        gGameClient->getCovenant(kNeutral, false)->name = "Fenwick";
    }
    // A destructor's body runs before the members are destroyed, so the hero goes while the
    // systems in env_ still exist.
    ~EntityQueriesTest() override { gClientSystem->hero.reset(); }
    static inline int32_t nextSlot = 10;

    static PlayerClient& hero() { return *gClientSystem->hero; }

    // A new mirror of an entry in a slot of its own, alive, fully faded in
    // and standing on level 1.
    static EntityClient* mirror(const char* entry, int32_t covenant = -1, int32_t slot = -1) {
        // A slot of 0 or more is used as given, which lets a test place a mirror in the hero's own
        // slot 1400. Otherwise the next free number is taken, so rows of a table do not share a
        // mirror.
        EntityClient* e = gGameClient->makeEntity(slot >= 0 ? slot : nextSlot++);
        e->definition = indexOf(entry);
        e->definitionEntry = gDatabase->getEntry(e->definition);
        e->loadFromDatabase(e->definitionEntry);
        // Covenant, health and fade are set after the entry is loaded, so the values the tests ask
        // for are the last ones written.
        e->covenant = covenant;
        e->setMaxHealth(10);
        e->setHealth(10);
        // Half faded mirrors answer differently: at 0.5 the blade and the captive give cursor 0.
        // Starting at 1 keeps the fade out of the rows that are not about it.
        e->fadeIn = 1.0f;
        e->setSolid(true);
        e->storePosition(WorldPosition{1, 100.0f, 100.0f, true});
        return e;
    }
    static void withEffects(EntityClient* e, const std::vector<const char*>& effects) {
        // Three parallel lists with one place per effect, so they must grow together. Each effect
        // gets source 1 and 5 seconds; an empty list of effects still makes the call, with three
        // empty lists.
        std::vector<int32_t> definitions, sources, seconds;
        for (const char* effect : effects) {
            definitions.push_back(indexOf(effect));
            sources.push_back(1);
            seconds.push_back(5);
        }
        e->applyStatusEffects(definitions, sources, seconds);
    }
    static void setTips(bool on) { gUserVarSystem->getVar("ui_showSimpleTips")->setText(on ? "1" : "0"); }
    static void newInventory() {
        // A new inventory drops whatever an earlier row put on the hero. The equipment group must
        // have its size before an item is put into one of its places.
        hero().inventory = std::make_unique<InventoryClient>();
        hero().inventory->setGroupSize(InventoryGroupIndex::Equipment, EquipedLocation::Count);
    }

    SystemsEnvironment env_;
};

TEST_F(EntityQueriesTest, CursorKindAndRelationColourFollowTheirRulesInOrder) {
    struct Case {
        const char* name;
        const char* entry;
        int32_t covenant = -1;
        std::vector<const char*> effects{};
        std::function<void(EntityClient&)> more{};
        // detailed and walk are the answers of getCursorType with its first argument true and
        // false; relation is the colour index. They have no default, so each row has to spell them
        // out after its effects and its extra step.
        int32_t detailed, walk, relation;
    };
    // Several rows differ in one condition to show which rule wins. Provoking the vendor turns 22,
    // 4 and cyan into 2, 2 and red; joining the party turns a fellow's 9 into 8 while the colour
    // stays green. Death does not act alike on all: a dead knight gives cursor 0 but stays blue, a
    // dead beast gives 4 and has no relation colour.
    const Case cases[] = {
        {"vendor", "TestVendor", -1, {}, {}, 22, 4, kCyan},
        {"attackable vendor", "TestVendor", -1, {"TestProvoke"}, {}, 2, 2, kRed},
        {"gambler", "TestGambler", -1, {}, {}, 22, 4, kCyan},
        {"quest giver with a quest the hero lacks",
         "TestQuestGiver",
         -1,
         {},
         [](EntityClient& e) { e.offeredQuests = {77}; },
         24,
         4,
         kPurple},
        {"person without covenant", "TestKnight", -1, {}, {}, 5, 4, kBlue},
        {"renegade", "TestRenegade", -1, {}, {}, 5, 4, kRed},
        {"captive, fully there", "TestCaptive", -1, {}, {}, 26, 4, kPurple},
        {"captive, fading in", "TestCaptive", -1, {}, [](EntityClient& e) { e.fadeIn = 0.5f; }, 0, 4, kPurple},
        {"person of the hero's covenant", "TestKnight", kOwn, {}, {}, 9, 4, kGreen},
        {"person of the hero's party",
         "TestKnight",
         kOwn,
         {},
         [](EntityClient& e) { hero().party = {e.entityNumber()}; },
         8,
         4,
         kGreen},
        {"person of a covenant at war", "TestKnight", kFoe, {}, {}, 2, 2, kRed},
        {"person of a covenant at peace", "TestKnight", kNeutral, {}, {}, 6, 4, kOrange},
        {"dead person", "TestKnight", -1, {}, [](EntityClient& e) { e.setHealth(0); }, 0, 0, kBlue},
        {"beast", "TestBeast", -1, {}, {}, 2, 4, kRed},
        {"calmed beast", "TestBeast", -1, {"TestCalm"}, {}, 2, 4, kGreen},
        {"meek beast", "TestMeekBeast", -1, {}, {}, 0, 0, kGreen},
        {"dead beast", "TestBeast", -1, {}, [](EntityClient& e) { e.setHealth(0); }, 4, 4, kNone},
        {"hidden beast",
         "TestBeast",
         -1,
         {},
         [](EntityClient& e) { e.setFlags(EntityClient::kFlagHidden); },
         0,
         0,
         kRed},
        {"stash", "TestStash", -1, {}, {}, 10, 4, kCyan},
        {"bookshelf", "TestBookshelf", -1, {}, {}, 11, 4, kCyan},
        {"chest", "TestIronboundChest", -1, {}, {}, 19, 4, kCyan},
        {"gate to a level the hero knows",
         "TestPortal",
         -1,
         {},
         [](EntityClient&) {
             hero().knownLevels = {true, true};
         },
         19,
         19,
         kCyan},
        {"gate to a level the hero lacks", "TestPortal", -1, {}, {}, 18, 18, kCyan},
        {"gate of the hero's covenant", "TestPortal", kOwn, {}, {}, 14, 4, kCyan},
        {"item on the ground", "TestBlade", -1, {}, {}, 23, 4, kNone},
        {"item still fading in", "TestBlade", -1, {}, [](EntityClient& e) { e.fadeIn = 0.5f; }, 0, 0, kNone},
        {"fill source while filling",
         "TestCrate",
         -1,
         {},
         [](EntityClient&) { gGameClient->fillMode = true; },
         4,
         4,
         kNone},
    };
    // The crate is a fill source during the whole loop, but only the last row uses it and turns
    // fill mode on.
    gGameData->fillSources = {gDatabase->findEntry("TestCrate")};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Rows change the hero and the game client, which they all share, so party, known levels
        // and fill mode go back to empty before each one. Without this the gate to an unknown
        // level would still see the levels known from the row above it.
        hero().party.clear();
        hero().knownLevels.clear();
        gGameClient->fillMode = false;
        EntityClient* e = mirror(c.entry, c.covenant);
        withEffects(e, c.effects);
        // The extra step comes last, after the mirror is made and its effects applied, so it can
        // override what mirror() set, such as the health or the fade.
        if (c.more) c.more(*e);
        EXPECT_EQ(e->getCursorType(true, false), c.detailed);
        EXPECT_EQ(e->getCursorType(false, false), c.walk);
        EXPECT_EQ(e->getRelationColorIndex(), c.relation);
    }
    // The checks above do not stop the test when they fail, so this line is still reached and the
    // shared game data keeps no pointer to the fixture's entry.
    gGameData->fillSources.clear();
}

TEST_F(EntityQueriesTest, HoverTextsSpellTheirTokensAndEachTranslates) {
    // A separate set of texts, filled from the shipped English files and not from the fixture, so
    // that a key used by the tooltip code but absent from the content fails the test.
    LocalizationSystem texts;
    for (const auto& file :
         std::filesystem::directory_iterator(std::string(THORNVALE_SOURCE_DIR) + "/content/Assets/Loc/English")) {
        if (file.path().extension() != ".trn") continue;
        const std::string bytes = readWholeFile(file.path().string());
        texts.parseTranslations(std::vector<char>(bytes.begin(), bytes.end()));
    }
    setTips(true);
    // The colour codes that stand before and after the block of hints in the expected texts.
    const std::string hint = "^c008", back = "^c145";
    struct Case {
        const char* name;
        std::function<EntityClient*()> make;
        // These are passed to buildTooltip in this order. In the rows here the short form carries
        // no hints, as the two chests show.
        bool shortForm, showAll, markOwn;
        std::string text;
    };
    const Case cases[] = {
        {"locked, trapped chest",
         [] {
             EntityClient* e = mirror("TestIronboundChest");
             e->usable = true;
             e->lockKnown = true;
             // Chances are fractions from 0 to 1 and are shown as percentages with one decimal:
             // 0.25 gives 25.0, and the 0.5 and 0.4 below give 50.0 and 40.0.
             e->lockPickChance = 0.25f;
             // The trap is held as the index of its database entry, from which the text gets the
             // name "Dart trap". The next row uses -1, which reads as no trap.
             e->trapKind = indexOf("TestDartTrap");
             e->perceptionChance = 0.5f;
             e->disarmChance = 0.4f;
             return e;
         },
         false, true, false,
         "^c005Ironbound chest\nIts bands are rusted shut." + hint + "\n$$LeftClickToOpen$$" + back +
             "\n$$LockedYes$$ ($$LockPickChance~<25.0@@>~$$)\n$$TrapType$$:  Dart trap (50.0% "
             "$$PerceptionChanceCorrect$$) $$DisarmChance~<40.0@@>~$$"},
        {"chest without a lock or a seen trap",
         [] {
             EntityClient* e = mirror("TestIronboundChest");
             // A certain success at picking is shown as not locked, with no chance printed.
             e->lockPickChance = 1.0f;
             e->trapKind = -1;
             return e;
         },
         true, true, false, "^c005Ironbound chest\n$$LockedNo$$\n$$TrapNone$$"},
        {"elite monster of level 12",
         [] {
             EntityClient* e = mirror("TestRareBeast");
             e->monsterRarity = MonsterRarity::Rare;
             e->level = 12;
             return e;
         },
         false, false, false,
         "^c005$$Elite$$ Bog Brute $$LevelAbrev$$ 12" + hint + "\n$$LeftClickToAttack$$\n$$RightClickToSelectOnly$$" +
             back},
        {"champion under a renaming effect",
         [] {
             EntityClient* e = mirror("TestCommonBeast");
             e->monsterRarity = MonsterRarity::Common;
             e->level = 3;
             // The effect's word "Drowsy" is expected ahead of the colour code, so only the name
             // after it takes the rarity's colour.
             withEffects(e, {"TestDrowsy"});
             return e;
         },
         true, false, false,
         "Drowsy " + colorCode(colorTypeFromName("LightBlue")) + "Bog Rat of the Fen $$LevelAbrev$$ 3 $$Champion$$"},
        {"vendor without showAll: its title only", [] { return mirror("TestVendor"); }, true, false, true,
         "$$NpcTypeVendorBasic$$"},
        {"vendor with its name and hints", [] { return mirror("TestVendor"); }, false, true, true,
         "Brannoc $$NpcTitle~<$$NpcTypeVendorBasic$$@@>~$$" + hint +
             "\n$$PressKeyForDescription$$\n$$LeftClickToBuyAndSell$$\n$$RightClickToSelectOnly$$" + back},
        {"party member of the covenant",
         [] {
             EntityClient* e = mirror("TestKnight", kOwn);
             // The knight stands in the second place, behind a number that belongs to no mirror
             // here since they start at 10. Membership therefore has to be found by searching the
             // party, not by looking at its first place.
             hero().party = {9, e->entityNumber()};
             return e;
         },
         false, false, false,
         "\nThornwatch\n$$DropFoodOrPotionOnRecruitToHealShowKeys~<2@@7@@>~$$" + hint +
             "\n$$LeftClickToTalk$$\n$$RightClickToSelectOnly$$" + back},
        {"ghost", [] { return mirror("TestGhost"); }, true, true, true, "Hild$$NPCsGhost$$"},
        {"bookshelf", [] { return mirror("TestBookshelf"); }, false, true, false,
         "Bookshelf\n$$BookshelfDesc$$" + hint + "\n$$LeftClickToOpen$$\n$$RightClickToSelectOnly$$" + back},
        {"gate with a destination",
         [] {
             EntityClient* e = mirror("TestPortal");
             // Level 0 as the destination selects the text for the way home, which leaves out the
             // gate's own name.
             e->gateDestination = WorldPosition{0, 10.0f, 10.0f, true};
             return e;
         },
         false, true, false, "$$GateToHome$$" + hint + "\n$$LeftClickToUse$$" + back},
        {"named gate to a level",
         [] {
             EntityClient* e = mirror("TestPortal");
             // Any level other than home takes the text with two arguments, the gate's name and
             // the destination's. Nothing names level 3 here, so the second argument is expected
             // to be empty.
             e->gateDestination = WorldPosition{3, 10.0f, 10.0f, true};
             return e;
         },
         true, true, false, "$$GateXToY~<Mossy arch@@@@>~$$"},
        {"gate without a destination", [] { return mirror("TestPortal"); }, false, true, false,
         "Mossy arch $$Gate$$" + hint + "\n$$LeftClickToActivate$$" + back},
        {"rare item",
         [] {
             EntityClient* e = mirror("TestBlade");
             e->itemRarity = ItemRarity::Rare;
             return e;
         },
         false, true, false,
         "^c005Blade" + hint + "\n$$LeftClickToPickUp$$\n$$HoldDownAltToSeeAllItemsOnGround$$" + back},
        {"item without showAll", [] { return mirror("TestBlade"); }, false, false, false, ""},
        {"the hero's own mirror",
         [] {
             // Taking the hero's slot makes this mirror the hero's own. The expected text then
             // shows the name set on the hero and no hints, although the long form is asked for.
             EntityClient* e = mirror("TestKnight", kOwn, kHeroSlot);
             hero().setName("Aelfric");
             return e;
         },
         false, true, true, "Aelfric ($$YourCharacter$$)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The party is emptied before the row's maker runs, because the maker may fill it.
        hero().party.clear();
        const EntityClient* e = c.make();
        const std::string text = e->buildTooltip(c.shortForm, c.showAll, c.markOwn);
        EXPECT_EQ(text, c.text);
        // Two checks cover the translation: each key, nested ones included, must exist in the
        // shipped texts, and the translated result must have no "$$" left, which also catches a
        // token whose arguments are not resolved.
        for (const std::string& key : tokenKeys(text)) EXPECT_TRUE(texts.hasTranslation(key)) << key;
        std::u16string shown;
        texts.translateToWide(text, shown);
        EXPECT_EQ(shown.find(u"$$"), std::u16string::npos);
    }
    // Hints only with the interface's simple tips on.
    setTips(false);
    EntityClient* beast = mirror("TestBeast");
    // Without a name nothing precedes the hints. With the tips off the two colour codes remain,
    // with no hint lines between them.
    beast->setName("");
    EXPECT_EQ(beast->buildTooltip(false, false, false), hint + back);
}

TEST_F(EntityQueriesTest, RarityNamesWithAndWithoutTheName) {
    struct Case {
        int32_t rarity;
        // The flags drop parts of the text. A person (isNpc) keeps only the colour and the name,
        // so rarity 7 without a name leaves just "^c001". Without details both the level and the
        // rarity word go.
        bool isNpc, withName, withDetails;
        // Level 0 means no level is written: rarity 2 gives "Rat $$Champion$$" with nothing in
        // between. The word for an elite stands before the name, while Champion comes at the end,
        // after the level.
        int32_t level;
        std::string text;
    } cases[] = {
        {0, false, true, true, 4, "Rat $$LevelAbrev$$ 4"},
        {2, false, true, true, 0, "^c002Rat $$Champion$$"},
        {4, false, true, true, 9, "^c006$$Elite$$ Rat $$LevelAbrev$$ 9"},
        {4, true, true, true, 9, "^c006Rat"},
        {5, false, true, false, 9, colorCode(colorTypeFromName("Gold")) + "Rat"},
        {1, false, false, true, 7, colorCode(colorTypeFromName("LightBlue")) + "$$LevelAbrev$$ 7 $$Champion$$"},
        {3, false, false, true, 0, "^c005$$Elite$$"},
        {5, false, false, true, 0, colorCode(colorTypeFromName("Gold")) + "$$Unique$$"},
        {6, false, false, true, 2, "^c007$$LevelAbrev$$ 2 $$Legend$$"},
        {7, false, false, true, 0, "^c001$$Boss$$"},
        {0, false, false, true, 0, ""},
        {7, true, false, true, 5, "^c001"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string out;
        GameClient::composeRarityName(out, c.rarity, "Rat", c.isNpc, c.withName, c.withDetails, c.level);
        EXPECT_EQ(out, c.text);
    }
}

// Junk is decided by several limits, and each row crosses one. With a worn helm of 100, a value of
// 10 is below a quarter and is junk; 30 lies between 25 and 50 and is junk at item level 14 but
// not at 16, as half of the hero's 30 is 15; 60 is above half and is kept. Against money of 1000,
// 30 still passes and 60 does not.
TEST_F(EntityQueriesTest, JunkItemsByRarityLevelMoneyAndWhatTheHeroWears) {
    hero().stats.set(84, 30);  // level 30: half is 15, less ten is 20
    auto wear = [](const char* entry, int32_t slot, int32_t worth) {
        auto* item = new ItemClient();
        item->loadFromDatabase(gDatabase->findEntry(entry));
        // What the hero wears is weighed by worth, the item on the ground by itemValue, so the two
        // sides are set through different fields.
        item->worth = worth;
        hero().inventory->putItem(InventoryGroupIndex::Equipment, slot, item);
    };
    struct Case {
        const char* name;
        const char* entry;
        // The level is compared with the hero's 30. For drinks, 14 is junk, while 16 is kept for
        // being above half even though it is more than ten levels below, and 20 is exactly ten
        // below and is kept as well.
        int32_t rarity, value, money, itemLevel;
        int32_t worn;  // what the hero wears in the item's place (-1 nothing)
        bool junk;
    } cases[] = {
        {"cheap, low, beside a dear helm", "TestCap", 0, 10, 1000, 2, 100, true},
        {"of rarity Set, never", "TestCap", 5, 10, 1000, 2, 100, false},
        {"of rarity Rare, still", "TestCap", 3, 10, 1000, 2, 100, true},
        {"dear against the money", "TestCap", 0, 60, 1000, 2, 1000, false},
        {"dear against the worn helm", "TestCap", 0, 60, 100000, 2, 100, false},
        {"beside a free place", "TestCap", 0, 10, 1000, 2, -1, false},
        {"between a quarter and a half, of a high level", "TestCap", 0, 30, 1000, 16, 100, false},
        {"between a quarter and a half, of a low level", "TestCap", 0, 30, 1000, 14, 100, true},
        {"a drink far below the hero", "TestAle", 0, 10, 1000, 14, -1, true},
        {"a drink within ten levels", "TestAle", 0, 10, 1000, 19 + 1, -1, false},
        {"a drink below ten levels but above half", "TestAle", 0, 10, 1000, 16, -1, false},
        {"a potion, never", "TestPotion", 0, 1, 100000, 0, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // This has to come before wear(), as it replaces the whole inventory; it also gives the
        // rows with -1 their free place.
        newInventory();
        hero().stats.set(96, c.money);
        if (c.worn >= 0) wear("TestCap", EquipedLocation::Head, c.worn);
        EntityClient* e = mirror(c.entry);
        e->itemRarity = c.rarity;
        e->itemValue = c.value;
        e->keys.itemLevel = c.itemLevel;
        EXPECT_EQ(e->isJunkItem(), c.junk);
    }
    // Rings are weighed against the cheaper of the two the hero wears.
    newInventory();
    hero().stats.set(96, 1000);
    // A dear ring in one place is not enough: as long as the other place is free the new ring
    // could be worn, so it is not junk.
    wear("TestRing", EquipedLocation::Ring1, 1000);
    EntityClient* ring = mirror("TestRing");
    ring->itemValue = 10;
    ring->keys.itemLevel = 2;
    EXPECT_FALSE(ring->isJunkItem()) << "the second ring place is free";
    // The cheaper ring is now worth 100, and the value of 10 lies below a quarter of that, so the
    // same ring becomes junk.
    wear("TestRing", EquipedLocation::Ring2, 100);
    EXPECT_TRUE(ring->isJunkItem());
    ring->itemValue = 60;
    EXPECT_FALSE(ring->isJunkItem()) << "above half of the cheaper ring";
}

TEST_F(EntityQueriesTest, TheQuestionsOfTheTable) {
    EntityClient* giver = mirror("TestQuestGiver");
    // The hero holds neither quest and the client knows neither yet, so the giver has something to
    // offer while nothing can be found or counted as relevant.
    giver->offeredQuests = {5, 6};
    EXPECT_TRUE(giver->hasQuestToOffer());
    EXPECT_FALSE(giver->isQuestRelevant());
    EXPECT_EQ(giver->findOfferedQuest(), nullptr);
    auto quest = std::make_unique<QuestClient>();
    quest->questId = 6;
    // The plain pointer is taken before the move empties the unique_ptr. The object itself stays
    // where it is, so the address can be compared with what findOfferedQuest returns.
    const QuestClient* offered = quest.get();
    gGameClient->quests.push_back(std::move(quest));
    EXPECT_EQ(giver->findOfferedQuest(), offered);
    EXPECT_FALSE(giver->isQuestRelevant()) << "offered, not held";
    // The third place is used on purpose of the search: the quest counts as held wherever it
    // stands in the hero's slots.
    hero().questSlots[2] = 6;
    EXPECT_TRUE(giver->isQuestRelevant());
    EXPECT_TRUE(giver->hasQuestToOffer()) << "quest 5 is still not held";
    // With quest 5 gone from the offer, only the held quest 6 is left, so nothing new remains to
    // be offered.
    giver->offeredQuests = {6};
    EXPECT_FALSE(giver->hasQuestToOffer());
    giver->covenant = kNeutral;
    giver->offeredQuests = {5};
    EXPECT_FALSE(giver->hasQuestToOffer()) << "only people without a covenant offer";

    EntityClient* blade = mirror("TestBlade");
    // A fully faded in item is drawn at 0.75, whereas the knight below reaches 1. With a fade of 0
    // the item's value falls to 0 and it stops being interactive.
    EXPECT_FLOAT_EQ(blade->getHealthAlpha(), 0.75f);
    EXPECT_TRUE(blade->canBePickedUp());
    EXPECT_TRUE(blade->isInteractive(true));
    EXPECT_FALSE(blade->isInteractive(false));
    blade->fadeIn = 0.0f;
    EXPECT_FLOAT_EQ(blade->getHealthAlpha(), 0.0f);
    EXPECT_FALSE(blade->isInteractive(true));

    EntityClient* knight = mirror("TestKnight", kOwn);
    EXPECT_FLOAT_EQ(knight->getHealthAlpha(), 1.0f);
    EXPECT_TRUE(knight->isOnPlayerSide());
    EXPECT_TRUE(knight->isAllyOfPlayer());
    EXPECT_FALSE(knight->isPartyMemberEntity());
    hero().party = {1, 2, 3, 4, knight->entityNumber()};
    EXPECT_FALSE(knight->isPartyMemberEntity()) << "only the first four slots are the party";
    hero().party = {knight->entityNumber()};
    EXPECT_TRUE(knight->isPartyMemberEntity());
    knight->covenant = kFoe;
    // The party is emptied together with the change of covenant, so that the answers below cannot
    // come from membership.
    hero().party.clear();
    EXPECT_FALSE(knight->isOnPlayerSide());
    withEffects(knight, {"TestProvoke"});
    EXPECT_FALSE(knight->isAllyOfPlayer());

    EntityClient* beast = mirror("TestBeast");
    EXPECT_TRUE(beast->isShownOnMiniMap(false));
    // Death alone takes the beast off the map; nothing else about the mirror changes between the
    // two checks.
    beast->setHealth(0);
    EXPECT_FALSE(beast->isShownOnMiniMap(false));
    EntityClient* gate = mirror("TestGate");
    EXPECT_FALSE(gate->isShownOnMiniMap(false)) << "HideFromMiniMap";
    // The attack cursor counts only when asked for: a person of a covenant
    // at war offers it without CanAttack.
    EntityClient* foe = mirror("TestKnight", kFoe);
    EXPECT_FALSE(foe->isAttackable(false));
    EXPECT_TRUE(foe->isAttackable(true));
    // Asking for the attack cursor does not help here, because a meek beast offers cursor 0, as
    // the cursor table expects.
    EXPECT_FALSE(mirror("TestMeekBeast")->isAttackable(true));
}
}  // namespace
