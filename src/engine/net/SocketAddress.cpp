/*
 * Converts IPv4 addresses between three forms: the network-order record, dotted text, and four
 * 8-bit parts plus a 16-bit port in a BitStream. Byte order changes only in the four accessors, so
 * the text and stream functions work in host order with the most significant part first. Dotted
 * text must pass the strict splitter before its numbers reach setParts.
 */
#include "engine/net/SocketAddress.h"

#include <arpa/inet.h>

#include <cstring>

#include "engine/core/StringUtils.h"
#include "engine/net/BitStream.h"

int32_t SocketAddress::hostPort() const { return int32_t(ntohs(port)); }

// The cast keeps the low 16 bits, so a port outside 0 to 65535 wraps: 65536 becomes 0.
void SocketAddress::setHostPort(int32_t hostPort) { port = htons(uint16_t(hostPort)); }

std::array<uint8_t, 4> SocketAddress::parts() const {
    uint32_t host = ntohl(address);
    return {uint8_t(host >> 24), uint8_t(host >> 16), uint8_t(host >> 8), uint8_t(host)};
}

void SocketAddress::setParts(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
    address = htonl(uint32_t(a) << 24 | uint32_t(b) << 16 | uint32_t(c) << 8 | uint32_t(d));
}

bool splitDottedAddress(const std::string& text, std::array<int32_t, 4>& out) {
    size_t end = text.size();
    while (end > 0 && (text[end - 1] == '\n' || text[end - 1] == '\r' || text[end - 1] == ' ' || text[end - 1] == '\t'))
        --end;
    size_t i = 0;
    for (int part = 0; part < 4; ++part) {
        if (part > 0) {
            if (i >= end || text[i] != '.') return false;
            ++i;
        }
        int32_t value = 0;
        size_t digits = 0;
        // Stopping after four digits keeps value at 9999 or less, so it cannot overflow, yet a
        // number that is too long is still noticed and refused below.
        while (i < end && text[i] >= '0' && text[i] <= '9' && digits < 4) {
            value = value * 10 + (text[i] - '0');
            ++i;
            ++digits;
        }
        // Leading zeros are read as decimal, so "010" is 10.
        if (digits == 0 || digits > 3 || value > 255) return false;
        out[size_t(part)] = value;
    }
    return i == end;
}

bool makeSocketAddress(const std::string& text, int32_t port, SocketAddress& out) {
    out = SocketAddress();
    out.family = kAddressFamilyIPv4;
    out.setHostPort(port);
    std::array<int32_t, 4> parts{};
    if (!splitDottedAddress(text, parts)) return false;
    out.setParts(uint8_t(parts[0]), uint8_t(parts[1]), uint8_t(parts[2]), uint8_t(parts[3]));
    return true;
}

std::string socketAddressToText(const SocketAddress& address) {
    std::array<uint8_t, 4> p = address.parts();
    return formatString("%d.%d.%d.%d", p[0], p[1], p[2], p[3]);
}

void writeSocketAddress(BitStream& stream, const SocketAddress& address) {
    for (uint8_t part : address.parts()) stream.writeUInt(8, part);
    stream.writeUInt(16, uint32_t(address.hostPort()));
}

void readSocketAddress(BitStream& stream, SocketAddress& out) {
    uint8_t p[4];
    for (uint8_t& part : p) part = uint8_t(stream.readUInt(8));
    int32_t port = int32_t(stream.readUInt(16) & 0xFFFFu);
    out = SocketAddress();
    out.family = kAddressFamilyIPv4;
    out.setParts(p[0], p[1], p[2], p[3]);
    out.setHostPort(port);
}
