#pragma once
// The demo's timeline: each entry's layer (by its registered name), slot and
// milliseconds, in scheduling order, so that a later entry takes the slot from
// an earlier one where both hold the time. The composition schedules these
// rows; kelm-assets fits the soundtrack's sections and the scenes' lengths to
// them and writes them out for the scripts. Nothing here needs graphics.
#include <cstdint>
#include <string_view>

namespace kelm {

struct ScheduleRow {
    const char* name;
    std::uint32_t slot;
    std::uint32_t startMs;  // first millisecond, inclusive
    std::uint32_t endMs;    // last millisecond, inclusive
};

inline constexpr ScheduleRow kScheduleTable[] = {
    {"Postprocessor", 0, 0, 240000},
    {"background_stars", 1, 0, 103849},
    {"intro", 4, 26005, 51254},
    {"overlay_intro", 5, 26005, 51254},
    {"vexlor_logo", 6, 0, 40000},
    {"logo_anim", 7, 51254, 89651},
    {"logo_anim_ovl1", 11, 51254, 52856},
    {"logo_anim_ovl2", 11, 52856, 56059},
    {"logo_anim_ovl3", 11, 56059, 59255},
    {"logo_anim_ovl4", 11, 59255, 65659},
    {"logo_anim_ovl5", 11, 65659, 68863},
    {"logo_anim_ovl6", 11, 68863, 76850},
    {"V3X8", 9, 76850, 89651},
    {"overlay_v3x8", 11, 76850, 89651},
    {"credits", 8, 89651, 103849},
    {"swoosh", 7, 89651, 103849},
    {"noise", 9, 89651, 106849},
    {"overlay_kuvo", 10, 89651, 94000},
    {"overlay_zembla", 10, 94000, 99000},
    {"overlay_tarven", 10, 99000, 101746},
    {"overlay_all", 10, 101746, 103849},
    {"arena", 8, 103849, 133000},
    {"overlay_arena_1", 15, 103849, 107045},
    {"overlay_arena_2", 15, 108245, 110145},
    {"overlay_arena_3", 15, 110145, 111845},
    {"under_water", 9, 128000, 144000},
    {"statues", 10, 134445, 166091},
    {"greetz", 11, 163245, 240000},
    {"endzeit", 11, 192027, 240000},
    {"overlay_end", 110, 220000, 240000},
    {"Postprocessor", 100, 0, 240000},
};

namespace schedule_table_detail {
// Not constexpr: a look-up that reaches it does not compile.
inline void noEntryOfThatName() {}
}  // namespace schedule_table_detail

// The first entry of a layer, looked up while compiling: a name without an
// entry is a compile error, not a time of 0.
consteval ScheduleRow scheduleRow(std::string_view name) {
    for (const ScheduleRow& row : kScheduleTable)
        if (name == row.name) return row;
    schedule_table_detail::noEntryOfThatName();
    return {};
}

// The timeline's first and last millisecond: the demo's firstStartMs and
// lastEndMs once every entry is scheduled.
consteval std::uint32_t timelineStartMs() {
    std::uint32_t first = 0xFFFFFFFFu;
    for (const ScheduleRow& row : kScheduleTable)
        if (row.startMs < first) first = row.startMs;
    return first;
}

consteval std::uint32_t timelineEndMs() {
    std::uint32_t last = 0;
    for (const ScheduleRow& row : kScheduleTable)
        if (row.endMs > last) last = row.endMs;
    return last;
}

}  // namespace kelm
