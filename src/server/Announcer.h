#pragma once
// Messages to the players and announcements to everyone: lines for one
// player, for those near a point or for all, a sound for each player, and the
// news of the covenants told as the first player's covenant sees it.
#include <cstdint>
#include <string>

#include "engine/core/WorldPosition.h"

class Covenant;
class Game;
class Player;

class Announcer {
public:
    explicit Announcer(Game& game) : game_(game) {}
    Announcer(const Announcer&) = delete;
    Announcer& operator=(const Announcer&) = delete;

    void sendToPlayer(Player* player, const std::string& line);
    void sendToAllPlayers(const std::string& line);
    // To every player within the radius of the centre, and to alsoTo.
    void sendToPlayersNear(const std::string& line, const WorldPosition& center, float radius, Player* alsoTo);
    void playSoundForEachPlayer(const std::string& sound, float range, float value);
    // A message line of the kind for everyone; kind 7 goes to every
    // connection through the host.
    void announce(int32_t kind, const std::string& text, bool log);
    void sendMessage(Player* player, int32_t kind, const std::string& text, bool log);
    // Kind 0 and 1 become own (2) or other (3) news as the first player's
    // covenant sees the covenant it is about.
    void announceCovenantNews(int32_t kind, const std::string& text, Covenant* about);
    // The special levels announce themselves with the later level work.
    void announceSpecialLevel(int32_t level) { (void)level; }
    // A shake of the players' views around the centre; it arrives with the
    // world effects, nothing until then.
    void shakeCamera(const WorldPosition& center, float strength) { (void)center, (void)strength; }

private:
    Game& game_;
};
