#pragma once
// Script lines of the driver that are no console lines: they begin with '@'
// and act as a player's hand or as a look into the program's state.
//   @menu NAME            shows the menu, as the button that leads to it
//   @click MENU WIDGET    a left click on a shown widget of the menu
//   @walk DX DY           the local hero walks to its place plus the offset
//                         in grid cells, as a click there would ask
//   @wait ingame          holds the script until the local hero is in the
//                         world (its mirror there, the hero placed)
//   @dump TAG             writes every mirror (and, on a host, every server
//                         entity) to the log: "dump TAG mirror|server N X Y HEALTH"
#include <string>

enum class DriverAction { NotOne, Done, Waiting };

// What the line was: no driver action, one done (or refused with a line in
// the log), or one that holds the script for another frame.
DriverAction runDriverAction(const std::string& line);
