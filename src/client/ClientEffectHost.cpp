/*
 * Answers the effects' questions about entities, weather, pause and sound out of the client's own
 * state. Entities arrive as SafeClass pointers and are cast to EntityClient; one that does not fit
 * gets a neutral answer such as false, -1 or zero instead of an error. The global systems behind
 * the answers are tested at each call, so the host can be asked before they are up. A single host
 * object serves the whole program, and the weather loops are hung on the local hero once the
 * effect system, the client and a hero exist.
 */
#include "client/ClientEffectHost.h"

#include "client/ClientSystem.h"
#include "client/EntityClient.h"
#include "client/GameClient.h"
#include "client/PlayerClient.h"
#include "client/WeatherClient.h"
#include "engine/console/UserVarSystem.h"
#include "engine/core/ColorSystem.h"
#include "engine/core/PlatformSystem.h"
#include "engine/core/RandomSystem.h"
#include "gamedata/EnumNames.h"
#include "graphics/effects/EffectHost.h"
#include "graphics/effects/EffectSystem.h"
#include "sound/SoundSystem.h"

namespace {
// The cast gives null both for a null pointer and for an object of another class, so callers need
// just one test.
EntityClient* mirror(SafeClass* entity) { return dynamic_cast<EntityClient*>(entity); }

void firstColor(float rgb[3]) {
    const Color c = gColorSystem ? gColorSystem->getColor(0) : Color{1.0f, 1.0f, 1.0f};
    rgb[0] = c.red;
    rgb[1] = c.green;
    rgb[2] = c.blue;
}

class ClientEffectHost final : public EffectHost {
public:
    bool tagTransform(SafeClass* entity, int32_t tag, WorldPosition3& where, Matrix3& rotation) override {
        const EntityClient* e = mirror(entity);
        if (!e) return false;
        // Without the tag the effect falls back to the entity's own place. A negative level there
        // means no place in the world, and the answer is then false although both outputs have
        // been written.
        if (e->getTagTransform(tag, where, rotation)) return true;
        e->getWorldTransform(where, rotation);
        return where.level >= 0;
    }
    int32_t modelPoint(SafeClass* entity, const std::string& name) override {
        const EntityClient* e = mirror(entity);
        return e ? e->findModelPoint(name) : -1;
    }
    SafeClass* parent(SafeClass* entity) override {
        const EntityClient* e = mirror(entity);
        return e ? e->getParent() : nullptr;
    }
    float opacity(SafeClass* entity) override {
        const EntityClient* e = mirror(entity);
        return e ? e->getOpacity() : 0.0f;
    }
    bool hidden(SafeClass* entity) override {
        const EntityClient* e = mirror(entity);
        return e && (e->flags() & EntityClient::kFlagHidden) != 0;
    }
    bool dead(SafeClass* entity) override {
        const EntityClient* e = mirror(entity);
        return e && e->isDead();
    }
    bool isLocalPlayerMirror(SafeClass* entity) override {
        const EntityClient* e = mirror(entity);
        return e && e->isLocalPlayerMirror();
    }
    // Neither the item types nor the covenant mirrors carry a colour: both
    // answer the colour table's first, the covenants' fallback.
    void itemTypeColor(SafeClass*, float rgb[3]) override { firstColor(rgb); }
    void covenantColor(SafeClass*, float rgb[3]) override { firstColor(rgb); }
    int32_t equipmentPoint(SafeClass* entity, int32_t location, const std::string& name) override {
        const EntityClient* e = mirror(entity);
        return e ? e->findEquipmentTag(location, name) : -1;
    }
    bool equipmentTagTransform(SafeClass* entity, int32_t location, int32_t tag, WorldPosition3& where,
                               Matrix3& rotation) override {
        const EntityClient* e = mirror(entity);
        return e && e->getEquipmentTagTransform(location, tag, where, rotation);
    }
    SafeClass* attachedEntity(SafeClass* entity, int32_t tag) override {
        const EntityClient* e = mirror(entity);
        return e && gGameClient ? gGameClient->findAttachedEntity(e, tag) : nullptr;
    }
    bool beamEnds(SafeClass* entity, WorldPosition3& start, WorldPosition3& end) override {
        const EntityClient* e = mirror(entity);
        if (!e || !gClientSystem) return false;
        // The beam entity only stores the numbers of its two ends, and either end may have left
        // the table; the beam then has no ends.
        const EntityClient* a = gClientSystem->getEntityByIndex(e->beamSource);
        const EntityClient* b = gClientSystem->getEntityByIndex(e->beamTarget);
        if (!a || !b) return false;
        // The second end is looked up only if the first has a place, so on false the end point may
        // be untouched.
        return tagOrPlace(*a, e->beamSourceTag, start) && tagOrPlace(*b, e->beamTargetTag, end);
    }
    float weaponLength(SafeClass* entity, const WorldPosition3& from) override {
        const EntityClient* e = mirror(entity);
        if (!e) return 0.0f;
        // The equipment belongs to the parent when there is one, so the blade is looked up there;
        // an entity without a parent is asked itself.
        const EntityClient* wearer = e->getParent() ? e->getParent() : e;
        const int32_t slot = EquipedLocation::HandPrimary;
        const int32_t tag = wearer->findEquipmentTag(slot, "bladeTop");
        WorldPosition3 top;
        Matrix3 rotation;
        if (tag < 0 || !wearer->getEquipmentTagTransform(slot, tag, top, rotation)) return 0.0f;
        // Straight distance from the given point to the blade's top: an offset of 3, 4, 0 gives 5.
        return vec3Length(from.offsetTo(top));
    }
    // Slot 0 holds the intensity; slots 1 and 2, read below, hold the wind along x and y.
    float weatherIntensity() override { return gGameClient ? gGameClient->weather[0] : 0.0f; }
    void wind(float& x, float& y) override {
        x = gGameClient ? gGameClient->weather[1] : 0.0f;
        y = gGameClient ? gGameClient->weather[2] : 0.0f;
    }
    // The weather multiplier of the local player's area.
    float areaWeatherMultiplier() override { return gWeatherClient ? gWeatherClient->getAreaWeatherMult() : 0.0f; }
    // The game state's day counter: below 90 is winter, for the weather too.
    int32_t climateValue() override { return gGameClient ? gGameClient->dayOfYear : 0; }
    // A menu that pauses the game pauses it automatically: the effects run on.
    bool paused() override {
        if (!gClientSystem || !gClientSystem->isPaused()) return false;
        // With pausedAuto at 1 the effects run on even if the player has paused as well. Without
        // the variable a pause counts as the player's own.
        const UserVar* byMenu = gUserVarSystem ? gUserVarSystem->findVar("pausedAuto") : nullptr;
        return !byMenu || byMenu->intValue == 0;
    }
    bool projectToScreen(const WorldPosition3& position, Vec2& out) override {
        if (!gClientSystem) return false;
        // The client's projection takes the ground position and the height as separate arguments,
        // so the point is split here.
        WorldPosition flat;
        flat.assignFrom3(position);
        return gClientSystem->projectToScreen(flat, position.z, true, out);
    }
    void playSound(const ResourceHandle& sound) override {
        if (gSoundSystem && gSoundSystem->initialised) GameClient::playLocalSound(sound);
    }
    // The reference belongs to the game client while there is one, so ask again for each use
    // instead of keeping it. Until then the host's own stream serves, which starts from the same
    // fixed value in every run.
    RandomSystem& random() override { return gGameClient ? gGameClient->clientRandom() : own_; }

private:
    // Same fallback as in tagTransform, for an entity already known to be a mirror; the rotation
    // is needed by the calls but dropped.
    static bool tagOrPlace(const EntityClient& e, int32_t tag, WorldPosition3& where) {
        Matrix3 rotation;
        if (e.getTagTransform(tag, where, rotation)) return true;
        e.getWorldTransform(where, rotation);
        return where.level >= 0;
    }
    RandomSystem own_{0x5eedu};
};
}  // namespace

EffectHost& clientEffectHost() {
    // Built at the first call and kept until the program ends, so the reference may be held.
    static ClientEffectHost host;
    return host;
}

void startWeatherEffects() {
    if (!gEffectSystem || !gClientSystem || !gClientSystem->hero) return;
    // The effect system gets a plain pointer; the client system keeps ownership of the hero.
    PlayerClient* hero = gClientSystem->hero.get();
    gEffectSystem->startLoopingEffect(hero, "rain.eff", "");
    if (gPlatformSystem && gPlatformSystem->expansionPresent) gEffectSystem->startLoopingEffect(hero, "snow.eff", "");
}
