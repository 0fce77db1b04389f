#pragma once
// A hidden spot that opens a gate to the world's secret level when a player
// finds it at night among red torches, once per player and difficulty.
#include <cstdint>

#include "server/Entity.h"

class Player;

class Secret : public Entity {
public:
    static constexpr float kTorchRange = 100.0f;

    void loadFromDatabase(DatabaseEntry* entry) override;
    void setupForLevel(int32_t levelIndex) override;
    void use(Entity* user) override;
    // The finding: true when the player found it and the gate pair opened.
    bool find(Entity* user);
    // Whether the lit torches within reach allow it: at least one, all red.
    bool torchesAllow() const;

    int32_t secretKind() const { return secretKind_; }
    void setSecretKind(int32_t kind) { secretKind_ = kind == 1 ? 1 : 0; }
    int32_t statIndex() const { return statIndex_; }
    int32_t bitIndex() const { return bitIndex_; }

private:
    int32_t secretKind_ = 0;  // "SecretIndex"
    int32_t statIndex_ = -1;
    int32_t bitIndex_ = -1;
};
