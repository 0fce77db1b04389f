// The actor's side of its behaviours: its copies of the template, the
// selection each tick, and the three doors by which AI events reach them.
#include "engine/core/Print.h"
#include "engine/data/Event.h"
#include "server/Game.h"
#include "server/Spawner.h"
#include "server/behaviors/BehaviorBase.h"

// Runs an actor's stack of behaviours, of which at most one is current. Each tick runBehaviors
// advances the timers of the whole stack first, since canStart may depend on them, then selects,
// then updates the chosen one. currentBehavior_ is a bare pointer into behaviors_, so it must be
// cleared before that list changes. Events come in beside the tick, either to the whole stack or
// to the current behaviour alone.
int32_t Actor::currentBehaviorType() const { return currentBehavior_ ? currentBehavior_->getType() : -1; }

// The current behaviour is stopped while its object still exists; clearing the list first would
// leave currentBehavior_ dangling.
void Actor::cloneBehaviors() {
    clearCurrentBehavior();
    behaviors_.clear();
    if (gGame) gGame->spawner().cloneBehaviorStack(archetype_, this);
}

void Actor::runBehaviors(float seconds) {
    tickBehaviorTimers(seconds);
    selectBehavior();
    if (currentBehavior_) currentBehavior_->update(seconds);
}

void Actor::tickBehaviorTimers(float seconds) {
    for (const BehaviorPtr& behavior : behaviors_)
        if (behavior) CountdownTimer::tickAll(behavior->timers(), seconds);
}

void Actor::selectBehavior() {
    if (currentBehavior_ && currentBehavior_->isBusy()) return;
    if (currentBehavior_ && !currentBehavior_->shouldContinue()) {
        currentBehavior_->stop();
        currentBehavior_ = nullptr;
    }
    // The list is in priority order, so reaching the current behaviour means nothing above it
    // could start, and those below it are not asked.
    for (const BehaviorPtr& behavior : behaviors_) {
        if (!behavior) continue;
        if (behavior.get() == currentBehavior_) return;
        if (!behavior->canStart()) continue;
        if (currentBehavior_) currentBehavior_->stop();
        currentBehavior_ = behavior.get();
        currentBehavior_->setFinished(false);
        currentBehavior_->start();
        return;
    }
    currentBehavior_ = nullptr;
}

// The pointer is nulled before stop(), so code reached from stop() already finds no current
// behaviour.
void Actor::clearCurrentBehavior() {
    BehaviorBase* current = currentBehavior_;
    currentBehavior_ = nullptr;
    if (current) current->stop();
}

void Actor::raiseEvent(int32_t code, Entity* other) {
    Sentient::raiseEvent(code, other);
    // By index: a behaviour's answer may not reshape the list, but keep the
    // walk safe if it ever does.
    for (size_t i = 0; i < behaviors_.size(); ++i) {
        BehaviorBase* behavior = behaviors_[i].get();
        if (!behavior) continue;
        if (behavior == currentBehavior_)
            behavior->onEvent(code, other);
        else
            behavior->onEventInactive(code, other);
    }
}

void Actor::broadcastEvent(Event* event, bool release) {
    if (event) {
        for (size_t i = 0; i < behaviors_.size(); ++i) {
            if (!behaviors_[i]) continue;
            // Each behaviour reads the arguments from the start, whatever the one before it
            // consumed.
            event->arguments.rewind();
            behaviors_[i]->onGameEvent(event);
        }
    }
    Sentient::broadcastEvent(event, release);
}

void Actor::onPassToBehaviorEvent(Event* event) {
    if (!event || !currentBehavior_) return;
    event->arguments.rewind();
    currentBehavior_->onGameEvent(event);
}

bool Actor::usesObject(const Entity* object) const { return currentBehavior_ && currentBehavior_->usesObject(object); }

void Actor::printCurrentBehavior() const {
    if (currentBehavior_)
        currentBehavior_->debugPrint();
    else
        printMessage("Current behavior: None\n");
}
