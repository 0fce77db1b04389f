#pragma once
// One occurrence of a named event type (or, with isType set, the registered
// record of the type itself). Arguments travel in a bit stream, read back by
// every listener from the start in the order the sender wrote them; the
// entities an event concerns are held by safe pointers, so an entity destroyed
// before the event is handled reads back as null.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/data/SafeClass.h"
#include "engine/net/BitStream.h"

class Event {
public:
    // Empties the arguments (releasing their field record), the entities and
    // the cancelled flag.
    void reset();
    // Writes the entity's position in the entity list as a 32-bit integer,
    // then appends a safe pointer to it (null allowed).
    void writeEntity(SafeClass* entity);
    // Reads a 32-bit position; the entity there, or null when the position is
    // outside the list or the entity is gone.
    SafeClass* readEntity();

    BitStream arguments;
    int32_t type = -1;
    std::string name;
    bool isType = false;
    bool inUse = false;
    std::vector<SafePointer<SafeClass>> entities;
    // The timed event queue's fields.
    float delay = 0.0f;
    SafePointer<SafeClass> target;
    bool cancelled = false;
    bool queued = false;
    // Not returned to the pool after delivery.
    bool persistent = false;
};
