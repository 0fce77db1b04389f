/*
 * Copies a crime's text and four numbers from its database entry; a null entry resets them to an
 * empty text and zeros.
 */
#include "gamedata/Crime.h"

#include "gamedata/EntryReader.h"

Crime::~Crime() = default;

void Crime::loadFromDatabase(DatabaseEntry* entry) {
    const EntryReader r(entry);
    text = r.getString("Text");
    victimReputationChange = r.getFloat("VictimReputationChange");
    townReputationChange = r.getFloat("TownReputationChange");
    caughtHappinessChange = r.getFloat("CaughtHappinessChange");
    fineMult = r.getFloat("FineMult");
}
