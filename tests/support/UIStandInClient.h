/*
 * Answers the interface's questions from plain maps and sets that a test fills directly, so
 * widgets can be checked without a running game. The overrides look a question up by its key; a
 * missing entry gives false, 0 or an empty text, and an out parameter then keeps what the caller
 * had in it. Numbers have further sources: a count taken from the covenants, then the base class.
 * fillFullClient loads a consistent state, and a test can change single entries afterwards.
 */
#pragma once
// A stand-in for the client's answers to the interface, for the interface's
// tests and benchmarks: every answer is what a test sets.
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <utility>

#include "gamedata/EnumNames.h"
#include "ui/widgets/UIClientAccess.h"

// A client of set answers: what the interface reads, without a game.
struct UIStandInClient final : UIClientAccess {
    bool hero = false;
    std::map<int32_t, int32_t> stats;
    std::set<UIFlag> flags;
    std::map<std::tuple<UINumber, int32_t, int32_t>, int32_t> numbers;
    std::map<std::pair<UIText, int32_t>, std::string> texts;
    std::map<int32_t, UIEntityInfo> entities;  // by kind
    std::map<int32_t, UICovenantInfo> covenants;
    std::set<std::string> unlocks;
    std::map<std::string, int32_t> bestScores;

    bool entity(int32_t kind, int32_t index, UIEntityInfo& out) override {
        // Kind 3 and the remembered and current target share one entry, stored under 2. Kind 4
        // answers at index 1 alone; for other kinds the index is ignored.
        auto found = entities.find(kind == 3 || kind == kRememberedTarget || kind == kCurrentTarget ? 2 : kind);
        if (found == entities.end() || (kind == 4 && index != 1)) return false;
        out = found->second;
        return true;
    }
    bool covenant(int32_t index, UICovenantInfo& out) override {
        auto found = covenants.find(index);
        if (found == covenants.end()) return false;
        out = found->second;
        return true;
    }
    bool hasHero() override { return hero; }
    // The count is asked first because operator[] would add an entry for a stat the test never
    // set.
    int32_t heroStat(int32_t stat) override { return stats.count(stat) ? stats[stat] : 0; }
    bool flag(UIFlag which) override { return flags.count(which) != 0; }
    int32_t number(UINumber which, int32_t a, int32_t b, const std::string& s) override {
        // A set number wins, even over the covenant count. That count leaves out the player's
        // extra entry: four covenants plus that entry make five in the map and give 4.
        auto found = numbers.find({which, a, b});
        if (found != numbers.end()) return found->second;
        if (which == UINumber::CovenantCount)
            return int32_t(covenants.size()) - (covenants.count(kPlayerCovenant) ? 1 : 0);
        return UIClientAccess::number(which, a, b, s);
    }
    std::string text(UIText which, int32_t a, int32_t b, const std::string& s) override {
        (void)b, (void)s;
        // Questions that differ just in b or s get the same answer.
        auto found = texts.find({which, a});
        return found == texts.end() ? std::string() : found->second;
    }
    bool hasUnlock(const std::string& name) override { return unlocks.count(name) != 0; }
    bool bestScore(const std::string& adventure, int32_t& out) override {
        if (!bestScores.count(adventure)) return false;
        out = bestScores[adventure];
        return true;
    }
    std::string characterPath(const std::string& name, const std::string& extension) override {
        return "chars/" + name + extension;
    }
};

// A hero in a running game of four covenants, a selected vendor, quests,
// a profile and equipment: every condition has something to read.
inline void fillFullClient(UIStandInClient& client) {
    client.hero = true;
    client.stats = {{CharacterStat::Level, 12},          {CharacterStat::Xp, 950},
                    {CharacterStat::XpNeeded, 1000},     {CharacterStat::AttributePointsLeft, 2},
                    {CharacterStat::SkillPointsLeft, 1}, {CharacterStat::Lives, 2}};
    client.flags = {UIFlag::GameRunning, UIFlag::HasProfile, UIFlag::HasUrgentQuest, UIFlag::AnyPetInParty};
    UIEntityInfo e;
    e.number = 7, e.level = 12, e.health = 20, e.maxHealth = 100, e.maxPower = 50, e.classIndex = 0;
    client.entities[0] = client.entities[1] = e;
    e.number = 9, e.vendor = true, e.repairs = true, e.rarity = 3;
    client.entities[2] = e;
    for (int32_t i = 0; i < 4; ++i) {
        UICovenantInfo c;
        c.index = i, c.name = "Covenant", c.colouredName = "^c002Covenant", c.income = 40 + i;
        client.covenants[i] = c;
        // The states run from 0 to 2 and agree from both sides: covenants 1 and 3 hold 4 % 3 = 1
        // either way.
        for (int32_t j = 0; j < 4; ++j) client.numbers[{UINumber::Treaty, i, j}] = (i + j) % 3;
    }
    // This must follow the loop, or operator[] would copy an empty entry. The copy keeps index 3,
    // which agrees with PlayerCovenantIndex below.
    client.covenants[UIClientAccess::kPlayerCovenant] = client.covenants[3];
    client.numbers[{UINumber::PlayerCovenantIndex, 0, 0}] = 3;
    for (int32_t slot = 0; slot < 6; ++slot) client.numbers[{UINumber::QuestSlotOccupied, slot, 0}] = slot % 2;
    for (int32_t slot = 0; slot < 18; ++slot) client.numbers[{UINumber::EquipmentState, slot, 0}] = slot % 4;
    client.texts[{UIText::HeroName, 0}] = "Ardan";
    client.texts[{UIText::AreaName, 0}] = "The Fallow Vale";
    client.texts[{UIText::GameTime, 0}] = " 1:02:03";
    client.unlocks = {"Adventure2"};
    client.texts[{UIText::Money, 0}] = "0";
    client.bestScores["World"] = 3000;
}
