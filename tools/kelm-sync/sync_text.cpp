/*
 * Converts controllers and their keys to line-based text and back. dump walks a set in order and
 * writes a controller line followed by its key lines; parse cuts the text into lines, has tokenize
 * split those with content, and feeds the values into the set. Both directions share the two name
 * tables and the quoting rules, so a change to what one writes must be matched in what the other
 * accepts. parse keeps the current controller and its key count between lines, so order matters:
 * the controller line first, then its keys.
 */
#include "tools/kelm-sync/sync_text.h"

#include <charconv>
#include <cstdio>
#include <map>
#include <vector>

#include "anim/sync_file.h"

namespace kelm::synctext {

namespace {

// The index is the numeric code, so the order of entries is part of the format. Code 0 has no name
// and is written and read as the digit 0.
const char* const kShapeNames[] = {nullptr, "linear", "smoothstep", "exponential", "minexponential"};
const char* const kEndpointNames[] = {nullptr, "valval", "valzero", "valone", "zeroval", "oneval", "oneone", "zerozero"};

// Falls back to the decimal number for a code past the table or without a name, so no code is
// lost: shape 1 gives "linear", 0 gives "0" and 9 gives "9".
template <std::size_t N>
std::string codeText(const char* const (&names)[N], std::uint32_t code) {
    if (code < N && names[code]) return names[code];
    return std::to_string(code);
}

// Takes what codeText writes: a name gives its index, anything else must be a decimal number as a
// whole. The number needs no entry in the table, so "9" passes as a shape, while "2x", "-1" and a
// value beyond 32 bits fail.
template <std::size_t N>
bool parseCode(const char* const (&names)[N], const std::string& token, std::uint32_t& code) {
    for (std::size_t i = 0; i < N; ++i)
        if (names[i] && token == names[i]) {
            code = static_cast<std::uint32_t>(i);
            return true;
        }
    const char* end = token.data() + token.size();
    auto [ptr, ec] = std::from_chars(token.data(), end, code);
    return !token.empty() && ec == std::errc() && ptr == end;
}

// Nine significant digits are enough for a finite 32-bit float to come back as the same value.
std::string number(float f) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.9g", static_cast<double>(f));
    return buffer;
}

// The whole token must be used up, so "1.5s" fails; so does "1e50", which is out of range for a
// float.
bool parseFloat(const std::string& token, float& out) {
    const char* end = token.data() + token.size();
    auto [ptr, ec] = std::from_chars(token.data(), end, out);
    return !token.empty() && ec == std::errc() && ptr == end;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Splits one line into tokens; a token that starts with '"' is a quoted name,
// kept unescaped with a flag.
struct Token {
    std::string text;
    bool quoted = false;
};

// A quote opens a name only at the start of a token; inside a plain word it is an ordinary
// character. An empty quoted name still yields a token, with its flag set.
bool tokenize(const std::string& line, std::vector<Token>& tokens, std::string& problem) {
    std::size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        if (c == ' ' || c == '\t') {
            ++i;
            continue;
        }
        Token token;
        if (c != '"') {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t') token.text += line[i++];
            tokens.push_back(token);
            continue;
        }
        token.quoted = true;
        ++i;
        bool closed = false;
        while (i < line.size()) {
            // Unsigned, so that bytes from 0x80 up, as in UTF-8 names, cannot turn negative and be
            // caught by the control character test below.
            const unsigned char b = static_cast<unsigned char>(line[i]);
            if (b == '"') {
                closed = true;
                ++i;
                break;
            }
            if (b == '\\') {
                // A backslash at the very end of the line leaves closed false and is reported as a
                // missing closing quote.
                if (i + 1 >= line.size()) break;
                const char e = line[i + 1];
                if (e == '"' || e == '\\') {
                    token.text += e;
                    i += 2;
                } else if (e == 'x' && i + 3 < line.size() && hexDigit(line[i + 2]) >= 0 &&
                           hexDigit(line[i + 3]) >= 0) {
                    // Two hex digits make one byte: \x41 is 4 * 16 + 1 = 65, the letter A.
                    token.text += static_cast<char>(hexDigit(line[i + 2]) * 16 + hexDigit(line[i + 3]));
                    i += 4;
                } else {
                    problem = "bad escape in name (use \\\", \\\\ or \\xHH)";
                    return false;
                }
                continue;
            }
            if (b < 0x20 || b == 0x7F) {
                problem = "control character in name (write it as \\xHH)";
                return false;
            }
            token.text += static_cast<char>(b);
            ++i;
        }
        if (!closed) {
            problem = "name has no closing quote";
            return false;
        }
        // Without this test, "a"b would pass as two tokens.
        if (i < line.size() && line[i] != ' ' && line[i] != '\t') {
            problem = "text right after the closing quote";
            return false;
        }
        tokens.push_back(token);
    }
    return true;
}

}  // namespace

// The inverse of the unescaping in tokenize. Line breaks come out as \x0A, which keeps a name on
// one line; parse needs that because it cuts lines before it looks at quotes. Bytes above 0x7E are
// escaped too, so the result is plain ASCII, though tokenize also takes those from 0x80 up as they
// are.
std::string quoteName(const std::string& name) {
    std::string out = "\"";
    for (unsigned char b : name) {
        if (b == '"' || b == '\\') {
            out += '\\';
            out += static_cast<char>(b);
        } else if (b < 0x20 || b > 0x7E) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", b);
            out += hex;
        } else {
            out += static_cast<char>(b);
        }
    }
    return out + "\"";
}

std::string shapeText(std::uint32_t shape) { return codeText(kShapeNames, shape); }
std::string endpointsText(std::uint32_t endpoints) { return codeText(kEndpointNames, endpoints); }

std::string dump(const ControllerSet& set) {
    std::string out;
    for (unsigned i = 0; i < set.count(); ++i) {
        const Controller& c = *set.controllerAt(i);
        out += "controller " + quoteName(c.name()) + "\n";
        for (unsigned j = 0; j < c.keyCount(); ++j) {
            out += "key " + number(c.keyTime(j)) + " " + number(c.keyValue(j));
            // A segment is numbered by the key it starts at, so key j ends segment j - 1 and the
            // first key ends none.
            if (j > 0) {
                const kelm::SegmentMode mode = c.segmentMode(j - 1);
                out += " " + shapeText(mode.shape) + " " + endpointsText(mode.endpoints);
            }
            out += "\n";
        }
    }
    return out;
}

bool parse(const std::string& text, ControllerSet& set, std::string& error) {
    Controller* current = nullptr;
    unsigned keysInBlock = 0;
    std::map<std::string, unsigned> firstLine;  // names seen, with their line

    std::size_t start = 0;
    unsigned lineNumber = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        // When the last line has no line break, this lands beyond the end of the text and stops
        // the loop.
        start = end + 1;
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') line.pop_back();

        auto fail = [&](const std::string& problem) {
            error = std::to_string(lineNumber) + ": " + problem;
            return false;
        };

        const std::size_t first = line.find_first_not_of(" \t");
        // Blank and comment lines are skipped only after they were counted, so reported line
        // numbers match the text. Past this point the line has content, so tokens[0] exists.
        if (first == std::string::npos || line[first] == '#') continue;

        std::vector<Token> tokens;
        std::string problem;
        if (!tokenize(line, tokens, problem)) return fail(problem);

        if (tokens[0].quoted) return fail("a line starts with \"controller\" or \"key\"");
        const std::string& keyword = tokens[0].text;
        if (keyword == "controller") {
            if (tokens.size() != 2 || !tokens[1].quoted) return fail("expected: controller \"NAME\"");
            const std::string& name = tokens[1].text;
            if (name.find('\0') != std::string::npos) return fail("name holds a zero byte");
            // The limit includes one byte beyond the name itself, so a name of exactly
            // kSyncNameLengthMax bytes is refused.
            if (name.size() + 1 > kSyncNameLengthMax)
                return fail("name longer than " + std::to_string(kSyncNameLengthMax - 1) + " bytes");
            // emplace leaves an existing entry alone, so for a repeated name it->second is still
            // the line of the first block.
            auto [it, added] = firstLine.emplace(name, lineNumber);
            if (!added)
                return fail("controller " + quoteName(name) + " already given on line " + std::to_string(it->second));
            current = &set.find(name);
            keysInBlock = 0;
        } else if (keyword == "key") {
            if (!current) return fail("key before the first controller line");
            // The first key ends no segment and so takes no shape or endpoints. Leaving them out
            // on a later key is an error, not a default.
            const std::size_t wanted = keysInBlock == 0 ? 3 : 5;
            if (tokens.size() != wanted) {
                return fail(keysInBlock == 0 ? "expected for the first key: key TIME VALUE"
                                             : "expected: key TIME VALUE SHAPE ENDPOINTS");
            }
            for (std::size_t t = 1; t < tokens.size(); ++t)
                if (tokens[t].quoted) return fail("unexpected quoted text in a key line");
            float time = 0.0f;
            float value = 0.0f;
            if (!parseFloat(tokens[1].text, time)) return fail("bad time " + quoteName(tokens[1].text));
            if (!parseFloat(tokens[2].text, value)) return fail("bad value " + quoteName(tokens[2].text));
            std::uint32_t shape = 0;
            std::uint32_t endpoints = 0;
            if (wanted == 5) {
                if (!parseCode(kShapeNames, tokens[3].text, shape)) return fail("bad shape " + quoteName(tokens[3].text));
                if (!parseCode(kEndpointNames, tokens[4].text, endpoints))
                    return fail("bad endpoints " + quoteName(tokens[4].text));
            }
            // The same steps the reader of the binary file takes.
            current->addKey(time, value);
            // keysInBlock still counts only the keys before this one: at the third key it is 2,
            // and segment 1 is set.
            if (keysInBlock > 0) current->setSegmentMode(keysInBlock - 1, shape, endpoints);
            ++keysInBlock;
        } else {
            return fail("unknown keyword " + quoteName(keyword));
        }
    }
    return true;
}

}  // namespace kelm::synctext
