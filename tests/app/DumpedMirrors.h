// Reading back the mirrors a driver program wrote with "@dump TAG".
#pragma once

#include <cstdint>
#include <map>
#include <sstream>
#include <string>

namespace road {

// One mirror's values from its log line; level -1 marks a record never filled.
struct DumpedMirror {
    int32_t level = -1;
    float x = 0.0f, y = 0.0f;
    int32_t health = 0;
};

// Keyed by the number after the head: with tag "a", "dump a mirror 3 1 10 20 50" gives out[3]
// level 1, x 10, y 20, health 50.
inline std::map<int32_t, DumpedMirror> dumpedMirrors(const std::string& log, const std::string& tag) {
    std::map<int32_t, DumpedMirror> out;
    std::istringstream in(log);
    std::string line;
    const std::string head = "dump " + tag + " mirror ";
    while (std::getline(in, line)) {
        if (line.rfind(head, 0) != 0) continue;
        std::istringstream fields(line.substr(head.size()));
        int32_t n = -1;
        DumpedMirror p;
        // A line short of five readable fields is dropped whole; a repeated number keeps its last
        // line.
        if (fields >> n >> p.level >> p.x >> p.y >> p.health) out[n] = p;
    }
    return out;
}

}  // namespace road
