// A user and a hero made through the front end's commands on the sample
// content play, save and quit; a second run on the same user folder resumes
// the hero as she was. Each class's new hero names preview gear that loads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/ClientSystem.h"
#include "client/GameClient.h"
#include "client/PlayerClient.h"
#include "client/UserProfile.h"
#include "driver/Driver.h"
#include "engine/console/CommandSystem.h"
#include "engine/console/UserVarSystem.h"
#include "engine/data/Database.h"
#include "engine/data/DatabaseEntry.h"
#include "engine/resources/MeshResource.h"
#include "engine/resources/ModelResource.h"
#include "engine/resources/ResourceSystem.h"
#include "engine/resources/Shader.h"
#include "engine/resources/Skin.h"
#include "graphics/shaders/ShaderStage.h"
#include "netplay/ServerHost.h"
#include "server/Diplomacy.h"
#include "server/Game.h"
#include "shared/InventoryBase.h"
#include "support/TestSupport.h"
#include "ui/core/UISystem.h"
#include "ui/widgets/UIWidget.h"
#include "worldgen/World.h"

namespace {
const std::string kContent = std::string(THORNVALE_SOURCE_DIR) + "/content";

// What the resume test compares between its two runs. It is copied out while a run is going, so it
// can still be read once runDriver has returned. Left at its defaults, with no stats, it means
// that no hero was found.
struct HeroState {
    std::vector<int32_t> stats;
    int32_t items = 0;
    WorldPosition position;
    int32_t facing = -1;
    std::string user;
};

// Reads the running game's globals, so it is called from an afterFrame callback. Without a client
// system or a hero it gives back the defaults instead of failing; the caller notices by the empty
// stats.
HeroState heroState() {
    HeroState s;
    const PlayerClient* hero = gClientSystem ? gClientSystem->hero.get() : nullptr;
    if (!hero) return s;
    for (int32_t i = 0; i < 135; ++i) s.stats.push_back(hero->stats.get(i));
    // One total over groups 0 to 35: it shows that items were lost or gained, not in which group.
    for (int32_t g = 0; g < 36; ++g) s.items += hero->inventory->countItems(g);
    s.position = hero->position();
    s.facing = hero->facing();
    s.user = gGameClient ? gGameClient->getUserName() : std::string();
    return s;
}

// The folder comes from the run's own result, so each run's log is read from where that run wrote
// it.
std::string logOf(const DriverResult& result) { return readWholeFile(result.writableUserFolder + "/log.txt"); }
}  // namespace

// The first run sends the front end's lines, takes a snapshot of the hero and saves; the second
// names the same hero, starts from the saved files and must arrive at an equal snapshot.
TEST(CharactersDriver, AHeroMadeInTheFrontEndIsSavedAndResumedWhole) {
    // Both runs share one user folder, gone with the test.
    const TempFolder home("thornvale-data-");
    DriverOptions first;
    first.baseFolder = kContent;
    first.dataHome = home.path;
    // Must stay above 300, the frame whose callback takes the snapshot and sends saveAndExit.
    first.frames = 310;
    HeroState saved;
    // The menus' lines are internal: they run as the menus run them.
    const std::vector<std::string> frontEnd = {"setUserVar NewUserName Tester",   "newUser",
                                               "setUserVar PlayerName Ann",       "setUserVar CovenantName Thorns",
                                               "updateNewCharacterClass Warrior", "start both 0 0"};
    // One line goes out per frame, so each has a frame to take effect before the next. The six
    // lines use frames 0 to 5, which leaves the game almost 300 frames to run before the snapshot.
    first.afterFrame = [&](int frame) {
        if (frame < int(frontEnd.size())) gCommandSystem->executeLine(frontEnd[size_t(frame)], true);
        if (frame != 300) return;
        // The snapshot comes before saveAndExit, while the hero is still there to be read.
        saved = heroState();
        gCommandSystem->executeLine("saveAndExit", true);
    };
    const DriverResult one = runDriver(first);
    ASSERT_EQ(one.exitCode, 0);
    // Guards the comparisons further down: with no hero at frame 300 the snapshot would hold only
    // defaults, and two empty snapshots would compare equal.
    ASSERT_FALSE(saved.stats.empty());
    EXPECT_EQ(saved.user, "Tester");
    const std::string chars = one.writableUserFolder + "/chars/";
    // The hero's and the user's file names follow from the names typed above, Ann and Tester;
    // renaming either means changing this list too.
    for (const char* file : {"Ann.chr", "Ann.his", "Tester.usr", "global.sav", "covenant.sav"})
        EXPECT_FALSE(readWholeFile(chars + file).empty()) << file;
    const std::string firstLog = logOf(one);
    // Neither marker may appear anywhere in the log; on a failure the whole log is printed, to
    // show the line that carried it.
    EXPECT_EQ(firstLog.find("^c005"), std::string::npos) << firstLog;
    EXPECT_EQ(firstLog.find("^c001"), std::string::npos) << firstLog;

    DriverOptions second;
    second.baseFolder = kContent;
    // The same data folder as the first run's, which is how the saved files reach this one.
    second.dataHome = one.dataHome;
    second.frames = 40;
    HeroState resumed;
    // No line here names the user: the Tester expected below has to come from what the first run
    // left on disk. The hero is named first, then parsed, then started, in frames 0, 1 and 2.
    const std::vector<std::string> play = {"setUserVar PlayerName Ann", "parseCharacter", "start both 1 0"};
    second.afterFrame = [&](int frame) {
        if (frame < int(play.size())) gCommandSystem->executeLine(play[size_t(frame)], true);
        // 28 frames after the start line and well before the run's 40 frames are over.
        if (frame == 30) resumed = heroState();
    };
    const DriverResult two = runDriver(second);
    ASSERT_EQ(two.exitCode, 0);
    EXPECT_EQ(resumed.user, "Tester");
    // Compares all 135 values and their order; a difference in a single stat fails.
    EXPECT_EQ(resumed.stats, saved.stats);
    EXPECT_EQ(resumed.items, saved.items);
    EXPECT_EQ(resumed.position.level, saved.position.level);
    // The coordinates may differ by a few units in the last place, as EXPECT_FLOAT_EQ allows;
    // level and facing must match exactly.
    EXPECT_FLOAT_EQ(resumed.position.x, saved.position.x);
    EXPECT_FLOAT_EQ(resumed.position.y, saved.position.y);
    EXPECT_EQ(resumed.facing, saved.facing);
    const std::string secondLog = logOf(two);
    EXPECT_EQ(secondLog.find("^c005"), std::string::npos) << secondLog;
    EXPECT_EQ(secondLog.find("^c001"), std::string::npos) << secondLog;
}

namespace {
// Every surface of a skin shows an image through its shader.
void expectSkinShows(Skin* skin, size_t surfaces) {
    // A failed assertion leaves only this helper, not the test that called it, so the caller goes
    // on with its next check.
    ASSERT_NE(skin, nullptr);
    // The expected count is that of the mesh the skin is worn on, so a surface left out of the
    // skin fails even when the others are fine.
    EXPECT_EQ(skin->surfaces.size(), surfaces);
    for (const SkinSurface& surface : skin->surfaces) {
        SCOPED_TRACE(surface.shaderName);
        // The cast gives null both for a shader that isn't there and for a resource of another
        // type, so the one assertion covers both.
        auto* shader = dynamic_cast<Shader*>(surface.shader.get());
        ASSERT_NE(shader, nullptr);
        // Has to come before front(), which is undefined on an empty list. Only the first stage's
        // texture is looked at.
        ASSERT_FALSE(stagesOf(*shader).empty());
        EXPECT_NE(stagesOf(*shader).front().texture.get(), nullptr);
    }
}

// A still model of one mesh and its skin: the gear.
void expectGearLoads(const std::string& name) {
    SCOPED_TRACE(name);
    ResourceHandle handle;
    gResourceSystem->request(name, handle);
    // Looked up straight after the request, with no frame in between: the model must be present by
    // then, and a resource of another kind fails as null.
    auto* model = dynamic_cast<ModelResource*>(gResourceSystem->getResourceIfPresent(handle.index));
    ASSERT_NE(model, nullptr);
    ASSERT_NE(model->mesh(), nullptr);
    EXPECT_GT(model->animationCount(), 0);
    expectSkinShows(model->skin(), size_t(model->mesh()->surfaceCount()));
}
}  // namespace

// All the checks run inside the callback of frame 0, where the systems are up; the log is read
// after the run.
TEST(CharactersDriver, EachClasssNewHeroNamesPreviewGearThatLoads) {
    const std::string male = "Models/Players/maleHuman/newCharacter",
                      female = "Models/Players/femaleHuman/newCharacter";
    // One row holds the input, a class line with its two trees, and the gear expected from it.
    // Each row is tried for both genders; of the expected values only the skin's folder depends on
    // the gender.
    struct Case {
        const char* classLine;
        const char* trees[2];  // the hybrid's chosen trees
        const char* weapon;
        const char* bow;
        const char* shield;
        // Goes between the gender's path and the extension: Plate for a male gives
        // Models/Players/maleHuman/newCharacterPlate.skn.
        const char* armour;  // the skin's kind
        const char* shoulders;
        const char* helmet;
    };
    // Every weapon, the shield and every armour of the new hero's choice.
    const std::vector<Case> cases = {
        {"Warrior",
         {"", ""},
         "Models/weapons/axe1_cleaver.mdl",
         "",
         "Models/Armor/kiteshield.mdl",
         "Plate",
         "Models/Armor/shouldersPlateFull.mdl",
         "Models/Armor/helmetPlateFull.mdl"},
        {"Pathfinder",
         {"TreeBulwark", "TreeWarcry"},
         "Models/weapons/swords1_long.mdl",
         "",
         "Models/Armor/kiteshield.mdl",
         "Plate",
         "Models/Armor/shouldersPlateFull.mdl",
         "Models/Armor/helmetPlateFull.mdl"},
        {"Rogue",
         {"", ""},
         "",
         "Models/weapons/bows_flatbow.mdl",
         "",
         "Leather",
         "Models/Armor/shouldersLeatherHard.mdl",
         "Models/Armor/helmetLeatherHard.mdl"},
        {"Pathfinder",
         {"TreeShadow", "TreeKnavery"},
         "Models/weapons/dagger_dirk.mdl",
         "",
         "",
         "Leather",
         "Models/Armor/shouldersLeatherHard.mdl",
         "Models/Armor/helmetLeatherHard.mdl"},
        {"Priest",
         {"", ""},
         "Models/weapons/maces1_mace.mdl",
         "",
         "Models/Armor/kiteshield.mdl",
         "Mail",
         "Models/Armor/shouldersMailChain.mdl",
         "Models/Armor/helmetMailChain.mdl"},
        {"Mage", {"", ""}, "Models/weapons/staffs_war.mdl", "", "", "Cloth", "", ""},
    };
    DriverOptions options;
    options.baseFolder = kContent;
    options.frames = 2;
    // Counts the combinations that reach the end of the loop body. A failed assertion in the
    // callback returns from the callback alone, and the count then falls short.
    int32_t checked = 0;
    options.afterFrame = [&](int frame) {
        if (frame != 0) return;
        for (const Case& c : cases) {
            for (const char* gender : {"Male", "Female"}) {
                SCOPED_TRACE(std::string(c.classLine) + " " + gender + " " + c.trees[0]);
                // Trees and gender are set before the class line, which works from them: the two
                // Pathfinder rows send the same line and differ only in their trees, yet expect
                // Plate and Leather. Setting them for every row also keeps one row's trees from
                // reaching the next.
                gUserVarSystem->setTextByName("HybridTree1", c.trees[0]);
                gUserVarSystem->setTextByName("HybridTree2", c.trees[1]);
                gUserVarSystem->setTextByName("PlayerGender", gender);
                gCommandSystem->executeLine(std::string("updateNewCharacterClass ") + c.classLine, true);
                const auto var = [](const char* name) { return gUserVarSystem->textByName(name); };
                const bool isMale = std::string(gender) == "Male";
                // Class and gender are joined without a space, as in MageFemale.
                EXPECT_EQ(var("PlayerClass"), std::string(c.classLine) + gender);
                EXPECT_EQ(var("NewCharacterWeaponModel"), c.weapon);
                EXPECT_EQ(var("NewCharacterBowModel"), c.bow);
                EXPECT_EQ(var("NewCharacterShieldModel"), c.shield);
                EXPECT_EQ(var("NewCharacterSkin"), (isMale ? male : female) + c.armour + ".skn");
                EXPECT_EQ(var("NewCharacterShouldersModel"), c.shoulders);
                EXPECT_EQ(var("NewCharacterHelmetModel"), c.helmet);

                // The body takes the skin over its own mesh's surfaces.
                ResourceHandle body, skin;
                gResourceSystem->request(var("NewCharacterModel"), body);
                auto* model = dynamic_cast<ModelResource*>(gResourceSystem->getResourceIfPresent(body.index));
                ASSERT_NE(model, nullptr);
                ASSERT_NE(model->mesh(), nullptr);
                gResourceSystem->request(var("NewCharacterSkin"), skin);
                expectSkinShows(dynamic_cast<Skin*>(gResourceSystem->getResourceIfPresent(skin.index)),
                                size_t(model->mesh()->surfaceCount()));
                // A piece whose variable is empty is not worn and is skipped; the comparisons
                // above have already settled which ones may be.
                for (const char* gear : {"NewCharacterWeaponModel", "NewCharacterBowModel", "NewCharacterShieldModel",
                                         "NewCharacterShouldersModel", "NewCharacterHelmetModel"})
                    if (!var(gear).empty()) expectGearLoads(var(gear));
                ++checked;
            }
        }
    };
    const DriverResult result = runDriver(options);
    EXPECT_EQ(result.exitCode, 0);
    // Six rows and two genders make 12. Less means that the callback stopped early or never ran.
    EXPECT_EQ(checked, int32_t(cases.size() * 2));
    const std::string log = logOf(result);
    // Catches trouble that the run itself survives, such as a file that failed to load without
    // changing the exit code.
    for (const char* trouble : {"Couldn't", "doesn't exist", "has no resource kind", "damaged", "Unknown"})
        EXPECT_EQ(log.find(trouble), std::string::npos) << trouble << "\n" << log;
}

// The new world's menu on the sample content: its Start starts the game and
// sends the set-up's NewWorld line, from which the server builds the world
// again, with the chosen values; the hero plays on in it, and the user's
// profile joined under the user's name.
TEST(CharactersDriver, TheNewWorldMenusStartBuildsTheWorldFromTheChosenValues) {
    DriverOptions options;
    options.baseFolder = kContent;
    // Fourteen lines fill frames 0 to 13, the click comes at frame 14 and the results are read at
    // frame 80, so the run must last beyond that.
    options.frames = 90;
    const std::vector<std::string> frontEnd = {"setUserVar NewUserName Tester",
                                               "newUser",
                                               "setUserVar PlayerName Bea",
                                               "setUserVar CovenantName Reeds",
                                               "updateNewCharacterClass Warrior",
                                               "setUserVar CovenantStartingLevel 2",
                                               "setUserVar CovenantDifficultyLevel Hard",
                                               "setUserVar WorldDifficultyLevel Champion",
                                               "setUserVar NumCovenants 2",
                                               "setUserVar MonsterStartingLevel 9",
                                               "pushMenu NewCharacter",
                                               "setUserVar PlayerClassBase Pathfinder",
                                               "popMenu NewCharacter",
                                               "pushMenu NewWorld"};
    // Derived from the list, so adding a line moves the click along with it; it must stay well
    // below frame 80.
    const int clickFrame = int(frontEnd.size());
    std::vector<std::string> queued;
    int32_t firstSeed = 0;
    // The -1s differ from the expected 1 and 2, so a world or game that is missing at frame 80
    // fails the checks.
    int32_t laterSeed = 0, difficulty = -1, rivals = -1;
    bool playing = false;
    std::vector<std::string> joined;
    bool lockedBefore = false, openAfter = false;
    std::string unlocksText;
    // The hybrid's tree lists show only while the hybrid class is chosen.
    std::vector<bool> treeListShown;
    size_t treeRows = 0;
    const auto treeList = [] { return gUISystem ? gUISystem->findWidgetIn("NewCharacter", "HybridTree1") : nullptr; };
    options.afterFrame = [&](int frame) {
        // Runs before the popMenu line of this same frame, while the NewCharacter menu is still up
        // and the Pathfinder choice of the frame before holds. The list's visibility is noted once
        // with that class and once after the change to Warrior, hence the expected true, false.
        if (frame < clickFrame && frontEnd[size_t(frame)] == "popMenu NewCharacter") {
            UIWidget* trees = treeList();
            treeListShown.push_back(trees && trees->isVisible(true));
            gCommandSystem->executeLine("setUserVar PlayerClassBase Warrior", true);
            treeListShown.push_back(trees && trees->isVisible(true));
            std::vector<ListEntry> rows;
            gCommandSystem->fillList(rows, "getHybridTreeNames");
            treeRows = rows.size();
        }
        if (frame < clickFrame) gCommandSystem->executeLine(frontEnd[size_t(frame)], true);
        if (frame == clickFrame) {
            UIWidget* start = gUISystem ? gUISystem->findWidgetIn("NewWorld", "Start") : nullptr;
            // On failure this returns from the callback only; the run goes on, and the checks on
            // the queued line and the first seed fail after it.
            ASSERT_NE(start, nullptr);
            start->click(0, true);
            start->click(0, false);
            // Copied in the same callback as the click, before a later frame can empty the
            // channel. The seed is taken here too, as that of the world before the NewWorld line
            // has been carried out.
            for (const TextCommand& c : gClientSystem->channel.outgoing()) queued.push_back(c.line);
            firstSeed = gWorld ? gWorld->seed : 0;
        }
        if (frame != 80) return;
        laterSeed = gWorld ? gWorld->seed : 0;
        difficulty = gWorld ? gWorld->difficulty : -1;
        rivals = gGame ? gGame->diplomacy().aiCovenantCount() : -1;
        playing =
            gClientSystem && gClientSystem->inGame && gClientSystem->hero && gClientSystem->hero->position().level >= 0;
        // Collects the names from the first four slots, skipping those without a connection.
        // Exactly one is expected, so a second player or a name other than the user's fails.
        if (gServerHost)
            for (int32_t slot = 0; slot < 4; ++slot)
                if (NetConnection* c = gServerHost->connectionAt(slot)) joined.push_back(c->name());
        // What the adventure's win grants opens the hybrid class to the user.
        const DatabaseEntry* hybrid = gDatabase ? gDatabase->findEntry("Pathfinder") : nullptr;
        // Read before the unlock lines below and again after them, within one callback, so the
        // unlocking has to take effect at once. If the database has no such entry both flags stay
        // false and the test fails.
        lockedBefore = hybrid && !gGameClient->isUnlocked(hybrid);
        if (gWorld)
            for (const std::string& name : gWorld->unlockOnWin) gCommandSystem->executeLine("unlock " + name, true);
        openAfter = hybrid && gGameClient->isUnlocked(hybrid);
        if (UserProfile* profile = UserProfile::current()) unlocksText = profile->getNewUnlocksText();
    };
    const DriverResult result = runDriver(options);
    ASSERT_EQ(result.exitCode, 0);
    EXPECT_EQ(treeListShown, (std::vector<bool>{true, false}));
    EXPECT_EQ(treeRows, 12u) << "the four classes' trees";
    // The whole list is compared, so Start may queue this line and nothing else. Its values are
    // those set above: level 2, Hard, Champion, 2 covenants and monster level 9.
    EXPECT_EQ(queued, std::vector<std::string>{"NewWorld 2 Hard Champion 2 9"});
    // Shows that a world already existed at the click; without it the seeds could differ merely
    // because the first was never read.
    EXPECT_NE(firstSeed, 0);
    EXPECT_NE(laterSeed, firstSeed) << "the world was built again";
    EXPECT_EQ(difficulty, 1) << "Champion";
    EXPECT_EQ(rivals, 2);
    EXPECT_TRUE(playing);
    EXPECT_EQ(joined, std::vector<std::string>{"Tester"});
    EXPECT_TRUE(lockedBefore);
    EXPECT_TRUE(openAfter);
    EXPECT_NE(unlocksText.find("$$ClassUnlock"), std::string::npos) << unlocksText;
    const std::string log = logOf(result);
    EXPECT_EQ(log.find("^c005"), std::string::npos) << log;
    EXPECT_EQ(log.find("^c001"), std::string::npos) << log;
    EXPECT_EQ(log.find("Could not find"), std::string::npos) << log;
}
