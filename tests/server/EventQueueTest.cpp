// The Game's queue of timed events: delays, cancelling, finding, removal of
// the target and events queued while the queue runs.
#include <gtest/gtest.h>

#include <memory>

#include "engine/data/Event.h"
#include "engine/data/EventSystem.h"
#include "server/Entity.h"
#include "server/EventQueue.h"
#include "server/Game.h"
#include "support/TestSupport.h"

namespace {

// Drives the timed-event queue by hand, with chosen durations in place of real ticks. Events are
// drawn from gEventSystem's pool, handed to a queue with a target and a delay, then delivered or
// returned to the pool as processTimedEvents receives elapsed seconds. The first three tests use
// the queue inside gGame and read the outcome from its entities; the last builds its own queue and
// watches the pool's size. A new environment is built for each test.
class EventQueueTest : public ::testing::Test {
protected:
    // Static because it runs in the constructor's initializer list, before env_ exists.
    static SystemsSetup setup() {
        SystemsSetup s = rowsOnly({"listeners", "events", "uservars", "random", "game"});
        s.steps = {"listeners"};
        return s;
    }
    EventQueueTest() : env_(setup()) {}

    SystemsEnvironment env_;
};

TEST_F(EventQueueTest, TimedEventsRunAfterTheirDelay) {
    ASSERT_NE(Entity::deleteEventType, nullptr);
    auto* entity = new Entity();
    ASSERT_GE(gGame->addEntity(entity, 0, false), 0);
    Event* doomed = gEventSystem->newEvent(Entity::deleteEventType);
    // Two ticks of 0.05 s leave 0.02 s of the 0.12 s, so the entity is still there; the third
    // brings the total to 0.15 s and delivers the event.
    gGame->events().scheduleEvent(doomed, entity, 0.12f);
    gGame->events().processTimedEvents(0.05f);
    gGame->events().processTimedEvents(0.05f);
    EXPECT_EQ(gGame->countLiveEntities(), 1);
    gGame->events().processTimedEvents(0.05f);  // the first tick after 0.12 s
    EXPECT_EQ(gGame->countLiveEntities(), 0);
    EXPECT_TRUE(gGame->events().timedEvents().empty());
}

TEST_F(EventQueueTest, CancelFindAndRemovalOfTimedEvents) {
    auto* entity = new Entity();
    gGame->addEntity(entity, 0, false);
    Event* first = gEventSystem->newEvent(Entity::fadeToEventType);
    Event* second = gEventSystem->newEvent(Entity::fadeToEventType);
    gGame->events().scheduleEvent(first, entity, 1.0f);
    gGame->events().scheduleEvent(second, entity, 0.5f);
    // Both events match by type and target. The one scheduled first is found although the other
    // has half its delay, so the search does not go by time left.
    EXPECT_EQ(gGame->events().findTimedEvent(Entity::fadeToEventType, entity), first);
    EXPECT_EQ(gGame->events().findTimedEvent(Entity::deleteEventType, entity), nullptr);
    EXPECT_FALSE(entity->isBeingRemoved());
    // With false the entity is marked but stays in the game: its removal waits as a timed delete
    // event, which is cancelled below.
    gGame->deleteEntity(entity, false);
    EXPECT_TRUE(entity->isBeingRemoved());
    // One call cancels both fade events, as the search below then finds neither.
    EXPECT_TRUE(gGame->events().cancelTimedEvent(Entity::fadeToEventType, entity));
    EXPECT_FALSE(gGame->events().cancelTimedEvent(nullptr, entity));
    EXPECT_EQ(gGame->events().findTimedEvent(Entity::fadeToEventType, entity), nullptr);
    // An event cancelled on the tick it runs out is not delivered.
    gGame->events().cancelTimedEvent(Entity::deleteEventType, entity);
    gGame->events().processTimedEvents(1.0f);
    EXPECT_EQ(gGame->countLiveEntities(), 1);
    gGame->events().processTimedEvents(0.0f);
    EXPECT_TRUE(gGame->events().timedEvents().empty());
    // Removal cancels whatever waits for the entity.
    gGame->events().scheduleEvent(gEventSystem->newEvent(Entity::deleteEventType), entity, 0.0f);
    // Takes the entity out without freeing it, so the test deletes it, after the queue has let go
    // of the event aimed at it.
    gGame->removeEntity(entity);
    gGame->events().processTimedEvents(1.0f);
    gGame->events().processTimedEvents(1.0f);
    EXPECT_TRUE(gGame->events().timedEvents().empty());
    delete entity;
}

TEST_F(EventQueueTest, EventsQueuedByAHandlerWaitForTheNextTick) {
    auto* first = new Entity();
    auto* second = new Entity();
    gGame->addEntity(first, 0, false);
    gGame->addEntity(second, 0, false);
    gGame->events().scheduleEvent(gEventSystem->newEvent(Entity::deleteEventType), first, 0.0f);
    gGame->events().processTimedEvents(0.05f);
    EXPECT_EQ(gGame->getEntity(0), nullptr);
    // Scheduled now, as a handler would: the mark keeps it out of this pass.
    Event* late = gEventSystem->newEvent(Entity::deleteEventType);
    gGame->events().scheduleEvent(late, second, 0.0f);
    EXPECT_TRUE(late->queued);
    gGame->events().processTimedEvents(0.05f);
    EXPECT_EQ(gGame->getEntity(1), nullptr);
}

TEST_F(EventQueueTest, CancellingForATargetLeavesTheOthersAndClearingReturnsAllToThePool) {
    EventQueue queue;
    auto a = std::make_unique<Entity>();
    auto b = std::make_unique<Entity>();
    queue.scheduleEvent(gEventSystem->newEvent(Entity::fadeToEventType), a.get(), 1.0f);
    queue.scheduleEvent(gEventSystem->newEvent(Entity::fadeToEventType), b.get(), 1.0f);
    // Read once both events are out of the pool, so each later increase is an event handed back.
    const size_t pool = gEventSystem->poolSize();
    queue.cancelTimedEventsFor(a.get());
    EXPECT_EQ(queue.findTimedEvent(Entity::fadeToEventType, a.get()), nullptr);
    EXPECT_NE(queue.findTimedEvent(Entity::fadeToEventType, b.get()), nullptr);
    // The cancelled event goes back on the next processing; the other waits.
    queue.processTimedEvents(0.5f);
    EXPECT_EQ(queue.timedEvents().size(), 1u);
    EXPECT_EQ(gEventSystem->poolSize(), pool + 1);
    queue.clearTimedEvents();
    EXPECT_TRUE(queue.timedEvents().empty());
    EXPECT_EQ(gEventSystem->poolSize(), pool + 2);
}

}  // namespace
