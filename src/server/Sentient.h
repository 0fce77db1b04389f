#pragma once
// Creatures: what monsters, townspeople and heroes share. Their own state
// arrives with the creature issues; the Game stores them already.
#include "server/Entity.h"

class Sentient : public Entity {
public:
    static ListenerClass* listenerClass;
    ListenerClass* getListenerClass() const override;
    bool isInanimate() const override { return false; }
    // The entity that answers for this one's deeds: itself until pets and
    // summons arrive.
    virtual Entity* getResponsibleEntity() { return this; }
};

class Actor : public Sentient {
public:
    static ListenerClass* listenerClass;
    static Event* heardSoundEventType;
    static void registerEvents();
    ListenerClass* getListenerClass() const override;
    int32_t getEntityType() const override { return EntityTypeCode::Actor; }
    // Whether its AI thinks this tick; the AI arrives with the creatures.
    bool isAiActive() const { return aiActive; }
    bool aiActive = false;
};

class Player : public Sentient {
public:
    static ListenerClass* listenerClass;
    ListenerClass* getListenerClass() const override;
    int32_t getEntityType() const override { return EntityTypeCode::Player; }

    // A message line of the kind to the hero's own connection; kind 3 is
    // dropped while only chat is sent.
    void showMessage(const std::string& text, int32_t kind);
    // Queues the text command on the hero's connection (nothing without one).
    void sendTextToClient(const std::string& text);
};

// Listener classes of the module without entity kinds of their own yet.
namespace ServerListenerClasses {
extern ListenerClass* listener;
extern ListenerClass* trap;
}  // namespace ServerListenerClasses
