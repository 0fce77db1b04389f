#pragma once
// IPv4 socket addresses: the 16-byte record of the socket layer (family, port
// and address in network byte order, 8 zero bytes).
#include <array>
#include <cstdint>
#include <string>

class BitStream;

// Family 2 is IPv4. Family 1 marks an address that came out of the in-process
// loop-back queue; it never reaches the operating system.
constexpr uint16_t kAddressFamilyIPv4 = 2;
constexpr uint16_t kAddressFamilyLoopback = 1;

struct SocketAddress {
    uint16_t family = 0;
    uint16_t port = 0;     // network byte order
    uint32_t address = 0;  // network byte order
    uint8_t zero[8] = {};

    int32_t hostPort() const;
    void setHostPort(int32_t hostPort);
    // The four numbers of the address, most significant first.
    std::array<uint8_t, 4> parts() const;
    void setParts(uint8_t a, uint8_t b, uint8_t c, uint8_t d);
    bool isLoopbackMarker() const { return family == kAddressFamilyLoopback; }
};
static_assert(sizeof(SocketAddress) == 16);

inline bool operator==(const SocketAddress& a, const SocketAddress& b) {
    return a.family == b.family && a.port == b.port && a.address == b.address;
}

// Zeroes out and sets family 2, the address of the dotted text (trailing
// blanks and line breaks ignored) and the port. False, with the address left
// 0.0.0.0, when the text is not a dotted IPv4 address.
bool makeSocketAddress(const std::string& text, int32_t port, SocketAddress& out);
// "a.b.c.d", without the port.
std::string socketAddressToText(const SocketAddress& address);
// The four numbers of a dotted text; false when it is not one.
bool splitDottedAddress(const std::string& text, std::array<int32_t, 4>& out);
// Four 8-bit parts, then the port (host order) in 16 bits.
void writeSocketAddress(BitStream& stream, const SocketAddress& address);
void readSocketAddress(BitStream& stream, SocketAddress& out);
