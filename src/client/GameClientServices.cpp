// The game client's small services for the commands, the interface and the
// mirrors: throwing and filling the held object, the helmet and colour
// switches, covenant counts, recruit look-ups, quick tips and the effect
// files check.
#include <string>
#include <vector>

#include "client/CharacterExports.h"
#include "client/ClientSystem.h"
#include "client/CovenantClient.h"
#include "client/EntityClient.h"
#include "client/GameClient.h"
#include "client/PlayerClient.h"
#include "client/RecruitClient.h"
#include "engine/console/UserVarSystem.h"
#include "engine/files/FileSystem.h"
#include "engine/resources/ResourceSystem.h"
#include "gamedata/NameTables.h"
#include "ui/core/UISystem.h"

namespace {
// The fallback is used only when the variable cannot be found. One that exists and is off gives
// false even if the fallback is true.
bool userVarOn(const char* name, bool fallback) {
    const UserVar* var = gUserVarSystem ? gUserVarSystem->findVar(name) : nullptr;
    return var ? var->boolValue() : fallback;
}

void send(const std::string& line) {
    if (gClientSystem) gClientSystem->sendCommand(line);
}
}  // namespace

// These pointers stay null until something installs the functions, so callers must test them
// before calling.
bool (*CharacterExports::writeHtml)() = nullptr;
bool (*CharacterExports::writeForumText)() = nullptr;
bool (*CharacterExports::htmlText)(std::string& out) = nullptr;
void (*CharacterExports::mailHtml)(const std::string& html, const std::string& subject,
                                   const std::string& body) = nullptr;

void GameClient::throwObject(const WorldPosition& position) {
    // The server is told which held object by group and slot, and where by level and whole
    // coordinates. The cast drops the fraction towards zero, so 12.9 is sent as 12 and -12.9 as
    // -12.
    send("ThrowObject " + std::to_string(heldGroup) + " " + std::to_string(heldSlot) + " " +
         std::to_string(position.level) + " " + std::to_string(int32_t(position.x)) + " " +
         std::to_string(int32_t(position.y)));
    // Throw mode ends here even if there was no client system to send the command through.
    throwMode = false;
}

void GameClient::fillObject(int32_t x, int32_t y) {
    const PlayerClient* hero = gClientSystem ? gClientSystem->hero.get() : nullptr;
    if (!hero) return;
    // The hero's own number is handed to the pick as the entity to leave out. With an attackable
    // NPC or an ally as the target it becomes -1, which names no entity, so the hero can be picked
    // as well.
    int32_t excluded = hero->entityNumber();
    if (const EntityClient* target = hero->getTarget()) {
        if ((target->isNpc && target->isAttackable()) || target->isAllyOfPlayer()) excluded = -1;
    }
    const int32_t picked = hooks.pickEntity ? hooks.pickEntity(x, y, excluded) : -1;
    // Fill mode ends whether or not something was hit, so a click on empty ground cancels it.
    fillMode = false;
    // The picked number must still belong to a known entity; otherwise no command is sent.
    if (picked >= 0 && getEntity(picked))
        send("FillObject " + std::to_string(heldGroup) + " " + std::to_string(heldSlot) + " " + std::to_string(picked));
}

bool GameClient::shouldDrawHelmet(const EntityClient& entity) const {
    const PlayerClient* hero = gClientSystem ? gClientSystem->hero.get() : nullptr;
    // The hero may be drawn either as the player object itself, compared by address, or through
    // its local mirror, and the setting has to cover both. Without a hero no entity counts as one
    // and helmets are drawn.
    const bool isHero = hero && (static_cast<const EntityClient*>(hero) == &entity || entity.isLocalPlayerMirror());
    return !isHero || userVarOn("ui_drawPlayerHelmet", true);
}

bool GameClient::colorCodeEquipment() const { return userVarOn("ui_colorCodeEquipment", false); }

// The index c is the covenant to leave out, usually the asker's own; an index outside the list,
// such as -1, leaves none out. Empty slots are not counted.
int32_t GameClient::countEliminatedCovenants(int32_t c) const {
    int32_t count = 0;
    for (size_t i = 0; i < covenants_.size(); ++i)
        if (covenants_[i] && int32_t(i) != c && covenants_[i]->destroyed) ++count;
    return count;
}

// Counterpart of countEliminatedCovenants: for the same c the two add up to the number of filled
// slots other than c.
int32_t GameClient::countActiveCovenants(int32_t c) const {
    int32_t count = 0;
    for (size_t i = 0; i < covenants_.size(); ++i)
        if (covenants_[i] && int32_t(i) != c && !covenants_[i]->destroyed) ++count;
    return count;
}

int32_t GameClient::countAlliedCovenants(int32_t c) {
    // Unlike in the two counts above, c must be a real index here, since the treaties are looked
    // up from its side.
    if (c < 0 || c >= int32_t(covenants_.size())) return 0;
    int32_t count = 0;
    for (size_t i = 0; i < covenants_.size(); ++i)
        if (covenants_[i] && int32_t(i) != c && !covenants_[i]->destroyed &&
            getCovenantTreaty(c, int32_t(i)) == CovenantTreaty::Alliance)
            ++count;
    return count;
}

// Searches the player's own covenant only, the recruits first and the leader after them. The
// pointer returned still belongs to the covenant, so callers must not delete it.
RecruitClient* GameClient::getRecruitOfEntity(const EntityClient* entity) const {
    const CovenantClient* own = getPlayerCovenant();
    if (!own || !entity) return nullptr;
    for (const auto& recruit : own->recruits)
        if (recruit && recruit->entityNumber == entity->entityNumber()) return recruit.get();
    // A leader numbered -1 has no entity in the world; without this test it would match an entity
    // that also carries -1.
    if (own->leader && own->leader->entityNumber != -1 && own->leader->entityNumber == entity->entityNumber())
        return own->leader.get();
    return nullptr;
}

RecruitClient* GameClient::getTargetRecruit() const {
    const PlayerClient* hero = gClientSystem ? gClientSystem->hero.get() : nullptr;
    if (!hero) return nullptr;
    const EntityClient* target = hero->getTarget();
    // With no current target the remembered number is looked up instead. That may find nothing as
    // well, and getRecruitOfEntity then answers null for the null entity.
    if (!target) target = getEntity(hero->rememberedTarget);
    return getRecruitOfEntity(target);
}

void GameClient::nextQuickTip() {
    const std::string tip = gUISystem ? gUISystem->nextTip() : std::string();
    // No interface or no tip left gives an empty string, and no blank message is added for it.
    if (!tip.empty()) addMessage(tip, 3, false, false);
}

void GameClient::testCheckFiles() {
    // The spare entity is needed as much as the two systems, because it is what holds on to the
    // requested files.
    if (!gFileSystem || !gResourceSystem || !spareEntity) return;
    for (const char* extension : {"eff", "bem", "swp"}) {
        std::vector<std::string> files;
        gFileSystem->listFiles("Effects", extension, files, Asset, false, false, false, false);
        for (const std::string& file : files) {
            ResourceHandle handle;
            // The folder is put back in front of the listed name before the request. Each run
            // appends its handles again, as nothing here empties the spare entity's list.
            gResourceSystem->request("Effects/" + file, handle);
            // The list keeps its own reference; the local one goes with
            // the handle.
            spareEntity->preloadedEffects.push_back(handle);
        }
    }
}
