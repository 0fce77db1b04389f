// What a trap's skill does when the trap fires. The trap sits with the
// objects; its skill's kinds are the creatures' skill operations, so they are
// defined here.
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/Print.h"
#include "engine/core/Vector.h"
#include "engine/data/DatabaseEntry.h"
#include "gamedata/GameData.h"
#include "gamedata/SkillDefinition.h"
#include "server/Actor.h"
#include "server/Entity.h"
#include "server/Game.h"
#include "server/creatures/Projectile.h"
#include "server/creatures/Skill.h"
#include "server/objects/Trap.h"

namespace {
// The hostile filter of the game's radius queries, without the asker.
constexpr uint32_t kHostileOthers = 0x04 | 0x10;

float distanceBetween(const Entity& a, const Entity& b) { return vec2Length(a.position().offsetTo(b.position())); }
}  // namespace

void Trap::loadSkill(const std::string& skillName) {
    if (skillName.empty()) return;
    const SkillDefinition* definition = gGameData ? gGameData->findSkill(skillName) : nullptr;
    if (!definition) {
        // One report per entry: every chest of the kind would repeat it.
        const std::string name = entryName();
        if (!gGame || gGame->firstWarningFor("TrapSkill:" + name))
            printWarning("%s: trap skill %s not found; the trap only sounds and shows\n", name.c_str(),
                         skillName.c_str());
        return;
    }
    auto* skill = new Skill();
    skill->definition = definition;
    skill->treeIndex = 0;
    skill->skillIndex = 0;
    skill->setOwner(owner_.get());
    skill_ = skill;
}

void Trap::deleteSkill() {
    delete skill_;
    skill_ = nullptr;
}

bool Trap::performSkill() {
    auto* skill = dynamic_cast<Skill*>(skill_);
    if (!skill || !skill->definition) return true;
    const SkillDefinition& d = *skill->definition;
    Entity* owner = owner_.get();
    Entity* victim = victim_.get();
    if (d.teleportDown && owner && owner->position().level == 0) return true;
    if (d.monstersToSpawn >= 1 || d.maxMonstersToSpawn >= 1) {
        Skill::performSummon(skill, owner, victim, nullptr);
    } else if (d.windDistance > 0.0f && d.windPower > 0.0f) {
        if (owner) {
            Skill::blowWind(skill, owner->position());
            Skill::spawnAreaEffect(skill, owner->position());
        }
    } else if (d.shutDoorDistance > 0.0f) {
        if (owner) Skill::shutDoors(skill, owner->position());
    } else if (!d.projectile.empty()) {
        if (owner) {
            // A projectile leaves along its launcher's facing: the host turns
            // to the victim for the launch, as a creature does, and back.
            const int32_t facing = owner->facing();
            if (victim) owner->faceTowards(victim->position(), false);
            projectile_ = Skill::performProjectile(skill, owner, victim, owner->position(), false);
            owner->setFacing(facing);
        }
    } else if (d.statusEffect.empty()) {
        auto* actor = dynamic_cast<Actor*>(victim);
        if (dontAffectQuestMonsters_ && actor && actor->isUniqueMonster()) {
            spent_ = true;
            return false;
        }
        // The owner strikes: a blow without a user deals nothing.
        bool stole = false;
        Skill::performMelee(skill, owner, victim, stole);
    } else if (d.allEnemies) {
        if (owner && gGame) {
            std::vector<Entity*> found;
            gGame->findEntitiesAroundEntity(owner, d.maxRange, kHostileOthers, true, found);
            std::vector<int32_t> numbers;
            for (Entity* e : found) numbers.push_back(e->entityNumber());
            for (int32_t number : numbers)
                if (Entity* e = gGame->getEntity(number))
                    e->addStatusEffect(d.statusEffectEntry, owner, float(ownerLevel()));
        }
    } else if (victim) {
        const bool inReach =
            d.maxRange <= 0.0f ||
            (owner && distanceBetween(*owner, *victim) - owner->radius() - victim->radius() < d.maxRange);
        if (inReach) victim->addStatusEffect(d.statusEffectEntry, owner, float(ownerLevel()));
    }
    return true;
}
