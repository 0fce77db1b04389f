/*
 * Defines the creatures' shared listener classes, null until set elsewhere, and passes a player's
 * messages to the Game and its text lines to its connection.
 */
#include "server/Sentient.h"

#include <cstdio>

#include "engine/data/EventSystem.h"
#include "engine/data/Listener.h"
#include "server/Game.h"
#include "server/ServerSystem.h"

ListenerClass* Sentient::listenerClass = nullptr;
ListenerClass* Actor::listenerClass = nullptr;
Event* Actor::heardSoundEventType = nullptr;
ListenerClass* Player::listenerClass = nullptr;
ListenerClass* ServerListenerClasses::listener = nullptr;
ListenerClass* ServerListenerClasses::trap = nullptr;

// Actor and Player fall back to this when their own class is null, so the lookup ends at Entity's.
ListenerClass* Sentient::getListenerClass() const { return listenerClass ? listenerClass : Entity::getListenerClass(); }

void Actor::registerEvents() {
    // Without an event system the type keeps its value, null at first.
    if (gEventSystem) heardSoundEventType = gEventSystem->registerEvent("HeardSound");
}

ListenerClass* Actor::getListenerClass() const { return listenerClass ? listenerClass : Sentient::getListenerClass(); }

ListenerClass* Player::getListenerClass() const { return listenerClass ? listenerClass : Sentient::getListenerClass(); }

void Player::showMessage(const std::string& text, int32_t kind) {
    if (gGame) gGame->sendMessage(this, kind, text, true);
}

void Player::sendTextToClient(const std::string& text) {
    // Looked up on every call; without a server system or connection the line is dropped silently.
    ServerConnection* connection = gServerSystem ? gServerSystem->findConnection(this) : nullptr;
    if (connection) connection->queueText(text);
}
