#pragma once
// The layer list, the schedule and the slot table.
#include <array>
#include <cstdint>
#include <string>

#include "app/layer_base.h"

namespace kelm {

constexpr unsigned kSlotCount = 128;

struct LayerEntry {
    Layer_Base* layer = nullptr;
    std::string name;
};

struct ScheduleEntry {
    Layer_Base* layer = nullptr;
    std::uint32_t slot = 0;
    std::uint32_t startMs = 0;
    std::uint32_t endMs = 0;
};

// The record handed to update for one entry at one frame.
FrameTime makeFrameTime(const ScheduleEntry& entry, float now, float frameDelta);

// Seconds to milliseconds as the runtime does it: truncated toward zero to a
// 64-bit integer whose low 32 bits are read as unsigned.
std::uint32_t secondsToMs(float seconds);

}  // namespace kelm
