// The server module's row of the system table: the Game and the rule
// singletons beside it, and the server's listener classes.
#include "engine/data/Event.h"
#include "engine/data/Listener.h"
#include "server/Game.h"
#include "server/GameSystems.h"
#include "server/Sentient.h"
#include "server/creatures/CombatSystem.h"

namespace {
// Fills the registration slots of classes that have no events or handlers of their own to
// register.
void noCallback() {}
}  // namespace

void Game::initModule() {
    // A repeated call does nothing while a Game exists; shutdownModule nulls the pointer, which
    // lets a later call build everything again.
    if (gGame) return;
    gGame = new Game();
    if (!gGameSystems) gGameSystems = new std::vector<GameSystem*>();
    CombatSystem::create();
    if (!gFactionSystem) gFactionSystem = new FactionSystem();
    StatSystem::create();
    // Each class names its parent by string, and the calls run parent first: Listener, then
    // Entity, then Sentient, then Actor and Player, which both hang from Sentient. Keep that order
    // when adding a class.
    ServerListenerClasses::listener = ListenerClass::getOrCreate("Listener", "", noCallback, noCallback);
    Entity::listenerClass =
        ListenerClass::getOrCreate("Entity", "Listener", &Entity::registerEvents, &Entity::registerHandlers);
    Sentient::listenerClass =
        ListenerClass::getOrCreate("Sentient", "Entity", &Sentient::registerEvents, &Sentient::registerHandlers);
    Actor::listenerClass = ListenerClass::getOrCreate("Actor", "Sentient", &Actor::registerEvents, noCallback);
    Player::listenerClass = ListenerClass::getOrCreate("Player", "Sentient", noCallback, noCallback);
    ServerListenerClasses::trap = ListenerClass::getOrCreate("Trap", "Listener", noCallback, noCallback);
    // The server console commands and the baselines are registered once
    // the server takes commands.
}

void Game::shutdownModule() {
    // Teardown runs in the reverse of initModule's order, so the Game goes last, after the rule
    // singletons have been deleted and their pointers nulled. Deleting a null pointer has no
    // effect.
    delete gStatSystem;
    gStatSystem = nullptr;
    delete gFactionSystem;
    gFactionSystem = nullptr;
    CombatSystem::destroy();
    delete gGameSystems;
    gGameSystems = nullptr;
    delete gGame;
    gGame = nullptr;
    // From here on only cached pointers are reset; nothing is deleted through them.
    ServerListenerClasses::listener = nullptr;
    ServerListenerClasses::trap = nullptr;
    Entity::listenerClass = nullptr;
    Sentient::listenerClass = nullptr;
    Sentient::successfulKillEventType = Sentient::whenKilledEventType = nullptr;
    Sentient::enemyKilledEventType = Sentient::enemyHealedEventType = Sentient::enemyBuffedEventType = nullptr;
    Sentient::successfulHitEventType = Sentient::whenHitEventType = Sentient::whenMissedEventType = nullptr;
    Sentient::identifyItemEventType = Sentient::useSkillEventType = Sentient::useEntityEventType = nullptr;
    Sentient::attackEventType = Sentient::createGateEventType = Sentient::resurrectEventType = nullptr;
    Actor::listenerClass = nullptr;
    Player::listenerClass = nullptr;
    // Code that makes events can test these for null, as Game::replaceWithDeadBody does with
    // deleteEventType before it schedules a removal.
    Entity::deleteEventType = Entity::fadeRemoveEventType = Entity::fadeToEventType = nullptr;
    Entity::scaleToEventType = Entity::moveToEventType = Entity::spreadEventType = nullptr;
    Actor::heardSoundEventType = nullptr;
}
