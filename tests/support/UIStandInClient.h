#pragma once
// A stand-in for the client's answers to the interface, for the interface's
// tests and benchmarks: every answer is what a test sets.
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <utility>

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
    int32_t heroStat(int32_t stat) override { return stats.count(stat) ? stats[stat] : 0; }
    bool flag(UIFlag which) override { return flags.count(which) != 0; }
    int32_t number(UINumber which, int32_t a, int32_t b, const std::string& s) override {
        auto found = numbers.find({which, a, b});
        if (found != numbers.end()) return found->second;
        if (which == UINumber::CovenantCount)
            return int32_t(covenants.size()) - (covenants.count(kPlayerCovenant) ? 1 : 0);
        return UIClientAccess::number(which, a, b, s);
    }
    std::string text(UIText which, int32_t a, int32_t b, const std::string& s) override {
        (void)b, (void)s;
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
