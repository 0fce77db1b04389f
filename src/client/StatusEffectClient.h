#pragma once
// A status effect as an entity mirror shows it: the shader drawn over its
// victim, the flags of that drawing and of its sounds, and the time left the
// server sent.
#include "engine/resources/Resource.h"
#include "shared/StatusEffectBase.h"

class StatusEffectClient : public StatusEffectBase {
public:
    // The shared entry change, then every time the client's keys again: a
    // named "VictimShader" is loaded (an empty one leaves the handle), and
    // the six flags.
    void setEntry(DatabaseEntry* entry, int32_t stackCount, EntityBase* inflicter) override;
    float getTimeLeft() const override { return timeLeft; }

    ResourceHandle victimShader;
    bool victimShaderOnChild = false;
    bool victimShaderOnEquipment = false;
    bool freezeAnim = false;
    bool playLostEffectSound = false;
    bool alwaysPlayLostEffectSound = false;
    bool showHunger = false;
    float timeLeft = 0.0f;
    // The longest time left the server ever sent: how long it lasted.
    float longestSeconds = 0.0f;
    // The mirror's key: the definition's index and the source the server
    // sent with it.
    int32_t definitionIndex = -1;
    int32_t source = 0;
};
