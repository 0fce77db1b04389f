/*
 * Reads the client's display and sound settings from a status effect's database entry, on top of
 * what the shared base class takes from it.
 */
#include "client/StatusEffectClient.h"

#include <string>

#include "engine/data/DatabaseEntry.h"
#include "engine/resources/Shader.h"

namespace {
// The shader kind of a victim's overlay.
constexpr int32_t kVictimShaderKind = 5;
}  // namespace

void StatusEffectClient::setEntry(DatabaseEntry* entry, int32_t stackCount, EntityBase* inflicter) {
    // The base handles the change first, a null entry included; with null the shader and flags
    // below keep their earlier values.
    StatusEffectBase::setEntry(entry, stackCount, inflicter);
    if (!entry) return;
    const std::string shader(entry->getString("VictimShader"));
    if (!shader.empty()) loadShader(shader, victimShader, kVictimShaderKind);
    victimShaderOnChild = entry->getInt("VictimShaderOnChild") != 0;
    victimShaderOnEquipment = entry->getInt("VictimShaderOnEquipment") != 0;
    freezeAnim = entry->getInt("FreezeAnim") != 0;
    playLostEffectSound = entry->getInt("PlayLostEffectSound") != 0;
    alwaysPlayLostEffectSound = entry->getInt("AlwaysPlayLostEffectSound") != 0;
    showHunger = entry->getInt("ShowHunger") != 0;
}
