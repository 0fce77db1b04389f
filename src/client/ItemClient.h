#pragma once
// An item as the server's records send it, with what the client adds: its
// use and drop sounds, the skill-hint flag, and the two commands through
// which the player uses or repairs it.
#include <cstdint>

#include "engine/resources/Resource.h"
#include "shared/ItemBase.h"

class ItemClient : public ItemBase {
public:
    // The shared keys, then "UseSoundName", "DropSoundName" and
    // "ShowSkillHint".
    void loadFromDatabase(DatabaseEntry* entry) override;
    // Not without a local hero, nor while the hero's timer of the item's
    // kind runs; else the shared rule.
    bool canBeUsed() const override;
    // The game state's food, drink or general value factor.
    float getValueMultiplier() const override;
    GameBase* getGame() const override;
    bool isServerSide() const override { return false; }

    // Queue "useItem" / "repairItem" with the item's group and slot.
    void use(int32_t group, int32_t slot) const;
    void repair(int32_t group, int32_t slot) const;
    void playDropSound() const;

    ResourceHandle useSound;
    ResourceHandle dropSound;
    bool showSkillHint = false;
};
