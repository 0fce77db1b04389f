// The quests' bookkeeping: the book owns its quests, passes the world's
// events on to every one of them, and gives an item to one quest only, those
// the finder must do before optional ones.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "gamedata/NameTables.h"
#include "gamedata/QuestDefinition.h"
#include "server/Actor.h"
#include "server/Game.h"
#include "server/Player.h"
#include "server/Quest.h"
#include "server/QuestBook.h"
#include "server/Sentient.h"
#include "support/TestSupport.h"

namespace {

// A quest that wants every item, names the NPCs it holds and notes the
// events it heard.
class NotingQuest : public Quest {
public:
    bool isQuestItem(const ItemBase*) const override { return true; }
    bool concernsNpc(const Actor* npc) const override { return npc == held; }
    void onPestCrushed(Entity*, Player*) override { ++pests; }
    void onNpcFed(Entity*, ItemBase*, Entity*) override { ++feeds; }
    void onTriggerFired(Entity*, const std::string& name) override { triggers.push_back(name); }

    const Actor* held = nullptr;
    int32_t pests = 0;
    int32_t feeds = 0;
    std::vector<std::string> triggers;
};

class QuestBookTest : public ::testing::Test {
protected:
    QuestBookTest() : env_(rowsOnly({"listeners", "events", "uservars", "random", "game"})) {}

    static NotingQuest* add(int32_t type, const QuestDefinition* definition, int32_t level = 1) {
        auto* quest = new NotingQuest();
        quest->questType = type;
        quest->definition = definition;
        quest->level = level;
        quest->goal = 2;
        gGame->quests().addQuest(quest);
        return quest;
    }

    SystemsEnvironment env_;
};

TEST_F(QuestBookTest, AnItemGoesToOneQuestRequiredBeforeOptional) {
    QuestDefinition optional;
    optional.optional = true;
    QuestDefinition required;
    NotingQuest* inactive = add(QuestType::Trigger, &required, -1);
    NotingQuest* first = add(QuestType::Trigger, &optional);
    NotingQuest* second = add(QuestType::Trigger, &required);
    QuestBook& book = gGame->quests();
    struct Offer {
        int32_t optionalProgress, requiredProgress;
    };
    // The required quest takes the item until its goal, then stays its
    // taker: a full quest is still offered first.
    for (const Offer& expected : {Offer{0, 1}, Offer{0, 2}, Offer{0, 2}}) {
        EXPECT_TRUE(book.offerItemToQuests(nullptr, nullptr));
        EXPECT_EQ(first->progress, expected.optionalProgress);
        EXPECT_EQ(second->progress, expected.requiredProgress);
    }
    EXPECT_EQ(inactive->progress, 0);
    book.clear();
    EXPECT_TRUE(book.all().empty());
    EXPECT_FALSE(book.offerItemToQuests(nullptr, nullptr));
}

TEST_F(QuestBookTest, HooksReachEveryQuestAndOnlyHoldingKindsHoldAnNpc) {
    QuestDefinition plain;
    auto held = std::make_unique<Actor>();
    const Actor* npc = held.get();
    NotingQuest* trigger = add(QuestType::Trigger, &plain);
    NotingQuest* kidnapping = add(QuestType::Kidnapping, &plain);
    NotingQuest* other = add(QuestType::KillMonsterGroup, &plain);
    other->held = npc;
    QuestBook& book = gGame->quests();

    EXPECT_EQ(book.findQuestForNpc(npc), nullptr);
    kidnapping->held = npc;
    EXPECT_EQ(book.findQuestForNpc(npc), kidnapping);

    book.onPestCrushed(nullptr, nullptr);
    // A feeding without all three parties reaches no quest.
    book.onNpcFed(held.get(), nullptr, held.get());
    for (const NotingQuest* quest : {trigger, kidnapping, other}) {
        EXPECT_EQ(quest->pests, 1);
        EXPECT_EQ(quest->feeds, 0);
    }
    book.fireTrigger(nullptr, nullptr, "Bell");
    EXPECT_EQ(trigger->triggers, (std::vector<std::string>{"Bell"}));
    EXPECT_TRUE(kidnapping->triggers.empty());
    gGame->clear();
}

}  // namespace
