// The real start-up on the sample content: every chest, torch, door and
// trigger entry names a model that holds each clip its class plays, and the
// log stays clean.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/Driver.h"
#include "engine/core/StringUtils.h"
#include "engine/data/Database.h"
#include "engine/data/DatabaseEntry.h"
#include "gamedata/EntryReader.h"
#include "server/Entity.h"
#include "support/TestSupport.h"

namespace {

TEST(WorldObjectModelsDriver, EveryChestTorchDoorAndTriggerModelHasTheClipsItsClassPlays) {
    // The checks run inside the driver's frame callback, while the database it started is still
    // up. ASSERT in the lambda leaves the callback alone, so the code after runDriver still runs
    // and reports its own counts.
    DriverOptions options;
    options.baseFolder = std::string(THORNVALE_SOURCE_DIR) + "/content";
    options.frames = 3;
    int32_t chests = 0, torches = 0, doors = 0, triggers = 0;
    options.afterFrame = [&](int frame) {
        // Three frames are run but the entries are walked in one, so each entry is counted once.
        if (frame != 1) return;
        ASSERT_NE(gDatabase, nullptr);
        for (int32_t position = 0; position < gDatabase->entryCount(); ++position) {
            DatabaseEntry* entry = gDatabase->entryAt(position);
            const EntryReader r(entry);
            if (!r.hasEntry()) continue;
            const std::string type = r.getString("ObjectType");
            const bool chest = compareNoCase(type, "Chest") == 0, torch = compareNoCase(type, "Torch") == 0;
            const bool door = compareNoCase(type, "Door") == 0, trigger = compareNoCase(type, "Trigger") == 0;
            // An entry marked BaseOnly is skipped before its model is looked at, so it may lack a
            // ModelName.
            if ((!chest && !torch && !door && !trigger) || r.getBool("BaseOnly")) continue;
            const std::string model = r.getString("ModelName");
            ASSERT_FALSE(model.empty()) << entry->name;
            // A bare local Entity, never put in the game's table, is enough to load the model and
            // look up its clips.
            Entity shown;
            shown.setModel(model);
            ASSERT_NE(shown.getModelResource(), nullptr) << entry->name << " " << model;
            std::vector<const char*> clips;
            if (torch) {
                clips = {"idle", "off"};
            } else if (door) {
                clips = {"closed", "opening", "open", "closing", "breaking", "broken"};
            } else if (trigger) {
                clips = {"idleOff", "idleOn", "triggered"};
            } else {
                clips = {"closed", "opening", "open", "break", "broken"};
                // A chest that can attack and is not a usable object needs a standing clip as
                // well.
                if (r.getBool("CanAttack") && !r.getBool("UsableObject")) clips.push_back("idle");
            }
            for (const char* clip : clips) EXPECT_GE(shown.findAnimation(clip), 0) << entry->name << " " << clip;
            (chest ? chests : torch ? torches : door ? doors : triggers) += 1;
        }
    };
    DriverResult result = runDriver(options);
    EXPECT_EQ(result.exitCode, 0);
    // Lower bounds, so that the loop cannot pass by finding no entries of a kind.
    EXPECT_GE(chests, 10);
    EXPECT_GE(torches, 3);
    EXPECT_GE(doors, 4);
    EXPECT_GE(triggers, 1);
    const std::string log = readWholeFile(result.writableUserFolder + "/log.txt");
    // The search is case sensitive, hence both spellings.
    for (const char* trouble : {"Warning", "WARNING", "Error", "ERROR", "Couldn't"})
        EXPECT_EQ(log.find(trouble), std::string::npos) << trouble << "\n" << log;
}

}  // namespace
