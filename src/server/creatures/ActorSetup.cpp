// Actors made from a monster type: the monsters of the levels and the town's
// people. Their stats, skills and items grow with the creature work; the
// type, archetype, name, model, level and behaviour stack are set here.
#include <algorithm>

#include "gamedata/EnumNames.h"
#include "gamedata/MonsterArchetypeDefinition.h"
#include "gamedata/MonsterTypeDefinition.h"
#include "server/Actor.h"
#include "server/BehaviorStack.h"
#include "server/Game.h"
#include "server/Sentient.h"
#include "server/Spawner.h"

Actor::Actor() = default;
Actor::~Actor() = default;

void Actor::setupFromMonsterEntry(MonsterTypeDefinition* type, int32_t level, bool setUp) {
    if (!type) return;
    monsterType_ = type;
    archetype_ = type->archetype;
    monsterRarity_ = type->rarity;
    npc_ = archetype_ && archetype_->npc;
    setEntry(type->entry);
    setName(type->name);
    std::string model = type->modelName;
    if (model.empty() && archetype_) model = archetype_->modelName;
    if (!model.empty()) setModel(model);
    stats().set(CharacterStat::Level, std::max(level, 1));
    if (!behaviors_) behaviors_ = std::make_unique<BehaviorStack>();
    if (gGame && archetype_) gGame->spawner().cloneBehaviorStack(archetype_, this, *behaviors_);
    // Health follows the level once stats are recalculated; a new creature
    // starts alive meanwhile.
    if (setUp && maxHealth() < 1) setMaxHealth(1);
}

void Actor::raiseToLevel(int32_t level) {
    while (stats().get(CharacterStat::Level) < level && levelUp()) {}
}

bool Actor::isCommonNpc() const {
    const int32_t type = getNpcType();
    if (type != NpcType::None && !(type == NpcType::Recruit && getCovenant())) return false;
    return !archetype_ || !(archetype_->canBeRescued || archetype_->canReceiveDelivery || archetype_->canBeEscorted);
}

int32_t Actor::getNpcType() const { return archetype_ && archetype_->npc ? archetype_->npcType : 0; }

bool Actor::canBePurged() const {
    if (monsterRarity_ == MonsterRarity::Unique || monsterRarity_ == MonsterRarity::Legend ||
        monsterRarity_ == MonsterRarity::Boss)
        return false;
    return !isPet() && Sentient::canBePurged();
}
