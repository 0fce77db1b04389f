/*
 * Entities travel beside the bit stream, which carries only their positions in the list, so a
 * position means something only together with the same event's list.
 */
#include "engine/data/Event.h"

void Event::reset() {
    arguments.clear();
    entities.clear();
    cancelled = false;
}

void Event::writeEntity(SafeClass* entity) {
    arguments.writeInt(32, int32_t(entities.size()));
    entities.emplace_back(entity);
}

SafeClass* Event::readEntity() {
    int32_t position = arguments.readInt(32);
    if (position < 0 || size_t(position) >= entities.size()) return nullptr;
    return entities[size_t(position)].get();
}
