#pragma once
// Named places on the timeline: the author puts one at the play position with
// M and jumps between them with Page Up and Page Down. They are kept in
// "editor/markers.txt", one a line: the time in seconds, a space, the name.
// Lines starting with "#" and empty lines are comments.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kelm {

constexpr const char* kMarkersFile = "editor/markers.txt";

struct Marker {
    float time = 0.0f;
    std::string name;
    bool operator==(const Marker&) const = default;
};

struct MarkerList {
    // Bounds of what a file may hold; beyond them it is refused.
    static constexpr std::size_t kFileMaxBytes = 256 * 1024;
    static constexpr std::size_t kMarkersMax = 2000;
    static constexpr std::size_t kNameMaxBytes = 80;
    static constexpr float kTimeMax = 100000.0f;

    // Adds a marker in time order (after any at the same time).
    void add(float time, const std::string& name);
    // Removes the marker nearest `time` within `within` seconds; false when none.
    bool removeNear(float time, float within, Marker* removed = nullptr);
    // The last marker before `time` (by more than `slack`), the first after
    // it; null when there is none.
    const Marker* before(float time, float slack) const;
    const Marker* after(float time, float slack) const;

    // The whole file as text, and back. parse changes nothing unless the
    // whole text is good; `problem` then names the line and what is wrong.
    std::string text() const;
    bool parse(const std::uint8_t* data, std::size_t size, std::string& problem);

    // Whether a name can be kept: 1 to kNameMaxBytes printable ASCII
    // characters, not starting or ending with a space.
    static bool validName(const std::string& name);

    std::vector<Marker> markers;  // in time order
    // Counts every change, for drawings kept of the list.
    std::uint64_t revision = 0;
};

}  // namespace kelm
