#pragma once
// Script lines of the driver that are no console lines: they begin with '@'
// and act as a player's hand or as a look into the program's state.
//   @menu NAME            shows the menu, as the button that leads to it
//   @click MENU WIDGET    a left click on a shown widget of the menu
//   @walk DX DY           the local hero walks to its place plus the offset
//                         in grid cells, as a click there would ask
//   @fight                the local hero attacks the nearest hostile monster
//                         within its view as a left press on it does, the
//                         press held (and the pointer kept on it) until the
//                         monster falls
//   @letgo                the press of @fight comes up now, as a player
//                         lets go who saw the monster fall
//   @wait ingame          holds the script until the local hero is in the
//                         world (its mirror there, the hero placed)
//   @wait monster         holds the script until a hostile monster stands
//                         among the mirrors within the hero's view
//   @wait players N       holds the script until N heroes stand among the
//                         mirrors (the local one counted)
//   @wait message TEXT    holds the script until a message line holding
//                         TEXT has come (a chat line, an announcement)
//   @wait hit             holds the script until a monster among the
//                         mirrors has been struck (a damage line about it)
//   @menus                from now on writes the shown menus to the log
//                         whenever they change: "menus NAME ...", the menu
//                         that sees input first first; and "console open"
//                         or "console closed" when the console opens or
//                         closes
//   @monsters N TYPE      on a host: keeps N living monsters of TYPE, placed
//                         by these lines, around the local hero; the missing
//                         are placed, the extra ones taken away
//   @heal [all]           on a host: every living hero (or every living
//                         entity) back to full health
//   @sweep                on a host: the loot lying on the local hero's level
//                         (but what never times out) and its bodies go
//   @arm ITEM             on a host: every living hero with an empty weapon
//                         hand takes a new ITEM into it
//   @dump TAG             writes every mirror (and, on a host, every server
//                         entity) to the log: "dump TAG mirror|server N LEVEL
//                         X Y HEALTH", a mirror's line ending in 1 when it is
//                         drawn on the screen on the hero's level, else 0;
//                         then every entity number struck or swinging since
//                         the run began: "dump TAG seen N DAMAGE_LINES ATTACKS
//                         hero|other|gone"
#include <cstdint>
#include <map>
#include <string>
#include <vector>

enum class DriverAction { NotOne, Done, Waiting };

// What the line was: no driver action, one done (or refused with a line in
// the log), or one that holds the script for another frame.
DriverAction runDriverAction(const std::string& line);

class Entity;
// On a host: takes away the living monsters (not the townsfolk) within the
// hero's view, on its level or a neighbouring one, so that a script meets
// only the monsters its test places; their entity numbers.
std::vector<int32_t> clearMonstersInView(const Entity& hero);

// Once the program has started, before the run's first frame: forgets an
// earlier run's fight and what it saw, and counts the server's "dmg" lines.
void beginDriverActions();
// After each frame: the held fight and the mirrors' swings.
void updateDriverActions();

// What the local client saw of one mirror since the run began: the server's
// "dmg" lines about it, and the animations it started that play once (a
// hero's or a monster's swing).
struct DriverSeen {
    int32_t damageLines = 0;
    int32_t attacks = 0;
};
DriverSeen driverSeen(int32_t entityNumber);
// The "dump TAG seen" lines of a driver program's log, by entity number.
std::map<int32_t, DriverSeen> dumpedSeen(const std::string& log, const std::string& tag);
