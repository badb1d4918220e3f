/*
 * Computes the 32-byte BLAKE2sp checksum of a buffer held in memory. The input is dealt out in
 * 64-byte blocks to eight leaf states, worked through one after another, and the leaf digests are
 * then hashed by a root state into the result. Leaves and root share the same BLAKE2s code and
 * differ in their parameter block and last-node mark. A state must get its blocks in order, with
 * the final flag on the last one only, before its digest is read.
 */
#include "archive/blake2sp.h"

#include <cstring>

namespace kelm::rar5 {

namespace {

constexpr std::uint32_t kIv[8] = {0x6A09E667, 0xBB67AE85, 0x3C6EF372, 0xA54FF53A,
                                  0x510E527F, 0x9B05688C, 0x1F83D9AB, 0x5BE0CD19};

// Each row is a permutation of 0 to 15: the order in which one of the ten rounds takes the message
// words.
constexpr std::uint8_t kSigma[10][16] = {
    {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, {14, 10, 4, 8, 9, 15, 13, 6, 1, 12, 0, 2, 11, 7, 5, 3},
    {11, 8, 12, 0, 5, 2, 15, 13, 10, 14, 3, 6, 7, 1, 9, 4}, {7, 9, 3, 1, 13, 12, 11, 14, 2, 6, 5, 10, 4, 0, 15, 8},
    {9, 0, 5, 7, 2, 4, 10, 15, 14, 1, 11, 12, 6, 8, 3, 13}, {2, 12, 6, 10, 0, 11, 8, 3, 4, 13, 7, 5, 15, 14, 1, 9},
    {12, 5, 1, 15, 14, 13, 4, 10, 0, 7, 6, 3, 9, 2, 8, 11}, {13, 11, 7, 14, 12, 1, 3, 9, 5, 0, 15, 4, 8, 6, 2, 10},
    {6, 15, 14, 9, 11, 3, 0, 8, 12, 2, 13, 7, 1, 4, 10, 5}, {10, 2, 8, 4, 7, 6, 1, 5, 15, 11, 9, 14, 3, 12, 13, 0},
};

constexpr int kLeaves = 8;
constexpr std::size_t kBlock = 64;

inline std::uint32_t rotr(std::uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

// Assembles the word lowest byte first, so the result does not depend on the host's byte order or
// on the pointer's alignment.
inline std::uint32_t load32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

struct State {
    std::uint32_t h[8];
    std::uint64_t counter = 0;
    bool lastNode = false;

    State(int nodeOffset, int nodeDepth, bool last) : lastNode(last) {
        // Parameter block: digest 32, no key, fanout 8, depth 2, leaf length 0,
        // node offset, node depth, inner length 32.
        std::uint8_t p[32] = {};
        p[0] = 32;
        p[2] = kLeaves;
        p[3] = 2;
        p[8] = static_cast<std::uint8_t>(nodeOffset);
        p[14] = static_cast<std::uint8_t>(nodeDepth);
        p[15] = 32;
        for (int i = 0; i < 8; ++i) h[i] = kIv[i] ^ load32(p + 4 * i);
    }

    // Expects `counter` to include this block's bytes already, as block() arranges.
    void compress(const std::uint8_t* block, bool final) {
        std::uint32_t m[16], v[16];
        for (int i = 0; i < 16; ++i) m[i] = load32(block + 4 * i);
        for (int i = 0; i < 8; ++i) {
            v[i] = h[i];
            v[i + 8] = kIv[i];
        }
        v[12] ^= static_cast<std::uint32_t>(counter);
        v[13] ^= static_cast<std::uint32_t>(counter >> 32);
        if (final) {
            // Inverting this word marks the node's final block; inverting the next one as well
            // marks the last node of its level, which holds for leaf 7 and for the root.
            v[14] = ~v[14];
            if (lastNode) v[15] = ~v[15];
        }
        auto g = [&](int a, int b, int c, int d, std::uint32_t x, std::uint32_t y) {
            v[a] = v[a] + v[b] + x;
            v[d] = rotr(v[d] ^ v[a], 16);
            v[c] = v[c] + v[d];
            v[b] = rotr(v[b] ^ v[c], 12);
            v[a] = v[a] + v[b] + y;
            v[d] = rotr(v[d] ^ v[a], 8);
            v[c] = v[c] + v[d];
            v[b] = rotr(v[b] ^ v[c], 7);
        };
        for (const auto& s : kSigma) {
            g(0, 4, 8, 12, m[s[0]], m[s[1]]);
            g(1, 5, 9, 13, m[s[2]], m[s[3]]);
            g(2, 6, 10, 14, m[s[4]], m[s[5]]);
            g(3, 7, 11, 15, m[s[6]], m[s[7]]);
            g(0, 5, 10, 15, m[s[8]], m[s[9]]);
            g(1, 6, 11, 12, m[s[10]], m[s[11]]);
            g(2, 7, 8, 13, m[s[12]], m[s[13]]);
            g(3, 4, 9, 14, m[s[14]], m[s[15]]);
        }
        for (int i = 0; i < 8; ++i) h[i] ^= v[i] ^ v[i + 8];
    }

    // Feeds one block; `final` marks the node's last (possibly short) block.
    void block(const std::uint8_t* data, std::size_t length, bool final) {
        std::uint8_t padded[kBlock] = {};
        if (length) std::memcpy(padded, data, length);
        // Counts the real bytes and not the zero padding, so a short block hashes differently from
        // the same block with its zeros spelled out.
        counter += length;
        compress(padded, final);
    }

    void digest(std::uint8_t* out) const {
        for (int i = 0; i < 8; ++i)
            for (int b = 0; b < 4; ++b) out[4 * i + b] = static_cast<std::uint8_t>(h[i] >> (8 * b));
    }
};

}  // namespace

std::array<std::uint8_t, 32> blake2sp(const std::uint8_t* data, std::size_t size) {
    // Block j of the input belongs to leaf j % 8; each leaf is a BLAKE2s of its blocks.
    const std::size_t blocks = (size + kBlock - 1) / kBlock;
    std::uint8_t leafDigests[kLeaves * 32];
    for (int leaf = 0; leaf < kLeaves; ++leaf) {
        State s(leaf, 0, leaf == kLeaves - 1);
        // Rounds up the share of each leaf. 600 bytes make 10 blocks: leaves 0 and 1 get two each
        // and the others one; leaf 1 ends with block 9, at offset 576 and 24 bytes long.
        std::size_t mine = blocks > static_cast<std::size_t>(leaf) ? (blocks - leaf + kLeaves - 1) / kLeaves : 0;
        if (mine == 0) {
            // A leaf without input still counts in the tree: it hashes one empty final block, with
            // the counter at 0.
            s.block(nullptr, 0, true);
        } else {
            for (std::size_t k = 0; k < mine; ++k) {
                const std::size_t offset = (k * kLeaves + leaf) * kBlock;
                const std::size_t length = std::min(kBlock, size - offset);
                s.block(data + offset, length, k + 1 == mine);
            }
        }
        s.digest(leafDigests + 32 * leaf);
    }
    State root(0, 1, true);
    // The eight digests of 32 bytes fill exactly four blocks, two digests in each, and the fourth
    // is the final one.
    for (int k = 0; k < kLeaves / 2; ++k) root.block(leafDigests + k * kBlock, kBlock, k + 1 == kLeaves / 2);
    std::array<std::uint8_t, 32> out{};
    root.digest(out.data());
    return out;
}

}  // namespace kelm::rar5
