// What a mirror shows besides its model: the sounds and effects its
// animation asks for, the floating texts over it, its bars and name plate,
// its light, and the sound of an effect of the hero running out.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "client/ClientSystem.h"
#include "client/CovenantClient.h"
#include "client/EntityClient.h"
#include "client/GameClient.h"
#include "client/PlayerClient.h"
#include "client/StatusEffectClient.h"
#include "engine/core/ColorSystem.h"
#include "engine/core/StringUtils.h"
#include "engine/data/Database.h"
#include "engine/data/Event.h"
#include "engine/data/EventSystem.h"
#include "engine/data/Listener.h"
#include "engine/resources/ModelResource.h"
#include "engine/resources/ResourceSystem.h"
#include "gamedata/GameData.h"
#include "graphics/GraphicsSystem.h"
#include "graphics/effects/EffectSystem.h"
#include "graphics/lighting/LightingSystem.h"
#include "sound/SoundSystem.h"
#include "ui/core/UISystem.h"

namespace {
// Turns the named events of an animation into sounds, effects, beams and swipes, and draws what
// floats over a mirror. registerEvents has to run before registerHandlers, which binds the event
// types held in gModelEventTypes to the handlers. Later onAnimationEvent looks up a fired name,
// packs its arguments into an event and passes that to handleEvent. Drawing takes another path:
// updateVisuals drops expired texts, checks the systems it needs, then draws texts, bars and name
// plate. The enum's order ties the name, type and handler tables together, so a new entry needs
// the same place in each.
enum ModelEvent : int32_t {
    SoundEvent,
    LoopSoundEvent,
    StopLoopSoundEvent,
    StartEffectEvent,
    StopEffectEvent,
    SpawnEffectEvent,
    StartBeamEvent,
    StopBeamEvent,
    StartSwipeEvent,
    StopSwipeEvent,
    StartClientModelSwipeEvent,
    StopClientModelSwipeEvent,
    StartAttachedSwipeEvent,
    StopAttachedSwipeEvent,
    PlayDatabaseSoundEvent,
    ModelEventCount
};
// The array takes its size from ModelEventCount, so a forgotten name still compiles and leaves a
// null pointer in the last place.
const char* const kModelEventNames[ModelEventCount] = {"sound",
                                                       "loopSound",
                                                       "stopLoopSound",
                                                       "startEffect",
                                                       "stopEffect",
                                                       "spawnEffect",
                                                       "startBeam",
                                                       "stopBeam",
                                                       "startSwipe",
                                                       "stopSwipe",
                                                       "startClientModelSwipe",
                                                       "stopClientModelSwipe",
                                                       "startAttachedSwipe",
                                                       "stopAttachedSwipe",
                                                       "playDatabaseSound"};
// Entries are null until registerEvents fills them, and modelEventType steps over null ones.
const Event* gModelEventTypes[ModelEventCount] = {};
// Names a model asked for that no event type has: reported once each, as the
// frame events of a looping clip would fill the log every frame.
std::vector<std::string> gUnknownModelEvents;

// The ColorType entries the visuals use.
constexpr int32_t kWhite = 0, kRed = 1, kGreen = 2, kBlue = 3, kYellow = 5, kOrange = 6, kBlack = 10, kForestGreen = 57,
                  kMaroon = 91;
// Serves as the sound key of loops. Starting and stopping must use the same key, since a stop
// names its sound by key and entity number alone.
constexpr int32_t kLooping = -1;
constexpr float kTextLift = 32.0f;
// Comes to 22, so the bars stay ten units under the texts' lift if kTextLift changes.
constexpr float kBarLift = kTextLift - 10.0f;
// Sizes at zoom 1; drawBars divides them by the zoom, so at zoom 2 a bar is 15 by 2. The step
// exceeds the height by one, which leaves a gap between stacked bars.
constexpr float kBarWidth = 30.0f, kBarHeight = 4.0f, kBarStep = 5.0f;
// A mirror at exactly this opacity still gets its bars.
constexpr float kMinBarOpacity = 0.4f;
constexpr int32_t kTextFont = 3, kNameFont = 2;
// Effect kinds whose ending has a sound.
constexpr int32_t kFirstAnnouncedKind = 1, kLastAnnouncedKind = 4;
constexpr float kLongEffectSeconds = 60.0f;

// Looks among the fixed model events first, ignoring case, then asks the event system for other
// names. A name that fails there is remembered and answered with null from then on, without
// another lookup, until registerEvents clears the list.
const Event* modelEventType(const std::string& name) {
    for (int32_t i = 0; i < ModelEventCount; ++i)
        if (gModelEventTypes[i] && equalsNoCase(name, kModelEventNames[i])) return gModelEventTypes[i];
    // The remembered names are compared exactly, so two spellings that differ in case get one
    // lookup each. Without an event system nothing is remembered, and the name can still be found
    // later.
    if (!gEventSystem ||
        std::find(gUnknownModelEvents.begin(), gUnknownModelEvents.end(), name) != gUnknownModelEvents.end())
        return nullptr;
    const Event* type = gEventSystem->findEvent(name);
    if (!type) gUnknownModelEvents.push_back(name);
    return type;
}

// Index 148 is the last one looked up; -1 and 149 both turn into kWhite.
Color colorOf(int32_t index) {
    // An index outside the table shows white.
    if (index < 0 || index > 148 || !gColorSystem) index = kWhite;
    return gColorSystem ? gColorSystem->getColor(index) : Color{1.0f, 1.0f, 1.0f};
}

// Takes a pointer to the member so that callers can name a setting without checking gUISystem
// first. A missing UI or an unset variable counts as off.
bool uiOn(UserVarRef UISystem::*var) {
    if (!gUISystem) return false;
    const UserVarRef& ref = gUISystem->*var;
    return ref.get() && ref.boolValue();
}

// Callers divide by the result, so a zoom of zero or less is replaced by 1.
float zoomNow() {
    const float zoom = gClientSystem ? gClientSystem->currentZoom(false) : 1.0f;
    return zoom > 0.0f ? zoom : 1.0f;
}

// Gives -1 when there is no hero. Callers test their own covenant for >= 0 before comparing, or a
// mirror without a covenant would match a missing hero.
int32_t heroCovenant() {
    const PlayerClient* hero = gClientSystem ? gClientSystem->hero.get() : nullptr;
    return hero ? hero->covenant : -1;
}

// The other covenant is asked about the hero's, not the reverse. Whatever can't be settled counts
// as peace: either side without a covenant, the same covenant on both, or one that getCovenant
// doesn't return.
bool atWarWithHero(const EntityClient& e) {
    const int32_t own = heroCovenant();
    if (e.covenant < 0 || own < 0 || e.covenant == own || !gGameClient) return false;
    CovenantClient* other = gGameClient->getCovenant(e.covenant, false);
    return other && other->isAtWarWith(own);
}

bool contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// Rises linearly from 0 at a to 1 at b: with a = 2, b = 3 and t = 2.25 it gives 0.25.
float ramp(float a, float b, float t) {
    // An empty or reversed range gives 0 for any t, which also avoids dividing by zero. With a
    // fade time of 0 the texts therefore stay opaque until they are removed.
    if (t <= a || b - a <= 0.0f) return 0.0f;
    if (t >= b) return 1.0f;
    return (t - a) / (b - a);
}

// Paints the whole bar black, then lays the filled part over it from the left: a width of 30 at a
// fraction of 0.25 fills 7.5. It uses gGraphicsSystem unchecked, relying on the test in
// updateVisuals.
void drawBar(float left, float top, float width, float height, float fraction, int32_t fill) {
    GraphicsSystem* g = gGraphicsSystem;
    const ResourceHandle& white = g->standardHandle(0);
    const Color back = colorOf(kBlack), front = colorOf(fill);
    const float backRgb[3] = {back.red, back.green, back.blue}, frontRgb[3] = {front.red, front.green, front.blue};
    g->drawImage(white, left, top, left + width, top + height, backRgb, 1.0f, true, false, false);
    // Keeps the fill inside the bar when a value passes its maximum, such as a timer that has run
    // beyond its duration.
    fraction = std::clamp(fraction, 0.0f, 1.0f);
    if (fraction > 0.0f)
        g->drawImage(white, left, top, left + width * fraction, top + height, frontRgb, 1.0f, true, false, false);
}
}  // namespace

// ---- Registration ----

void EntityClient::registerEvents() {
    for (int32_t i = 0; i < ModelEventCount; ++i)
        gModelEventTypes[i] = gEventSystem ? gEventSystem->registerEvent(kModelEventNames[i]) : nullptr;
    // A name that was unknown before may have a type after a new registration, so it gets another
    // lookup.
    gUnknownModelEvents.clear();
}

// Copies the types as they stand at the time of the call, so registering the events again calls
// for registering the handlers again if the types changed.
void EntityClient::registerHandlers() {
    ListenerClass* own = ListenerClass::find("EntityClient");
    if (!own) return;
    // Paired with the event types by position alone. Two swapped lines would still compile and
    // send events to the wrong handler.
    const EventHandler handlers[ModelEventCount] = {
        static_cast<EventHandler>(&EntityClient::onSoundEvent),
        static_cast<EventHandler>(&EntityClient::onLoopSoundEvent),
        static_cast<EventHandler>(&EntityClient::onStopLoopSoundEvent),
        static_cast<EventHandler>(&EntityClient::onStartEffectEvent),
        static_cast<EventHandler>(&EntityClient::onStopEffectEvent),
        static_cast<EventHandler>(&EntityClient::onSpawnEffectEvent),
        static_cast<EventHandler>(&EntityClient::onStartBeamEvent),
        static_cast<EventHandler>(&EntityClient::onStopBeamEvent),
        static_cast<EventHandler>(&EntityClient::onStartSwipeEvent),
        static_cast<EventHandler>(&EntityClient::onStopSwipeEvent),
        static_cast<EventHandler>(&EntityClient::onStartClientModelSwipeEvent),
        static_cast<EventHandler>(&EntityClient::onStopClientModelSwipeEvent),
        static_cast<EventHandler>(&EntityClient::onStartAttachedSwipeEvent),
        static_cast<EventHandler>(&EntityClient::onStopAttachedSwipeEvent),
        static_cast<EventHandler>(&EntityClient::onPlayDatabaseSoundEvent)};
    for (int32_t i = 0; i < ModelEventCount; ++i) own->addHandler(handlers[i], gModelEventTypes[i]);
}

// ---- Animation events ----

void EntityClient::onAnimationEvent(int32_t animationIndex, int32_t kind, int32_t frame) {
    const ModelResource* body = bodyModel();
    const ModelAnimation* animation = body ? body->animation(animationIndex) : nullptr;
    if (!animation || !gEventSystem) return;
    // nextEvent starts from -1 and then continues from the last index it gave, so several events
    // on one frame fire one after another. A negative index ends the walk.
    for (int32_t i = animation->nextEvent(-1, kind, frame); i >= 0; i = animation->nextEvent(i, kind, frame)) {
        const AnimationEvent& fired = animation->clientEvents[size_t(i)];
        const Event* type = modelEventType(fired.name);
        if (!type) continue;
        Event* event = gEventSystem->newEvent(type);
        // Arguments travel as strings in the model's order, and the handlers must read them back
        // as strings in that order.
        for (const std::string& argument : fired.arguments) event->arguments.writeString(argument);
        handleEvent(event);
        // The event is given back as soon as handleEvent returns, so a handler must not keep the
        // pointer.
        gEventSystem->releaseEvent(event);
    }
}

// Plays at the mirror's position under its entity number. One-shot sounds pass key 0 and loops
// pass kLooping. The requested handle is released whether or not the sound system was ready to
// play it.
void EntityClient::playModelSound(const std::string& path, int32_t key, bool loop) const {
    if (path.empty() || !gResourceSystem) return;
    ResourceHandle sound;
    gResourceSystem->request(path, sound);
    if (gSoundSystem && gSoundSystem->initialised)
        gSoundSystem->playSound(key, sound, entityNumber(), loop, getWorldPosition(), 0.0f, 0.0f);
    sound.release();
}

void EntityClient::onSoundEvent(Event* event) { playModelSound("Sounds/" + event->arguments.readString(), 0, false); }

void EntityClient::onLoopSoundEvent(Event* event) {
    playModelSound("Sounds/" + event->arguments.readString(), kLooping, true);
}

// Ignores the event's arguments: the key and the entity number are enough to find the loop,
// whatever its sound was.
void EntityClient::onStopLoopSoundEvent(Event*) {
    if (gSoundSystem && gSoundSystem->initialised) gSoundSystem->stopSound(kLooping, entityNumber());
}

// The argument is a key into the mirror's database entry, not a path. A mirror without an entry
// gets EntryTypeNone and drops out at the same test as the unsupported types.
void EntityClient::onPlayDatabaseSoundEvent(Event* event) {
    const std::string key = event->arguments.readString();
    const int32_t type = definitionEntry ? definitionEntry->getType() : EntryTypeNone;
    if (type != EntryTypeItem && type != EntryTypeMoney && type != EntryTypeQuestItem) return;
    // The entry's sound keys hold whole paths, as the other sound names do.
    playModelSound(std::string(definitionEntry->getString(key)), 0, false);
}

// The events' texts in order; a missing one reads as "".
std::vector<std::string> EntityClient::effectArguments(Event* event, int32_t count) {
    // The result holds exactly count texts, so the handlers can index it without checking its
    // size.
    std::vector<std::string> texts;
    for (int32_t i = 0; i < count; ++i) texts.push_back(event->arguments.readString());
    return texts;
}

void EntityClient::onStartEffectEvent(Event* event) {
    // The hero's table mirror stands behind the hero, who shows its own.
    if (isLocalPlayerMirror() || !gEffectSystem) return;
    const auto a = effectArguments(event, 2);
    gEffectSystem->startLoopingEffect(this, a[0], a[1]);
}
void EntityClient::onStopEffectEvent(Event* event) {
    if (!gEffectSystem) return;
    const auto a = effectArguments(event, 2);
    gEffectSystem->stopLoopingEffect(this, a[0], a[1]);
}
void EntityClient::onSpawnEffectEvent(Event* event) {
    if (!gEffectSystem) return;
    const auto a = effectArguments(event, 2);
    gEffectSystem->startEffect(this, a[0], a[1]);
}
void EntityClient::onStartBeamEvent(Event* event) {
    if (!gEffectSystem) return;
    const auto a = effectArguments(event, 2);
    gEffectSystem->startBeam(this, a[1], a[0]);
}
void EntityClient::onStopBeamEvent(Event* event) {
    if (!gEffectSystem) return;
    const auto a = effectArguments(event, 2);
    gEffectSystem->stopBeam(this, a[0], a[1]);
}
// A plain swipe leaves the last parameter empty, where the client model swipes pass their second
// argument.
void EntityClient::onStartSwipeEvent(Event* event) {
    if (!gEffectSystem) return;
    const auto a = effectArguments(event, 3);
    gEffectSystem->startSwipe(this, a[0], a[1], a[2], "");
}
void EntityClient::onStopSwipeEvent(Event* event) {
    if (!gEffectSystem) return;
    const auto a = effectArguments(event, 3);
    gEffectSystem->stopSwipe(this, a[0], a[1], a[2], "");
}
// The second text moves to the end: arguments a, b, c, d are passed on as a, c, d, b.
void EntityClient::onStartClientModelSwipeEvent(Event* event) {
    if (!gEffectSystem) return;
    const auto a = effectArguments(event, 4);
    gEffectSystem->startSwipe(this, a[0], a[2], a[3], a[1]);
}
void EntityClient::onStopClientModelSwipeEvent(Event* event) {
    if (!gEffectSystem) return;
    const auto a = effectArguments(event, 4);
    gEffectSystem->stopSwipe(this, a[0], a[2], a[3], a[1]);
}
void EntityClient::onStartAttachedSwipeEvent(Event* event) {
    if (!gEffectSystem) return;
    const auto a = effectArguments(event, 4);
    gEffectSystem->startAttachmentSwipe(this, a[0], a[2], a[3], a[1]);
}
void EntityClient::onStopAttachedSwipeEvent(Event* event) {
    if (!gEffectSystem) return;
    const auto a = effectArguments(event, 4);
    gEffectSystem->stopAttachmentSwipe(this, a[1], a[0], a[2], a[3]);
}

// ---- Floating texts ----

int32_t EntityClient::hitPrintKind(const std::string& text) {
    // The order of the tests decides the kind. This one comes before the test for a plus sign, so
    // "+50 $$xp$$" is experience and not a gain.
    if (contains(text, "$$xp$$")) return PrintXp;
    // A minus anywhere in the text marks a loss, as in "-5 $$rp$$".
    if (contains(text, "$$rp$$")) return contains(text, "-") ? PrintRenownLost : PrintRenownGained;
    // The plus may follow a five-character colour code, as in "^c002+15", where it sits at index
    // 5. The size tests ask for at least one character after the plus.
    if ((text.size() > 1 && text[0] == '+') || (text.size() > 6 && text[0] == '^' && text[5] == '+')) return PrintGain;
    // Must come before the digit test, or "10 $$GP$$" would count as a combat number and vanish
    // when damage numbers are switched off.
    for (const char* other : {"$$Hap$$", "$$UHap$$", "$$GP$$", "$$SP$$", "$$CP$$"})
        if (contains(text, other)) return PrintOther;
    if (!text.empty() && text[0] >= '0' && text[0] <= '9') return PrintCombat;
    for (const char* combat : {"CritHitPrint", "CrushHitPrint", "StunHitPrint", "DeepHitPrint", "Miss", "Block",
                               "Parry", "Deflection", "Dodge"})
        if (contains(text, combat)) return PrintCombat;
    return PrintOther;
}

int32_t EntityClient::hitPrintColor(int32_t kind) const {
    // The range test relies on the order of the enumerators: a kind declared between PrintGain and
    // PrintRenownGained shows green on a player, the others red.
    if (isLocalPlayerMirror() || isNetworkPlayer())
        return kind >= PrintGain && kind <= PrintRenownGained ? kGreen : kRed;
    const bool ownMember = covenant >= 0 && covenant == heroCovenant();
    if (ownMember || (isNpc && !isAttackable())) return kind == PrintGain || kind == PrintXp ? kForestGreen : kMaroon;
    return kind == PrintGain || kind == PrintXp ? kYellow : kWhite;
}

Vec2 EntityClient::screenAnchor() const {
    if (!gClientSystem) return Vec2{-10000.0f, -10000.0f};
    return gClientSystem->worldToScreen(getWorldPosition(), true, false);
}

// Walks from the newest text to the oldest. A text rises with its age, but is pushed higher still
// if it would run into the newer one below it.
void EntityClient::placeHitPrints(const Vec2& anchor, std::vector<HitPrintPlace>& placed) const {
    placed.clear();
    GraphicsSystem* g = gGraphicsSystem;
    if (!g) return;
    const ResourceHandle& font = g->standardHandle(kTextFont);
    const float speed = gGameData ? gGameData->damageEventSpeed : 0.0f;
    const float maxTime = gGameData ? gGameData->damageEventMaxTime : 0.0f;
    const float fadeTime = gGameData ? gGameData->damageEventFadeTime : 0.0f;
    // A mirror's own icon height, where set, replaces the model's height as the point to lift
    // from.
    const float lift = keys.iconHeight > 0.0f ? keys.iconHeight : height();
    // Screen y grows downwards, so lifting subtracts. With a lift of 40 and a zoom of 2, the base
    // lies (40 + 32) / 2 = 36 above the anchor.
    const float base = anchor.y - (lift + kTextLift) / zoomNow();
    const bool damage = gUISystem && gUISystem->showDamageNumbers(), xp = gUISystem && gUISystem->showXpNumbers();
    float limit = 480.0f;
    for (auto it = hitPrints.rbegin(); it != hitPrints.rend(); ++it) {
        const int32_t kind = hitPrintKind(it->text);
        // Skipping happens before the limit is touched, so a text that is switched off leaves no
        // gap in the stack. Renown and other texts have no switch here.
        if ((kind == PrintCombat || kind == PrintGain) && !damage) continue;
        if (kind == PrintXp && !xp) continue;
        const TextSize size = g->measureText(it->text, font);
        // Newer texts stay below; an older one rises above the last placed.
        const float y = std::min(base - speed * it->age, limit);
        // Neighbours may overlap by 2. With base 200, speed 20 and height 14, a text aged 0.1 sits
        // at 198 and sets the limit to 186; one aged 0.2 would sit at 196 but is moved up to 186.
        limit = y - size.height + 2.0f;
        // Holds a pointer into hitPrints, so the places go stale once that list changes. The alpha
        // falls during the last fadeTime seconds: with maxTime 3, fadeTime 1 and age 2.25 it is
        // 0.75.
        placed.push_back(HitPrintPlace{&*it, anchor.x - size.width / 2.0f, y,
                                       1.0f - ramp(maxTime - fadeTime, maxTime, it->age), hitPrintColor(kind)});
    }
}

void EntityClient::drawHitPrints(const Vec2& anchor) {
    // Kept between calls to reuse its memory and shared by the mirrors; placeHitPrints empties it
    // first, so no pointer from an earlier call is read.
    static std::vector<HitPrintPlace> placed;
    placeHitPrints(anchor, placed);
    const ResourceHandle& font = gGraphicsSystem->standardHandle(kTextFont);
    for (const HitPrintPlace& place : placed) {
        const Color colour = colorOf(place.color);
        const float rgb[3] = {colour.red, colour.green, colour.blue};
        gGraphicsSystem->drawText(place.print->text, font, place.x, place.y, rgb, false, place.alpha);
    }
}

// ---- Bars and name plate ----

int32_t EntityClient::healthBarColor() const {
    // The first matching rule wins, so a member of the hero's covenant stays green even as a
    // renegade.
    const bool ownMember = covenant >= 0 && covenant == heroCovenant();
    if (ownMember || isLocalPlayerMirror() || isNetworkPlayer()) return kGreen;
    if (renegadeOrThief || hasCursedChallenge()) return kRed;
    // Settles NPCs without a covenant here; the rules below are reached by NPCs of a covenant and
    // by mirrors that aren't NPCs.
    if (isNpc && covenant < 0) return isAttackable() ? kRed : kYellow;
    // Also catches the case where the hero has no covenant, since atWarWithHero is false then.
    if (covenant >= 0 && !atWarWithHero(*this)) return kOrange;
    if (isPet()) return kGreen;
    const QuestClient* offered = findOfferedQuest();
    if (!usable && (!hasQuestToOffer() || offered) && isAttackable()) return kRed;
    return kYellow;
}

void EntityClient::drawBars() const {
    const bool local = isLocalPlayerMirror();
    if (!uiOn(local ? &UISystem::ui_playerHealthBar : &UISystem::ui_inGameHealthBars)) return;
    const bool loneDoor = definitionEntry && definitionEntry->getType() == EntryTypeDoor && !solid();
    if (loneDoor || getParent() || getOpacity() < kMinBarOpacity) return;
    if (flags() & (kFlagHidden | kFlagNoHealthBar)) return;
    const bool network = isNetworkPlayer();
    // Other players show their bars even at full health, while the rest, the hero's own mirror
    // included, need to be hurt and still alive.
    const bool damaged = health() > 0 && health() < maxHealth();
    if (!damaged && !network) return;
    Vec2 at;
    const float lift = keys.iconHeight > 0.0f ? keys.iconHeight : height();
    if (!gClientSystem || !gClientSystem->projectToScreen(getWorldPosition(), lift + kBarLift, true, at)) return;
    const float zoom = zoomNow();
    const float width = kBarWidth / zoom, barHeight = kBarHeight / zoom, left = at.x - width / 2.0f;
    float top = at.y - barHeight / 2.0f;
    // A maximum below 1 shows a full bar instead of dividing by zero.
    const float fraction = maxHealth() < 1 ? 1.0f : float(health()) / float(maxHealth());
    drawBar(left, top, width, barHeight, fraction, healthBarColor());
    if (network) {
        top += kBarStep / zoom;
        drawBar(left, top, width, barHeight, maxPower > 0 ? float(power) / float(maxPower) : 0.0f, kBlue);
    }
    // The top moves down just for bars that are drawn, so the timer is third under a player's
    // health and power but second under another mirror's health.
    if (timerDuration > 0.0f) {
        top += kBarStep / zoom;
        drawBar(left, top, width, barHeight, timerElapsed / timerDuration, kWhite);
    }
}

void EntityClient::drawNamePlate() const {
    if (isLocalPlayerMirror() || !uiOn(&UISystem::ui_showPlayerNames)) return;
    const bool network = isNetworkPlayer();
    // Among NPCs, vendors and those with an npcType from 1 to 3 carry a name.
    const bool namedNpc = isNpc && (keys.vendor || (npcType >= 1 && npcType <= 3));
    if (!network && !namedNpc) return;
    const std::string text = buildTooltip(true, network, !network);
    if (text.empty()) return;
    Vec2 at;
    const float lift = keys.iconHeight > 0.0f ? keys.iconHeight : height();
    if (!gClientSystem || !gClientSystem->projectToScreen(getWorldPosition(), lift + kBarLift, true, at)) return;
    GraphicsSystem* g = gGraphicsSystem;
    const ResourceHandle& font = g->standardHandle(kNameFont);
    const TextSize size = g->measureText(text, font);
    const Color white = colorOf(kWhite);
    const float rgb[3] = {white.red, white.green, white.blue};
    // Centres the text and puts its lower edge at the height on which drawBars centres the health
    // bar, so a taller text grows upwards.
    g->drawText(text, font, at.x - size.width / 2.0f, at.y - size.height, rgb, false, 1.0f);
}

void EntityClient::updateVisuals() {
    // Texts age out whether or not the mirror is drawn.
    const float maxTime = gGameData ? gGameData->damageEventMaxTime : 0.0f;
    // Has to finish before drawing, as the places point into this list. A text aged exactly
    // maxTime survives one more pass.
    std::erase_if(hitPrints, [&](const HitPrint& print) { return print.age > maxTime; });
    // The drawing calls below use gGraphicsSystem without a check of their own in places, so they
    // depend on this test.
    if (!gGraphicsSystem || !gClientSystem || (flags() & kFlagNotDrawn) || !isVisibleToPlayer()) return;
    if (!(flags() & kFlagHidden) && !hitPrints.empty()) drawHitPrints(screenAnchor());
    drawBars();
    drawNamePlate();
}

// ---- Light and the lost-effect sound ----

void EntityClient::addEntityLight() const {
    if (!gLightingSystem) return;
    const Color colour = lightColor();
    // The light fades with the mirror: an appearance of 0.5 halves each colour part.
    const Vec3 rgb{colour.red * appearance, colour.green * appearance, colour.blue * appearance};
    WorldPosition at = getWorldPosition();
    at.x += lightOffset.x;
    at.y += lightOffset.y;
    // The offset is added to raw coordinates, so the position is normalised again before the light
    // takes it.
    at.normalize();
    gLightingSystem->addLight(lightKind ? 3 : 0, at, rgb, lightFalloff());
}

// Plays at most one sound per call, however many effects ended together, and stays silent for
// mirrors other than the hero's.
void EntityClient::playLostEffectSounds(const std::vector<const StatusEffectClient*>& ended) const {
    if (!isLocalPlayerMirror() || !gGameClient) return;
    for (const StatusEffectClient* effect : ended) {
        const bool announced = effect->playLostEffectSound || effect->alwaysPlayLostEffectSound;
        // Without either flag an effect must have been a long one: 59 seconds stays silent, 60
        // goes on.
        if (!announced && effect->longestSeconds < kLongEffectSeconds) continue;
        const int32_t kind = effect->effectType;
        bool remains = false;
        // An effect isn't lost while a visible one with the same definition is still listed. The
        // kind range limits just this search, so kinds outside it never count as remaining. An
        // ended effect must already be out of the list, or it could match itself.
        for (const auto& other : statusEffects())
            remains =
                remains || (other->listed && !other->hide && other->effectType == kind && kind >= kFirstAnnouncedKind &&
                            kind <= kLastAnnouncedKind && other->definitionIndex == effect->definitionIndex);
        if (remains) continue;
        gGameClient->playSound(GameSound::LostEffect);
        return;
    }
}
