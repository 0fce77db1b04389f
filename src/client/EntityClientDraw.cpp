// How a mirror queues its surfaces: the model with its skin and animation,
// the shadow, the selection outline, the status effects' overlays, the
// equipment at the body's tags and the quest icons.
#include <string>

#include "client/ClientSystem.h"
#include "client/CovenantClient.h"
#include "client/EntityClient.h"
#include "client/GameClient.h"
#include "client/PlayerClient.h"
#include "client/StatusEffectClient.h"
#include "engine/console/UserVarSystem.h"
#include "engine/resources/ModelResource.h"
#include "engine/resources/ResourceSystem.h"
#include "engine/resources/Skin.h"
#include "graphics/GraphicsSystem.h"
#include "graphics/RenderQueue.h"

namespace {
// The round shadow: the standard blob, 32 across at half opacity.
constexpr int32_t kBlobShadow = 5;
constexpr float kRoundShadowSize = 32.0f;
constexpr float kRoundShadowOpacity = 0.5f;
// The height of the light that casts a model's shadow above it.
constexpr float kShadowLightHeight = 400.0f;
constexpr float kIconSize = 16.0f;

bool helmetShown() {
    const UserVar* var = gUserVarSystem ? gUserVarSystem->findVar("ui_drawPlayerHelmet") : nullptr;
    return !var || var->boolValue();
}

std::string textureFile(const std::string& name) {
    const size_t dot = name.rfind('.');
    const size_t slash = name.find_last_of("/\\");
    const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    return hasExtension ? name : name + ".tga";
}
}  // namespace

const Skin* EntityClient::entitySkin(const ModelResource& model) {
    const Skin* own = model.skin();
    if (!own) return nullptr;
    if (!skin_ || skinChanged_) {
        if (!skin_) skin_ = std::make_unique<Skin>();
        skin_->copyFrom(*own);
        for (int32_t slot = 0; slot < kEquipmentSlots; ++slot)
            if (!skinTextures_[size_t(slot)].empty())
                skin_->setSurfaceShaderName(slot, textureFile(skinTextures_[size_t(slot)]));
        skinChanged_ = false;
    }
    return skin_.get();
}

void EntityClient::drawSprite(const WorldPosition3&) {
    // Sprite models are drawn by the graphics system's sprite road, which
    // reads the animation straight from the mirror.
}

void EntityClient::render() {
    if (flags() & kFlagNotDrawn) return;
    WorldPosition3 where;
    Matrix3 rotation;
    getWorldTransform(where, rotation);
    drawAt(where, rotation);
}

void EntityClient::drawAt(const WorldPosition3& where, const Matrix3& rotation) {
    const float opacity = getOpacity();
    if (!(opacity > 0.0f)) {
        fadeIn = 0.0f;
        return;
    }
    GraphicsSystem* graphics = gGraphicsSystem;
    if (!graphics) return;
    const bool localPlayer = isLocalPlayerMirror();
    if (localPlayer && !graphics->drawPlayer.boolValue()) return;
    const bool hidden = isHiddenByOwner() || takenOver;
    // Heroes carry their own light (the hero's); others show the one sent.
    if (!isHiddenByOwner() && !localPlayer && !isNetworkPlayer()) addEntityLight();
    const ModelResource* body = bodyModel();
    // Without a model of its own only a lootable shows: its ground model.
    if (!body) {
        if (isLootKind()) queueEquipment(*this, where, rotation, opacity, false, -1);
        return;
    }
    ModelQueueItem item;
    item.owner = this;
    item.model = model().index;
    item.skin = entitySkin(*body);
    item.animation = getShownAnimation();
    item.animationTime = animationTime();
    item.previousAnimation = previousAnimation();
    item.previousAnimationTime = previousAnimationTime();
    item.position = where;
    item.rotation = rotation;
    item.scale = getScale();
    item.alpha = opacity;
    modelOwner.previousAnimation = item.previousAnimation;
    modelOwner.previousFrame = item.previousAnimationTime;
    modelOwner.position = where;
    modelOwner.facing = facing();
    modelOwner.selected = isSelected();
    modelOwner.secret = keys.secret;
    const int32_t instance = graphics->queueModel(item, &modelOwner);

    if (!keys.noShadow && !hidden) {
        const int32_t mode = graphics->getShadowMode();
        if (mode == 1) {
            const float white[3] = {1.0f, 1.0f, 1.0f};
            graphics->queueGroundQuad(where, graphics->standardHandle(kBlobShadow), kRoundShadowSize, white,
                                      kRoundShadowOpacity);
        } else if (mode >= 2 && mode <= 4) {
            ModelQueueItem caster = item;
            caster.projectedShadow = true;
            caster.lightPosition = where;
            caster.lightPosition.z += kShadowLightHeight;
            graphics->queueModel(caster);
        }
    }
    const int32_t outlineColor =
        isSelected() && !keys.secret && !keys.dontHighlight ? getOutlineColor() : EntityClient::kColorNone;
    if (outlineColor != EntityClient::kColorNone) {
        ModelQueueItem outline = item;
        outline.overrideShader = graphics->outlineShader(outlineColor).index;
        outline.singlePass = true;
        graphics->queueModel(outline);
    }
    const EntityClient* parent = keys.fakeAttach ? nullptr : getParent();
    for (const auto& effect : statusEffects_) {
        if (!effect->victimShader.isSet()) continue;
        if (parent && !effect->victimShaderOnChild) continue;
        ModelQueueItem overlay = item;
        overlay.overrideShader = effect->victimShader.index;
        overlay.singlePass = true;
        graphics->queueModel(overlay);
    }
    queueEquipment(*this, where, rotation, opacity, localPlayer, instance);
    if (parent) queueEquipment(*parent, where, rotation, opacity, false, instance);
    queueIcons(where, opacity);
}

void EntityClient::queueEquipment(const EntityClient& wearer, const WorldPosition3& where, const Matrix3& rotation,
                                  float opacity, bool localPlayer, int32_t bodyInstance) {
    GraphicsSystem* graphics = gGraphicsSystem;
    const bool helmet = !localPlayer || helmetShown();
    const ModelResource* body = bodyModel();
    for (int32_t slot = 0; slot < kEquipmentSlots; ++slot) {
        const EquipmentVisual& visual = wearer.visuals_[size_t(slot)];
        if (!visual.model.isSet() || (slot == kHeadSlot && !helmet) || !equipmentModel(wearer, slot)) continue;
        // The tag is looked up once per body, never by name each frame.
        if (visual.tagBody != body) {
            visual.tagBody = body;
            visual.tagPoint = body && !visual.tag.empty() ? body->findPoint(visual.tag) : -1;
        }
        ModelQueueItem item;
        item.owner = this;
        item.model = visual.model.index;
        item.position = where;
        item.rotation = rotation;
        item.scale = visual.scale * getScale();
        item.alpha = opacity;
        // Hung on the body's tag: the drawing places it from the pose it
        // computes for the body anyway.
        if (bodyInstance >= 0 && visual.tagPoint >= 0) {
            item.attachInstance = bodyInstance;
            item.attachPoint = visual.tagPoint;
        }
        graphics->queueModel(item);
    }
}

void EntityClient::queueIcons(const WorldPosition3& where, float opacity) {
    if (keys.dontDrawIcons || isDead()) return;
    const ResourceHandle* icon = nullptr;
    if (covenant >= 0) {
        // Another covenant's members wear its icon; the player's own none.
        const PlayerClient* hero = gClientSystem ? gClientSystem->hero.get() : nullptr;
        CovenantClient* other = gGameClient ? gGameClient->getCovenant(covenant, false) : nullptr;
        if ((hero && hero->covenant == covenant) || !other) return;
        icon = &other->getIconTexture();
    } else if (isNpc) {
        // Of the rescue, delivery and escort marks the client knows none yet.
        if (offersQuestPlayerLacks())
            icon = &questAvailableIcon;
        else if (flags() & kFlagPlayerSide)
            icon = &questCompletedIcon;
    }
    if (!icon || !icon->isSet()) return;
    WorldPosition3 at = where;
    at.z += keys.iconHeight;
    const float white[3] = {1.0f, 1.0f, 1.0f};
    gGraphicsSystem->queueParticle(at, 0.0f, kIconSize, kIconSize, white, opacity, 0.0f, false, *icon);
}
