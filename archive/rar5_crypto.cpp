// The low-level SHA-256 calls keep the 2^15-round key derivation at one pass
// with pre-keyed HMAC states; OpenSSL 3 marks them deprecated but keeps them.
#define OPENSSL_SUPPRESS_DEPRECATED
#include "archive/rar5_crypto.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/sha.h>

#include <cstring>
#include <map>
#include <memory>

#include "archive/rar5_format.h"

namespace kelm::rar5 {

namespace {

// HMAC-SHA256 with the key already absorbed. The constructor hashes the padded key blocks once,
// and mac() starts from copies of those two states, so a 32-byte message costs two compression
// steps instead of four. That saving counts in deriveKeysUncached, which calls mac() once per
// round.
struct HmacSha256 {
    SHA256_CTX inner;
    SHA256_CTX outer;

    explicit HmacSha256(const std::string& password) {
        std::uint8_t block[64] = {};
        // HMAC takes a key of up to 64 bytes as it is, padded with zeros; a longer one is replaced
        // by its 32-byte hash. A password of 64 bytes is still used directly, one of 65 is hashed.
        if (password.size() > sizeof block) {
            SHA256(reinterpret_cast<const unsigned char*>(password.data()), password.size(), block);
        } else {
            std::memcpy(block, password.data(), password.size());
        }
        std::uint8_t ipad[64], opad[64];
        for (int i = 0; i < 64; ++i) {
            ipad[i] = block[i] ^ 0x36;
            opad[i] = block[i] ^ 0x5C;
        }
        SHA256_Init(&inner);
        SHA256_Update(&inner, ipad, sizeof ipad);
        SHA256_Init(&outer);
        SHA256_Update(&outer, opad, sizeof opad);
        OPENSSL_cleanse(block, sizeof block);
        OPENSSL_cleanse(ipad, sizeof ipad);
        OPENSSL_cleanse(opad, sizeof opad);
    }
    ~HmacSha256() {
        OPENSSL_cleanse(&inner, sizeof inner);
        OPENSSL_cleanse(&outer, sizeof outer);
    }

    // data and out32 may be the same buffer, as in the key derivation loop: the input is fully
    // absorbed before the first result is written. The stored states stay untouched, so calls do
    // not affect one another.
    void mac(const std::uint8_t* data, std::size_t size, std::uint8_t* out32) const {
        SHA256_CTX ctx = inner;
        SHA256_Update(&ctx, data, size);
        SHA256_Final(out32, &ctx);
        ctx = outer;
        SHA256_Update(&ctx, out32, 32);
        SHA256_Final(out32, &ctx);
        OPENSSL_cleanse(&ctx, sizeof ctx);
    }
};

// Orders by count, then salt, then password. All three must take part, since a change in any one
// gives different keys.
struct CacheKey {
    std::string password;
    std::array<std::uint8_t, kSaltSize> salt;
    int count;
    bool operator<(const CacheKey& o) const {
        if (count != o.count) return count < o.count;
        if (salt != o.salt) return salt < o.salt;
        return password < o.password;
    }
};

constexpr std::size_t kCacheEntries = 32;

bool aesCbc(bool encrypt, const std::uint8_t* key32, const std::uint8_t* iv16, std::uint8_t* data, std::size_t size) {
    if (size % 16 != 0) return false;
    if (size == 0) return true;
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    if (!ctx || EVP_CipherInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr, key32, iv16, encrypt ? 1 : 0) != 1) return false;
    // Without padding the output is as long as the input, which lets the work be done in place and
    // is why size must be a multiple of 16.
    EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
    // EVP takes int lengths; CBC state carries across pieces.
    std::size_t done = 0;
    while (done < size) {
        // 2^30 fits an int and is a multiple of 16, so the cipher holds no partial block back and
        // outLen must equal chunk.
        const std::size_t chunk = std::min<std::size_t>(size - done, std::size_t(1) << 30);
        int outLen = 0;
        if (EVP_CipherUpdate(ctx.get(), data + done, &outLen, data + done, static_cast<int>(chunk)) != 1 ||
            static_cast<std::size_t>(outLen) != chunk)
            return false;
        done += chunk;
    }
    return true;
}

}  // namespace

// Reads kSaltSize bytes at salt16. The cost doubles with each step of kdfCount, so callers must
// bound a count that comes from an archive; the shift below also needs it under 64.
DerivedKeys deriveKeysUncached(const std::string& password, const std::uint8_t* salt16, int kdfCount) {
    DerivedKeys keys;
    const HmacSha256 hmac(password);
    std::uint8_t u[32];
    std::uint8_t t[32];
    std::uint8_t first[kSaltSize + 4];
    std::memcpy(first, salt16, kSaltSize);
    // The PBKDF2 block number, 1 in big-endian form. One block gives 32 bytes, as many as each
    // result needs, so there is no second.
    first[kSaltSize] = 0;
    first[kSaltSize + 1] = 0;
    first[kSaltSize + 2] = 0;
    first[kSaltSize + 3] = 1;
    hmac.mac(first, sizeof first, u);
    std::memcpy(t, u, sizeof t);

    // One PBKDF2 chain: the key after 2^count rounds, the hash key 16 rounds
    // later and the password check value another 16 rounds on.
    const std::uint64_t rounds = std::uint64_t(1) << kdfCount;
    // With kdfCount 15 the stops are 32768, 32784 and 32800.
    const std::uint64_t stops[3] = {rounds, rounds + 16, rounds + 32};
    std::uint8_t* targets[3] = {keys.key.data(), keys.hashKey.data(), nullptr};
    std::uint8_t checkValue[32];
    targets[2] = checkValue;
    // u and t already hold round 1, so a stop at n takes n - 1 more passes. With kdfCount 0 the
    // first stop is 1 and the key is copied at once. t is not reset between stops.
    std::uint64_t round = 1;
    for (int stop = 0; stop < 3; ++stop) {
        for (; round < stops[stop]; ++round) {
            hmac.mac(u, sizeof u, u);
            for (int i = 0; i < 32; ++i) t[i] ^= u[i];
        }
        std::memcpy(targets[stop], t, 32);
    }
    // Folds 32 bytes into 8: check[0] becomes bytes 0, 8, 16 and 24 combined by XOR. This relies
    // on check starting out as zeros.
    for (int i = 0; i < 32; ++i) keys.check[i % kCheckValueSize] ^= checkValue[i];
    OPENSSL_cleanse(u, sizeof u);
    OPENSSL_cleanse(t, sizeof t);
    OPENSSL_cleanse(checkValue, sizeof checkValue);
    return keys;
}

// The reference points into the cache and dies when a later call clears it, so a caller that keeps
// the keys across calls must copy them. Plain insertions leave it valid, as map entries do not
// move.
const DerivedKeys& deriveKeys(const std::string& password, const std::uint8_t* salt16, int kdfCount) {
    static std::map<CacheKey, DerivedKeys> cache;
    CacheKey key{password, {}, kdfCount};
    std::memcpy(key.salt.data(), salt16, kSaltSize);
    auto it = cache.find(key);
    if (it != cache.end()) return it->second;
    if (cache.size() >= kCacheEntries) cache.clear();  // damaged input with endless salts
    return cache.emplace(std::move(key), deriveKeysUncached(password, salt16, kdfCount)).first->second;
}

std::array<std::uint8_t, 12> checkRecord(const DerivedKeys& keys) {
    std::array<std::uint8_t, 12> record{};
    std::memcpy(record.data(), keys.check.data(), kCheckValueSize);
    std::uint8_t digest[32];
    SHA256(keys.check.data(), kCheckValueSize, digest);
    std::memcpy(record.data() + kCheckValueSize, digest, kCheckSumSize);
    return record;
}

// Lets a caller tell a damaged record from a wrong password: only an intact check value is worth
// comparing with the derived one.
bool checkRecordIntact(const std::uint8_t* record12) {
    std::uint8_t digest[32];
    SHA256(record12, kCheckValueSize, digest);
    return std::memcmp(digest, record12 + kCheckValueSize, kCheckSumSize) == 0;
}

bool aesCbcDecrypt(const std::uint8_t* key32, const std::uint8_t* iv16, std::uint8_t* data, std::size_t size) {
    return aesCbc(false, key32, iv16, data, size);
}

bool aesCbcEncrypt(const std::uint8_t* key32, const std::uint8_t* iv16, std::uint8_t* data, std::size_t size) {
    return aesCbc(true, key32, iv16, data, size);
}

std::uint32_t macCrc32(const DerivedKeys& keys, std::uint32_t crc) {
    const std::uint8_t raw[4] = {std::uint8_t(crc), std::uint8_t(crc >> 8), std::uint8_t(crc >> 16),
                                 std::uint8_t(crc >> 24)};
    std::uint8_t digest[32];
    unsigned int length = 0;
    HMAC(EVP_sha256(), keys.hashKey.data(), 32, raw, sizeof raw, digest, &length);
    std::uint32_t folded = 0;
    // Digest byte i lands in byte i mod 4 of the result, so bytes 0, 4, 8 up to 28 are combined by
    // XOR into the lowest one.
    for (int i = 0; i < 32; ++i) folded ^= std::uint32_t(digest[i]) << ((i & 3) * 8);
    return folded;
}

// Unlike macCrc32 this needs no folding, because the HMAC is as long as the digest it replaces.
std::array<std::uint8_t, 32> macDigest(const DerivedKeys& keys, const std::uint8_t* digest32) {
    std::array<std::uint8_t, 32> out{};
    unsigned int length = 0;
    HMAC(EVP_sha256(), keys.hashKey.data(), 32, digest32, 32, out.data(), &length);
    return out;
}

}  // namespace kelm::rar5
