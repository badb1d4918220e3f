/*
 * Turns OBJ and MTL text into a Mesh and a list of materials. Both parsers run forEachLine over
 * the text, let classifyMeshLine match the first word against a keyword table, and switch on the
 * resulting index to read the rest of the line as floats, corners or a name. Faces go to the group
 * that GroupList holds as current, so the order of the g, usemtl and f lines decides where a face
 * lands. The views passed between these steps point into the caller's text; names are copied into
 * strings before they are stored.
 */
#include "scene/mesh_obj.h"

#include <charconv>
#include <cstdint>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <utility>

namespace kelm {

namespace {

// The position in the table is the number classifyMeshLine returns, so the enums below must follow
// the table order. Entry 0 doubles as "nothing recognised": a line that starts with a space has an
// empty keyword, matches it and is skipped.
constexpr std::string_view kObjKeywords[] = {"", "v", "vn", "vt", "f", "g", "usemtl", "mtllib", "s"};
constexpr std::string_view kMtlKeywords[] = {"", "newmtl", "Kd", "Ka", "Ks", "illum", "map_Kd"};

enum ObjLine { kObjVertex = 1, kObjNormal = 2, kObjTexcoord = 3, kObjFace = 4, kObjGroup = 5, kObjUseMaterial = 6 };
enum MtlLine { kMtlNew = 1, kMtlDiffuse = 2, kMtlAmbient = 3, kMtlSpecular = 4, kMtlTexture = 6 };

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

std::size_t skipSpace(std::string_view text, std::size_t at) {
    while (at < text.size() && isSpace(text[at])) ++at;
    return at;
}

// Calls f(line) for every line; a carriage return before a line feed is dropped.
template <class F>
void forEachLine(std::string_view text, F&& f) {
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        const bool fed = end != std::string_view::npos;
        if (!fed) end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (fed && !line.empty() && line.back() == '\r') line.remove_suffix(1);
        f(line);
        // Without a final line feed, end is the text size and start becomes size + 1, which ends
        // the loop. A closing line feed adds no empty line: "ab\n" gives "ab", then start is 3 and
        // equals the size.
        start = end + 1;
    }
}

// One float as a stream would read it: leading blanks skipped, an optional
// "+", digits with optional fraction and exponent. Out of range fails.
bool readFloat(std::string_view text, std::size_t& at, float& value) {
    std::size_t p = skipSpace(text, at);
    // std::from_chars takes a minus but no plus, so the plus is stepped over by hand; "+-1" must
    // then be refused here or it would read as -1.
    if (p < text.size() && text[p] == '+') {
        ++p;
        if (p < text.size() && text[p] == '-') return false;
    }
    // Decimal numbers only: a stream reads no "inf" or "nan".
    const std::size_t digits = (p < text.size() && text[p] == '-') ? p + 1 : p;
    if (digits >= text.size() || !((text[digits] >= '0' && text[digits] <= '9') || text[digits] == '.')) return false;
    float parsed = 0.0f;
    const char* first = text.data() + p;
    const auto [end, error] = std::from_chars(first, text.data() + text.size(), parsed, std::chars_format::general);
    if (error != std::errc()) return false;
    // value and at change only on success, and at stops behind the last character used: "1.5x"
    // gives 1.5 and leaves "x", on which the next call fails.
    value = parsed;
    at = p + static_cast<std::size_t>(end - first);
    return true;
}

// A corner part: a decimal integer, 1 when empty or unreadable (also when it
// does not fit 32 bits).
std::int64_t readCornerNumber(std::string_view part) {
    std::size_t p = 0;
    if (p < part.size() && part[p] == '+') {
        ++p;
        if (p < part.size() && part[p] == '-') return 1;
    }
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(part.data() + p, part.data() + part.size(), value);
    (void)end;
    if (error != std::errc()) return 1;
    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max()) return 1;
    return value;
}

// One-based OBJ number to a zero-based index; negative numbers count back
// from the end of the list read so far. Anything that names no element
// becomes -1, which the model builder treats as outside the list.
std::int32_t cornerIndex(std::int64_t number, std::size_t count) {
    // With 8 elements read, 3 becomes 2, -1 becomes 7 and -9 becomes -1. A positive number is not
    // compared with count, so it may name an element that comes later in the text;
    // triangulateGroup checks the bounds against the complete list.
    std::int64_t index = number > 0 ? number - 1 : (number < 0 ? static_cast<std::int64_t>(count) + number : -1);
    if (index < 0 || index > std::numeric_limits<std::int32_t>::max()) return -1;
    return static_cast<std::int32_t>(index);
}

// std::string::find's result as a signed position, -1 for nothing found.
std::int64_t findSlash(std::string_view token, std::int64_t from) {
    if (from < 0) from = 0;
    const std::size_t at = token.find('/', static_cast<std::size_t>(from));
    return at == std::string_view::npos ? -1 : static_cast<std::int64_t>(at);
}

// The text from start with length; a negative length reaches the end.
std::string_view part(std::string_view token, std::int64_t start, std::int64_t length) {
    const std::size_t s = static_cast<std::size_t>(start);
    if (s > token.size()) return {};
    return length < 0 ? token.substr(s) : token.substr(s, static_cast<std::size_t>(length));
}

// The working list of groups with the lookups the "g" and "usemtl" rules
// need, so that many groups never cost the square of their number.
class GroupList {
public:
    GroupList() { current_ = add(std::string()); }

    MeshGroup& current() { return groups_[current_]; }

    void switchTo(std::string_view name) {
        const auto found = firstByName_.find(std::string(name));
        current_ = found != firstByName_.end() ? found->second : add(std::string(name));
    }

    // Picks the earliest group with the current name whose material is either this one or still
    // unset, and adds a group if there is none. After a first "g wall", "usemtl red" fills the
    // group just made, "usemtl blue" adds a second wall group, and another "usemtl red" returns to
    // the first, so faces of one name and material end up together.
    void useMaterial(std::string_view material) {
        // Copied, not referenced: add() can reallocate groups_ and still uses the name after its
        // push_back.
        const std::string name = groups_[current_].name;
        const std::string m(material);
        std::size_t best = kNone;
        if (const auto same = firstByNameMaterial_.find({name, m}); same != firstByNameMaterial_.end())
            best = same->second;
        if (const auto empty = emptyByName_.find(name); empty != emptyByName_.end() && !empty->second.empty())
            best = std::min(best, *empty->second.begin());
        if (best == kNone) best = add(name);
        MeshGroup& group = groups_[best];
        if (group.material.empty() && !m.empty()) {
            // A group with a material must leave the empty set, or a later usemtl with another
            // material could pick it and add faces under the wrong material.
            emptyByName_[name].erase(best);
            group.material = m;
            auto [slot, inserted] = firstByNameMaterial_.emplace(std::make_pair(name, m), best);
            if (!inserted) slot->second = std::min(slot->second, best);
        }
        current_ = best;
    }

    // Moves the groups out in order of creation, which leaves the list spent, so this must be the
    // last call.
    std::vector<MeshGroup> takeFilled() {
        std::vector<MeshGroup> filled;
        for (MeshGroup& group : groups_)
            if (!group.faces.empty()) filled.push_back(std::move(group));
        return filled;
    }

private:
    static constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();

    std::size_t add(const std::string& name) {
        const std::size_t index = groups_.size();
        groups_.push_back(MeshGroup{name, std::string(), {}});
        // emplace leaves an existing entry alone, so a name stays tied to its first group even
        // after useMaterial adds more of that name; switchTo returns to that first one.
        firstByName_.emplace(name, index);
        emptyByName_[name].insert(index);
        return index;
    }

    std::vector<MeshGroup> groups_;
    std::size_t current_ = 0;
    std::map<std::string, std::size_t> firstByName_;
    std::map<std::pair<std::string, std::string>, std::size_t> firstByNameMaterial_;
    std::map<std::string, std::set<std::size_t>> emptyByName_;
};

}  // namespace

MeshLine classifyMeshLine(std::string_view line, const std::string_view* keywords, int keywordCount) {
    MeshLine result;
    if (line.size() <= 2 || line[0] == '#') return result;
    const std::size_t blank = line.find(' ');
    std::string_view keyword = line;
    result.rest = line;
    if (blank != std::string_view::npos) {
        keyword = line.substr(0, blank);
        result.rest = line.substr(blank + 1);
    }
    for (int i = 0; i < keywordCount; ++i) {
        if (keywords[i] == keyword) {
            result.index = i;
            return result;
        }
    }
    result.rest = {};
    return result;
}

MeshVector readMeshVector(std::string_view text) {
    MeshVector v = {0.0f, 0.0f, 0.0f};
    std::size_t at = 0;
    for (float& component : v)
        if (!readFloat(text, at, component)) break;
    return v;
}

MeshFace readMeshFace(std::string_view text, std::size_t positionCount, std::size_t texcoordCount,
                      std::size_t normalCount) {
    MeshFace face;
    std::size_t at = 0;
    while (true) {
        at = skipSpace(text, at);
        if (at >= text.size()) break;
        std::size_t end = at;
        while (end < text.size() && !isSpace(text[end])) ++end;
        const std::string_view token = text.substr(at, end - at);
        at = end;
        if (face.cornerCount >= 4) continue;  // a record has room for four

        // For "7//3" a is 1, c is 2 and e is -1: the position is "7", the texcoord part has length
        // 0 and defaults to number 1, and the normal's length of -4 takes the rest, "3". A bare
        // "7" leaves all three at -1, so each part spans the whole token and 7 serves all three
        // lists.
        const std::int64_t a = findSlash(token, 0);
        const std::int64_t c = findSlash(token, a + 1);
        const std::int64_t e = findSlash(token, c + 1);
        const std::uint32_t k = face.cornerCount++;
        face.position[k] = cornerIndex(readCornerNumber(part(token, 0, a)), positionCount);
        face.texcoord[k] = cornerIndex(readCornerNumber(part(token, a + 1, c - a - 1)), texcoordCount);
        face.normal[k] = cornerIndex(readCornerNumber(part(token, c + 1, e - c - 1)), normalCount);
    }
    return face;
}

std::vector<MeshMaterial> parseMtlText(std::string_view text) {
    std::vector<MeshMaterial> materials;
    forEachLine(text, [&](std::string_view line) {
        const MeshLine l = classifyMeshLine(line, kMtlKeywords, static_cast<int>(std::size(kMtlKeywords)));
        if (l.index == kMtlNew) {
            MeshMaterial m;
            m.name = std::string(l.rest);
            materials.push_back(std::move(m));
            return;
        }
        // Colours and textures before the first "newmtl" belong to no material.
        if (materials.empty()) return;
        MeshMaterial& last = materials.back();
        switch (l.index) {
            case kMtlDiffuse: last.diffuse = readMeshVector(l.rest); break;
            case kMtlAmbient: last.ambient = readMeshVector(l.rest); break;
            case kMtlSpecular: last.specular = readMeshVector(l.rest); break;
            case kMtlTexture: last.texture = std::string(l.rest); break;
            default: break;
        }
    });
    return materials;
}

Mesh parseObjText(std::string_view text) {
    Mesh mesh;
    GroupList groups;
    forEachLine(text, [&](std::string_view line) {
        const MeshLine l = classifyMeshLine(line, kObjKeywords, static_cast<int>(std::size(kObjKeywords)));
        switch (l.index) {
            case kObjVertex: mesh.positions.push_back(readMeshVector(l.rest)); break;
            case kObjNormal: mesh.normals.push_back(readMeshVector(l.rest)); break;
            case kObjTexcoord: mesh.texcoords.push_back(readMeshVector(l.rest)); break;
            case kObjFace:
                // A negative index counts back from the list sizes at this moment, so the face
                // must be read when its line comes up, not after the loop.
                groups.current().faces.push_back(
                    readMeshFace(l.rest, mesh.positions.size(), mesh.texcoords.size(), mesh.normals.size()));
                break;
            case kObjGroup: groups.switchTo(l.rest); break;
            case kObjUseMaterial: groups.useMaterial(l.rest); break;
            default: break;
        }
    });
    mesh.groups = groups.takeFilled();
    return mesh;
}

}  // namespace kelm
