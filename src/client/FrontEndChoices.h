#pragma once
// What the front end's character and world menus are made of, apart from
// their console names: the typed name's reduction, the saved heroes' rows,
// the users' rows, the random hybrid's candidates, the new hero's preview
// choice and the new world's line.
#include <memory>
#include <string>
#include <utility>
#include <vector>

class PlayerClient;
class PlayerCovenantClient;

namespace frontend {

// A typed hero name as the name check sees it: backslashes become slashes,
// the folders before the last slash go, and so does an extension after the
// last dot. climbs (when given) tells whether one of those folders was "..".
std::string reduceCharacterName(const std::string& typed, bool* climbs = nullptr);

// One saved hero of chars/: its name and its row in the menu's list.
struct SavedCharacter {
    std::string name;
    std::string rowText;
};
// Every readable chars/*.chr, in the listing's order; unreadable or newer
// files are left out with a warning.
std::vector<SavedCharacter> listSavedCharacters();
// The row text of a hero read from its file ("" covenant name: none).
std::string characterRowText(const std::string& name, const PlayerClient& hero, const std::string& covenantName);
// The named hero's file read into a new hero as far as the lists need it
// (full: the whole file; a covenant mirror, when given, gets the file's
// covenant block, so the whole file is read); none when it is missing or
// cannot be read.
std::unique_ptr<PlayerClient> readSavedCharacter(const std::string& name, bool full, bool warn,
                                                 PlayerCovenantClient* covenant = nullptr);
// The covenant's name a row shows: the stored one, else its definition's;
// "" when no block was read into it.
std::string covenantNameOf(const PlayerCovenantClient* covenant);

// (profile name, file name) of every readable chars/*.usr.
std::vector<std::pair<std::string, std::string>> listUsers();

// The tree lists of the classes a random hybrid is drawn from, in load order.
std::vector<std::vector<std::string>> hybridCandidates();

// The new hero's choice of class base and gender: the class variables and
// the preview's models and skin.
void applyNewCharacter(const std::string& className, const std::string& gender);

// "NewWorld %d %s %s %d %d" from the world set-up variables, numbers in the
// C locale's form.
std::string newWorldLine();

}  // namespace frontend
