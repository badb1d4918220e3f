#pragma once
// BLAKE2sp (eight BLAKE2s leaves under one root), the hash RAR5 stores in a
// file hash record.
#include <array>
#include <cstddef>
#include <cstdint>

namespace kelm::rar5 {

std::array<std::uint8_t, 32> blake2sp(const std::uint8_t* data, std::size_t size);

}  // namespace kelm::rar5
