// The local hero's frame: the input it holds, its interaction's checks, the
// walk, its feedback sounds and the names of the areas it enters.
#include <algorithm>
#include <cmath>

#include "client/ClientSystem.h"
#include "client/GameClient.h"
#include "client/InputRouting.h"
#include "client/PlayerClient.h"
#include "client/QuestClient.h"
#include "engine/console/VirtualKeySystem.h"
#include "engine/core/MathUtils.h"
#include "engine/core/Vector.h"
#include "engine/data/Database.h"
#include "engine/data/DatabaseEntry.h"
#include "engine/resources/ResourceSystem.h"
#include "gamedata/EnumNames.h"
#include "gamedata/GameData.h"
#include "gamedata/QuestDefinition.h"
#include "graphics/InputSystem.h"
#include "shared/EntityAnimation.h"
#include "sound/SoundSystem.h"
#include "ui/core/UISystem.h"
#include "worldgen/World.h"

// Drives the local hero through each frame and keeps its sounds, target and held button in step
// with the game. The hero works alongside a table entity, which supplies health, flags and the
// running timed action; update does nothing without it. In update, input comes first, then the
// interaction's checks, the step of movement, and after that facing, animation, skills, sounds and
// the target's distance. The sound methods compare the current state with a remembered one, so
// loops start and stop only on a change. The constructor loads settings and ends in reset.
const char* const PlayerClient::kFeedbackSoundKeys[FeedbackSoundCount] = {
    "SoundNameIdentifying",       "SoundNameDoneIdentifying", "SoundNameOpeningChest", "SoundNameSearchingSecretStash",
    "SoundNameSearchingDeadBody", "SoundNameSearchingObject", "SoundNameCreatingGate", "SoundNameTimeTick",
    "SoundNameLowHealth",         "SoundNameTradeRequest"};

namespace {
// The interaction kinds after which a standing hero turns to its target.
bool facesTarget(int32_t kind) {
    // Kinds 1, 2, 4 and 30, which updateInteraction treats specially, lie outside these ranges and
    // leave the facing alone.
    return (kind >= 5 && kind <= 11) || (kind >= 15 && kind <= 22) || (kind >= 24 && kind <= 29);
}

// A key bound to the virtual key went down this frame.
bool virtualKeyWentDown(const char* name) {
    if (!gVirtualKeySystem || !gInputSystem) return false;
    const int32_t code = gVirtualKeySystem->findVirtualKey(name, true);
    return code >= 0 && gInputSystem->keyWentDown(gVirtualKeySystem->getBoundKeyCode(code));
}

bool soundsReady() { return gSoundSystem && gSoundSystem->initialised; }

// The last taker of the client host's button routing: the playing hero.
bool heroTakesButton(int32_t button, bool down, int32_t x, int32_t y) {
    // Looked up at each press instead of remembered, so the routing holds no pointer to a hero
    // that has gone. Outside the game the button is reported as not taken.
    PlayerClient* hero = gClientSystem && gClientSystem->inGame ? gClientSystem->hero.get() : nullptr;
    if (!hero) return false;
    return hero->handleMouseButton(button, down, x, y);
}
}  // namespace

PlayerClient::PlayerClient() {
    const DatabaseEntry* system = gDatabase ? gDatabase->findEntry("GameSystem") : nullptr;
    // One index serves both arrays, so kFeedbackSoundKeys must keep the order of the feedback
    // sound constants.
    for (int32_t i = 0; i < FeedbackSoundCount; ++i) {
        const std::string name = system ? std::string(system->getString(kFeedbackSoundKeys[i])) : std::string();
        if (!name.empty() && gResourceSystem) gResourceSystem->request(name, feedbackSounds[i]);
    }
    if (system) {
        // A lowHealthLevel of 0 mutes the warning, since updateLowHealth wants health of at least
        // 1 and below the level. A maxSelectedDistance of 0 makes checkTargetDistance drop nearly
        // any target that is not on the hero's own spot.
        maxSelectedDistance = system->getFloat("MaxSelectedEntityDistance", 0.0f);
        lowHealthLevel = system->getFloat("LowHealthSoundWarningLevel", 0.0f);
    }
    // The client half's generator: a single-player world must not move with
    // the client.
    if (gGameClient) randomValue = gGameClient->clientRandom().step(0);
    if (gGameData)
        for (const FloatPair& offset : gGameData->useHintOffsets)
            helpHints.push_back(HelpHint{nullptr, 0.0f, false, offset.x, offset.y});
    useSlots.resize(1);
    useSlots[0] = UseSlot{1, 0, 0, -1};
    heroButtonTaker = &heroTakesButton;
    reset();
}

PlayerClient::~PlayerClient() {
    // The held-button callback captures this hero, so it has to be cleared before the hero is
    // gone.
    if (buttonHeld) holdButton(false, kHoldWalk);
    stopActivitySound();
    if (soundsReady() && lowHealthPlaying) gSoundSystem->stopAllOfSound(feedbackSounds[LowHealth]);
    if (gWorld && observing) gWorld->removeObserver(kObserverKey);
    // The last hero of the client host takes its routing along.
    if (heroButtonTaker == &heroTakesButton && (!gClientSystem || !gClientSystem->hero)) heroButtonTaker = nullptr;
}

// Puts the hero back to having no target, trade, party or quests, with -1 as "none" in the
// indices. The sounds, hints and use slots set up by the constructor stay.
void PlayerClient::reset() {
    // No place (level -1) until the hero's own record gives it one: its
    // ClientData then leaves the server's hero where it stands.
    storePosition(WorldPosition{-1, 0.0f, 0.0f, false});
    storeOrigin(WorldPosition{-1, 0.0f, 0.0f, false});
    setFacing(3);
    playAnimation("idle", 6, AnimationLoopMode::Loop, false);
    stopMoving();
    atWaypoint = true;
    waypointActive = false;
    // Heroes that never play hold no button and leave the host's callback be.
    if (buttonHeld) holdButton(false, kHoldWalk);
    buttonHeld = false;
    holdKind = kHoldWalk;
    pendingSkillTree = -1;
    pendingSkillIndex = -1;
    party.clear();
    std::fill(std::begin(questSlots), std::end(questSlots), -1);
    setEntityNumber(-1);
    target = -1;
    interactionKind = 0;
    rememberedTarget = -1;
    openTrade = -1;
    currentOffer = 0;
    finalizedOffer = -1;
    offerChangeTimer = 0.0f;
    tradeRequestPending = false;
    comparedPlayer = -1;
    specialState = false;
    stayStill = false;
    attackLock = false;
}

void PlayerClient::playFeedback(int32_t which) const {
    if (which >= 0 && which < FeedbackSoundCount) GameClient::playLocalSound(feedbackSounds[which]);
}

bool PlayerClient::canAnimate() const {
    const EntityClient* table = tableEntity();
    return table ? table->canAnimate() : true;
}

void PlayerClient::chooseIdleAnimation(int32_t) {
    playAnimation(holdsBow() ? "idleBow" : "idle", 2, AnimationLoopMode::Loop, false);
}

// Data flows both ways: position and origin go from the hero to the table entity, while looks,
// covenant, scale and health come back from it.
void PlayerClient::copyFromTableEntity() {
    EntityClient* table = tableEntity();
    if (!table) return;
    table->storePosition(position());
    table->storeOrigin(origin());
    table->takenOver = true;
    setLightColor(table->lightColor());
    setLightFalloff(table->lightFalloff());
    for (int32_t slot = 0; slot < kEquipmentSlots; ++slot) {
        const EquipmentVisual& shown = table->equipmentVisual(slot);
        // Only a changed item is set again, so unchanged equipment is left alone each time.
        if (equipmentVisual(slot).item != shown.item) setEquipmentVisual(slot, shown.item);
    }
    setOpacity(table->opacity());
    covenant = table->covenant;
    setScale(table->scale());
    // The server sends the hero's health with its table entity's record
    // only: without it the hero's own mirror would show none.
    setMaxHealth(table->maxHealth());
    setHealth(table->health());
}

// Needs a table entity, which update has checked. The rules run in order and a later setAction
// overrides an earlier one, so the special state has the last word, even over death.
void PlayerClient::updateInteraction() {
    const EntityClient* table = tableEntity();
    EntityClient* t = getTarget();
    // Kind 1 belongs to a dead hero: it is dropped once the table entity lives again, and it is
    // the one kind that needs no target.
    if (interactionKind == 1 && !table->isDead()) setAction(0, false);
    if (!t && interactionKind != 1) setAction(0, false);
    if (t && interactionKind == 2 && t->isDead()) setAction(0, false);
    // While the game is lost but its end is not yet pending, a dead hero is not given kind 1.
    const bool lostPending = gGameClient && gGameClient->inGame && gGameClient->lost && !gGameClient->endPending;
    if (table->isDead() && !lostPending) setAction(1, false);
    // Kind 4 lasts until the target is in reach, then gives way to the kind the target itself
    // names.
    if (interactionKind == 4 && t && isTargetInReach()) setAction(t->getCursorType(true, false), false);
    if (specialState) setAction(30, false);
}

void PlayerClient::update(float seconds) {
    EntityClient* table = tableEntity();
    if (!table) return;
    // Stay-still.
    if (gUISystem && gUISystem->ui_useStayStillToggle.isValid(false) && gUISystem->ui_useStayStillToggle.boolValue()) {
        if (virtualKeyWentDown("VirtualStayStill1") || virtualKeyWentDown("VirtualStayStill2")) stayStill = !stayStill;
    } else {
        stayStill = false;
    }
    followPointer();
    EntityClient::update(seconds);
    // A held button walks the hero after the cursor; the repeated presses
    // come through the client host's held-button callback.
    if (buttonHeld && holdKind == kHoldWalk) {
        WorldPosition ground;
        if (groundAtScreen(cursorX, cursorY, ground) && ground.level >= 0) moveTo(ground);
    }
    updateInteraction();
    // Has to come after the held-button walk and the interaction, to cancel a move they began, and
    // before stepMovement, which would carry it out.
    if (stayStill) stopMoving();
    const bool moved = stepMovement(seconds);
    // Turning waits for a frame without movement, so it doesn't fight the walking direction, and
    // applies up to a distance of 100.
    if (EntityClient* t = getTarget(); !moved && t && t != table && facesTarget(interactionKind)) {
        const Vec2 d = position().offsetTo(t->position());
        if (vec2Length(d) <= 100.0f) setFacing(vec2Direction8(d));
    }
    if (gGameClient) gGameClient->updateSight();
    sendPendingSkill();
    if (table->flags() & 0x1000u)
        playAnimation("idleStealth", 7, AnimationLoopMode::Loop, false);
    else
        playAnimation(holdsBow() ? "idleBow" : "idle", 6, AnimationLoopMode::Loop, false);
    const CharacterClass* heroClass = gGameData ? gGameData->getCharacterClass(stats.get(kClassStat)) : nullptr;
    skills.update(heroClass, seconds, this);
    if (gGameClient)
        for (const auto& quest : gGameClient->quests)
            if (quest && holdsQuest(quest->questId)) quest->updateAnnouncements();
    updateAreaName();
    updateActivitySound();
    updateTimeTick();
    updateLowHealth();
    // The hero's light comes with the lights' drawing.
    checkTargetDistance();
    updateHelpHints(seconds);
    updateHelpTopics();
    // Stops at zero or slightly below, so readers should test for above zero and not for equality.
    if (offerChangeTimer > 0.0f) offerChangeTimer -= seconds;
}

void PlayerClient::followPointer() {
    // The pointer once the input system's moves; until then where the last
    // press was (a press routed as a command names its own point).
    if (gInputSystem && gInputSystem->initialised &&
        (gInputSystem->cursorX != pointerSeenX || gInputSystem->cursorY != pointerSeenY)) {
        // The seen point is stored along with the cursor, so a resting mouse does not overwrite a
        // press's own point: with the mouse seen at 50, a press at 200 stays at 200 until the
        // mouse reads something other than 50.
        cursorX = pointerSeenX = gInputSystem->cursorX;
        cursorY = pointerSeenY = gInputSystem->cursorY;
    }
}

// Only the left and right kinds install a callback; kHoldWalk needs none because update does the
// walking. Any other call clears the single callback of the client system.
void PlayerClient::holdButton(bool held, int32_t kind) {
    buttonHeld = held;
    holdKind = kind;
    if (!gClientSystem) return;
    if (held && (kind == kHoldLeft || kind == kHoldRight)) {
        gClientSystem->heldButtonCallback = [this] {
            followPointer();
            // holdKind is passed on as the button, so kHoldLeft and kHoldRight must equal the
            // button numbers handleMouseButton expects.
            handleMouseButton(holdKind, true, cursorX, cursorY);
        };
    } else {
        gClientSystem->heldButtonCallback = nullptr;
    }
}

void PlayerClient::updateAreaName() {
    const int32_t level = position().level;
    const bool inside = gWorld && level >= 0 && level < gWorld->getLevelCount();
    const std::string name = inside ? gWorld->getLevelName(level) : std::string();
    // An empty name is remembered too, so passing through a nameless place and coming back
    // announces the area again.
    if (name == areaName) return;
    areaName = name;
    if (name.empty()) return;
    // Level 0 and levels beyond the list count as known. With five entries, level 5 reads
    // "Entering", while level 3 reads "Discovered" if its entry is false.
    const bool known = level == 0 || level >= int32_t(knownLevels.size()) || knownLevels[size_t(level)];
    // Until the text events take them, only the newest few are kept.
    if (textEvents.size() >= kMaxTextEvents) textEvents.erase(textEvents.begin());
    textEvents.push_back(TextEvent{(known ? "$$Entering$$ " : "$$Discovered$$ ") + name, 5.0f, 320.0f, 100.0f});
}

// Leaves activitySound as it is; updateActivitySound still needs the old kind after the stop and
// sets the new one itself.
void PlayerClient::stopActivitySound() {
    if (activitySound != 0 && soundsReady()) gSoundSystem->stopSound(kActivitySoundId, entityNumber());
}

void PlayerClient::updateActivitySound() {
    const EntityClient* table = tableEntity();
    const int32_t action = table ? table->timerKind : 0;
    const bool looping = action >= TimedAction::IdentifyingItem && action <= TimedAction::CreatingGate;
    if (looping && action != activitySound) {
        // Indexed by the distance from IdentifyingItem, so the entries must follow the order of
        // TimedAction up to CreatingGate, without gaps.
        static constexpr int32_t kLoops[] = {Identifying,       OpeningChest,    SearchingSecretStash,
                                             SearchingDeadBody, SearchingObject, CreatingGate};
        // One looping action can follow another directly. They share one sound id, so the old loop
        // is stopped before the new one starts.
        stopActivitySound();
        if (soundsReady())
            gSoundSystem->playSound(kActivitySoundId, feedbackSounds[kLoops[action - TimedAction::IdentifyingItem]],
                                    entityNumber(), true, position(), 0.0f, 0.0f);
        activitySound = action;
    } else if (activitySound != 0 && !looping) {
        stopActivitySound();
        // Plays whenever identifying gives way to no looping action, however it ended; a direct
        // change to another loop skips it.
        if (activitySound == TimedAction::IdentifyingItem) playFeedback(DoneIdentifying);
        activitySound = 0;
    }
}

// Picks the least time left among unfinished, timed quests that the hero holds or that are marked
// important. On a tie the first stays: of 90, 40 and 40 seconds, the second quest is returned. The
// pointer belongs to the game client's list.
const QuestBase* PlayerClient::getMostUrgentQuest() const {
    if (!gGameClient) return nullptr;
    const QuestBase* best = nullptr;
    float bestLeft = 0.0f;
    for (const auto& quest : gGameClient->quests) {
        if (!quest || quest->isEmpty() || !quest->definition) continue;
        if (!holdsQuest(quest->questId) && !quest->definition->important) continue;
        if (quest->failed || quest->isComplete() || !(quest->definition->maxTime > 0.0f)) continue;
        const float left = quest->getTimeLeft(gGameClient->clock);
        if (!best || left < bestLeft) {
            best = quest.get();
            bestLeft = left;
        }
    }
    return best;
}

void PlayerClient::updateTimeTick() {
    const QuestBase* quest = getMostUrgentQuest();
    if (!quest) return;
    // A quest was found, so gGameClient is set. Rounding up gives one tick per whole second: 59.2
    // left counts as 60 and is silent, 58.7 counts as 59 and ticks once, however many frames fall
    // within that second.
    const int32_t second = int32_t(std::ceil(quest->getTimeLeft(gGameClient->clock)));
    if (second < 60 && second != lastTickSecond) {
        playFeedback(TimeTick);
        lastTickSecond = second;
    }
}

void PlayerClient::updateLowHealth() {
    const EntityClient* table = tableEntity();
    // Zero health is not low, so death ends the warning. With a level of 20 the loop starts at 19
    // and stops at 20 or at 0.
    const bool low = table && table->health() >= 1 && float(table->health()) < lowHealthLevel;
    if (low && !lowHealthPlaying) {
        if (soundsReady())
            gSoundSystem->playSound(0, feedbackSounds[LowHealth], entityNumber(), true, position(), 0.0f, 0.0f);
        lowHealthPlaying = true;
    } else if (!low && lowHealthPlaying) {
        if (soundsReady()) gSoundSystem->stopAllOfSound(feedbackSounds[LowHealth]);
        lowHealthPlaying = false;
    }
}

// Called after the step of movement, so the distance is that of the hero's new place. A target
// exactly at the limit is kept.
void PlayerClient::checkTargetDistance() {
    const EntityClient* t = getTarget();
    if (!t) return;
    if (!(vec2Length(position().offsetTo(t->position())) > maxSelectedDistance)) return;
    // Members of the hero's own covenant stay selected at any distance. -1 means no covenant, so
    // two entities without one don't count as allies.
    if (t->isNpc && t->covenant == covenant && covenant != -1) return;
    setAction(0, false);
    // The waiting skill goes with its target, leaving sendPendingSkill nothing to send for it on a
    // later frame.
    pendingSkillTree = -1;
    pendingSkillIndex = -1;
    target = -1;
}
