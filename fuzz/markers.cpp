// Reads arbitrary bytes as the editor's markers file: a refused file leaves
// the list as it was and says why, an accepted one is in time order with
// names that can be written back, and reads back the same once written.
#include <cstdint>
#include <string>

#include "editor/editor_markers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kelm::MarkerList list;
    list.add(1.5f, "before");
    const kelm::MarkerList before = list;
    std::string problem;
    if (!list.parse(data, size, problem)) {
        if (problem.empty() || !(list.markers == before.markers) || list.revision != before.revision)
            __builtin_trap();
        return 0;
    }
    if (list.markers.size() > kelm::MarkerList::kMarkersMax) __builtin_trap();
    for (std::size_t i = 0; i < list.markers.size(); ++i) {
        const kelm::Marker& m = list.markers[i];
        if (!kelm::MarkerList::validName(m.name) || !(m.time >= 0.0f) || m.time > kelm::MarkerList::kTimeMax)
            __builtin_trap();
        if (i > 0 && list.markers[i - 1].time > m.time) __builtin_trap();
    }
    const std::string text = list.text();
    kelm::MarkerList again;
    if (!again.parse(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), problem) ||
        again.markers.size() != list.markers.size())
        __builtin_trap();
    for (std::size_t i = 0; i < list.markers.size(); ++i)
        if (again.markers[i].name != list.markers[i].name) __builtin_trap();
    return 0;
}
