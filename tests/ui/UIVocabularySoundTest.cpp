// The rescue command over a sound driver that records what it is asked to
// play: the rescue sound starts for the selected entity whether or not the
// entity has a rescue text, and a second rescue replaces the first.
#include <gtest/gtest.h>

#include <string>

#include "engine/console/CommandSystem.h"
#include "engine/data/Database.h"
#include "sound/SoundTestSupport.h"
#include "support/UIStandInClient.h"
#include "ui/core/UISystem.h"
#include "ui/widgets/UIClientAccess.h"
#include "ui/widgets/UINameTables.h"

namespace {
// The channels that play for the owner under the rescue's id.
int32_t rescueChannels(int32_t owner) {
    int32_t n = 0;
    for (const SoundChannel& channel : gSoundSystem->channels)
        n += channel.inUse && channel.owner == owner && channel.key == -3 ? 1 : 0;
    return n;
}
}  // namespace

TEST(VocabularySound, TheRescueSoundStartsWithOrWithoutARescueText) {
    soundtest::SoundRows rows(10, {"database", "ui"});
    ASSERT_TRUE(rows.writeAsset("Sounds/rescue.wav", soundtest::waveFile(1, 16, 22050, 4410)));
    ASSERT_TRUE(
        rows.writeAsset("Database/rescue.gdb",
                        "Freed {\n    RescueSound \"Sounds/rescue.wav\"\n}\n"
                        "Told {\n    RescueTextFile \"Text/told.txt\"\n    RescueSound \"Sounds/rescue.wav\"\n}\n"
                        "Quiet {\n    RescueTextFile \"Text/quiet.txt\"\n}\n"
                        "Missing {\n    RescueSound \"Sounds/none.wav\"\n}\n"));
    gDatabase->loadFile("rescue.gdb", -1, -1);
    gUISystem->initialize();
    UIStandInClient client;
    setUIClientAccess(&client);

    struct Row {
        const char* entry;
        int32_t owner;
        const char* storyText;  // after the command, from "before"
        int32_t started;        // sources the driver started
        int32_t playing;        // the owner's rescue channels afterwards
    };
    const Row rows_[] = {
        {"Freed", 42, "before", 1, 1},         {"Told", 43, "Text/told.txt", 1, 1},
        {"Told", 43, "Text/told.txt", 1, 1},  // again: the first is stopped
        {"Quiet", 44, "Text/quiet.txt", 0, 0}, {"Missing", 45, "before", 0, 0},
    };
    for (const Row& row : rows_) {
        gUISystem->storyText = "before";
        UIEntityInfo e;
        e.number = row.owner;
        e.definition = gDatabase->findEntry(row.entry);
        ASSERT_NE(e.definition, nullptr) << row.entry;
        client.entities[UIEntity::Selected] = e;
        const size_t before = rows.driver->played.size();
        gCommandSystem->executeLine("showRescueText", true);
        gResourceSystem->waitUntilLoaded();
        rows.frame();
        EXPECT_EQ(gUISystem->storyText, row.storyText) << row.entry;
        EXPECT_EQ(int32_t(rows.driver->played.size() - before), row.started) << row.entry;
        EXPECT_EQ(rescueChannels(row.owner), row.playing) << row.entry;
        if (row.started == 1) {
            const int32_t source = rows.driver->played.back();
            ASSERT_NE(rows.channelOf(source), nullptr) << row.entry;
            EXPECT_EQ(rows.channelOf(source)->owner, row.owner) << row.entry;
            EXPECT_FALSE(rows.driver->at(source).loop) << row.entry;
        }
    }
    // Nothing selected: nothing plays, the text stays.
    client.entities.clear();
    const size_t before = rows.driver->played.size();
    gCommandSystem->executeLine("showRescueText", true);
    rows.frame();
    EXPECT_EQ(rows.driver->played.size(), before);
    EXPECT_EQ(gUISystem->storyText, "before");
    setUIClientAccess(nullptr);
}
