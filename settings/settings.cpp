#include "settings/settings.h"

#include <locale.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <mutex>
#include <set>

#include "platform/debug_output.h"
#include "platform/file_io.h"
#include "platform/run_failures.h"

namespace kelm {

namespace {

std::string& pathStore() {
    static std::string path;
    return path;
}

// A settings file is a few kilobytes; anything far larger is not one.
constexpr std::size_t MaxSettingsFileBytes = std::size_t(1) << 20;
constexpr std::size_t kFloatBufferSize = 512;
constexpr std::size_t kStringBufferSize = 4096;
// Room of one list token, less its terminator.
constexpr std::size_t kMaxTokenChars = 255;

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view trim(std::string_view s) {
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
    return s;
}

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool equalsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

std::string cut(std::string_view s, std::size_t bufferSize) {
    if (bufferSize == 0) return {};
    if (s.size() > bufferSize - 1) s = s.substr(0, bufferSize - 1);
    return std::string(s);
}

// The C locale for number text, whatever the process locale is.
locale_t cLocale() {
    static locale_t loc = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(0));
    return loc;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A control character no text file holds: tab, the line ends and form feed aside.
bool isControl(unsigned char c) { return (c < 0x20 && c != '\t' && c != '\r' && c != '\v' && c != '\f') || c == 0x7F; }

// Text in the settings' sense: most lines free of zero bytes and control
// characters. A stray one is the value's problem; a file that is mostly such
// lines is not a settings file at all.
struct TextCheck {
    bool text = true;
    std::size_t lines = 0;
    std::size_t damaged = 0;
};

TextCheck checkText(std::string_view text) {
    TextCheck check;
    bool damaged = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\n') {
            ++check.lines;
            check.damaged += damaged;
            damaged = false;
        } else if (isControl(c)) {
            damaged = true;
        }
    }
    if (!text.empty() && text.back() != '\n') {
        ++check.lines;
        check.damaged += damaged;
    }
    check.text = check.damaged * 2 <= check.lines;
    return check;
}

// Every setting reads the file anew, so a problem is said (and counted) once
// for each file as it is: a changed file is a new one.
void reportSettingOnce(const std::string& subject, const std::string& path, const std::string& line) {
    static std::mutex mutex;
    static std::set<std::string> said;
    struct stat st {};
    const std::string version =
        ::stat(path.c_str(), &st) == 0
            ? std::to_string(st.st_size) + ":" + std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec)
            : "";
    std::lock_guard lock(mutex);
    if (!said.insert(subject + "\n" + version + "\n" + line).second) return;
    reportFileFailure(subject, line);
}

}  // namespace

void setSettingsPath(const std::string& path) { pathStore() = path; }
const std::string& settingsPath() { return pathStore(); }

std::string readProfileStringFromText(std::string_view text, const std::string& section,
                                      const std::string& key, const std::string& defaultValue,
                                      std::size_t bufferSize) {
    // Only the first section of a name is searched; a repeated section is
    // ignored, as is a line without "=" and a comment line starting with ";".
    bool inSection = false;
    bool sectionSeen = false;
    std::size_t pos = 0;
    while (pos <= text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = trim(text.substr(pos, end - pos));
        pos = end + 1;
        if (line.empty() || line.front() == ';') continue;
        if (line.front() == '[') {
            const std::size_t close = line.rfind(']');
            if (close != std::string_view::npos && close > 0) {
                if (inSection) break;
                const bool match = !sectionSeen && equalsNoCase(trim(line.substr(1, close - 1)), section);
                inSection = match;
                sectionSeen = sectionSeen || match;
                continue;
            }
        }
        if (!inSection) continue;
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        if (!equalsNoCase(trim(line.substr(0, eq)), key)) continue;
        std::string_view value = trim(line.substr(eq + 1));
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        return cut(value, bufferSize);
    }
    // The profile reader drops trailing blanks of the default text.
    std::string_view def = defaultValue;
    while (!def.empty() && isBlank(def.back())) def.remove_suffix(1);
    return cut(def, bufferSize);
}

std::string readProfileString(const std::string& section, const std::string& key,
                              const std::string& defaultValue, std::size_t bufferSize,
                              const std::string& path) {
    std::vector<std::uint8_t> bytes;
    if (path.empty() || !fileExists(path)) return readProfileStringFromText({}, section, key, defaultValue, bufferSize);
    if (!readWholeFile(path, bytes, MaxSettingsFileBytes)) {
        // Every setting reads the file anew; one word of it is enough.
        reportSettingOnce(path, path, "Settings: " + path + " cannot be read or is larger than " +
                                          std::to_string(MaxSettingsFileBytes) + " bytes; using defaults\n");
        bytes.clear();
    }
    std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    const TextCheck check = checkText(text);
    if (!check.text) {
        reportSettingOnce(path, path, "Settings: " + path + " is not a text file (" + std::to_string(check.damaged) +
                                          " of its " + std::to_string(check.lines) +
                                          " lines hold zero bytes or control characters); every setting takes its "
                                          "default\n");
        text = {};
    }
    std::string value = readProfileStringFromText(text, section, key, defaultValue, bufferSize);
    if (value.find('\0') == std::string::npos) return value;
    // The value would end at the zero byte, and every line that shows it with it.
    reportSettingOnce(path + " [" + section + "] " + key, path,
                      "Settings: " + path + ": the value of " + key + " in [" + section +
                          "] holds a zero byte; the default is used\n");
    return readProfileStringFromText({}, section, key, defaultValue, bufferSize);
}

float readSettingFloatInRange(const std::string& section, const std::string& key, float defaultValue, float lo,
                              float hi) {
    const float value = readSettingFloat(section, key, defaultValue);
    if (std::isfinite(value) && value >= lo && value <= hi) return value;
    const std::string& path = settingsPath();
    reportSettingOnce(path + " [" + section + "] " + key, path,
                      "Settings: " + path + ": " + refusedSettingLine(section, key, value, lo, hi, defaultValue));
    return defaultValue;
}

std::string refusedSettingLine(const std::string& section, const std::string& key, float value, float lo, float hi,
                               float defaultValue) {
    char said[160];
    std::snprintf(said, sizeof said, " reads %g, not a number from %g to %g; the default %g is used\n",
                  static_cast<double>(value), static_cast<double>(lo), static_cast<double>(hi),
                  static_cast<double>(defaultValue));
    return key + " in [" + section + "]" + said;
}

double textToDouble(const char* text) {
    if (!text) return 0.0;
    const char* p = text;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
    const char* start = p;
    if (*p == '+' || *p == '-') ++p;
    std::size_t digits = 0;
    while (isDigit(*p)) ++p, ++digits;
    if (*p == '.') {
        ++p;
        while (isDigit(*p)) ++p, ++digits;
    }
    if (digits == 0) return 0.0;
    if (*p == 'e' || *p == 'E') {
        const char* q = p + 1;
        if (*q == '+' || *q == '-') ++q;
        if (isDigit(*q)) {
            while (isDigit(*q)) ++q;
            p = q;
        }
    }
    // Only the decimal prefix goes to the conversion, so hex, "inf" and "nan"
    // read as the C run-time's atof reads them.
    const std::string number(start, p);
    return strtod_l(number.c_str(), nullptr, cLocale());
}

float readSettingFloat(const std::string& section, const std::string& key, float defaultValue) {
    char defaultText[kFloatBufferSize];
    const locale_t previous = uselocale(cLocale());
    std::snprintf(defaultText, sizeof defaultText, "%f", static_cast<double>(defaultValue));
    uselocale(previous);
    const std::string value = readProfileString(section, key, defaultText, kFloatBufferSize, settingsPath());
    return static_cast<float>(textToDouble(value.c_str()));
}

std::string readSettingString(const std::string& section, const std::string& key,
                              const std::string& defaultValue) {
    return readProfileString(section, key, defaultValue, kStringBufferSize, settingsPath());
}

void splitFloatList(const std::string& value, std::vector<float>& list) {
    // A run of digits, points and minus signs longer than a token holds keeps
    // its first 255 characters; the rest of the run is dropped until the
    // blank that ends it.
    char token[kMaxTokenChars + 1];
    std::size_t length = 0;
    for (std::size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        if ((isDigit(c) || c == '.' || c == '-') && length < kMaxTokenChars) token[length++] = c;
        if (c == ' ' || i + 1 == value.size()) {
            token[length] = '\0';
            list.push_back(static_cast<float>(textToDouble(token)));
            length = 0;
        }
    }
}

std::vector<float>& readSettingFloatList(const std::string& section, const std::string& key,
                                         std::vector<float>& list) {
    list.clear();
    splitFloatList(readSettingString(section, key, ""), list);
    return list;
}

}  // namespace kelm
