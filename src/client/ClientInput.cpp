// The client host's questions about input and the hero: the pause, held keys,
// the hero's target and party, picking the entity under a screen point, the
// creation screens' fake hero and chosen trees, and the web opener.
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "client/ClientSystem.h"
#include "client/EntityClient.h"
#include "client/GameClient.h"
#include "client/PlayerClient.h"
#include "engine/console/UserVarSystem.h"
#include "engine/console/VirtualKeySystem.h"
#include "engine/core/Matrix.h"
#include "engine/core/StringUtils.h"
#include "engine/core/SystemInfo.h"
#include "engine/data/DatabaseEntry.h"
#include "engine/data/DatabaseHash.h"
#include "engine/resources/AnimationResource.h"
#include "engine/resources/ModelResource.h"
#include "gamedata/CharacterClass.h"
#include "gamedata/GameData.h"
#include "gamedata/MonsterArchetypeDefinition.h"
#include "gamedata/SkillTree.h"
#include "gamedata/StatArray.h"
#include "graphics/GraphicsSystem.h"
#include "graphics/InputSystem.h"
#include "ui/core/UIMenu.h"
#include "ui/core/UISystem.h"

// POSIX leaves this declaration to the program. It hands the client's environment on to the
// spawned opener.
extern char** environ;

namespace {
// A variable's flag; the fallback while the variable is not there.
bool flagOf(const UserVarRef& var, bool fallback = false) { return var.get() ? var.get()->intValue != 0 : fallback; }
}  // namespace

// Works out the pause anew at each call from the settings, the game's state and the window;
// nothing is stored.
bool ClientSystem::isPaused() const {
    if (!inGame) return false;
    // A network game with others in it cannot be stopped by one client. With a single player the
    // rules below apply as in a local game.
    if (isNetworkGame() && countPlayers() > 1) return false;
    if (flagOf(pausedAuto_) || flagOf(paused_)) return true;
    // A lost game whose end is still pending stands still, whatever the settings say.
    if (gGameClient && gGameClient->lost && gGameClient->endPending) return true;
    return flagOf(pauseWhenInactive_) && gSystemInfo && !gSystemInfo->windowActive;
}

// Touches only pausedAuto. The player's own pause is a separate variable, so autoUnpause leaves it
// in force and the effects can tell the two apart.
void ClientSystem::autoPause() {
    if (inGame && pausedAuto_.get()) pausedAuto_.get()->setText("1");
}

void ClientSystem::autoUnpause() {
    if (inGame && pausedAuto_.get()) pausedAuto_.get()->setText("0");
}

// Codes below 256 are keyboard keys as they stand. From 256 up they name virtual keys, which are
// first turned into the bound key and its device.
bool ClientSystem::isKeyDown(int32_t code) const {
    int32_t key = code, device = DeviceKeyboard;
    if (code >= 256) {
        if (!gVirtualKeySystem) return false;
        key = gVirtualKeySystem->getBoundKeyCode(code);
        device = gVirtualKeySystem->getBoundDevice(code);
    }
    // A negative key, as for an action without a binding, counts as not held.
    if (!gInputSystem || key < 0) return false;
    // The button number is checked against the array's size, since a binding could name a button
    // beyond it.
    if (device == DeviceMouse) return key < InputSystem::kButtonCount && gInputSystem->buttonDown[key];
    return gInputSystem->isKeyDown(key);
}

EntityClient* ClientSystem::getTargetEntity(bool orRemembered) const {
    if (!hero) return nullptr;
    // The stored index may point at an entity that is gone; the lookup then gives null and the
    // remembered target can step in.
    if (EntityClient* target = getEntityByIndex(hero->target)) return target;
    return orRemembered ? getEntityByIndex(hero->rememberedTarget) : nullptr;
}

EntityClient* ClientSystem::getPartyMember(int32_t n) const {
    // A missing hero or a negative position in the party gives null before the hero is asked.
    return hero && n >= 0 ? getEntityByIndex(hero->getPartyMemberIndex(n)) : nullptr;
}

namespace {
// One view for a whole pick: the flat rule, or the camera's two matrices.
struct PickView {
    ViewParameters view;
    // Both matrices are filled only for a perspective view and must not be read in the flat one;
    // the steps and the squash below are set only for the flat one.
    float modelview[16];
    float projection[16];
    // The point both views are centred on: positions are turned into offsets from it before they
    // are projected.
    WorldPosition hero;
    // The flat rule is linear: the screen steps of one unit along x and y,
    // and the squash that lifts a height.
    Vec2 stepX, stepY;
    float squash = 1.0f;
};

// Gathers what is the same for all entities, so that a pick over the whole table works it out
// once.
PickView pickViewOf(const ClientSystem& client) {
    PickView v;
    v.view = client.currentView(client.currentZoom(false), false);
    v.hero = client.getPlayerPosition();
    if (v.view.perspective) {
        ViewMath::lookAtOrigin(v.view, v.modelview, v.projection);
    } else {
        const Vec2 centre = ViewMath::groundToScreen(Vec2{0.0f, 0.0f}, v.view);
        // Subtracting the centre leaves the pure step: with the centre at 400, 300 and the unit
        // point at 420, 310 one unit along x is 20, 10.
        v.stepX = ViewMath::groundToScreen(Vec2{1.0f, 0.0f}, v.view) - centre;
        v.stepY = ViewMath::groundToScreen(Vec2{0.0f, 1.0f}, v.view) - centre;
        v.squash = ViewMath::squash(v.view.eyeOffset);
    }
    return v;
}

// A point through the perspective camera; false behind the eye.
bool projectThroughCamera(const PickView& v, const WorldPosition& at, float height, Vec2& out) {
    // The camera looks at the origin, which stands for the hero, so the point is given relative to
    // the hero.
    const Vec2 offset = v.hero.offsetTo(at);
    return ViewMath::projectToScreen(Vec3{offset.x, offset.y, height}, v.modelview, v.projection, v.view, out);
}

// The current animation's file when it carries bounds; none while the model
// or the file is not loaded, or for a file without them.
const AnimationResource* animationBounds(const EntityClient& entity) {
    const ModelResource* model = entity.bodyModel();
    const ModelAnimation* animation = model ? model->animation(entity.animation()) : nullptr;
    const AnimationResource* file = animation ? animation->resource() : nullptr;
    return file && file->version() >= 2 && file->frameCount() > 0 ? file : nullptr;
}

// Projects the eight corners of the entity's box and takes the rectangle round them. The mins and
// maxes need a fresh ScreenRect to start inside out; such an untouched one is also the answer for
// an entity without a model.
ScreenRect rectOf(const EntityClient& entity, const PickView& v) {
    ScreenRect rect;
    if (!entity.model().isSet()) return rect;
    WorldPosition3 where;
    Matrix3 rotation;
    entity.getWorldTransform(where, rotation);
    const float scale = entity.getScale();
    // The box's corners about the entity's place: the animation's own at its
    // frame, turned with the body, else the entity's width and height.
    Vec3 low, high;
    const AnimationResource* bounds = animationBounds(entity);
    if (bounds) {
        const float time = entity.animationTime();
        // Whole frames only: time 3.7 reads frame 3, and a negative time reads frame 0.
        const int32_t frame = time >= 0.0f ? int32_t(std::floor(time)) : 0;
        float lo[3], hi[3];
        bounds->frameLow(frame, lo);
        bounds->frameHigh(frame, hi);
        low = Vec3{lo[0], lo[1], lo[2]};
        high = Vec3{hi[0], hi[1], hi[2]};
    } else {
        const float half = entity.radius();
        low = Vec3{-half, -half, 0.0f};
        high = Vec3{half, half, entity.height()};
    }
    const WorldPosition base{where.level, where.x, where.y, true};
    // The flat view places the entity once and steps to each corner.
    const Vec2 flatBase = v.view.perspective ? Vec2{} : ViewMath::groundToScreen(v.hero.offsetTo(base), v.view);
    for (int32_t corner = 0; corner < 8; ++corner) {
        // The three bits of the number choose low or high for each axis: corner 5 is binary 101
        // and takes high x, low y and high z.
        const Vec3 local{corner & 1 ? high.x : low.x, corner & 2 ? high.y : low.y, corner & 4 ? high.z : low.z};
        Vec3 offset = local;
        // Only the animation's box is given in the body's own axes and has to be turned; the one
        // made from the radius stays square to the world.
        if (bounds) mat3TransposeTransformVec3(offset, local, rotation);
        offset = offset * scale;
        Vec2 point;
        if (!v.view.perspective) {
            point = flatBase + v.stepX * offset.x + v.stepY * offset.y;
            // Screen y grows downward, so height is subtracted: a height of 3 with a squash of 2
            // lifts the point by 1.5.
            point.y -= (where.z + offset.z) / v.squash;
        } else {
            WorldPosition at = base;
            at.x += offset.x;
            at.y += offset.y;
            // A corner behind the eye has no place on the screen.
            if (!projectThroughCamera(v, at, where.z + offset.z, point)) return ScreenRect{};
        }
        rect.left = std::min(rect.left, point.x);
        rect.right = std::max(rect.right, point.x);
        rect.top = std::min(rect.top, point.y);
        rect.bottom = std::max(rect.bottom, point.y);
    }
    const float least = gGameData ? gGameData->minSelectionSize : 0.0f;
    if (rect.right - rect.left < least) {
        // Grows both sides alike so the centre stays: with a least size of 20, a width of 8 gains
        // 6 on each side. This keeps small things selectable.
        const float grow = (least - (rect.right - rect.left)) / 2.0f;
        rect.left -= grow;
        rect.right += grow;
    }
    if (rect.bottom - rect.top < least) {
        const float grow = (least - (rect.bottom - rect.top)) / 2.0f;
        rect.top -= grow;
        rect.bottom += grow;
    }
    return rect;
}
}  // namespace

// Builds the view anew for a single entity; pickEntity shares one view among all of them.
ScreenRect ClientSystem::getEntityScreenRect(const EntityClient& entity) const {
    return rectOf(entity, pickViewOf(*this));
}

// Goes through the entity table, drops what may not be picked, and keeps the best entity whose
// rectangle holds the point. The cheap tests come before the projection. Null means nothing was
// hit.
EntityClient* ClientSystem::pickEntity(int32_t x, int32_t y, const EntityClient* exclude, bool allowCorpses) const {
    if (!inGame || !gGameClient) return nullptr;
    // Corpses need both the caller's leave and a pending skill on the hero.
    const bool corpses = allowCorpses && hero && hero->pendingSkillTree >= 0;
    const bool pets = gUISystem ? flagOf(gUISystem->ui_canClickOnPets, true) : true;
    const bool itemsByText = gUISystem ? flagOf(gUISystem->ui_pickupItemsOnlyByText, false) : false;
    const EntityClient* heroMirror = getPlayerEntity();
    // The hero object and its mirror in the table are two different objects, so leaving out the
    // hero has to leave out the mirror too.
    const bool excludeHero = exclude && hero && exclude == hero.get();
    const PickView v = pickViewOf(*this);
    EntityClient* best = nullptr;
    float bestWeight = 0.0f, bestDistance = 0.0f;
    for (int32_t n = 0; n < GameClient::kEntitySlots; ++n) {
        EntityClient* e = gGameClient->getEntity(n);
        if (!e || e == exclude || (excludeHero && e == heroMirror)) continue;
        if (!pets && e->isPet()) continue;
        // An entity with a maximum health below 1 is not judged by being dead. Among the dead only
        // monsters pass, and only while corpses are wanted.
        if (e->maxHealth() >= 1 && e->isDead() && !(corpses && e->isMonster())) continue;
        if (e->getCursorType(true, false) == 0) continue;
        if (itemsByText && e->isLootable()) continue;
        const ScreenRect r = rectOf(*e, v);
        if (float(x) < r.left || float(x) > r.right || float(y) < r.top || float(y) > r.bottom) continue;
        const float weight = e->getHealthAlpha();
        // Written as a negation so that a weight that is not a number is refused along with zero
        // and below.
        if (!(weight > 0.0f)) continue;
        const float cx = (r.left + r.right) / 2.0f - float(x), cy = (r.top + r.bottom) / 2.0f - float(y);
        // The squared distance from the point to the rectangle's centre is enough for comparing: 3
        // across and 4 down give 25.
        const float distance = cx * cx + cy * cy;
        // Weight decides first and nearness only breaks ties: weight 1.0 at distance 400 beats 0.5
        // at 25. On a full tie the lower slot stays.
        if (!best || weight > bestWeight || (weight == bestWeight && distance < bestDistance)) {
            best = e;
            bestWeight = weight;
            bestDistance = distance;
        }
    }
    return best;
}

void ClientSystem::updateHoveredEntity() {
    if (!gameStarted || !hero) return;
    // The hero itself is pickable while its target is an ally, or a thing
    // that cannot be attacked and carries the prisoner mark.
    const EntityClient* exclude = hero.get();
    // Asks for the current target only; a remembered one does not make the hero pickable.
    if (const EntityClient* target = getTargetEntity(false);
        target && (target->isAllyOfPlayer() || (!target->isAttackable(true) && target->archetypeDefinition &&
                                                target->archetypeDefinition->npcPrisoner)))
        exclude = nullptr;
    const int32_t x = gInputSystem ? gInputSystem->cursorX : 0, y = gInputSystem ? gInputSystem->cursorY : 0;
    const EntityClient* hovered = pickEntity(x, y, exclude, true);
    // Stored as an entity number rather than a pointer, so it cannot dangle when the entity goes;
    // -1 means nothing is under the cursor.
    hero->hovered = hovered ? hovered->entityNumber() : -1;
}

// Hands the address to the desktop's opener as a single argument, with no shell in between. True
// means that the opener was started, not that a page was shown.
bool ClientSystem::openWebAddress(const std::string& address) {
    const bool web = startsWithNoCase(address, "http://") || startsWithNoCase(address, "https://");
    // Only web addresses, and no character a desktop opener could take for
    // an option or a second argument.
    if (!web || address.find_first_of(" \t\r\n\"'`") != std::string::npos) return false;
    std::string program = "xdg-open";
    std::string argument = address;
    // The argument list wants writable strings and a closing null; both strings must live until
    // the spawn call returns.
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t child = 0;
    // The result is an error number, zero for success; errno is not the place to look.
    if (posix_spawnp(&child, "xdg-open", nullptr, nullptr, argv, environ) != 0) return false;
    // The opener returns at once; its exit is collected so no zombie stays.
    int status = 0;
    waitpid(child, &status, WNOHANG);
    return true;
}

// ---------------------------------------------------------------------------
// The creation screens' fake hero

void ClientSystem::buildFakePlayer() {
    // An existing hero is kept, be it a real one or an earlier fake.
    if (hero) return;
    hero = std::make_unique<PlayerClient>();
    // The mark by which deleteFakePlayer and updateFakePlayer tell this hero from a played one.
    hero->previewHero = true;
    // An unknown class gives a negative index, which is raised to 0, the first class in the table.
    const int32_t index = gGameData ? std::max(0, gGameData->findCharacterClassIndex("ClassFake")) : 0;
    setFakePlayerClass(gGameData && gGameData->characterClasses.entryAt(index)
                           ? std::string(gGameData->characterClasses.entryAt(index)->name)
                           : std::string());
}

// Sets the class in three places that have to agree: the class stat, the definition index and the
// skills. The skills are rebuilt last, when the hero already carries the new class.
void ClientSystem::setFakePlayerClass(const std::string& className) {
    if (!hero) return;
    const int32_t index = gGameData ? std::max(0, gGameData->findCharacterClassIndex(className)) : 0;
    hero->stats.set(PlayerClient::kClassStat, index);
    hero->setDefinitionIndex(index);
    hero->skills.rebuild(hero.get(), gGameData ? gGameData->characterClasses.at(index) : nullptr);
}

void ClientSystem::deleteFakePlayer() {
    // A hero in play is left alone, so the creation screens can call this at any time.
    if (hero && hero->previewHero) hero.reset();
}

// Copies the values chosen on the creation screen into the fake hero's stats; without the hook or
// its values the hero stays as it is.
void ClientSystem::updateFakePlayer() {
    if (!hero || !hero->previewHero || !GameClient::hooks.creationValues) return;
    const StatArray* values = GameClient::hooks.creationValues();
    if (!values) return;
    // The two arrays may differ in length; only the stats both have are copied, so 40 against 30
    // copies the first 30.
    const int32_t count = std::min(hero->stats.count, values->count);
    for (int32_t stat = 0; stat < count; ++stat) hero->stats.set(stat, values->get(stat));
}

namespace {
const char kPickSkillTreeMenu[] = "PickSkillTree";

UIMenu* pickSkillTreeMenu() { return gUISystem ? gUISystem->findMenu(kPickSkillTreeMenu) : nullptr; }

// The variable that names where the chosen tree goes.
std::string hybridTreeChoiceVar() {
    // The choice takes two steps: this variable's text is the name of a second variable, and that
    // one holds the tree's entry name.
    return gUserVarSystem ? gUserVarSystem->textByName("HybridTreeChoice") : std::string();
}
}  // namespace

// The open submenu's number doubles as the tree's index within the hero's class, so the menu's
// order must follow the class's trees.
SkillTree* ClientSystem::getChosenSkillTree() const {
    const UIMenu* menu = pickSkillTreeMenu();
    if (!hero || !menu || !menu->getSubMenu(menu->activeSubMenu) || !gGameData) return nullptr;
    const CharacterClass* heroClass = gGameData->getCharacterClass(hero->stats.get(PlayerClient::kClassStat));
    return heroClass ? heroClass->getSkillTree(menu->activeSubMenu, hero.get()) : nullptr;
}

void ClientSystem::setPlayerChosenHybridTree() {
    const SkillTree* tree = getChosenSkillTree();
    const std::string target = hybridTreeChoiceVar();
    if (!tree || target.empty()) return;
    // No test of the variable system is needed here: the target name is non-empty only if the
    // system gave it.
    gUserVarSystem->setTextByName(target, tree->entryName());
}

// The way back from setPlayerChosenHybridTree: finds the class and the row for the stored tree
// name, then sets the fake hero and the menu to match.
void ClientSystem::setDefaultPlayerChosenHybridTree() {
    UIMenu* menu = pickSkillTreeMenu();
    if (!menu) return;
    const std::string target = hybridTreeChoiceVar();
    const std::string wanted = target.empty() ? std::string() : gUserVarSystem->textByName(target);
    // These defaults stand when no name is stored or no class has a tree of that name.
    std::string className = "ClassWarrior";
    int32_t row = 0;
    bool found = false;
    const int32_t classCount = gGameData ? gGameData->characterClasses.size() : 0;
    // The break inside leaves only the inner loop; the found flag ends this one, so the first
    // class with the tree wins.
    for (int32_t c = 0; c < classCount && !found && !wanted.empty(); ++c) {
        const CharacterClass* candidate = gGameData->characterClasses.at(c);
        const DatabaseEntry* entry = gGameData->characterClasses.entryAt(c);
        if (!candidate || !entry) continue;
        for (size_t t = 0; t < candidate->skillTrees.size(); ++t) {
            const SkillTree* tree = candidate->skillTrees[t];
            if (!tree || !equalsNoCase(tree->entryName(), wanted)) continue;
            className = entry->name;
            // The tree's place within its class is the submenu to open: the third tree gives row
            // 2.
            row = int32_t(t);
            found = true;
            break;
        }
    }
    // The hero's class and the open row are set together because getChosenSkillTree reads the two
    // as a pair; a row from another class would name a different tree.
    setFakePlayerClass(className);
    if (gUserVarSystem) gUserVarSystem->setTextByName("FakePlayerClass", className);
    menu->selectSubMenu(row);
}
