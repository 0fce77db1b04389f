/*
 * Exercises event dispatch and the event pool against a small listener hierarchy. The fixture
 * registers class records with callbacks, and the registration passes then create the event types
 * and bind handlers to them. Tests borrow an event made from a type record, write its arguments,
 * deliver it to listeners and give it back. Handlers report through a shared call list, so the
 * expected strings show both which handler ran and what it read.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DataTestSupport.h"
#include "engine/data/EventSystem.h"
#include "engine/data/Listener.h"

namespace {
// Global because the registration lambdas capture nothing; the fixture empties it first, so a test
// starts with the registration entries only.
std::vector<std::string> gCalls;
Event* gHit = nullptr;
Event* gHeal = nullptr;

// A parent class that handles "Hit" and "Heal", and a child that binds its
// own "Hit" only.
class Creature : public Listener {
public:
    ListenerClass* getListenerClass() const override { return ListenerClass::find("Creature"); }
    void onHit(Event* event) {
        int32_t damage = event->arguments.readInt(32);
        SafeClass* attacker = event->readEntity();
        gCalls.push_back(name + " hit " + std::to_string(damage) + (attacker ? " by someone" : " by nobody"));
    }
    void onHeal(Event* event) { gCalls.push_back(name + " healed " + std::to_string(event->arguments.readInt(32))); }
    std::string name;
};

class Wolf : public Creature {
public:
    ListenerClass* getListenerClass() const override { return ListenerClass::find("Wolf"); }
    void onWolfHit(Event* event) { gCalls.push_back(name + " howls " + std::to_string(event->arguments.readInt(32))); }
};

class EventsTest : public ::testing::Test {
protected:
    // env_ is a member, so it is built before this body runs and the global systems used here
    // already exist.
    EventsTest() {
        gCalls.clear();
        gEventSystem->fillPool();
        ListenerClass::getOrCreate("Listener", "", nullptr, nullptr);
        // Nothing runs yet: the first callback waits for the pass that registers events, the
        // second for the pass that binds handlers. The event pass finishes first, so gHit and
        // gHeal are set by the time they are bound.
        ListenerClass::getOrCreate(
            "Creature", "Listener",
            [] {
                gCalls.push_back("events Creature");
                gHit = gEventSystem->registerEvent("Hit");
                gHeal = gEventSystem->registerEvent("Heal");
            },
            [] {
                gCalls.push_back("handlers Creature");
                ListenerClass* c = ListenerClass::find("Creature");
                c->addHandler(static_cast<EventHandler>(&Creature::onHit), gHit);
                c->addHandler(static_cast<EventHandler>(&Creature::onHeal), gHeal);
            });
        ListenerClass::getOrCreate(
            "Wolf", "Creature", [] { gCalls.push_back("events Wolf"); },
            [] {
                gCalls.push_back("handlers Wolf");
                // The lookup ignores case, so "HIT" finds the type registered as "Hit". The cast
                // to the common handler type is valid only if the object really is a Wolf, hence
                // the binding on Wolf's own record.
                ListenerClass::find("Wolf")->addHandler(static_cast<EventHandler>(&Wolf::onWolfHit),
                                                        gEventSystem->findEvent("HIT"));
            });
        gListenerClassRegistry->runRegistrationPasses();
    }
    DataTestEnvironment env_{std::string(), {"listeners", "events"}};
};
}  // namespace

TEST_F(EventsTest, HandlersAreFoundThroughTheClassChain) {
    EXPECT_EQ(gCalls,
              (std::vector<std::string>{"events Creature", "events Wolf", "handlers Creature", "handlers Wolf"}));
    gCalls.clear();
    // Asking again for a known name returns the existing record and ignores the other arguments:
    // Wolf keeps Creature as its parent, not Listener.
    EXPECT_EQ(ListenerClass::getOrCreate("Wolf", "Listener", nullptr, nullptr), ListenerClass::find("Wolf"));
    EXPECT_EQ(ListenerClass::find("Wolf")->parent, ListenerClass::find("Creature"));

    Creature bear;
    bear.name = "bear";
    Wolf wolf;
    wolf.name = "wolf";
    Listener plain;
    Event* heal = gEventSystem->newEvent(gHeal);
    heal->arguments.writeInt(32, 12);
    EXPECT_TRUE(wolf.handleEvent(heal));  // bound in the parent class only
    EXPECT_TRUE(bear.handleEvent(heal));  // both read the first argument first
    EXPECT_FALSE(plain.handleEvent(heal));
    gEventSystem->releaseEvent(heal);

    Event* hit = gEventSystem->newEvent(gEventSystem->findEvent("hit"));
    EXPECT_EQ(hit->name, "Hit");
    EXPECT_FALSE(hit->isType);
    EXPECT_TRUE(hit->inUse);
    hit->arguments.writeInt(32, 30);
    EXPECT_TRUE(wolf.handleEvent(hit));  // the child's own binding wins
    EXPECT_EQ(gCalls, (std::vector<std::string>{"wolf healed 12", "bear healed 12", "wolf howls 30"}));
    gEventSystem->releaseEvent(hit);
    EXPECT_FALSE(hit->inUse);

    EXPECT_EQ(gEventSystem->findEvent("Howl"), nullptr);
    std::string log = env_.log();
    EXPECT_NE(log.find("Couldn't find event Howl"), std::string::npos);
    // The first Howl message is also the last lookup failure in the log, so it was written once.
    EXPECT_EQ(log.find("Couldn't find event Howl"), log.rfind("Couldn't find event"));
}

TEST_F(EventsTest, EntitiesDestroyedBeforeDeliveryReadNull) {
    Creature bear;
    bear.name = "bear";
    auto* attacker = new Creature();
    Event* hit = gEventSystem->newEvent(gHit);
    hit->arguments.writeInt(32, 5);
    hit->writeEntity(attacker);
    bear.handleEvent(hit);
    delete attacker;
    // Same event and same arguments: only the entity is gone, and the stored reference now reads
    // as null instead of dangling.
    bear.handleEvent(hit);
    EXPECT_EQ(gCalls.back(), "bear hit 5 by nobody");
    EXPECT_EQ(gCalls[gCalls.size() - 2], "bear hit 5 by someone");

    hit->reset();
    EXPECT_TRUE(hit->entities.empty());
    EXPECT_EQ(hit->arguments.size(), 0);
    hit->writeEntity(nullptr);
    // Entities travel as 32-bit indexes among the arguments, so plain integers can pose as bad
    // references: 7 has no such entry.
    hit->arguments.writeInt(32, 7);
    hit->arguments.writeInt(32, -1);
    hit->arguments.rewind();
    EXPECT_EQ(hit->readEntity(), nullptr);  // a null entity
    EXPECT_EQ(hit->readEntity(), nullptr);  // beyond the list
    EXPECT_EQ(hit->readEntity(), nullptr);  // negative
}

TEST_F(EventsTest, AnEmptyPoolGrowsAndTakesBackWhatItLent) {
    std::vector<Event*> taken;
    for (int i = 0; i < EventSystem::kPoolFill; ++i) taken.push_back(gEventSystem->newEvent(gHit));
    EXPECT_EQ(gEventSystem->poolSize(), 0u);
    Event* extra = gEventSystem->newEvent(gHeal);
    ASSERT_NE(extra, nullptr);
    EXPECT_EQ(gEventSystem->eventsOwned(), size_t(EventSystem::kPoolFill + 1));
    // The order of release matters below: taken[0] goes back first and so stands at the front.
    for (Event* e : taken) gEventSystem->releaseEvent(e);
    gEventSystem->releaseEvent(extra);
    EXPECT_EQ(gEventSystem->poolSize(), size_t(EventSystem::kPoolFill + 1));
    EXPECT_EQ(gEventSystem->newEvent(nullptr), taken[0]);  // taken from the front: the oldest spare
    gEventSystem->releaseEvent(gHit);                      // type records never join the pool
    // Of kPoolFill + 1 spares one has just been lent again; a type record joining the pool would
    // bring the count back up.
    EXPECT_EQ(gEventSystem->poolSize(), size_t(EventSystem::kPoolFill));
    EventSystem* before = gEventSystem;
    env_.createRows({"events"});  // made once: a second start-up keeps it
    EXPECT_EQ(gEventSystem, before);
    // Types are numbered from 0 in order of registration, and the second start-up has not
    // renumbered them.
    EXPECT_EQ(gHit->type, 0);
    EXPECT_EQ(gHeal->type, 1);
}
