// The front end's choices of hero, user and world, apart from the console.
#include "client/FrontEndChoices.h"

#include <cstdio>
#include <set>

#include "client/PlayerClient.h"
#include "client/UserProfile.h"
#include "engine/console/UserVarSystem.h"
#include "engine/core/Print.h"
#include "engine/core/StringUtils.h"
#include "engine/data/Database.h"
#include "engine/files/FileSystem.h"
#include "engine/files/UserFiles.h"
#include "engine/net/BitStream.h"
#include "gamedata/CharacterClass.h"
#include "gamedata/GameData.h"

namespace frontend {
namespace {
// A class can feed the random hybrid when its SkillTree list holds exactly this many names;
// hybridCandidates drops shorter and longer lists.
constexpr int32_t kHybridTrees = 3;

// Without a variable system each name reads as an empty text, so the callers below need no check
// of their own.
std::string var(const std::string& name) { return gUserVarSystem ? gUserVarSystem->textByName(name) : std::string(); }

void setVar(const std::string& name, const std::string& text) {
    if (!gUserVarSystem) return;
    if (UserVar* v = gUserVarSystem->getVar(name, "", true)) v->setText(text);
}

// Folds A to Z alone, whatever the locale, and leaves other bytes as they are. Both sides of a
// comparison must pass through it.
std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return s;
}

// Every ItemRequirement of the skills of the trees, in lower case.
std::set<std::string> requirementsOf(const std::vector<std::string>& trees) {
    std::set<std::string> out;
    if (!gDatabase) return out;
    std::vector<std::string> skills, needs;
    for (const std::string& treeName : trees) {
        const DatabaseEntry* tree = gDatabase->findEntry(treeName);
        // A tree name without an entry adds nothing, and the remaining trees still count.
        if (!tree) continue;
        tree->getStringList("Skill", skills);
        for (const std::string& skillName : skills)
            if (const DatabaseEntry* skill = gDatabase->findEntry(skillName)) {
                skill->getStringList("ItemRequirement", needs);
                // Folded here because applyNewCharacter looks its types up folded too; the set
                // also merges a requirement that several skills share.
                for (const std::string& n : needs) out.insert(lower(n));
            }
    }
    return out;
}
}  // namespace

std::string reduceCharacterName(const std::string& typed, bool* climbs) {
    std::string name = typed;
    for (char& c : name)
        if (c == '\\') c = '/';
    bool up = false;
    const size_t slash = name.rfind('/');
    if (slash != std::string::npos) {
        // The slashes put round the folders let one search match ".." as a whole folder and
        // nowhere else: "../Hero" gives "/../" and counts as climbing, "a..b/Hero" gives "/a..b/"
        // and does not.
        const std::string folders = "/" + name.substr(0, slash) + "/";
        up = folders.find("/../") != std::string::npos;
        name = name.substr(slash + 1);
    }
    // Done after the folders are cut, or a dot in a folder would end the name too early:
    // "my.dir/Hero" must give "Hero", not "my". One extension goes, so "Hero.old.chr" becomes
    // "Hero.old".
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos) name.erase(dot);
    // Written on each call that passes it, false for a name without folders, so the caller need
    // not preset it.
    if (climbs) *climbs = up;
    return cleanUserFileName(name);
}

std::vector<std::pair<std::string, std::string>> listUsers() {
    std::vector<std::pair<std::string, std::string>> out;
    for (const std::string& file : listUserFiles("usr")) {
        UserProfile profile;
        // The shown name comes from inside the profile, not from the file's name, so both are
        // kept; a file that fails to load gets no row.
        if (profile.load(file)) out.emplace_back(profile.userName, file);
    }
    return out;
}

std::vector<std::vector<std::string>> hybridCandidates() {
    std::vector<std::vector<std::string>> out;
    if (!gDatabase) return out;
    std::vector<std::string> trees;
    for (const DatabaseEntry* e = gDatabase->firstEntryOfType(EntryTypeClass); e; e = gDatabase->nextEntryOfType(e)) {
        if (e->getInt("PlayerClass") == 0 || e->getInt("OfficialClass") == 0 || e->getInt("Male") == 0) continue;
        e->getStringList("SkillTree", trees);
        if (int32_t(trees.size()) != kHybridTrees) continue;
        std::vector<std::string> folded;
        for (const std::string& t : trees) folded.push_back(lower(t));
        // Drops a class that names one tree twice in whatever case: "A", "a", "B" fold to two
        // distinct names out of three.
        if (std::set<std::string>(folded.begin(), folded.end()).size() != folded.size()) continue;
        bool seen = false;
        // Lists match here only with the same names in the same order, so classes sharing one list
        // give a single candidate and none weighs double in the draw.
        for (const std::vector<std::string>& taken : out) seen = seen || taken == trees;
        if (!seen) out.push_back(trees);
    }
    return out;
}

void applyNewCharacter(const std::string& className, const std::string& gender) {
    const bool male = equalsNoCase(gender, "Male");
    const DatabaseEntry* entry = gDatabase ? gDatabase->findEntry(className) : nullptr;
    // An unknown class returns before the first setVar, so the previous choice stays whole.
    if (!entry) return;
    std::vector<std::string> trees;
    // At 1 or more the trees come from the variables instead of the entry: 3 reads HybridTree1,
    // HybridTree2 and HybridTree3.
    const int32_t chosen = entry->getInt("PlayerChosenSkillTrees");
    if (chosen < 1)
        entry->getStringList("SkillTree", trees);
    else
        for (int32_t i = 1; i <= chosen; ++i) trees.push_back(var("HybridTree" + std::to_string(i)));
    setVar("PlayerClassBase", className);
    setVar("PlayerGender", gender);
    setVar("PlayerClass", className + gender);
    setVar("NewCharacterModel", male ? "Models/playerMaleHuman.mdl" : "Models/playerFemaleHuman.mdl");
    // Cleared first, since the branches below set these only when needed and an earlier hero's
    // shield or bow would otherwise stay in the preview.
    setVar("NewCharacterShieldModel", "");
    setVar("NewCharacterBowModel", "");

    const std::set<std::string> needs = requirementsOf(trees);
    const auto needed = [&needs](const char* type) { return needs.count(lower(type)) != 0; };
    struct Weapon {
        const char* type;
        const char* model;
    };
    // Order is priority: skills that need both a sword and a dagger show the sword, because the
    // search stops at the first match.
    static const Weapon kWeapons[] = {{"WeaponAxe", "Models/weapons/axe1_cleaver.mdl"},
                                      {"WeaponSword", "Models/weapons/swords1_long.mdl"},
                                      {"WeaponMace", "Models/weapons/maces1_mace.mdl"},
                                      {"WeaponDagger", "Models/weapons/dagger_dirk.mdl"},
                                      {"WeaponStaff", "Models/weapons/staffs_war.mdl"}};
    // A bow excludes the rest: neither a shield nor a table weapon is looked for, and the empty
    // weapon text then clears the weapon model.
    const bool bow = needed("WeaponBow");
    std::string weapon;
    if (bow) {
        setVar("NewCharacterBowModel", "Models/weapons/bows_flatbow.mdl");
    } else {
        for (const Weapon& w : kWeapons)
            if (needed(w.type)) {
                weapon = w.model;
                break;
            }
        if (needed("Shield")) setVar("NewCharacterShieldModel", "Models/Armor/kiteshield.mdl");
    }
    setVar("NewCharacterWeaponModel", weapon);

    struct Armour {
        const char* type;
        const char* skin;
        const char* shoulders;
        const char* helmet;
    };
    static const Armour kArmours[] = {
        {"ArmorPlate", "Plate", "Models/Armor/shouldersPlateFull.mdl", "Models/Armor/helmetPlateFull.mdl"},
        {"ArmorMail", "Mail", "Models/Armor/shouldersMailChain.mdl", "Models/Armor/helmetMailChain.mdl"},
        {"ArmorLeather", "Leather", "Models/Armor/shouldersLeatherHard.mdl", "Models/Armor/helmetLeatherHard.mdl"},
        {"", "Cloth", "", ""}};
    setVar("NewCharacterShouldersModel", "");
    setVar("NewCharacterHelmetModel", "");
    // The first row that fits wins, so needs for both mail and leather give mail. A row with an
    // empty type fits without a requirement, which makes it the fallback and means it has to stay
    // last.
    for (const Armour& a : kArmours) {
        if (a.type[0] != '\0' && !needed(a.type)) continue;
        // For a male hero in plate this gives "Models/Players/maleHuman/newCharacterPlate.skn".
        setVar("NewCharacterSkin", std::string("Models/Players/") + (male ? "maleHuman" : "femaleHuman") +
                                       "/newCharacter" + a.skin + ".skn");
        setVar("NewCharacterShouldersModel", a.shoulders);
        setVar("NewCharacterHelmetModel", a.helmet);
        break;
    }
}

std::string newWorldLine() {
    // snprintf's integers do not follow the locale; the two texts are passed
    // as they are.
    const auto number = [](const char* name) { return stringToInt(var(name)); };
    // Large enough for the numbers alone: the longest first part takes 21 characters. The two
    // difficulty texts may have any length and are therefore joined as strings.
    char line[64];
    std::snprintf(line, sizeof(line), "NewWorld %d ", number("CovenantStartingLevel"));
    std::string out = line;
    out += var("CovenantDifficultyLevel") + " " + var("WorldDifficultyLevel");
    std::snprintf(line, sizeof(line), " %d %d", number("NumCovenants"), number("MonsterStartingLevel"));
    return out + line;
}

}  // namespace frontend
