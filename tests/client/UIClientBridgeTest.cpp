// The client's answers to the interface: names from other machines shown as
// plain text, and the one folder of a user's character files.
#include <gtest/gtest.h>

#include <string>

#include "client/ClientSystem.h"
#include "client/UIClientBridge.h"
#include "client/UserFiles.h"
#include "support/TestSupport.h"

TEST(UserFiles, ATypedNameStaysInTheCharacterFolder) {
    const std::pair<const char*, const char*> rows[] = {
        {"Keep", "chars/Keep.wld"},
        {"../../etc/passwd", "chars/etcpasswd.wld"},
        {"..\\up", "chars/up.wld"},
        {"C:evil", "chars/Cevil.wld"},
        {"^c001$$Quit$$", "chars/Quit.wld"},
        {"", "chars/Player.wld"},  // the shared cleaning names the nameless
        {"..", "chars/_.wld"},
    };
    for (const auto& [name, path] : rows) EXPECT_EQ(characterFilePath(name, ".wld"), path) << name;
}

TEST(UIClientBridge, PeersNamesShowAsPlainText) {
    SystemsEnvironment env(databaseSetup(fixturePath("client/creation"), {"clientHost"}));
    ASSERT_TRUE(uiClientInstalled());
    PlayerListEntry entry;
    entry.entity = 12;
    entry.name = "^c001$$Quit$$";
    entry.heroLevel = 4;
    gClientSystem->playerList.slots.push_back(entry);
    UIClientAccess& client = uiClient();
    EXPECT_EQ(client.text(UIText::PlayerListName, 0, 0, {}), "Quit");
    EXPECT_EQ(client.text(UIText::PlayerNameByEntity, 12, 0, {}), "Quit");
    EXPECT_EQ(client.number(UINumber::PlayerEntityOfSlot, 0, 0, {}), 12);
    EXPECT_EQ(client.number(UINumber::PlayerEntityOfSlot, 1, 0, {}), -1);
    EXPECT_EQ(client.number(UINumber::PlayerLevelOfSlot, 0, 0, {}), 4);
    EXPECT_EQ(client.characterPath("../x", ".cov"), "chars/x.cov");
    // Without a hero the hero's questions give the missing answers.
    EXPECT_FALSE(client.hasHero());
    EXPECT_EQ(client.number(UINumber::QuestSlotId, 7, 0, {}), -1);
    EXPECT_EQ(client.number(UINumber::EquipmentState, 99, 0, {}), 0);
}
