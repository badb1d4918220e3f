/*
 * Keeps named times in order and converts them to and from the lines of a text file. add finds
 * each marker's place by time, and parse builds its list through add, so before and after can rely
 * on the order. text writes the form that parse reads, and add, removeNear and a successful parse
 * each raise revision.
 */
#include "editor/editor_markers.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace kelm {

void MarkerList::add(float time, const std::string& name) {
    // Equal times are passed over too: with markers at 1, 2 and 2, a new one at 2 goes to index 3.
    std::size_t at = 0;
    while (at < markers.size() && markers[at].time <= time) ++at;
    markers.insert(markers.begin() + static_cast<std::ptrdiff_t>(at), Marker{time, name});
    ++revision;
}

// The allowed distance shrinks to the best found so far. A marker exactly `within` away counts,
// and of two equally near the later wins: from 5, markers at 4.5 and 5.5 give 5.5.
bool MarkerList::removeNear(float time, float within, Marker* removed) {
    std::size_t best = markers.size();
    float bestDistance = within;
    for (std::size_t i = 0; i < markers.size(); ++i) {
        const float d = std::fabs(markers[i].time - time);
        if (d <= bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    if (best == markers.size()) return false;
    if (removed) *removed = markers[best];
    markers.erase(markers.begin() + static_cast<std::ptrdiff_t>(best));
    ++revision;
    return true;
}

// The last match is the nearest because the list is in time order. The pointer goes into markers,
// so adding or removing a marker can leave it dangling.
const Marker* MarkerList::before(float time, float slack) const {
    const Marker* found = nullptr;
    for (const Marker& m : markers)
        if (m.time < time - slack) found = &m;
    return found;
}

const Marker* MarkerList::after(float time, float slack) const {
    for (const Marker& m : markers)
        if (m.time > time + slack) return &m;
    return nullptr;
}

bool MarkerList::validName(const std::string& name) {
    if (name.empty() || name.size() > kNameMaxBytes || name.front() == ' ' || name.back() == ' ') return false;
    // This also refuses line breaks, which would split a marker's line in the file, and bytes
    // above 127, whether char is signed or not.
    for (char c : name)
        if (c < 32 || c > 126) return false;
    return true;
}

std::string MarkerList::text() const {
    std::string out = "# Kelm editor markers: the time in seconds, a space, the name\n";
    char time[32];
    for (const Marker& m : markers) {
        // Times are rounded to milliseconds here, so 1.23456 is read back as 1.235.
        std::snprintf(time, sizeof time, "%.3f", static_cast<double>(m.time));
        out += time;
        out += ' ';
        out += m.name;
        out += '\n';
    }
    return out;
}

bool MarkerList::parse(const std::uint8_t* data, std::size_t size, std::string& problem) {
    if (size > kFileMaxBytes) {
        problem = "larger than " + std::to_string(kFileMaxBytes) + " bytes";
        return false;
    }
    std::vector<Marker> read;
    std::size_t pos = 0;
    int lineNumber = 0;
    while (pos < size) {
        ++lineNumber;
        std::size_t end = pos;
        while (end < size && data[end] != '\n') ++end;
        std::string line(reinterpret_cast<const char*>(data) + pos, end - pos);
        // After a last line without a line break this is size + 1, which still ends the loop.
        pos = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::string where = "line " + std::to_string(lineNumber) + ": ";
        if (line.empty() || line[0] == '#') continue;
        const std::size_t space = line.find(' ');
        if (space == std::string::npos || space == 0) {
            problem = where + "expected a time in seconds, a space and a name";
            return false;
        }
        const std::string timeText = line.substr(0, space);
        // strtod alone would also take "inf", "nan" and hexadecimal numbers.
        for (char c : timeText) {
            if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E')) {
                problem = where + "\"" + timeText + "\" is not a time in seconds";
                return false;
            }
        }
        // strtod sets errno on a range error such as 1e999 but never clears it.
        errno = 0;
        char* stop = nullptr;
        const double t = std::strtod(timeText.c_str(), &stop);
        if (stop != timeText.c_str() + timeText.size() || errno != 0 || !std::isfinite(t) || t < 0.0 ||
            t > static_cast<double>(kTimeMax)) {
            problem = where + "\"" + timeText + "\" is not a time from 0 to " +
                      std::to_string(static_cast<int>(kTimeMax)) + " seconds";
            return false;
        }
        // Only the first space divides the line, so the name keeps its inner spaces; a second
        // space after the time makes it start with one, and it is refused.
        const std::string name = line.substr(space + 1);
        if (!validName(name)) {
            problem = where + "a name is 1 to " + std::to_string(kNameMaxBytes) +
                      " printable characters without spaces at its ends";
            return false;
        }
        // Checked before adding, so 2000 markers pass and the 2001st is refused.
        if (read.size() == kMarkersMax) {
            problem = "more than " + std::to_string(kMarkersMax) + " markers";
            return false;
        }
        read.push_back(Marker{static_cast<float>(t), name});
    }
    // In time order whatever the file's order, the same times in the file's.
    MarkerList sorted;
    for (const Marker& m : read) sorted.add(m.time, m.name);
    // Only the markers are taken over; this list's own revision goes on counting, so a drawing
    // kept of the old list is seen to be out of date.
    markers = std::move(sorted.markers);
    ++revision;
    return true;
}

}  // namespace kelm
