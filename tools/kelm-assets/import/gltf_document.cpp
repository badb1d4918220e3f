/*
 * Decides whether a glTF document's JSON is sound enough to hand to a reader, and words the first
 * problem it meets. Parser turns the text into a tree of Json values under limits on count and
 * depth; Check then walks the tree list by list, testing types, ranges and cross references. The
 * order matters, because later checks look entries up without testing again what earlier ones
 * established. Only the JSON is examined: buffer contents and image files are not opened. Both
 * classes report through the same problem string, which they expect to receive empty.
 */
#include "tools/kelm-assets/import/gltf_document.h"

#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "tools/kelm-assets/import/source_checks.h"

namespace kelm::assets::import {

namespace {

// One JSON value. Strings keep their ASCII text; escapes of other
// characters become '?', enough for the names and words a check compares.
struct Json {
    // Null doubles as the state of a fresh value, before Parser::value gives it a kind.
    enum class Kind : std::uint8_t { Null, Bool, Number, String, Array, Object };
    Kind kind = Kind::Null;
    // False for 1.0, 1e3 and -0 as well: only plain digits count, so those can't serve as an
    // index. index stays 0 whenever this is false.
    bool whole = false;       // a number that is a non-negative integer
    std::uint64_t index = 0;  // its value then
    double number = 0.0;
    std::string text;
    std::vector<Json> items;       // an array's elements, an object's member values
    std::vector<std::string> keys; // an object's member names, in step with items

    // A linear search that returns the first of any members with the same name, or null. On a
    // value that is not an object keys is empty, so the answer is null. The pointer lives as long
    // as the tree is left unchanged.
    const Json* find(std::string_view key) const {
        for (std::size_t i = 0; i < keys.size(); ++i)
            if (keys[i] == key) return &items[i];
        return nullptr;
    }
    bool isObject() const { return kind == Kind::Object; }
    bool isArray() const { return kind == Kind::Array; }
};

// The document read with an explicit stack, so that no nesting recurses.
class Parser {
public:
    explicit Parser(std::string_view s) : s_(s) {}

    // Each turn of the loop either closes the innermost container or reads one value into a slot
    // made for it. For {"a":[1]} the turns are: open the object, read the name a and open the
    // list, read 1, close the list, close the object, and then find the end of the text.
    bool parse(Json& root, std::string& problem) {
        // The containers not yet closed, outermost first. The pointers stay valid although they
        // point into vectors: a container's items grow only while it is the innermost one, when no
        // element of it is on the stack.
        std::vector<Json*> open;
        std::string key;
        bool haveRoot = false;
        while (true) {
            blanks();
            // The root has to be an object and is pushed when it opens, so an empty stack after
            // that means it has been closed.
            if (haveRoot && open.empty()) {
                if (at_ < s_.size()) return fail(problem, "text after the document");
                return true;
            }
            if (at_ >= s_.size()) return fail(problem, "the document ends early");
            Json* into = open.empty() ? nullptr : open.back();
            char c = s_[at_];
            // Between values: a comma or the container's end.
            if (into && !into->items.empty()) {
                const char close = into->isObject() ? '}' : ']';
                if (c == close) {
                    ++at_;
                    open.pop_back();
                    continue;
                }
                if (c != ',') return fail(problem, "a missing ',' or closing bracket");
                // After the comma a value is required. In [1,] the bracket goes on to value(),
                // which refuses it, and in {"a":1,} the brace fails the test for a member name.
                ++at_;
                blanks();
                if (at_ >= s_.size()) return fail(problem, "the document ends early");
                c = s_[at_];
            } else if (into && c == (into->isObject() ? '}' : ']')) {
                ++at_;
                open.pop_back();
                continue;
            }
            Json* slot = nullptr;
            if (!into) {
                if (c != '{') {
                    problem = "its glTF document is not a JSON object";
                    return false;
                }
                slot = &root;
                haveRoot = true;
            } else if (into->isObject()) {
                // string() words its own failures, so an empty problem means it never ran and the
                // quote was missing. A problem that came in already filled would hide that
                // message.
                if (c != '"' || !string(key, problem)) return problem.empty() ? fail(problem, "a member without a name") : false;
                blanks();
                if (at_ >= s_.size() || s_[at_] != ':') return fail(problem, "a missing ':'");
                ++at_;
                blanks();
                if (at_ >= s_.size()) return fail(problem, "the document ends early");
                c = s_[at_];
                // The name and its slot are added together so that keys and items stay in step.
                // key is left moved-from, which is fine because string() clears it before use.
                into->keys.push_back(std::move(key));
                into->items.emplace_back();
                slot = &into->items.back();
            } else {
                into->items.emplace_back();
                slot = &into->items.back();
            }
            // Counts the root, containers and plain values alike, but not member names, and is
            // tested before the value is read. This bounds the memory a short text such as a long
            // run of empty lists can claim.
            if (++values_ > kMaxJsonValues) {
                problem = "its glTF document holds more than " + std::to_string(kMaxJsonValues) + " values";
                return false;
            }
            if (!value(c, *slot, problem)) return false;
            if (slot->isObject() || slot->isArray()) {
                // Tested before the push, so at most kMaxJsonDepth containers are open at once.
                // The stack here would not overflow, but destroying the finished tree recurses one
                // level per nesting, and this limit bounds that too.
                if (open.size() >= kMaxJsonDepth) {
                    problem = "its glTF document nests deeper than " + std::to_string(kMaxJsonDepth) + " levels";
                    return false;
                }
                open.push_back(slot);
            }
        }
    }

private:
    // Returns false so that a caller can report and leave in one statement. The position is where
    // reading stopped, which may be just past the offending byte.
    bool fail(std::string& problem, const std::string& what) const {
        problem = "its glTF document is not valid JSON: " + what + " at byte " + std::to_string(at_);
        return false;
    }

    void blanks() {
        while (at_ < s_.size() && (s_[at_] == ' ' || s_[at_] == '\t' || s_[at_] == '\n' || s_[at_] == '\r')) ++at_;
    }

    static int hex(char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }

    // Expects at_ on the opening quote and leaves it after the closing one. Used for member names
    // and for string values.
    bool string(std::string& out, std::string& problem) {
        ++at_;
        out.clear();
        while (true) {
            if (at_ >= s_.size()) return fail(problem, "a string without its end");
            const char c = s_[at_++];
            if (c == '"') return true;
            // JSON wants control characters escaped. The cast matters: where char is signed, the
            // bytes of non-ASCII UTF-8 are negative and would be refused here instead of being
            // copied.
            if (static_cast<unsigned char>(c) < 0x20) return fail(problem, "a control character in a string");
            if (c != '\\') {
                out += c;
                continue;
            }
            if (at_ >= s_.size()) return fail(problem, "a string without its end");
            const char e = s_[at_++];
            if (e == '"' || e == '\\' || e == '/') {
                out += e;
            } else if (e == 'b' || e == 'f' || e == 'n' || e == 'r' || e == 't') {
                // Any of these escapes becomes a single blank, so a name with a line break in it
                // stays on one line when quoted in a message.
                out += ' ';
            } else if (e == 'u') {
                int v = 0;
                for (int i = 0; i < 4; ++i) {
                    // Text that ends inside the escape counts as a bad digit, so nothing past the
                    // end is read.
                    const int d = at_ < s_.size() ? hex(s_[at_++]) : -1;
                    if (d < 0) return fail(problem, "a bad \\u escape");
                    v = v * 16 + d;
                }
                out += v > 0 && v < 0x80 ? char(v) : '?';
            } else {
                return fail(problem, "a bad escape in a string");
            }
        }
    }

    // Follows JSON's grammar by hand, because strtod alone would also take forms such as 007, .5
    // or hex.
    bool number(Json& v, std::string& problem) {
        const std::size_t start = at_;
        bool negative = false;
        if (s_[at_] == '-') {
            negative = true;
            ++at_;
        }
        auto digits = [&] {
            const std::size_t from = at_;
            while (at_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[at_]))) ++at_;
            return at_ - from;
        };
        const std::size_t intStart = at_;
        const std::size_t n = digits();
        // A leading zero is allowed only as the whole integer part: 0 and 0.5 pass, 012 fails, and
        // so does a bare minus sign.
        if (n == 0 || (n > 1 && s_[intStart] == '0')) return fail(problem, "a malformed number");
        // Fifteen digits fit easily in 64 bits and are also exact in a double, so index can't
        // overflow below. A longer integer is still a valid number, just never an index.
        bool whole = !negative && n <= 15;
        if (at_ < s_.size() && s_[at_] == '.') {
            ++at_;
            whole = false;
            if (digits() == 0) return fail(problem, "a malformed number");
        }
        if (at_ < s_.size() && (s_[at_] == 'e' || s_[at_] == 'E')) {
            ++at_;
            whole = false;
            if (at_ < s_.size() && (s_[at_] == '+' || s_[at_] == '-')) ++at_;
            if (digits() == 0) return fail(problem, "a malformed number");
        }
        v.kind = Json::Kind::Number;
        // The view is not NUL-terminated, so the number is copied into a string before strtod sees
        // it.
        v.number = std::strtod(std::string(s_.substr(start, at_ - start)).c_str(), nullptr);
        v.whole = whole;
        if (whole)
            for (std::size_t i = intStart; i < intStart + n; ++i) v.index = v.index * 10 + std::uint64_t(s_[i] - '0');
        return true;
    }

    // For a list or an object only the bracket is consumed; parse() then puts the value on its
    // stack and fills it in later turns. Everything else is read to its end here.
    bool value(char c, Json& v, std::string& problem) {
        if (c == '{' || c == '[') {
            ++at_;
            v.kind = c == '{' ? Json::Kind::Object : Json::Kind::Array;
            return true;
        }
        if (c == '"') {
            v.kind = Json::Kind::String;
            return string(v.text, problem);
        }
        if (c == '-' || std::isdigit(static_cast<unsigned char>(c))) return number(v, problem);
        // substr shortens itself at the end of the text, so a cut-off word such as tru simply does
        // not match. Whether a Bool was true or false is not kept.
        for (const char* word : {"true", "false", "null"})
            if (s_.substr(at_, std::strlen(word)) == word) {
                at_ += std::strlen(word);
                v.kind = word[0] == 'n' ? Json::Kind::Null : Json::Kind::Bool;
                return true;
            }
        return fail(problem, "an unexpected character");
    }

    std::string_view s_;
    std::size_t at_ = 0;
    std::size_t values_ = 0;
};

// A data URI as RFC 2397 has it: "data:TYPE/SUBTYPE[;NAME=VALUE]...[;base64],
// DATA", base64 DATA of base64 characters only.
bool wellFormedDataUri(const std::string& uri) {
    // strchr also matches the terminating NUL, but string() never lets a NUL into a text.
    auto token = [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || std::strchr("!#$&^_.+-", c) != nullptr;
    };
    // The caller has already seen the "data:" prefix. In data:text/plain;base64,QUI= the type
    // words end at 15, from is 16 when base64 is read, the comma is at 22 and the payload starts
    // at 23.
    std::size_t at = 5;  // past "data:"
    auto word = [&] {
        const std::size_t from = at;
        while (at < uri.size() && token(uri[at])) ++at;
        return at > from;
    };
    // Both halves of the type must be present, so "data:,x" returns false. The bounds test comes
    // before uri[at++], which also steps over the slash.
    if (!word() || at >= uri.size() || uri[at++] != '/' || !word()) return false;
    bool base64 = false;
    while (at < uri.size() && uri[at] == ';') {
        ++at;
        const std::size_t from = at;
        if (!word()) return false;
        if (at < uri.size() && uri[at] == '=') {
            ++at;
            // A word without '=' can only be the base64 mark; any other lone word is refused.
            if (!word()) return false;
        } else if (uri.compare(from, at - from, "base64") == 0) {
            base64 = true;
        } else {
            return false;
        }
    }
    if (at >= uri.size() || uri[at++] != ',') return false;
    // Without the base64 mark the payload is not looked at.
    if (!base64) return true;
    std::size_t padding = 0;
    // Once an '=' has been seen only more of them may follow: QQ== passes, Q=Q fails at the last
    // letter. The total length is not tested, and an empty payload passes.
    for (; at < uri.size(); ++at) {
        const char c = uri[at];
        if (c == '=')
            ++padding;
        else if (padding || !(std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '/'))
            return false;
    }
    return padding <= 2;
}

// Zero means a type glTF doesn't define; accessors() turns it into a failure before any size is
// computed from it.
std::size_t componentBytes(std::uint64_t type) {
    switch (type) {
    case 5120:
    case 5121: return 1;
    case 5122:
    case 5123: return 2;
    case 5125:
    case 5126: return 4;
    default: return 0;
    }
}

// Numbers per element, or 0 for an unknown name; the match is case sensitive. Times componentBytes
// it gives the element size: VEC3 of 4-byte components is 3 * 4 = 12 bytes.
std::size_t componentsOf(const std::string& type) {
    static const std::pair<const char*, std::size_t> kTypes[] = {{"SCALAR", 1}, {"VEC2", 2}, {"VEC3", 3}, {"VEC4", 4},
                                                                 {"MAT2", 4},   {"MAT3", 9}, {"MAT4", 16}};
    for (const auto& [name, n] : kTypes)
        if (type == name) return n;
    return 0;
}

// The checks of what readers rely on, each naming the first thing wrong.
class Check {
public:
    // Keeps references only, so the tree and the problem string must outlive the Check.
    Check(const Json& root, std::string& problem) : root_(root), problem_(problem) {}

    bool run() {
        const Json* asset = root_.find("asset");
        if (!asset || !asset->isObject()) return fail("its glTF document has no \"asset\"");
        if (!stringAt(*asset, "version", "its asset", true)) return false;
        const std::string& version = asset->find("version")->text;
        // Accepts "2" and anything starting "2.", such as "2.0" or "2.1", but not "20", whose
        // second character is no dot.
        if (version != "2" && version.compare(0, 2, "2.") != 0)
            return fail("it is a glTF " + version + " document; glTF 2.0 is read");
        // This pass has to come first: count() and item() take for granted that each of these is a
        // list of objects.
        for (const char* list : {"accessors", "animations", "buffers", "bufferViews", "cameras", "images", "materials",
                                 "meshes", "nodes", "samplers", "scenes", "skins", "textures"})
            if (!listOfObjects(list)) return false;
        // The chain stops at the first failure, which keeps that message. Its order carries
        // guarantees forward: views() reads buffer lengths that buffers() has checked, accessors()
        // reads views, and meshes() looks into accessors.
        return buffers() && views() && accessors() && meshes() && nodes() && scenes() && animations() &&
               materials() && textures() && images() && skins() && cameras() && lights();
    }

private:
    bool fail(const std::string& what) {
        problem_ = what;
        return false;
    }

    std::size_t count(const char* list) const {
        const Json* v = root_.find(list);
        return v ? v->items.size() : 0;
    }
    // No test for a missing list or an index past its end: i must come from a loop up to count()
    // or from a reference that refersTo has accepted.
    const Json& item(const char* list, std::size_t i) const { return root_.find(list)->items[i]; }

    bool listOfObjects(const char* list) {
        const Json* v = root_.find(list);
        if (!v) return true;
        if (!v->isArray()) return fail(std::string("its \"") + list + "\" is not a list");
        for (std::size_t i = 0; i < v->items.size(); ++i)
            if (!v->items[i].isObject())
                return fail(std::string("entry ") + std::to_string(i) + " of its \"" + list + "\" is not an object");
        return true;
    }

    // A member that must be a non-negative integer below limit (a count, or
    // the length of the list it indexes); limit 0 takes any.
    bool indexAt(const Json& o, const char* key, const std::string& where, bool required, std::size_t limit,
                 const char* list = nullptr) {
        const Json* v = o.find(key);
        if (!v) return !required || fail(where + " has no \"" + key + "\"");
        if (v->kind != Json::Kind::Number || !v->whole)
            return fail(where + "'s \"" + key + "\" is not a whole number of 0 or more");
        // The presence of list switches the range test on, not the limit. A reference into an
        // empty list arrives with limit 0 and must still fail, whatever its index.
        if (list && v->index >= limit)
            return fail(where + " names " + key + " " + std::to_string(v->index) + ", and there are " +
                        std::to_string(limit) + " " + list);
        return true;
    }
    bool refersTo(const Json& o, const char* key, const char* list, const std::string& where, bool required) {
        return indexAt(o, key, where, required, count(list), list);
    }
    // For members indexAt has already passed, so in practice the fallback stands for an optional
    // member that is absent.
    std::uint64_t whole(const Json& o, const char* key, std::uint64_t fallback) const {
        const Json* v = o.find(key);
        return v && v->whole ? v->index : fallback;
    }

    bool stringAt(const Json& o, const char* key, const std::string& where, bool required) {
        const Json* v = o.find(key);
        // An absent optional member passes. Only after a call with required set may the caller use
        // find(key) without a null test.
        if (!v) return !required || fail(where + " has no \"" + key + "\"");
        return v->kind == Json::Kind::String || fail(where + "'s \"" + key + "\" is not a text");
    }
    bool numbersAt(const Json& o, const char* key, const std::string& where, std::size_t n) {
        const Json* v = o.find(key);
        if (!v) return true;
        // n = 0 accepts a list of any length, as for weights, whose number varies.
        if (!v->isArray() || (n && v->items.size() != n))
            return fail(where + "'s \"" + key + "\" is not a list of " + std::to_string(n) + " numbers");
        for (const Json& x : v->items)
            if (x.kind != Json::Kind::Number) return fail(where + "'s \"" + key + "\" holds something not a number");
        return true;
    }
    // A true result with out null means an optional object is absent, so callers of the optional
    // form must test out before using it.
    bool objectAt(const Json& o, const char* key, const std::string& where, bool required, const Json*& out) {
        out = o.find(key);
        if (!out) return !required || fail(where + " has no \"" + key + "\"");
        return out->isObject() || fail(where + "'s \"" + key + "\" is not an object");
    }
    bool uri(const Json& o, const std::string& where) {
        if (!stringAt(o, "uri", where, false)) return false;
        const Json* u = o.find("uri");
        // Other uris are only tested for being text; whether the file they name exists is not
        // checked.
        if (u && u->text.compare(0, 5, "data:") == 0 && !wellFormedDataUri(u->text))
            return fail(where + " has a data URI that is not well formed");
        return true;
    }

    bool buffers() {
        for (std::size_t i = 0; i < count("buffers"); ++i) {
            const Json& b = item("buffers", i);
            const std::string where = "buffer " + std::to_string(i);
            if (!indexAt(b, "byteLength", where, true, 0) || !uri(b, where)) return false;
        }
        return true;
    }

    bool views() {
        for (std::size_t i = 0; i < count("bufferViews"); ++i) {
            const Json& v = item("bufferViews", i);
            const std::string where = "bufferView " + std::to_string(i);
            if (!refersTo(v, "buffer", "buffers", where, true) || !indexAt(v, "byteLength", where, true, 0) ||
                !indexAt(v, "byteOffset", where, false, 0) || !indexAt(v, "byteStride", where, false, 0))
                return false;
            const std::uint64_t size = whole(item("buffers", whole(v, "buffer", 0)), "byteLength", 0);
            const std::uint64_t offset = whole(v, "byteOffset", 0), length = whole(v, "byteLength", 0);
            // Comparing offset first keeps size - offset from wrapping, and no sum is formed that
            // could overflow. For 96 + 8 bytes of 100, the offset passes and 8 > 4 fails.
            if (offset > size || length > size - offset)
                return fail(where + " runs past the end of its buffer (" + std::to_string(offset) + " + " +
                            std::to_string(length) + " bytes of " + std::to_string(size) + ")");
            const std::uint64_t stride = whole(v, "byteStride", 0);
            // An absent stride reads as 0, which fits() takes as tightly packed; a stride written
            // out as 0 is refused here.
            if (v.find("byteStride") && (stride < 4 || stride > 252))
                return fail(where + "'s \"byteStride\" is not from 4 to 252");
        }
        return true;
    }

    // An accessor's elements, or a sparse part's, within their view.
    bool fits(std::uint64_t view, std::uint64_t offset, std::uint64_t count, std::uint64_t element,
              std::uint64_t stride, const std::string& where) {
        const Json& v = item("bufferViews", view);
        const std::uint64_t length = whole(v, "byteLength", 0);
        // Distance from one element to the next: the view's stride, or the element's own size when
        // packed.
        const std::uint64_t step = stride ? stride : element;
        if (count == 0) return true;
        // The last element needs only its own size, not a full step. With count 3, element 12,
        // step 16 and offset 4, the view must hold 4 + 2 * 16 + 12 = 48 bytes; at 47 the final
        // test finds 12 > 11. The cap on count comes first so that the product can't overflow,
        // steps being 252 at most, and an element larger than its step is refused because
        // neighbours would overlap.
        if (count > (1ull << 40) || element > step || offset > length ||
            (count - 1) * step > length - offset || element > length - offset - (count - 1) * step)
            return fail(where + " runs past the end of its bufferView");
        return true;
    }

    bool accessors() {
        for (std::size_t i = 0; i < count("accessors"); ++i) {
            const Json& a = item("accessors", i);
            const std::string where = "accessor " + std::to_string(i);
            if (!indexAt(a, "componentType", where, true, 0) || !indexAt(a, "count", where, true, 0) ||
                !stringAt(a, "type", where, true) || !refersTo(a, "bufferView", "bufferViews", where, false) ||
                !indexAt(a, "byteOffset", where, false, 0))
                return false;
            const std::size_t bytes = componentBytes(whole(a, "componentType", 0));
            const std::size_t components = componentsOf(a.find("type")->text);
            if (!bytes) return fail(where + "'s \"componentType\" is none of glTF's");
            if (!components) return fail(where + "'s \"type\" is none of glTF's");
            if (whole(a, "count", 0) == 0) return fail(where + "'s \"count\" is 0");
            const Json* sparse = nullptr;
            if (!objectAt(a, "sparse", where, false, sparse)) return false;
            // Lacking a view is no error in itself; holdsData decides about that where the
            // accessor is used.
            if (a.find("bufferView")) {
                const Json& v = item("bufferViews", whole(a, "bufferView", 0));
                if (!fits(whole(a, "bufferView", 0), whole(a, "byteOffset", 0), whole(a, "count", 0), bytes * components,
                          whole(v, "byteStride", 0), where))
                    return false;
            }
            // Sparse values replace elements of the accessor, so they share its element size and
            // may not outnumber its count.
            if (sparse && !sparsePart(*sparse, where, whole(a, "count", 0), bytes * components)) return false;
        }
        return true;
    }

    bool sparsePart(const Json& s, const std::string& where, std::uint64_t accessorCount, std::uint64_t element) {
        const std::string here = where + "'s sparse values";
        const Json *indices = nullptr, *values = nullptr;
        if (!indexAt(s, "count", here, true, 0) || !objectAt(s, "indices", here, true, indices) ||
            !objectAt(s, "values", here, true, values))
            return false;
        const std::uint64_t n = whole(s, "count", 0);
        if (n == 0 || n > accessorCount) return fail(here + " number 0 or more than the accessor holds");
        if (!refersTo(*indices, "bufferView", "bufferViews", here + "' indices", true) ||
            !indexAt(*indices, "componentType", here + "' indices", true, 0) ||
            !indexAt(*indices, "byteOffset", here + "' indices", false, 0) ||
            !refersTo(*values, "bufferView", "bufferViews", here, true) || !indexAt(*values, "byteOffset", here, false, 0))
            return false;
        // The indices are positions, so signed and floating types are refused even though
        // componentBytes knows them.
        const std::uint64_t type = whole(*indices, "componentType", 0);
        if (type != 5121 && type != 5123 && type != 5125) return fail(here + "' indices are not unsigned integers");
        // Stride 0 is passed for both parts, so they are measured as tightly packed whatever their
        // view says.
        return fits(whole(*indices, "bufferView", 0), whole(*indices, "byteOffset", 0), n, componentBytes(type), 0,
                    here + "' indices") &&
               fits(whole(*values, "bufferView", 0), whole(*values, "byteOffset", 0), n, element, 0, here);
    }

    // An accessor with neither a view nor sparse values holds nothing for a
    // reader to read: only a compressed mesh's accessors may (their data is
    // in the compressed view).
    bool holdsData(std::uint64_t accessor, const std::string& where) {
        // The index must already be known to be in range.
        const Json& a = item("accessors", accessor);
        return a.find("bufferView") || a.find("sparse") ||
               fail(where + " uses accessor " + std::to_string(accessor) + ", which has neither a bufferView nor "
                    "sparse values");
    }
    bool dataAt(const Json& o, const char* key, const std::string& where) {
        const Json* v = o.find(key);
        // Reads v->index without testing its kind, so it must follow a refersTo of the same key in
        // the && or || chain, as all its callers arrange. An absent key passes.
        return !v || holdsData(v->index, where);
    }

    // Every member of an object of accessor indices.
    bool accessorMap(const Json& o, const std::string& where, bool compressed) {
        if (!o.isObject()) return fail(where + " is not an object");
        for (std::size_t i = 0; i < o.keys.size(); ++i) {
            const Json& v = o.items[i];
            if (v.kind != Json::Kind::Number || !v.whole || v.index >= count("accessors"))
                return fail(where + "'s \"" + o.keys[i] + "\" names no accessor");
            // With compression an accessor may hold nothing itself, but its index must still
            // exist.
            if (!compressed && !holdsData(v.index, where)) return false;
        }
        return true;
    }

    bool meshes() {
        for (std::size_t i = 0; i < count("meshes"); ++i) {
            const Json& m = item("meshes", i);
            const std::string where = "mesh " + std::to_string(i);
            const Json* primitives = m.find("primitives");
            if (!primitives || !primitives->isArray() || primitives->items.empty())
                return fail(where + " has no list of primitives");
            if (!numbersAt(m, "weights", where, 0)) return false;
            for (std::size_t p = 0; p < primitives->items.size(); ++p) {
                const Json& prim = primitives->items[p];
                const std::string here = where + ", primitive " + std::to_string(p);
                if (!prim.isObject()) return fail(here + " is not an object");
                const Json* attributes = prim.find("attributes");
                if (!attributes) return fail(here + " has no \"attributes\"");
                const Json* ext = prim.find("extensions");
                const Json* draco = ext && ext->isObject() ? ext->find("KHR_draco_mesh_compression") : nullptr;
                // If the extension isn't an object, refersTo never runs and problem_ is still
                // empty, so the message is supplied here; otherwise the one refersTo wrote is
                // kept.
                if (draco && (!draco->isObject() || !refersTo(*draco, "bufferView", "bufferViews", here + "'s compression", true)))
                    return problem_.empty() ? fail(here + "'s compression is not an object") : false;
                const bool compressed = draco != nullptr;
                // Mode has no list in the document. The limit 7 allows 0 to 6, and the word
                // "modes" turns the range test on and completes the message.
                if (!accessorMap(*attributes, here + "'s attributes", compressed) ||
                    !refersTo(prim, "indices", "accessors", here, false) || (!compressed && !dataAt(prim, "indices", here)) ||
                    !refersTo(prim, "material", "materials", here, false) || !indexAt(prim, "mode", here, false, 7, "modes"))
                    return false;
                if (const Json* targets = prim.find("targets")) {
                    if (!targets->isArray()) return fail(here + "'s \"targets\" is not a list");
                    for (const Json& t : targets->items)
                        if (!accessorMap(t, here + "'s morph target", compressed)) return false;
                }
            }
        }
        return true;
    }

    bool nodes() {
        const std::size_t n = count("nodes");
        if (n > kMaxGltfNodes)
            return fail("it has more than " + std::to_string(kMaxGltfNodes) + " nodes, more than a scene file holds");
        // The parent of each node, -1 for none. Filling it from the children lists is what exposes
        // nodes claimed twice, and hierarchy() then follows it upwards.
        std::vector<std::int64_t> parent(n, -1);
        for (std::size_t i = 0; i < n; ++i) {
            const Json& node = item("nodes", i);
            const std::string where = "node " + std::to_string(i);
            if (!refersTo(node, "mesh", "meshes", where, false) || !refersTo(node, "camera", "cameras", where, false) ||
                !refersTo(node, "skin", "skins", where, false) || !numbersAt(node, "matrix", where, 16) ||
                !numbersAt(node, "translation", where, 3) || !numbersAt(node, "rotation", where, 4) ||
                !numbersAt(node, "scale", where, 3) || !numbersAt(node, "weights", where, 0))
                return false;
            const Json* children = node.find("children");
            if (!children) continue;
            if (!children->isArray()) return fail(where + "'s \"children\" is not a list");
            for (const Json& c : children->items) {
                if (c.kind != Json::Kind::Number || !c.whole) return fail(where + " names a child that is not a node index");
                if (c.index >= n)
                    return fail(where + " names child " + std::to_string(c.index) + ", and there are " +
                                std::to_string(n) + " nodes");
                if (c.index == i) return fail(where + " is its own child");
                // Also catches a node that lists the same child twice; the message then gives the
                // same parent for both.
                if (parent[c.index] >= 0)
                    return fail("node " + std::to_string(c.index) + " is the child of two nodes (" +
                                std::to_string(parent[c.index]) + " and " + std::to_string(i) + ")");
                parent[c.index] = std::int64_t(i);
            }
        }
        return hierarchy(parent);
    }

    // No node its own ancestor, no chain deeper than allowed.
    bool hierarchy(const std::vector<std::int64_t>& parent) {
        const std::size_t n = parent.size();
        // 0 unknown, 1 on the path being followed, else levels + 1.
        std::vector<std::size_t> depth(n, 0);
        std::vector<std::size_t> path;
        for (std::size_t i = 0; i < n; ++i) {
            path.clear();
            std::int64_t at = std::int64_t(i);
            while (at >= 0 && depth[std::size_t(at)] == 0) {
                depth[std::size_t(at)] = 1;
                path.push_back(std::size_t(at));
                at = parent[std::size_t(at)];
            }
            // Finished nodes hold 2 or more, so a 1 can only be a node of this very walk, reached
            // again.
            if (at >= 0 && depth[std::size_t(at)] == 1)
                return fail("its nodes form a cycle (node " + std::to_string(at) + " is its own ancestor)");
            // Starts from the levels of the known ancestor, or from 0 above a root, and the loop
            // unwinds the path from the top down.
            std::size_t levels = at < 0 ? 0 : depth[std::size_t(at)] - 1;
            for (std::size_t k = path.size(); k-- > 0;) {
                if (++levels > kMaxHierarchyDepth)
                    return fail("its node hierarchy is deeper than " + std::to_string(kMaxHierarchyDepth) +
                                " levels (node " + std::to_string(path[k]) + ")");
                depth[path[k]] = levels + 1;
            }
        }
        return true;
    }

    bool scenes() {
        // The default scene is optional, and a scene without a nodes list is accepted as empty.
        if (!refersTo(root_, "scene", "scenes", "the document", false)) return false;
        for (std::size_t i = 0; i < count("scenes"); ++i) {
            const Json* roots = item("scenes", i).find("nodes");
            if (!roots) continue;
            if (!roots->isArray()) return fail("scene " + std::to_string(i) + "'s \"nodes\" is not a list");
            for (const Json& r : roots->items)
                if (r.kind != Json::Kind::Number || !r.whole || r.index >= count("nodes"))
                    return fail("scene " + std::to_string(i) + " names a node that does not exist");
        }
        return true;
    }

    bool animations() {
        for (std::size_t i = 0; i < count("animations"); ++i) {
            const Json& a = item("animations", i);
            const std::string where = "animation " + std::to_string(i);
            const Json* channels = a.find("channels");
            const Json* samplers = a.find("samplers");
            if (!channels || !channels->isArray() || !samplers || !samplers->isArray())
                return fail(where + " has no lists of channels and samplers");
            for (std::size_t s = 0; s < samplers->items.size(); ++s) {
                const Json& sm = samplers->items[s];
                const std::string here = where + ", sampler " + std::to_string(s);
                if (!sm.isObject()) return fail(here + " is not an object");
                // The references are tested before dataAt, which reads the indices unchecked. Only
                // the kind of interpolation is tested here, not its word.
                if (!refersTo(sm, "input", "accessors", here, true) || !refersTo(sm, "output", "accessors", here, true) ||
                    !stringAt(sm, "interpolation", here, false) || !dataAt(sm, "input", here) || !dataAt(sm, "output", here))
                    return false;
            }
            for (std::size_t c = 0; c < channels->items.size(); ++c) {
                const Json& ch = channels->items[c];
                const std::string here = where + ", channel " + std::to_string(c);
                const Json* target = nullptr;
                if (!ch.isObject()) return fail(here + " is not an object");
                // A channel without a node is one glTF says to leave out;
                // Assimp's reader cannot.
                if (!indexAt(ch, "sampler", here, true, samplers->items.size(), "samplers") ||
                    !objectAt(ch, "target", here, true, target) || !refersTo(*target, "node", "nodes", here + "'s target", true) ||
                    !stringAt(*target, "path", here, true))
                    return false;
                const std::string& path = target->find("path")->text;
                if (path != "translation" && path != "rotation" && path != "scale" && path != "weights")
                    return fail(here + "'s path is none of glTF's");
            }
        }
        return true;
    }

    // An absent texture passes; one that is present must name an existing texture. texCoord may be
    // any whole number, as it is not compared with the sets a mesh has.
    bool textureInfo(const Json& o, const char* key, const std::string& where) {
        const Json* t = nullptr;
        if (!objectAt(o, key, where, false, t)) return false;
        return !t || (refersTo(*t, "index", "textures", where + "'s " + key, true) &&
                      indexAt(*t, "texCoord", where + "'s " + key, false, 0));
    }

    bool materials() {
        for (std::size_t i = 0; i < count("materials"); ++i) {
            const Json& m = item("materials", i);
            const std::string where = "material " + std::to_string(i);
            const Json* pbr = nullptr;
            if (!objectAt(m, "pbrMetallicRoughness", where, false, pbr) || !textureInfo(m, "normalTexture", where) ||
                !textureInfo(m, "occlusionTexture", where) || !textureInfo(m, "emissiveTexture", where) ||
                !numbersAt(m, "emissiveFactor", where, 3) || !stringAt(m, "alphaMode", where, false) ||
                !stringAt(m, "name", where, false))
                return false;
            // The colour factor has four numbers here, against three for the emissive factor
            // above, as it includes alpha.
            if (pbr && (!textureInfo(*pbr, "baseColorTexture", where) ||
                        !textureInfo(*pbr, "metallicRoughnessTexture", where) ||
                        !numbersAt(*pbr, "baseColorFactor", where, 4)))
                return false;
        }
        return true;
    }

    bool textures() {
        for (std::size_t i = 0; i < count("textures"); ++i) {
            const Json& t = item("textures", i);
            const std::string where = "texture " + std::to_string(i);
            // A texture may leave out its source or its sampler; only a reference that is given
            // must be valid.
            if (!refersTo(t, "source", "images", where, false) || !refersTo(t, "sampler", "samplers", where, false))
                return false;
        }
        return true;
    }

    bool images() {
        for (std::size_t i = 0; i < count("images"); ++i) {
            const Json& im = item("images", i);
            const std::string where = "image " + std::to_string(i);
            if (!uri(im, where) || !refersTo(im, "bufferView", "bufferViews", where, false) ||
                !stringAt(im, "mimeType", where, false))
                return false;
            // At least one source of pixels is needed; an image with both passes this check.
            if (!im.find("uri") && !im.find("bufferView")) return fail(where + " has neither a uri nor a bufferView");
        }
        return true;
    }

    bool skins() {
        for (std::size_t i = 0; i < count("skins"); ++i) {
            const Json& s = item("skins", i);
            const std::string where = "skin " + std::to_string(i);
            if (!refersTo(s, "inverseBindMatrices", "accessors", where, false) ||
                !dataAt(s, "inverseBindMatrices", where) || !refersTo(s, "skeleton", "nodes", where, false))
                return false;
            const Json* joints = s.find("joints");
            if (!joints || !joints->isArray() || joints->items.empty()) return fail(where + " has no list of joints");
            // A skin without joints has already failed above, and each joint has to be an existing
            // node.
            for (const Json& j : joints->items)
                if (j.kind != Json::Kind::Number || !j.whole || j.index >= count("nodes"))
                    return fail(where + " names a joint that is no node");
        }
        return true;
    }

    bool cameras() {
        for (std::size_t i = 0; i < count("cameras"); ++i) {
            const Json& c = item("cameras", i);
            const std::string where = "camera " + std::to_string(i);
            if (!stringAt(c, "type", where, true)) return false;
            const std::string& type = c.find("type")->text;
            if (type != "perspective" && type != "orthographic") return fail(where + "'s type is none of glTF's");
            const Json* p = nullptr;
            // The parameters sit in a member named after the type, so a "perspective" camera must
            // have a "perspective" object.
            if (!objectAt(c, type.c_str(), where, true, p)) return false;
            for (std::size_t k = 0; k < p->keys.size(); ++k)
                if (p->items[k].kind != Json::Kind::Number && p->keys[k] != "extensions" && p->keys[k] != "extras")
                    return fail(where + "'s \"" + p->keys[k] + "\" is not a number");
        }
        return true;
    }

    bool lights() {
        const Json* ext = root_.find("extensions");
        const Json* punctual = ext && ext->isObject() ? ext->find("KHR_lights_punctual") : nullptr;
        // Stays 0 when the document declares no lights, so any node that refers to one fails the
        // range test below.
        std::size_t lights = 0;
        if (punctual) {
            const Json* list = punctual->isObject() ? punctual->find("lights") : nullptr;
            if (!list || !list->isArray()) return fail("its KHR_lights_punctual has no list of lights");
            lights = list->items.size();
            for (std::size_t i = 0; i < lights; ++i) {
                const Json& l = list->items[i];
                const std::string where = "light " + std::to_string(i);
                if (!l.isObject()) return fail(where + " is not an object");
                // Colour is optional, but when given it must be three numbers. The word for the
                // type only has to be text.
                if (!stringAt(l, "type", where, true) || !numbersAt(l, "color", where, 3)) return false;
            }
        }
        for (std::size_t i = 0; i < count("nodes"); ++i) {
            const Json* e = item("nodes", i).find("extensions");
            const Json* light = e && e->isObject() ? e->find("KHR_lights_punctual") : nullptr;
            if (!light) continue;
            if (!light->isObject() || !indexAt(*light, "light", "node " + std::to_string(i) + "'s light", true, lights,
                                               "lights"))
                return problem_.empty() ? fail("node " + std::to_string(i) + "'s light is not an object") : false;
        }
        return true;
    }

    const Json& root_;
    std::string& problem_;
};

}  // namespace

bool checkGltfDocument(std::string_view json, std::string& problem) {
    // A byte order mark is allowed before the document.
    if (json.substr(0, 3) == "\xEF\xBB\xBF") json.remove_prefix(3);
    // The tree copies the text it needs and lives until Check is done with its references. Check
    // runs only on a completely parsed tree, so it can rely on the root being an object and on
    // keys matching items.
    Json root;
    if (!Parser(json).parse(root, problem)) return false;
    return Check(root, problem).run();
}

}  // namespace kelm::assets::import
