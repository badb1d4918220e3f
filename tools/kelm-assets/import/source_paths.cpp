/*
 * Turns a reference written in a source into the real path of a file that may be read.
 * findSourceFile takes the reference as written and percent-decoded, tries each as a path below
 * the source folder, then by its last name in the source and textures folders. Each candidate has
 * to pass usable, which compares real paths, so the folders must come resolved from
 * sourceFoldersFor.
 */
#include "tools/kelm-assets/import/source_paths.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace fs = std::filesystem;

namespace kelm::assets::import {

namespace {

bool startsWithNoCase(const std::string& s, const char* prefix) {
    // Just s is lowered, so prefix must be given in lower case.
    for (std::size_t i = 0; prefix[i]; ++i)
        if (i >= s.size() || std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
    return true;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string percentDecoded(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // Both digits must exist and be hexadecimal, otherwise the '%' is kept: "a%20b" gives "a
        // b", while "100%" and "%zz" stay as they are.
        const int hi = s[i] == '%' && i + 2 < s.size() ? hexDigit(s[i + 1]) : -1;
        const int lo = hi >= 0 ? hexDigit(s[i + 2]) : -1;
        if (lo >= 0) {
            out += char(hi * 16 + lo);
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

// "/x", "C:/x" and "//server/x" all name places outside any source folder.
bool isAbsolute(const std::string& p) {
    return (!p.empty() && p[0] == '/') ||
           (p.size() >= 2 && std::isalpha(static_cast<unsigned char>(p[0])) && p[1] == ':');
}

// Whether real lies in folder (both real paths).
bool inside(const fs::path& real, const fs::path& folder) {
    // Compares whole path elements, not characters: for the folder "/a/b", "/a/bc/x" gives
    // "../bc/x" and is refused, though its text starts with the folder's.
    const fs::path rel = real.lexically_relative(folder);
    return !rel.empty() && *rel.begin() != ".." && !rel.is_absolute();
}

// The real path of candidate when it is a regular file inside folder.
bool usable(const fs::path& candidate, const fs::path& folder, fs::path& real) {
    if (folder.empty()) return false;
    std::error_code ec;
    // Resolving links comes before the folder test, so a link that leads out is judged by its
    // target. real is written even when the answer is false.
    real = fs::canonical(candidate, ec);
    if (ec || !inside(real, folder)) return false;
    return fs::is_regular_file(fs::status(real, ec)) && !ec;
}

}  // namespace

SourceFolders sourceFoldersFor(const std::string& sourcePath, const std::string& texturesFolder) {
    SourceFolders f;
    std::error_code ec;
    fs::path folder = fs::absolute(fs::path(sourcePath), ec).parent_path();
    f.source = fs::canonical(folder, ec);
    if (ec) f.source = folder.lexically_normal();
    if (!texturesFolder.empty()) {
        f.textures = fs::canonical(texturesFolder, ec);
        // An empty textures folder makes usable refuse each candidate there.
        if (ec) f.textures.clear();
    }
    return f;
}

std::string referenceAsPath(const std::string& reference, bool decode) {
    std::string p = reference;
    std::replace(p.begin(), p.end(), '\\', '/');
    if (startsWithNoCase(p, "file:")) {
        p = p.substr(5);
        // file://host/path: the authority goes, the path stays absolute.
        if (p.rfind("//", 0) == 0) {
            const std::size_t slash = p.find('/', 2);
            p = slash == std::string::npos ? "" : p.substr(slash);
        }
        decode = true;
    }
    if (decode) p = percentDecoded(p);
    // "/C:/x" as file URIs write a drive.
    if (p.size() >= 3 && p[0] == '/' && std::isalpha(static_cast<unsigned char>(p[1])) && p[2] == ':') p = p.substr(1);
    return p;
}

FoundFile findSourceFile(const SourceFolders& folders, const std::string& reference) {
    FoundFile found;
    if (reference.empty() || reference.find('\0') != std::string::npos) return found;
    // The spelling as written goes first, so a file whose name really holds "%20" wins over the
    // decoded one.
    std::vector<std::string> candidates = {referenceAsPath(reference, false)};
    const std::string decoded = referenceAsPath(reference, true);
    if (decoded != candidates.front()) candidates.push_back(decoded);

    for (const std::string& c : candidates) {
        if (!isAbsolute(c)) {
            // Normalising first shows where the path ends up: "a/../b.png" is "b.png" and stays,
            // "tex/../../x.png" is "../x.png" and climbs out.
            const fs::path rel = fs::path(c).lexically_normal();
            const bool climbs = rel.empty() || *rel.begin() == "..";
            if (!climbs && usable(folders.source / rel, folders.source, found.path)) return found;
        }
    }
    // Stays true when nothing is found, so a caller must test path before byName.
    found.byName = true;
    for (const std::string& c : candidates) {
        // Without a slash, npos + 1 is 0 and the whole string is the name.
        const std::string name = c.substr(c.find_last_of('/') + 1);
        if (name.empty() || name == "." || name == "..") continue;
        if (usable(folders.source / name, folders.source, found.path)) return found;
        if (usable(folders.textures / name, folders.textures, found.path)) return found;
    }
    // A refused candidate may have left its path here.
    found.path.clear();
    return found;
}

}  // namespace kelm::assets::import
