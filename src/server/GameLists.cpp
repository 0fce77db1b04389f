/*
 * Frees quests together with their list, and keeps entity handle lists free of duplicates by
 * comparing what each handle points at.
 */
#include "server/GameLists.h"

#include "server/Entity.h"
#include "shared/QuestBase.h"

void deleteAllQuests(std::vector<QuestBase*>& list) {
    for (QuestBase* quest : list) delete quest;
    list.clear();
}

bool addUniqueEntityHandle(std::vector<SafePointer<Entity>>& list, Entity* entity) {
    for (const SafePointer<Entity>& held : list)
        if (held.get() == entity) return false;
    list.emplace_back(entity);
    return true;
}
