/*
 * Keeps the client's mirror of the running game and updates it from the server's streams.
 * buildBaselines decodes one prototype of each kind but one into a record; later readServerState
 * takes the game state, the removals and the entity records, in that order, coded against the
 * store when the stream is bit-packed. The readers must take fields in exactly the sender's order,
 * and they report a broken stream by returning false. Entity mirrors sit in a fixed table under
 * the server's numbers, and changes to it spoil the cached map-shader candidates, which the next
 * lookup gathers again.
 */
#include "client/GameClient.h"

#include <cmath>

#include "client/ClientSystem.h"
#include "client/PlayerClient.h"
#include "client/WeatherClient.h"
#include "engine/core/Print.h"
#include "engine/files/SaveVersions.h"
#include "engine/net/FieldRecord.h"
#include "engine/resources/ResourceSystem.h"
#include "gamedata/GameData.h"
#include "gamedata/NameTables.h"
#include "netplay/BaselineStore.h"
#include "netplay/NetProtocol.h"
#include "ui/core/UISystem.h"
#include "worldgen/AreaDefinition.h"
#include "worldgen/Level.h"
#include "worldgen/World.h"

GameClient* gGameClient = nullptr;

namespace {
// These kinds are indexes into baselines_ and also the order in which the prototypes arrive, so
// they must agree with the sender.
constexpr int32_t kClientDataKind = 14;
constexpr int32_t kGameStateKind = 3;
constexpr int32_t kPlayerListKind = 15;
constexpr int32_t kQuestKind = 2;

// A list's count: a nested record list while the stream records, else an
// int bounded by the bits left at minBits an element. -1 when it cannot be.
int32_t readListCount(BitStream& s, int32_t minBits, int32_t limit) {
    // On success the nested list stays open until the caller's endList. A caller that gets -1
    // marks the stream failed and leaves without closing it.
    if (s.isRecordingActive()) {
        const int32_t count = s.record()->readRecordList();
        return count >= 0 && count <= limit && !s.hasFailed() ? count : -1;
    }
    const int32_t count = s.readInt(32);
    // Checked before anything is resized, so a corrupt count cannot cause a huge allocation: 100
    // elements of at least 25 bits need 2500, and with 2000 left the answer is -1. The 64-bit
    // product cannot overflow.
    if (s.hasFailed() || count < 0 || count > limit || int64_t(count) * minBits > s.remainingBits()) return -1;
    return count;
}
void endList(BitStream& s) {
    if (s.isRecordingActive()) s.record()->endNested();
}
// A lower bound for the size of an int in the stream; too high a value would make readListCount
// refuse valid lists.
int32_t minIntBits(const BitStream& s) { return s.isBitPacked() ? 17 : 32; }
}  // namespace

GameClient::GameClient()
    : random_(gRandomSystem ? gRandomSystem->state(RandomGeneral) : RandomSystem().state(RandomGeneral)) {
    initFromDatabase();
    if (gGameData && gResourceSystem) {
        for (const std::string& name : gGameData->fontNames) {
            // An empty name gets no handle, so positions in precachedFonts need not match those in
            // fontNames.
            if (name.empty()) continue;
            precachedFonts.emplace_back();
            gResourceSystem->request(name, precachedFonts.back());
        }
    }
    // Must come before reset, which looks this game's weather up to set it dry.
    createClientWeather(this);
    reset();
}

GameClient::~GameClient() {
    // The weather must still exist here, because reset stops its rain sound; the records are owned
    // through raw pointers and are freed by hand.
    reset();
    deleteClientWeather(this);
    for (FieldRecord* r : baselines_) deleteFieldRecord(r);
}

const FieldRecord* GameClient::getBaseline(int32_t kind) const {
    return kind >= 0 && size_t(kind) < baselines_.size() ? baselines_[size_t(kind)] : nullptr;
}

bool GameClient::buildBaselines(BitStream& stream, PlayerListReader readPlayerList) {
    for (FieldRecord* r : baselines_) deleteFieldRecord(r);
    // Each slot starts null, so kind 14, which is skipped without reading a bit, keeps answering
    // none.
    baselines_.assign(kBaselineKinds, nullptr);
    for (int32_t kind = 0; kind < kBaselineKinds && !stream.hasFailed(); ++kind) {
        if (kind == kClientDataKind) continue;
        // A prototype has no earlier record to build on, hence the null baseline. What the readers
        // decode is captured on the way, which is why most kinds can read into an object that is
        // then thrown away.
        stream.beginReadRecord(nullptr);
        switch (kind) {
            case 0: {
                PlayerClient hero;
                hero.fake = true;
                hero.readPlayerState(stream);
                break;
            }
            case 1: {
                ItemClient item;
                item.read(stream, false, kSaveFileVersion);
                break;
            }
            case kQuestKind: {
                QuestClient quest;
                quest.read(stream, false, false, kSaveFileVersion);
                break;
            }
            // Needs kind 2 finished before it: readGameState asks getBaseline for the quest
            // prototype while it reads the quest table.
            case kGameStateKind:
                readGameState(stream);
                break;
            case kPlayerListKind:
                if (readPlayerList) {
                    readPlayerList(stream);
                } else {
                    // Decoded even without a reader, since it is the decoding that fills the
                    // record.
                    PlayerList scratch;
                    ::readPlayerList(stream, scratch);
                }
                break;
            default: {
                EntityClient entity;
                entity.readRecord(stream, kind);
                break;
            }
        }
        stream.stopRecording();
        baselines_[size_t(kind)] = stream.takeRecord();
    }
    // One failure discards the good prototypes too, so a join ends with the full set or with none.
    if (stream.hasFailed()) {
        for (FieldRecord*& r : baselines_) {
            deleteFieldRecord(r);
            r = nullptr;
        }
        baselines_.clear();
        return false;
    }
    return true;
}

bool GameClient::readGameState(BitStream& s) {
    // Read into a separate clock because the step below needs the old one. The other fields go
    // straight into the live game, so a false return can leave it partly updated.
    GameClock next;
    next.days = s.readInt(32);
    next.hours = s.readInt(32);
    next.minutes = s.readInt(32);
    next.seconds = s.readFloat();
    // The step between two records in seconds; 0 and above 1 count as 1.
    const double step = ((double(next.days) - clock.days) * 1440.0 + (double(next.hours) - clock.hours) * 60.0 +
                         (double(next.minutes) - clock.minutes)) *
                            60.0 +
                        (double(next.seconds) - clock.seconds);
    // From 10:59.5 to 11:00.25 the step is 0.75 and is kept; a jump of a minute gives 1. The
    // negated comparison also turns a NaN into 1.
    gameTimeStep = step == 0.0 || !(step <= 1.0) ? 1.0f : float(step);
    clock = next;
    covenantDifficulty = s.readInt(32);
    won = s.readBool();
    lost = s.readBool();
    // Holds back isGameWon and isGameLost until readServerState has applied the whole message and
    // clears the flag.
    if (won || lost) endPending = true;
    // A covenant record holds at least its fixed fields and a relation
    // group for each covenant.
    const int32_t covenants = readListCount(s, 1, kMaxCovenants);
    if (covenants < 0) {
        s.markFailed();
        return false;
    }
    // Only drops the surplus; covenants still lacking are asked for by getCovenant in the loop,
    // and existing mirrors are updated in place.
    if (covenants_.size() > size_t(covenants)) covenants_.resize(size_t(covenants));
    for (int32_t i = 0; i < covenants && !s.hasFailed(); ++i) {
        CovenantClient* covenant = getCovenant(i, true);
        if (!covenant || !covenant->readRecord(s, covenants)) {
            s.markFailed();
            return false;
        }
    }
    endList(s);
    timeOfDay = s.readFloat();
    dayOfYear = s.readInt(32);
    // An NPC takes at least an int and an empty string.
    const int32_t npcs = readListCount(s, minIntBits(s) + 8, kEntitySlots);
    if (npcs < 0) {
        s.markFailed();
        return false;
    }
    townNpcs.resize(size_t(npcs));
    for (TownNpcClient& npc : townNpcs) {
        npc.npcType = s.readInt(32);
        readNetString(s, npc.name);
    }
    endList(s);
    const int32_t slots = readListCount(s, 1, 65536);
    if (slots < 0 || s.hasFailed()) {
        s.markFailed();
        return false;
    }
    if (quests.size() > size_t(slots)) quests.resize(size_t(slots));
    quests.resize(size_t(slots));
    for (int32_t i = 0; i < slots && !s.hasFailed(); ++i) {
        bool present;
        // While recording, presence comes from the record layer, which codes the quest against its
        // prototype; a plain stream carries one bool.
        if (s.isRecordingActive())
            present = s.record()->readOptionalRecord(getBaseline(kQuestKind));
        else
            present = s.readBool();
        if (present) {
            // Remembered before the slot is filled, so the recruiting help shows when such a quest
            // first appears and not with each later state.
            const bool fresh = !quests[size_t(i)];
            if (fresh) quests[size_t(i)] = std::make_unique<QuestClient>();
            quests[size_t(i)]->read(s, true, false, kSaveFileVersion);
            if (fresh && quests[size_t(i)]->questType == QuestType::Recruit && !s.hasFailed()) showHelpTopic("Recruit");
        } else {
            quests[size_t(i)].reset();
        }
        // Pairs with readOptionalRecord, not with the quest's read, so it runs for an empty slot
        // as well.
        if (s.isRecordingActive()) s.record()->endNested();
    }
    endList(s);
    foodPriceMultiplier = s.readFloat();
    drinkPriceMultiplier = s.readFloat();
    itemPriceMultiplier = s.readFloat();
    for (float& w : weather) w = s.readFloat();
    if (WeatherClient* own = clientWeatherOf(this)) own->setState(weather[0], weather[1], weather[2]);
    const int32_t modifiers = readListCount(s, minIntBits(s), 65536);
    if (modifiers < 0) {
        s.markFailed();
        return false;
    }
    worldModifiers.resize(size_t(modifiers));
    for (int32_t& m : worldModifiers) m = s.readInt(32);
    endList(s);
    alliedVictoryOffered = s.readBool();
    confirmWinOffered = s.readBool();
    ambientMultiplier = s.readFloat();
    lightingValue = s.readFloat();
    // The two offers are acted on only after the last field came through, so a truncated message
    // does not reach them.
    if (s.hasFailed()) return false;
    setAlliedVictoryShown(alliedVictoryOffered);
    setConfirmWinShown(confirmWinOffered);
    return true;
}

bool GameClient::readServerState(BitStream& s, BaselineStore& store, int32_t sequence) {
    const bool delta = s.isBitPacked();
    // The game state belongs to no entity, so it is stored under the number -1.
    if (delta) s.beginReadRecord(store.find(kGameStateKind, -1, this), true);
    const bool stateRead = readGameState(s);
    if (delta) {
        s.stopRecording();
        // Only a fully read record may enter the store, because later records are decoded against
        // it.
        if (stateRead && !s.hasFailed()) store.store(kGameStateKind, -1, s.takeRecord());
    }
    if (!stateRead || s.hasFailed()) return false;
    std::vector<int32_t> removed;
    if (!readRemovals(s, removed)) return false;
    // Removals go before the entity records: a number freed and reused in one message then gets a
    // fresh mirror, and its record is not coded against the old entity's.
    for (int32_t n : removed) {
        entities_[size_t(n)].reset();
        store.removeEntity(n);
        mapShaderCandidatesValid_ = false;
    }
    if (!readEntities(s, store)) return false;
    // Comes after the entities, so the first state is already in place when the game is entered.
    if (!inGame) enterGame();
    endPending = false;
    // Moves on only for a message applied in full, and thereby also makes getMapShaderAt gather
    // its candidates again.
    appliedSequence = sequence;
    return true;
}

bool GameClient::readEntities(BitStream& s, BaselineStore& store) {
    const bool delta = s.isBitPacked();
    // Allows 1501 rounds: a record for each of the 1500 slots and one more for the end mark -1.
    for (int32_t records = 0; records <= kEntitySlots; ++records) {
        const int32_t number = s.readInt(12);
        if (s.hasFailed()) return false;
        if (number == -1) return true;
        const int32_t type = int32_t(s.readUInt(4));
        // Must precede makeEntity, which returns null for a number outside the table, while its
        // result is used unchecked below.
        if (s.hasFailed() || !isEntityNumber(number) || !isEntityTypeCode(type)) {
            s.markFailed();
            return false;
        }
        // Asked before makeEntity fills the slot. A new mirror counts as not solid before, so one
        // that arrives solid is reported as a change.
        const bool existed = getEntity(number) != nullptr;
        EntityClient* slot = makeEntity(number);
        const bool wasSolid = existed && slot->solid();
        if (delta) s.beginReadRecord(store.find(type, number, this), true);
        const bool read = slot->readRecord(s, type);
        if (read && slot->solid() != wasSolid) onEntitySolidChanged(slot);
        if (read && !existed && gClientSystem && gClientSystem->hero) gClientSystem->hero->showEntityHelpTopics(slot);
        if (delta) {
            // Recording stops before the failure return below, so it is not left running on a
            // broken record.
            s.stopRecording();
            if (read) store.store(type, number, s.takeRecord());
        }
        if (!read) return false;
        lastTypeCode = type;
    }
    // More records than the table has slots: no server of ours.
    s.markFailed();
    return false;
}

EntityClient* GameClient::makeEntity(int32_t n) {
    if (!isEntityNumber(n)) return nullptr;
    std::unique_ptr<EntityClient>& slot = entities_[size_t(n)];
    if (!slot) {
        slot = std::make_unique<EntityClient>();
        mapShaderCandidatesValid_ = false;
    }
    // Set on each call, for an existing mirror too; the candidates are spoilt only when a new one
    // is made.
    slot->setEntityNumber(n);
    return slot.get();
}

// Leaves the baselines, the queued messages and appliedSequence alone; clearForNewWorld drops the
// messages itself.
void GameClient::reset() {
    inGame = false;
    winMenuShown = lossMenuShown = alliedVictoryMenuShown = confirmWinMenuShown = false;
    autoSaveRunning = savedWhilePaused = false;
    autoSaveLeft = autoSaveTotal = 0.0f;
    won = lost = endPending = false;
    clock = GameClock{};
    covenants_.clear();
    influenceRanking.clear();
    powerRanking.clear();
    for (auto& e : entities_) e.reset();
    quests.clear();
    townNpcs.clear();
    worldModifiers.clear();
    timeOfDay = 12.0f;
    dayOfYear = 0;
    // A game left in rain must not keep its loop playing.
    for (float& w : weather) w = 0.0f;
    if (WeatherClient* own = clientWeatherOf(this)) {
        own->stopRainSound();
        own->setState(0.0f, 0.0f, 0.0f);
    }
    gameTimeStep = 1.0f;
    ambientMultiplier = 1.0f;
    lightingValue = 1.0f;
    // One past the largest code that the 4 bits of an entity record can hold, so it equals no
    // received type.
    lastTypeCode = 16;
    playingSoundBank.clear();
    shakeStrength = shakeDecay = 0.0f;
    mapShaderCandidates_.clear();
    mapShaderCandidatesValid_ = false;
    mapShaderSequence_ = -1;
    resetTradeView();
    sight = SightState{};
}

void GameClient::resetTradeView() {
    tradeOffer.clear();
    lastOfferReceived = ClientTradeOffer{};
    tradeCovenant = -1;
}

void GameClient::clearForNewWorld() {
    reset();
    messages.clear();
    onWorldMapLevel();
    if (gUISystem) {
        // Hiding has to come first, or it would take the default menus away again.
        gUISystem->hideAllMenus();
        gUISystem->showDefaultMenus();
    }
}

int32_t GameClient::countEntities() const {
    int32_t n = 0;
    for (const auto& e : entities_) n += e ? 1 : 0;
    return n;
}

EntityClient* GameClient::findAttachedEntity(const EntityClient* parent, int32_t tag) const {
    if (!parent || tag == -1) return nullptr;
    for (const auto& e : entities_)
        if (e && e->parentEntity() == parent->entityNumber() && e->parentPoint() == tag) return e.get();
    return nullptr;
}

void GameClient::rebuildMapShaderCandidates() {
    mapShaderCandidates_.clear();
    mapShaderCandidatesValid_ = true;
    // Stored together with the flag, as the list is good only while both still match. The
    // candidates go in by ascending entity number, which decides who wins where their reaches
    // overlap.
    mapShaderSequence_ = appliedSequence;
    ++mapShaderRebuilds_;
    for (int32_t i = 0; i < kEntitySlots; ++i) {
        const EntityClient* e = entities_[size_t(i)].get();
        if (e && (e->keys.alwaysUseMapShader || (e->keys.useMapShaderWhenSolid && e->solid())))
            mapShaderCandidates_.push_back(i);
    }
}

int32_t GameClient::getMapShaderAt(int32_t column, int32_t row, int32_t area) {
    const float tile = gGameData ? gGameData->tileSize : 0.0f;
    // With a tile size of 2 and a gridWidth of 1, column 3 lies at x = 7.
    WorldPosition cell{area, float(column) * tile + (gGameData ? gGameData->gridWidth : 0.0f),
                       float(row) * tile + (gGameData ? gGameData->gridHeight : 0.0f), true};
    if (!mapShaderCandidatesValid_ || mapShaderSequence_ != appliedSequence) rebuildMapShaderCandidates();
    for (int32_t n : mapShaderCandidates_) {
        const EntityClient* e = entities_[size_t(n)].get();
        // The list holds numbers, not pointers, so a slot emptied since is simply passed over.
        if (!e) continue;
        WorldPosition at = cell;
        // Distances mean something only within one level, so a fresh copy of the cell is converted
        // for each candidate.
        if (at.level != e->position().level) at.convertToArea(e->position().level);
        const float dx = at.x - e->position().x;
        const float dy = at.y - e->position().y;
        // An offset of (3, 2) is about 3.6 away and within reach, (4, 0) is not. The negated form
        // also skips a NaN distance.
        if (!(std::sqrt(dx * dx + dy * dy) < kMapShaderReach)) continue;
        int32_t handle = e->mapShader;
        if (e->keys.useDefaultMapShader) {
            const Level* level = gWorld ? gWorld->getLevel(e->position().level) : nullptr;
            // The first candidate in reach settles the answer: when its level has no area, -1 is
            // returned and no further candidate is tried.
            handle = level && level->area ? level->area->defaultMapShader.index : -1;
        }
        // The reference belongs to the caller, who has to give it back; -1 carries none.
        if (handle >= 0 && gResourceSystem) gResourceSystem->addRef(handle);
        return handle;
    }
    return -1;
}
