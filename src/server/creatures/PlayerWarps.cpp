// Server-side warps of a hero and the client's confirmation of them.
#include <charconv>
#include <string>

#include "server/Player.h"

namespace {

void appendOneDecimal(std::string& line, float value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, double(value), std::chars_format::fixed, 1);
    line += ' ';
    if (result.ec == std::errc())
        line.append(buffer, result.ptr);
    else
        line += "0.0";
}

}  // namespace

std::string Player::warpLine(const WorldPosition& where) {
    std::string line = "warp " + std::to_string(where.level);
    appendOneDecimal(line, where.x);
    appendOneDecimal(line, where.y);
    return line;
}

void Player::warpTo(const WorldPosition& where) {
    Sentient::warpTo(where);
    // The spot the warp found, which may lie beside the one asked for.
    const WorldPosition& now = position();
    sendTextToClient(warpLine(now));
    warpPosition_ = WorldPosition{now.level, now.x, now.y, true};
    awaitingWarpConfirm_ = true;
}

void Player::sendWarpDirection() { sendTextToClient("warpDir " + std::to_string(facing())); }

bool Player::takeReportedPosition(const WorldPosition& where, const WorldPosition& origin) {
    if (awaitingWarpConfirm_) return false;
    // The hero's own move updates its observer too.
    setPosition(where);
    storeOrigin(origin);
    return true;
}

void Player::resendPosition() {
    const WorldPosition& now = position();
    sendTextToClient(warpLine(now));
    warpPosition_ = WorldPosition{now.level, now.x, now.y, true};
    awaitingWarpConfirm_ = true;
}
