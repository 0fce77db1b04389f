#pragma once
// The secure channel between a master-server client and the master server.
// A login carries a fresh 16-byte channel key and 8-byte session nonce,
// wrapped with ECIES (curve secp256r1, SHA-256) for the master server's
// public key; every later payload is AES in CCM mode under that key.
//
// Each payload block is: uint32 counter (in clear), uint32 n, then n bytes,
// the ciphertext followed by its 16-byte tag. The CCM nonce is the session
// nonce and the counter, so no two messages of a session share one. The
// counter's top bit tells the direction (set from the master server); each
// side's counters strictly increase, and a block whose counter is not above
// the last one taken is a replay and is dropped.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

class BitStream;

class MasterChannel {
public:
    static constexpr size_t kKeyBytes = 16;
    static constexpr size_t kNonceBytes = 8;
    static constexpr size_t kTagBytes = 16;
    static constexpr uint32_t kFromMaster = 0x80000000u;
    // The longest block: one datagram.
    static constexpr uint32_t kMaxBlockBytes = 65507;

    // isMaster: this end is the master server (its blocks carry the top bit).
    explicit MasterChannel(bool isMaster = false) : isMaster_(isMaster) {}

    // A new key and nonce from the crypto pool; the counters start over.
    void generate();
    void setKeys(const std::array<uint8_t, kKeyBytes>& key, const std::array<uint8_t, kNonceBytes>& nonce);
    bool ready() const { return ready_; }

    // Appends the sealed block of the plaintext's bytes.
    void seal(const BitStream& plaintext, BitStream& out);
    // Reads a block at the cursor; the plaintext (bit-packed, from its
    // start) only when it verifies, comes from the other end and is newer
    // than the last one taken. False, with the block dropped, otherwise.
    bool open(BitStream& in, BitStream& plaintext);

    std::array<uint8_t, kKeyBytes> key{};
    std::array<uint8_t, kNonceBytes> nonce{};
    uint32_t sent = 0;
    int64_t lastTaken = -1;

private:
    bool isMaster_;
    bool ready_ = false;
};

// Key texts: the X.509 (public) or PKCS #8 (private) encoding of the key,
// the curve named by its OID, in Crypto++'s Base32 alphabet.
struct MasterKeyPair {
    std::string privateText;
    std::string publicText;
};
MasterKeyPair makeMasterKeyPair();
// False when the text is no valid public (private) key of the curve.
bool isMasterPublicKey(const std::string& text);

// The ECIES block of a login: the channel key then the nonce, sealed for the
// public key. False when the key text does not load.
bool wrapChannelKeys(const std::string& publicText, const MasterChannel& channel, std::vector<uint8_t>& out);
// Opens a login's block with the private key into the channel's keys.
bool unwrapChannelKeys(const std::string& privateText, const std::vector<uint8_t>& block, MasterChannel& channel);
// Fills a buffer from the crypto pool.
void cryptoRandom(uint8_t* out, size_t count);
