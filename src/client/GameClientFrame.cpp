// The GameClient's behaviour between the messages: its start-up, the
// per-frame update, the world's end, the message queue, the covenants'
// rankings and relations, ambient light and the levels' sound banks.
#include <algorithm>
#include <cmath>

#include "client/ClientCommands.h"
#include "client/ClientSystem.h"
#include "client/GameClient.h"
#include "client/PlayerClient.h"
#include "client/WeatherClient.h"
#include "client/WorldMap.h"
#include "engine/console/CommandSystem.h"
#include "engine/console/HostContracts.h"
#include "engine/console/UserVarSystem.h"
#include "engine/core/ColorSystem.h"
#include "engine/core/PlatformSystem.h"
#include "engine/core/Print.h"
#include "engine/core/StringUtils.h"
#include "engine/data/Database.h"
#include "engine/data/DatabaseEntry.h"
#include "engine/data/Listener.h"
#include "engine/data/LocalizationTokens.h"
#include "engine/resources/ResourceSystem.h"
#include "gamedata/DiplomacyTexts.h"
#include "gamedata/GameData.h"
#include "graphics/GraphicsSystem.h"
#include "graphics/lighting/LightingSystem.h"
#include "sound/LevelSoundBankResource.h"
#include "sound/SoundSystem.h"
#include "ui/core/HelpTopicList.h"
#include "ui/core/UISystem.h"
#include "worldgen/AreaDefinition.h"
#include "worldgen/Level.h"
#include "worldgen/World.h"

// Callbacks shared by the whole client and each optional: the code here tests a hook before
// calling it, so one left empty just drops its step.
GameClient::Hooks GameClient::hooks;

// Indexed by GameSound value: initFromDatabase reads key i into sounds_[i], so the order here must
// match the enum. Swapping two names would swap two sounds without any error.
const char* const GameClient::kSoundKeys[GameSound::Count] = {
    "SoundNameItemPickup",        "SoundNameItemRepair", "SoundNameQuestComplete", "SoundNameQuestFailed",
    "SoundNameMessageAlert",      "SoundNameChatAlert",  "SoundNameInvalidAction", "SoundNameLostEffect",
    "SoundNameBuyItem",           "SoundNameSellItem",   "SoundNameUseSlot",       "SoundNameSkillIncrease",
    "SoundNameAttributeIncrease", "SoundNameWonGame",    "SoundNameLostGame",      "SoundNameTownAttackWarning",
};

namespace {
// A plain function, not a capturing lambda, so that addOnce can recognise it by its address. It
// looks up gGameClient at call time because the world holds the callback separately from the
// client.
void levelReady(int32_t level) {
    if (gGameClient) gGameClient->onLevelShown(level);
}
void levelUnloaded(int32_t level) {
    if (gGameClient) gGameClient->onLevelHidden(level);
}
// target() gives a pointer only if the stored callable is exactly a plain function pointer; other
// kinds of callable yield null and are passed over. Entering the game again therefore does not
// register the same function twice.
void addOnce(std::vector<LevelCallbackLists::Callback>& list, void (*call)(int32_t)) {
    for (const LevelCallbackLists::Callback& known : list)
        if (const auto* target = known.target<void (*)(int32_t)>(); target && *target == call) return;
    list.emplace_back(call);
}
bool areaEditorActive() { return GameClient::hooks.areaEditorActive && GameClient::hooks.areaEditorActive(); }
std::string withoutMarkers(std::string text) {
    // Each pass removes one pair and searches again from the start, so the loop ends when no pair
    // is left: "$$Won$$ now" becomes "Won now". A single "$" stays.
    for (size_t at; (at = text.find("$$")) != std::string::npos;) text.erase(at, 2);
    return text;
}
void showMenusWith(const char* line) {
    if (gUISystem) {
        // Hiding has to come before the console line, or the menu that line opens would be closed
        // again at once.
        gUISystem->hideAllMenus();
        gUISystem->showDefaultMenus();
    }
    if (gCommandSystem) gCommandSystem->executeLine(line, true);
}
}  // namespace

// ---------------------------------------------------------------------------
// Start-up and the GameSystem entry

void GameClient::setup() {
    // A second call leaves here, so the client is created, and the listener class and commands are
    // registered, once.
    if (gGameClient) return;
    gGameClient = new GameClient();
    ListenerClass::getOrCreate("EntityClient", "Listener", &EntityClient::registerEvents,
                               &EntityClient::registerHandlers);
    clientcmd::registerAll();
    gGameClient->buildUnlockList();
}

void GameClient::initFromDatabase() {
    // Without the entry the function returns before touching anything, so sounds, music and
    // precached handles keep what they held.
    const DatabaseEntry* entry = gDatabase ? gDatabase->findEntry("GameSystem") : nullptr;
    if (!entry) {
        printError("GameSystem database entry not found!");
        return;
    }
    for (int32_t i = 0; i < GameSound::Count; ++i) {
        // Released before the name is read, so that on a reload a sound whose name is now empty
        // ends up unset instead of keeping the old one.
        sounds_[size_t(i)].release();
        const std::string name = entry->getString(kSoundKeys[i]);
        if (!name.empty() && gResourceSystem) gResourceSystem->request(name, sounds_[size_t(i)]);
    }
    themeMusic = std::string(entry->getString("ThemeMusicName"));
    musicFadeTime = entry->getFloat("MusicFadeTime", 0.0f);
    std::vector<std::string> names;
    entry->getStringList("precache", names);
    precached.clear();
    for (const std::string& name : names) {
        if (name.empty() || !gResourceSystem) continue;
        // The handle is created in the list first and filled in place, so the list itself holds
        // the requested resource. Empty names are skipped and leave no unset handle behind.
        precached.emplace_back();
        gResourceSystem->request(name, precached.back());
    }
}

// ---------------------------------------------------------------------------
// Sounds and help

void GameClient::playLocalSound(const ResourceHandle& sound) {
    // A missing sound or a sound system that is not running means silence, not an error, so
    // callers need no checks of their own.
    if (!sound.isSet() || !gSoundSystem || !gSoundSystem->initialised || !gSoundSystem->driver()) return;
    SoundChannel* channel = gSoundSystem->findFreeChannel();
    // With all channels busy the new sound is dropped; none that is playing is cut off for it.
    if (!channel) return;
    // At no place, the sound's own distance, owned by the local hero.
    gSoundSystem->startSound(WorldPosition{-1, 0.0f, 0.0f, true}, channel, sound, gameClient().localPlayerNumber(), 0,
                             false, 0.0f, 0.0f);
}

void GameClient::playSound(int32_t which) const {
    // An index out of range is ignored, and a sound with no name in the database is an unset
    // handle that playLocalSound skips.
    if (which >= 0 && which < GameSound::Count) playLocalSound(sounds_[size_t(which)]);
}

void GameClient::showHelpTopic(const std::string& topic) {
    // The hook takes the place of the hero's own help display; the two are not both run.
    if (hooks.showHelpTopic)
        hooks.showHelpTopic(topic);
    else if (gClientSystem && gClientSystem->hero)
        gClientSystem->hero->showHelpTopic(topic, false);
}

// ---------------------------------------------------------------------------
// Entering the game and the frame

void GameClient::enterGame() {
    // Until this is set, the end of the game, the ambient light's level and the level sound banks
    // are all held back in update().
    inGame = true;
    if (WeatherClient::hooks.precacheEffects) WeatherClient::hooks.precacheEffects();
    if (gWorld) {
        gWorld->addTownObserver();
        // The callbacks are registered before the existing levels are walked below; onLevelShown
        // serves both routes and asks for the level's sound bank.
        addOnce(gWorld->callbacks.levelReadyCallbacks, &levelReady);
        addOnce(gWorld->callbacks.levelUnloadedCallbacks, &levelUnloaded);
        // Levels made before the game began were never announced to us.
        for (int32_t i = 0; i < gWorld->getLevelCount(); ++i)
            if (const Level* level = gWorld->getLevel(i); level && level->layout) onLevelShown(i);
    }
    onWorldMapLevel();
    if (const HelpTopicList* topics = HelpTopicList::installed; topics && !topics->startTopic().empty())
        showHelpTopic(topics->startTopic());
    if (hooks.profileAdventureStarted) hooks.profileAdventureStarted();
}

void GameClient::onWorldMapLevel() {
    // A town marked so is on the map from the start.
    const Level* town = gWorld && gWorld->getLevelCount() > 0 ? gWorld->getLevel(0) : nullptr;
    if (gWorldMap && town && town->area && town->area->autoMap) gWorldMap->revealTown();
}

GameClock GameClient::clockDifference(const GameClock& later, const GameClock& earlier) {
    // Both clocks are reduced to one signed count of seconds, so no borrowing between fields is
    // needed. From day 1 23:50:10 to day 2 01:10:05 the minutes come to 1440 - 1320 - 40 = 80, and
    // 80 * 60 - 5 = 4795 seconds, which splits below into 1 hour, 19 minutes and 55 seconds.
    double seconds = ((double(later.days) - earlier.days) * 1440.0 + (double(later.hours) - earlier.hours) * 60.0 +
                      (double(later.minutes) - earlier.minutes)) *
                         60.0 +
                     (double(later.seconds) - earlier.seconds);
    GameClock out;
    // Equal clocks, or a later one that is really the earlier, give a default GameClock, never a
    // negative time. Written as a negation so that a NaN ends here too.
    if (!(seconds > 0.0)) return out;
    const double minutes = std::floor(seconds / 60.0);
    out.seconds = float(seconds - minutes * 60.0);
    const double hours = std::floor(minutes / 60.0);
    out.minutes = int32_t(minutes - hours * 60.0);
    const double days = std::floor(hours / 24.0);
    out.hours = int32_t(hours - days * 24.0);
    // Two int32 day counts can differ by more than an int32 holds, and converting such a double
    // would be undefined, hence the cap.
    out.days = int32_t(std::min(days, 2147483647.0));
    return out;
}

// The order matters: the player's covenant is updated both before and after the entities, the
// weather runs before the ambient light that it tints, and the rankings are rebuilt before
// announceLeaders reads their front entries.
void GameClient::update(float seconds) {
    leaderCooldown.tick(seconds);
    townAttackCooldown.tick(seconds);
    if (playerCovenant_) playerCovenant_->update(seconds);
    for (auto& e : entities_)
        if (e) e->update(seconds);
    for (auto& c : covenants_) c->update(seconds);
    if (playerCovenant_) playerCovenant_->updateAfterEntities(seconds);
    runEndOfGame();
    if (WeatherClient* own = clientWeatherOf(this)) {
        // The local player and the day counter, then the weather's frame.
        int32_t entity = -1;
        WorldPosition at;
        // Outside the game localPlayer is not asked at all, and the weather is told of no player,
        // with entity -1 and the default position's level.
        const bool present = inGame && gameClient().localPlayer(entity, at);
        own->setLocalPlayer(present, entity, at.level);
        own->setDayCounter(dayOfYear);
        own->update(seconds);
    }
    updateAmbientLight(seconds);
    if (gLightingSystem) gLightingSystem->radiusScale = lightingValue;
    rebuildRankings();
    announceLeaders();
    updateLevelSoundBank(seconds);
    updateTimers(seconds);
    // The cooldown is tested first, so the hook is not even asked while a warning is recent. A
    // long attack repeats the warning at most once per kTownAttackCooldownSeconds.
    if (townAttackCooldown.ready() && hooks.townUnderAttack && hooks.townUnderAttack()) {
        playSound(GameSound::TownAttackWarning);
        townAttackCooldown.start(kTownAttackCooldownSeconds);
    }
    updateShake(seconds);
    checkUnlocks(false);
}

// Called each frame, so the two menu flags act as latches that let each ending run once. A win
// clears the loss latch, so a later loss is still shown; a loss sets both, so no win follows it.
// endPending holds back either ending.
void GameClient::runEndOfGame() {
    if (!inGame) return;
    if (won && !endPending && !winMenuShown) {
        // A win saves only when characters persist, while a loss below saves whenever the hook is
        // there.
        if (gGameData && gGameData->persistentCharacters && hooks.saveGame) hooks.saveGame();
        winMenuShown = true;
        lossMenuShown = false;
        showHelpTopic("WonGame");
        playSound(GameSound::WonGame);
        // The voice line takes plain text, so the "$$" pairs around localization keys are stripped
        // first.
        if (hooks.playVoiceLine && gGameData) hooks.playVoiceLine(withoutMarkers(gGameData->randomWonGameText()));
        if (hooks.profileAdventureWon) hooks.profileAdventureWon();
        checkUnlocks(true);
        // Without forceWin the player gets the help topic, sound and voice line, and the menus are
        // left as they are.
        if (gGameData && gGameData->forceWin) showMenusWith("showMenu WinGame");
    }
    if (lost && !endPending && !lossMenuShown) {
        if (hooks.saveGame) hooks.saveGame();
        winMenuShown = true;
        lossMenuShown = true;
        showMenusWith("showMenu LoseGame");
        playSound(GameSound::LostGame);
        if (hooks.playVoiceLine && gGameData) hooks.playVoiceLine(withoutMarkers(gGameData->randomLostGameText()));
    }
}

void GameClient::updateAmbientLight(float seconds) {
    // Level -1 stands for no place to light: outside the game, in the area editor or without a
    // local player the target stays black and the fade time 0.
    int32_t level = -1;
    int32_t entity = -1;
    WorldPosition at;
    if (inGame && !areaEditorActive() && gameClient().localPlayer(entity, at)) level = at.level;
    Color target{0.0f, 0.0f, 0.0f};
    float fade = 0.0f;
    if (gWorld && level >= 0) {
        target = gWorld->getLevelSunColor(level, timeOfDay);
        fade = gWorld->getLevelColorTransitionTime(level);
    }
    const float want[3] = {target.red * ambientMultiplier, target.green * ambientMultiplier,
                           target.blue * ambientMultiplier};
    const bool differs = want[0] != ambientColor[0] || want[1] != ambientColor[1] || want[2] != ambientColor[2];
    // ambientFadeTime still holds the last frame's fade here. Easing needs a fade time both then
    // and now, so coming from no level, or going to none, sets the colour at once.
    if (differs && fade > 0.0f && ambientFadeTime > 0.0f) {
        // The largest step per channel this frame: with a fade of 4 seconds and a frame of 0.5 it
        // is 0.125. A channel at 0.5 heading for 0.6 would reach 0.625 and is clamped to 0.6, so
        // it cannot overshoot and swing back.
        const float most = seconds / fade;
        for (int i = 0; i < 3; ++i)
            ambientColor[i] = ambientColor[i] < want[i] ? std::min(ambientColor[i] + most, want[i])
                                                        : std::max(ambientColor[i] - most, want[i]);
    } else {
        std::copy(want, want + 3, ambientColor);
    }
    // Stored only after the test above, which compares the previous frame's value with this one.
    ambientFadeTime = fade;
    // The weather darkens and flashes the eased colour, not the colour kept.
    float lit[3] = {ambientColor[0], ambientColor[1], ambientColor[2]};
    if (const WeatherClient* own = clientWeatherOf(this)) own->applyToSunlight(lit);
    const Vec3 color{lit[0], lit[1], lit[2]};
    if ((color.x == 0.0f && color.y == 0.0f && color.z == 0.0f) || gameClient().gamePaused() || !gLightingSystem)
        return;
    if (gColorSystem) {
        const Color black = gColorSystem->getColor(ColorBlack);
        if (black.red == color.x && black.green == color.y && black.blue == color.z &&
            gLightingSystem->usedCount() < gLightingSystem->extendedCapacity())
            return;
    }
    gLightingSystem->addLight(LightKind::Ambient, WorldPosition{-1, 0.0f, 0.0f, true}, color, 0.0f);
}

// Both lists hold pairs of covenant index and value, built afresh from covenants_ on each update,
// so the rank queries below answer as of the last update.
void GameClient::rebuildRankings() {
    influenceRanking.clear();
    powerRanking.clear();
    for (const auto& c : covenants_) {
        influenceRanking.emplace_back(c->index, c->getInfluence());
        powerRanking.emplace_back(c->index, c->getPower());
    }
    // Ascending and stable, then reversed: among equals the higher index leads.
    const auto byValue = [](const auto& a, const auto& b) { return a.second < b.second; };
    // With values 5, 9 and 9 for covenants 0, 1 and 2, the sort leaves 0, 1, 2 and the reversal
    // gives 2, 1, 0. Sorting in descending order directly would put 1 before 2.
    for (auto* ranking : {&influenceRanking, &powerRanking}) {
        std::stable_sort(ranking->begin(), ranking->end(), byValue);
        std::reverse(ranking->begin(), ranking->end());
    }
}

void GameClient::announceLeaders() {
    // Leaders are compared only when the cooldown has run out, so a lead won and lost again in
    // between goes unannounced.
    if (!playerCovenant_ || !leaderCooldown.ready()) return;
    const int32_t influence = influenceRanking.empty() ? -1 : influenceRanking.front().first;
    const int32_t power = powerRanking.empty() ? -1 : powerRanking.front().first;
    // A rival goes by its definition's entry name, which the language
    // translates; a name of the player's own that no key matches stays as
    // typed.
    const auto nameOf = [this](int32_t c) {
        // An index outside covenants_ falls back to the player's covenant; an empty name gives an
        // empty string instead of an empty token.
        const CovenantClient* covenant =
            c >= 0 && c < covenantCount() ? covenants_[size_t(c)].get() : playerCovenant_.get();
        return covenant && !covenant->name.empty() ? makeLocToken(covenant->name) : std::string();
    };
    // -1 means no leader known. The first check therefore only records the leaders, and a message
    // needs a known old leader and a different known new one.
    if (influence != influenceLeader && influence != -1 && influenceLeader != -1)
        addMessage("$$LeadingCovenantInInfluenceIsNow$$ " + nameOf(influence), 3, false, true);
    if (power != powerLeader && power != -1 && powerLeader != -1)
        addMessage("$$LeadingCovenantInPowerIsNow$$ " + nameOf(power), 3, false, true);
    influenceLeader = influence;
    powerLeader = power;
    // Restarted whether or not anything was announced, which makes this a regular check and not a
    // delay after a message.
    leaderCooldown.start(kLeaderCooldownSeconds);
}

void GameClient::updateLevelSoundBank(float seconds) {
    if (!inGame || areaEditorActive()) return;
    int32_t entity = -1;
    WorldPosition at;
    if (!gameClient().localPlayer(entity, at) || entity < 0 || at.level < 0) return;
    const ResourceHandle& handle = levelSoundBank(at.level);
    if (!handle.isSet() || !gResourceSystem) return;
    auto* bank = dynamic_cast<LevelSoundBankResource*>(gResourceSystem->getResourceIfPresent(handle.index));
    // A bank that is not yet present ends the call, and the previous level's base sound plays on
    // until a later frame finds it.
    if (!bank) return;
    bank->update(seconds);
    const std::string name = handle.name();
    // Compared by name and not by level, so walking between two levels that share a bank does not
    // restart its base sound.
    if (name == playingSoundBank) return;
    if (!playingSoundBank.empty()) {
        // Only the old bank's name is remembered, so its handle is looked up among the levels'
        // handles; the first match is enough, since equal names mean the same bank.
        for (const ResourceHandle& other : levelSoundBanks_) {
            if (!other.isSet() || other.name() != playingSoundBank) continue;
            if (auto* old = dynamic_cast<LevelSoundBankResource*>(gResourceSystem->getResourceIfPresent(other.index)))
                old->stopBaseSound();
            break;
        }
    }
    bank->startBaseSound();
    playingSoundBank = name;
}

const ResourceHandle& GameClient::levelSoundBank(int32_t level) const {
    // A static empty handle, so that a level out of range can still be answered with a reference
    // that outlives the call.
    static const ResourceHandle none;
    return level >= 0 && level < int32_t(levelSoundBanks_.size()) ? levelSoundBanks_[size_t(level)] : none;
}

void GameClient::onLevelShown(int32_t level) {
    if (!gWorld || level < 0 || level >= gWorld->getLevelCount()) return;
    const std::string name = gWorld->getLevelSoundFileName(level);
    if (name.empty() || !gResourceSystem) return;
    // The list only grows here, so the handles of other levels keep their positions, and the slot
    // for this level exists before the request fills it.
    if (int32_t(levelSoundBanks_.size()) < gWorld->getLevelCount())
        levelSoundBanks_.resize(size_t(gWorld->getLevelCount()));
    gResourceSystem->request(name, levelSoundBanks_[size_t(level)]);
}

void GameClient::onLevelHidden(int32_t level) {
    // The slot is emptied but not erased, because the handles after it are found by level number.
    if (level >= 0 && level < int32_t(levelSoundBanks_.size())) levelSoundBanks_[size_t(level)].release();
}

void GameClient::updateShake(float seconds) {
    // Zero is passed to the graphics as well when nothing shakes; without that the camera would
    // stay at its last offset.
    Vec3 offset{0.0f, 0.0f, 0.0f};
    if (shakeStrength > 0.0f) {
        const UserVar* canShake = gUserVarSystem ? gUserVarSystem->findVar("ui_canShakeScreen") : nullptr;
        if (!canShake) {
            printMessage("Trying to reference a userVar before it has been set up!\n");
        } else if (canShake->intValue != 0) {
            // The client's own stream: the server's must not move with the frames.
            const auto draw = [this] {
                // The 15 bits kept give 0 to 32767, so r lies from 0 up to but not including 1.
                // With strength 2 and 24576 drawn, r is 0.75 and the offset -2 + 0.75 * 4 = 1.
                const float r = float((random_.step(RandomGeneral) >> 16) & 0x7FFFu) / 32768.0f;
                return -shakeStrength + r * 2.0f * shakeStrength;
            };
            offset.x = draw();
            offset.y = draw();
            offset.z = draw();
            // The strength may drop below zero here; the test above takes that as the end of the
            // shake. It decays only on frames that really shake.
            shakeStrength -= seconds * shakeDecay;
        }
    }
    if (gGraphicsSystem) gGraphicsSystem->cameraShake = offset;
}

// ---------------------------------------------------------------------------
// Messages

void GameClient::putMessage(const ClientMessage& message, bool replace) {
    // Posted for drawing in either case; replacing concerns only the stored queue, where the first
    // message with the same id is overwritten in place and keeps its position.
    postTextEvent(message);
    if (replace) {
        for (ClientMessage& m : messages)
            if (m.id == message.id) {
                m = message;
                return;
            }
    }
    // Only the latest are kept: a long game's chat must not pile up here.
    if (messages.size() >= kMessagesKept) messages.erase(messages.begin());
    messages.push_back(message);
}

void GameClient::postTextEvent(const ClientMessage& message) {
    // Without graphics nothing is drawn, but putMessage still stores the message.
    if (!gGraphicsSystem) return;
    GraphicsSystem& g = *gGraphicsSystem;
    const Vec2 centre = g.textEventLayout.centerTextPosition;
    switch (message.place) {
        case MessagePlace::List:
            // A new line of the history each time; it is drawn at the list's place.
            g.addTextEvent(message.text, g.textEventLayout.eventsTextPosition.x, g.textEventLayout.eventsTextPosition.y,
                           message.seconds, message.id, false, true);
            return;
        case MessagePlace::First:
        case MessagePlace::Second: {
            // The second line stands one text line below the first.
            const float y = message.place == MessagePlace::First
                                ? centre.y
                                : centre.y + g.spaceBetweenTextLines + kMessageLineHeight;
            g.addTextEvent(message.text, centre.x, y, message.seconds, message.id, message.flagged, false);
            return;
        }
        case MessagePlace::Announcement:
            g.addTextEvent(message.text, kAnnouncementX, kAnnouncementY, message.seconds, message.id, true, true);
            return;
        case MessagePlace::Centre:
            // Shown by its callers as the graphics' centre text.
            return;
    }
}

void GameClient::addMessage(const std::string& text, int32_t type, bool silent, bool log) {
    // Checked before the type is looked at, so the help on locks comes up however the message
    // itself is to be shown. The comparison ignores case.
    if (compareNoCase(text, "$$DoorLocked$$") == 0 || compareNoCase(text, "$$DoorStuck$$") == 0 ||
        compareNoCase(text, "$$ChestLocked$$") == 0)
        showHelpTopic("Locks");
    switch (type) {
        case 4:
            // Types 4, 5, 2 and 6 return early, so silent and log have no effect on them: type 4
            // sounds its alert regardless, the other three make no sound.
            showInvalidAction(text, false);
            return;
        case 5:
            putMessage(ClientMessage{0, text, MessagePlace::Centre, 0.0f, false}, false);
            if (gGraphicsSystem) gGraphicsSystem->showCenterText(text);
            return;
        case 2:
            // The fixed id together with replace keeps a single first-line message in the queue;
            // the second line does the same under its own id, so neither displaces the other.
            putMessage(ClientMessage{8, text, MessagePlace::First, 1.0f, true}, true);
            return;
        case 6:
            putMessage(ClientMessage{7, text, MessagePlace::Second, 1.0f, true}, true);
            return;
        default:
            break;
    }
    // Type 7 is given a prefix and the chat alert; remaining types go to the list unchanged. The
    // prefixed text is also what reaches the log.
    const std::string shown = type == 7 ? "^c002" + text : text;
    if (!silent) playSound(type == 7 ? GameSound::ChatAlert : GameSound::MessageAlert);
    putMessage(ClientMessage{4, shown, MessagePlace::List, 30.0f, false}, false);
    if (log && gClientSystem && gClientSystem->hero) {
        printMessage("%s\n", shown.c_str());
        gClientSystem->hero->appendLogLine(shown);
    }
}

void GameClient::showAnnouncement(const std::string& text) {
    putMessage(ClientMessage{0, text, MessagePlace::Announcement, 5.0f, false}, false);
}

void GameClient::showInvalidAction(const std::string& text, bool silent) {
    if (!silent) playSound(GameSound::InvalidAction);
    // A Centre message is only stored by putMessage, as postTextEvent does not draw it; the call
    // after it is what shows the text.
    putMessage(ClientMessage{0, text, MessagePlace::Centre, 0.0f, false}, false);
    if (gGraphicsSystem) gGraphicsSystem->showCenterText(text);
}

// ---------------------------------------------------------------------------
// Covenants

CovenantClient* GameClient::getCovenant(int32_t n, bool create) {
    if (n >= 0 && n < covenantCount()) return covenants_[size_t(n)].get();
    // The cap matches the range of relation indices, so a covenant's index can be used as one in
    // the checks below.
    if (!create || covenantCount() >= CovenantBase::kMaxRelations) return nullptr;
    auto covenant = std::make_unique<CovenantClient>();
    // A new covenant takes the next index, whatever n was asked for, which keeps index and
    // position in covenants_ equal. With two covenants, asking for 5 creates number 2.
    covenant->index = covenantCount();
    covenants_.push_back(std::move(covenant));
    return covenants_.back().get();
}

CovenantClient* GameClient::getLastCovenant() const { return covenants_.empty() ? nullptr : covenants_.back().get(); }

// Takes ownership and destroys the covenant held before, so pointers to that one must not be kept
// across this call.
void GameClient::setPlayerCovenant(std::unique_ptr<CovenantClient> covenant) { playerCovenant_ = std::move(covenant); }

float GameClient::getCovenantRelation(int32_t i, int32_t j) {
    const int32_t own = playerCovenant_ ? playerCovenant_->index : -1;
    // A covenant that does not exist or an index out of range counts as relation 0, without
    // creating anything.
    const auto relation = [this](int32_t from, int32_t to) {
        CovenantClient* c = getCovenant(from, false);
        if (!c || to < 0 || to >= CovenantBase::kMaxRelations) return 0.0f;
        return c->getRelation(to);
    };
    // The player's covenant with itself is a neutral 0.5. Where it is one of the pair, only the
    // other side's view counts; between two others the two views are averaged, so 0.2 and 0.6 give
    // 0.4.
    if (own >= 0 && i == own && j == own) return 0.5f;
    if (own >= 0 && i == own) return relation(j, i);
    if (own >= 0 && j == own) return relation(i, j);
    return (relation(i, j) + relation(j, i)) * 0.5f;
}

int32_t GameClient::getCovenantTreaty(int32_t i, int32_t j) {
    CovenantClient* c = getCovenant(i, false);
    // Unknown pairs get the treaty of a freshly made relation, so callers need no separate case
    // for them.
    if (!c || j < 0 || j >= CovenantBase::kMaxRelations) return CovenantRelation{}.treaty;
    return c->getTreaty(j);
}

const CovenantRelation* GameClient::getCovenantTradeRoute(int32_t i, int32_t j) {
    CovenantClient* c = getCovenant(i, false);
    // Bounded by the actual size of the relations list, since it is indexed directly here. Null
    // can mean an unknown covenant, an index past the list or a slot with no relation yet.
    if (!c || j < 0 || j >= int32_t(c->relations.size())) return nullptr;
    return c->relations[size_t(j)].get();
}

int32_t GameClient::getLeadingCovenant() const { return powerRanking.empty() ? -1 : powerRanking.front().first; }

namespace {
// Ranks count from 0 for the leader; -1 means the covenant is not in the list, as before the first
// rebuild.
int32_t rankOf(const std::vector<std::pair<int32_t, int32_t>>& ranking, int32_t covenant) {
    for (size_t k = 0; k < ranking.size(); ++k)
        if (ranking[k].first == covenant) return int32_t(k);
    return -1;
}
}  // namespace

int32_t GameClient::getInfluenceRank(int32_t covenant) const { return rankOf(influenceRanking, covenant); }
int32_t GameClient::getPowerRank(int32_t covenant) const { return rankOf(powerRanking, covenant); }
// The reverse of getPowerRank: takes a rank and gives the covenant's index, or -1 past either end.
int32_t GameClient::getPowerRankCovenant(int32_t k) const {
    return k >= 0 && k < int32_t(powerRanking.size()) ? powerRanking[size_t(k)].first : -1;
}

void GameClient::setDiplomacyResponse(int32_t covenant, int32_t kind) {
    CovenantClient* c = getCovenant(covenant, false);
    if (!c) return;
    const int32_t own = playerCovenant_ ? playerCovenant_->index : -1;
    diplomacyResponse = diplomacyResponseText(c, kind, c->getRelationText(own));
}

int32_t GameClient::findNearestCovenant(const WorldPosition& position) const {
    // The player's covenant is the starting candidate and the comparison below is strict, so on
    // equal distance it wins, and among the others the earlier one does. Without it the distance
    // starts at infinity, and -1 is returned if there are no covenants.
    int32_t best = playerCovenant_ ? playerCovenant_->index : -1;
    float bestDistance = INFINITY;
    if (playerCovenant_) {
        const float dx = playerCovenant_->home.x - position.x, dy = playerCovenant_->home.y - position.y;
        bestDistance = std::sqrt(dx * dx + dy * dy);
    }
    for (const auto& c : covenants_) {
        WorldPosition home = c->home;
        // Coordinates on different levels cannot be compared directly, so the home is first
        // converted to the asked level. This works on a copy, leaving the covenant's own home as
        // it was; a home with a negative level is used as it stands.
        if (home.level != position.level && home.level >= 0) home.convertToArea(position.level);
        const float dx = home.x - position.x, dy = home.y - position.y;
        const float d = std::sqrt(dx * dx + dy * dy);
        if (d < bestDistance) {
            bestDistance = d;
            best = c->index;
        }
    }
    return best;
}
