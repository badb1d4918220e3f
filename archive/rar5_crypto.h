#pragma once
// The RAR5 encryption pieces: PBKDF2-HMAC-SHA256 keys (derived once per salt,
// count and password for the whole run), the password check value, AES-256-CBC
// and the conversion of checksums into keyed ones.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace kelm::rar5 {

struct DerivedKeys {
    std::array<std::uint8_t, 32> key{};      // AES-256 key
    std::array<std::uint8_t, 32> hashKey{};  // keys the checksum conversion
    std::array<std::uint8_t, 8> check{};     // password check value
};

// Cached: the first call for a salt/count/password costs 2^count HMAC rounds,
// later calls are a lookup. The cache holds a bounded number of entries.
const DerivedKeys& deriveKeys(const std::string& password, const std::uint8_t* salt16, int kdfCount);

// The same derivation without the cache (benchmarks and tests).
DerivedKeys deriveKeysUncached(const std::string& password, const std::uint8_t* salt16, int kdfCount);

// The 12 stored bytes: the check value and the first 4 bytes of its SHA-256.
std::array<std::uint8_t, 12> checkRecord(const DerivedKeys& keys);
// True when the 4 checksum bytes of a stored 12-byte record fit its check value.
bool checkRecordIntact(const std::uint8_t* record12);

// In place; size must be a multiple of 16.
bool aesCbcDecrypt(const std::uint8_t* key32, const std::uint8_t* iv16, std::uint8_t* data, std::size_t size);
bool aesCbcEncrypt(const std::uint8_t* key32, const std::uint8_t* iv16, std::uint8_t* data, std::size_t size);

// CRC32 as stored when the "use MAC" flag is set.
std::uint32_t macCrc32(const DerivedKeys& keys, std::uint32_t crc);
// A 32-byte BLAKE2 digest as stored when the "use MAC" flag is set.
std::array<std::uint8_t, 32> macDigest(const DerivedKeys& keys, const std::uint8_t* digest32);

}  // namespace kelm::rar5
