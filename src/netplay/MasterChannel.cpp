/*
 * Seals and opens the payload blocks exchanged with the master server, and makes, loads and
 * applies the elliptic-curve keys that carry a session's secrets. One end calls generate and
 * wrapChannelKeys, the other unwrapChannelKeys, which ends in setKeys; after that both hold the
 * same key and nonce, and seal and open work in either direction. Each end counts its own blocks
 * in sent and remembers the newest one accepted in lastTaken. The loaded keys and the work buffer
 * are cached per thread.
 */
#include "netplay/MasterChannel.h"

#include <cryptopp/aes.h>
#include <cryptopp/base32.h>
#include <cryptopp/ccm.h>
#include <cryptopp/eccrypto.h>
#include <cryptopp/filters.h>
#include <cryptopp/oids.h>
#include <cryptopp/osrng.h>
#include <cryptopp/sha.h>

#include <memory>

#include "engine/net/BitStream.h"
#include "netplay/MasterProtocol.h"

namespace {
using Ecies = CryptoPP::ECIES<CryptoPP::ECP, CryptoPP::SHA256>;

CryptoPP::AutoSeededRandomPool& pool() {
    static CryptoPP::AutoSeededRandomPool rng;
    return rng;
}

std::string toBase32(const std::string& bytes) {
    std::string out;
    // The source owns the chained filters and deletes them; true pumps the whole input through at
    // once, so out is complete when this statement ends.
    CryptoPP::StringSource(bytes, true, new CryptoPP::Base32Encoder(new CryptoPP::StringSink(out)));
    return out;
}

std::string fromBase32(const std::string& text) {
    std::string out;
    CryptoPP::StringSource(text, true, new CryptoPP::Base32Decoder(new CryptoPP::StringSink(out)));
    return out;
}

bool loadPublic(const std::string& text, Ecies::Encryptor& out) {
    try {
        const std::string der = fromBase32(text);
        CryptoPP::StringSource source(der, true);
        out.AccessPublicKey().Load(source);
        // Load only parses the encoding; Validate then tests the key itself, so a text that
        // decodes cleanly can still be refused.
        return out.GetPublicKey().Validate(pool(), 2);
    } catch (const CryptoPP::Exception&) {
        return false;
    }
}

bool loadPrivate(const std::string& text, Ecies::Decryptor& out) {
    try {
        const std::string der = fromBase32(text);
        CryptoPP::StringSource source(der, true);
        out.AccessPrivateKey().Load(source);
        return out.GetPrivateKey().Validate(pool(), 1);
    } catch (const CryptoPP::Exception&) {
        return false;
    }
}

// The last key text loaded, validated once and with its multiplication
// tables built: a login then costs the curve arithmetic alone, not the
// decoding and the primality tests of the key's validation.
template <typename Cipher>
struct LoadedKey {
    std::string text;
    std::unique_ptr<Cipher> cipher;
};

const Ecies::Encryptor* publicKeyFor(const std::string& text) {
    // Each thread has its own copy, so no lock is needed. The returned pointer holds until the
    // same thread loads a different text; a text that fails to load leaves the cached key in
    // place.
    thread_local LoadedKey<Ecies::Encryptor> last;
    if (last.cipher && last.text == text) return last.cipher.get();
    auto cipher = std::make_unique<Ecies::Encryptor>();
    if (!loadPublic(text, *cipher)) return nullptr;
    cipher->AccessKey().Precompute();
    last.text = text;
    last.cipher = std::move(cipher);
    return last.cipher.get();
}

const Ecies::Decryptor* privateKeyFor(const std::string& text) {
    thread_local LoadedKey<Ecies::Decryptor> last;
    if (last.cipher && last.text == text) return last.cipher.get();
    auto cipher = std::make_unique<Ecies::Decryptor>();
    if (!loadPrivate(text, *cipher)) return nullptr;
    last.text = text;
    last.cipher = std::move(cipher);
    return last.cipher.get();
}

// Reused buffers: a message costs no allocation once they have grown.
std::vector<uint8_t>& scratch() {
    thread_local std::vector<uint8_t> bytes;
    return bytes;
}

// The CCM nonce of one block: the session nonce, then the counter.
std::array<uint8_t, 12> blockNonce(const std::array<uint8_t, MasterChannel::kNonceBytes>& session, uint32_t counter) {
    std::array<uint8_t, 12> iv{};
    std::copy(session.begin(), session.end(), iv.begin());
    // The counter goes in big-endian with its direction bit: 0x80000001 fills bytes 8 to 11 with
    // 80 00 00 01. Both ends share key and session nonce, so that bit is what keeps their nonces
    // apart.
    for (int i = 0; i < 4; ++i) iv[8 + size_t(i)] = uint8_t(counter >> (24 - 8 * i));
    return iv;
}
}  // namespace

void cryptoRandom(uint8_t* out, size_t count) { pool().GenerateBlock(out, count); }

void MasterChannel::generate() {
    cryptoRandom(key.data(), key.size());
    cryptoRandom(nonce.data(), nonce.size());
    // The counters may start over only because the key and nonce are new; under the old pair the
    // block nonces would repeat.
    sent = 0;
    lastTaken = -1;
    ready_ = true;
}

void MasterChannel::setKeys(const std::array<uint8_t, kKeyBytes>& k, const std::array<uint8_t, kNonceBytes>& n) {
    key = k;
    nonce = n;
    sent = 0;
    lastTaken = -1;
    ready_ = true;
}

void MasterChannel::seal(const BitStream& plaintext, BitStream& out) {
    // Counting up first makes the first block number 1: 0x00000001 from a client, 0x80000001 from
    // the master server.
    const uint32_t counter = (++sent & ~kFromMaster) | (isMaster_ ? kFromMaster : 0u);
    const std::array<uint8_t, 12> iv = blockNonce(nonce, counter);
    const size_t n = size_t(plaintext.size());
    std::vector<uint8_t>& sealed = scratch();
    sealed.resize(n + kTagBytes);
    CryptoPP::CCM<CryptoPP::AES, kTagBytes>::Encryption cipher;
    cipher.SetKeyWithIV(key.data(), key.size(), iv.data(), iv.size());
    // The nonce is passed as associated data as well, so the tag also covers the counter sent in
    // clear. The tag lands right after the ciphertext: 10 plain bytes give 26 sealed ones.
    cipher.EncryptAndAuthenticate(sealed.data(), sealed.data() + n, kTagBytes, iv.data(), int(iv.size()), nullptr, 0,
                                  plaintext.data(), n);
    out.writeUInt(32, counter);
    out.writeUInt(32, uint32_t(sealed.size()));
    out.appendBytes(sealed.data(), sealed.size());
}

bool MasterChannel::open(BitStream& in, BitStream& plaintext) {
    plaintext.clear();
    if (!ready_) return false;
    const uint32_t counter = in.readUInt(32);
    const uint32_t n = in.readUInt(32);
    // The length is checked before the buffer grows to it. Exactly kTagBytes is allowed and means
    // an empty plaintext.
    if (in.hasFailed() || n < kTagBytes || n > kMaxBlockBytes || int64_t(n) * 8 > in.remainingBits()) return false;
    // Only the other end's blocks, each newer than the last.
    const bool fromMaster = (counter & kFromMaster) != 0;
    // Gaps are fine, since datagrams get lost: after block 5, block 9 is taken, while 5 and 4 are
    // refused. Starting at -1 lets any first counter pass.
    if (fromMaster == isMaster_ || int64_t(counter & ~kFromMaster) <= lastTaken) return false;
    std::vector<uint8_t>& sealed = scratch();
    sealed.resize(n);
    if (!readRawBytes(in, sealed.data(), n)) return false;
    const std::array<uint8_t, 12> iv = blockNonce(nonce, counter);
    const size_t length = n - kTagBytes;
    // The ciphertext's room in the plaintext stream takes the clear bytes.
    plaintext.appendBytes(sealed.data(), length);
    CryptoPP::CCM<CryptoPP::AES, kTagBytes>::Decryption cipher;
    cipher.SetKeyWithIV(key.data(), key.size(), iv.data(), iv.size());
    if (!cipher.DecryptAndVerify(plaintext.data(), sealed.data() + length, kTagBytes, iv.data(), int(iv.size()),
                                 nullptr, 0, sealed.data(), length)) {
        // The clear bytes are written before the tag's verdict is known, so they are wiped when it
        // fails.
        plaintext.clear();
        return false;
    }
    // Moves only after the tag has verified; otherwise a damaged counter with a high value would
    // shut out the genuine blocks that follow.
    lastTaken = int64_t(counter & ~kFromMaster);
    plaintext.setBitPacked(true);
    plaintext.rewind();
    return true;
}

MasterKeyPair makeMasterKeyPair() {
    Ecies::Decryptor decryptor(pool(), CryptoPP::ASN1::secp256r1());
    // Makes the saved key name its curve by identifier instead of spelling out the curve's
    // parameters.
    decryptor.AccessKey().AccessGroupParameters().SetEncodeAsOID(true);
    Ecies::Encryptor encryptor(decryptor);
    encryptor.AccessKey().AccessGroupParameters().SetEncodeAsOID(true);
    std::string privateDer, publicDer;
    CryptoPP::StringSink privateSink(privateDer), publicSink(publicDer);
    decryptor.GetPrivateKey().Save(privateSink);
    encryptor.GetPublicKey().Save(publicSink);
    return MasterKeyPair{toBase32(privateDer), toBase32(publicDer)};
}

bool isMasterPublicKey(const std::string& text) {
    // A local encryptor keeps this check from replacing the key the thread has cached.
    Ecies::Encryptor encryptor;
    return loadPublic(text, encryptor);
}

bool wrapChannelKeys(const std::string& publicText, const MasterChannel& channel, std::vector<uint8_t>& out) {
    const Ecies::Encryptor* encryptor = publicKeyFor(publicText);
    if (!encryptor) return false;
    std::array<uint8_t, MasterChannel::kKeyBytes + MasterChannel::kNonceBytes> plain{};
    std::copy(channel.key.begin(), channel.key.end(), plain.begin());
    // The layout unwrapChannelKeys expects: the key in bytes 0 to 15, the nonce in bytes 16 to 23.
    std::copy(channel.nonce.begin(), channel.nonce.end(), plain.begin() + MasterChannel::kKeyBytes);
    out.resize(encryptor->CiphertextLength(plain.size()));
    encryptor->Encrypt(pool(), plain.data(), plain.size(), out.data());
    return true;
}

bool unwrapChannelKeys(const std::string& privateText, const std::vector<uint8_t>& block, MasterChannel& channel) {
    const Ecies::Decryptor* decryptor = privateKeyFor(privateText);
    if (!decryptor) return false;
    const size_t expected = MasterChannel::kKeyBytes + MasterChannel::kNonceBytes;
    // Decrypt writes into a 24-byte array, so a block whose length implies any other plaintext
    // size is refused beforehand.
    if (block.empty() || decryptor->MaxPlaintextLength(block.size()) != expected) return false;
    std::array<uint8_t, expected> plain{};
    const CryptoPP::DecodingResult result = decryptor->Decrypt(pool(), block.data(), block.size(), plain.data());
    if (!result.isValidCoding || result.messageLength != expected) return false;
    std::array<uint8_t, MasterChannel::kKeyBytes> key{};
    std::array<uint8_t, MasterChannel::kNonceBytes> nonce{};
    std::copy(plain.begin(), plain.begin() + MasterChannel::kKeyBytes, key.begin());
    std::copy(plain.begin() + MasterChannel::kKeyBytes, plain.end(), nonce.begin());
    // Reached only when every check has passed, so a refused login leaves the channel's keys and
    // counters as they were.
    channel.setKeys(key, nonce);
    return true;
}
