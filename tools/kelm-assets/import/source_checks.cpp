/*
 * Looks for sources that cannot be imported, in two stages. The byte checks need only the file's
 * contents: checkSourceBytes picks by extension, in the form extensionOf gives, between walking a
 * glb container, checking a glTF document and scanning the nesting of XML or text FBX. The scene
 * checks work on what Assimp has read and look for non-finite numbers and for too deep a
 * hierarchy. Each check stops at the first fault it meets, returns false and puts one phrase in
 * problem, which otherwise stays unchanged. Nothing is kept between calls.
 */
#include "tools/kelm-assets/import/source_checks.h"

#include "tools/kelm-assets/import/gltf_document.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <utility>

namespace kelm::assets::import {

namespace {

// Reads little-endian whatever the machine's own order: 02 00 00 00 gives 2. The caller must have
// made sure that four bytes exist at that place.
std::uint32_t u32At(const std::vector<std::uint8_t>& b, std::size_t at) {
    return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16 |
           std::uint32_t(b[at + 3]) << 24;
}

std::string quoted(const std::string& s) { return "\"" + s + "\""; }

// Element nesting of an XML document, without parsing more of it.
bool checkXmlNesting(const std::vector<std::uint8_t>& bytes, std::size_t limit, std::string& problem) {
    const std::string_view s(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    std::size_t depth = 0;
    std::size_t at = 0;
    auto skipPast = [&](std::string_view end) {
        // Without the end mark the position moves to the end of the data, so the outer loop stops.
        const std::size_t e = s.find(end, at);
        at = e == std::string_view::npos ? s.size() : e + end.size();
    };
    while ((at = s.find('<', at)) != std::string_view::npos) {
        const std::string_view rest = s.substr(at);
        // Comments and CDATA must be tested before the general "<!", which they also begin with;
        // skipping only to the next '>' could resume inside their text and count markup that is
        // none.
        if (rest.substr(0, 4) == "<!--") {
            skipPast("-->");
        } else if (rest.substr(0, 9) == "<![CDATA[") {
            skipPast("]]>");
        } else if (rest.substr(0, 2) == "<?" || rest.substr(0, 2) == "<!") {
            skipPast(">");
        } else if (rest.substr(0, 2) == "</") {
            // A stray end tag at depth 0 is ignored, because the unsigned counter would wrap to a
            // huge value.
            if (depth) --depth;
            skipPast(">");
        } else {
            // A start tag: to its '>' outside quoted attribute values.
            char quote = 0;
            std::size_t i = at + 1;
            // Inside quotes only the same kind of quote ends the value, so the '>' in <a b="x>y">
            // does not end the tag.
            for (; i < s.size(); ++i) {
                if (quote) {
                    if (s[i] == quote) quote = 0;
                } else if (s[i] == '"' || s[i] == '\'') {
                    quote = s[i];
                } else if (s[i] == '>') {
                    break;
                }
            }
            // A tag cut off by the end of the data ends the scan without a complaint about
            // nesting.
            if (i >= s.size()) break;
            // A self-closing tag never reaches the increment. With a limit of 2, <a><b><c/> passes
            // at depth 2, while <a><b><c> reaches 3 and fails.
            if (s[i - 1] != '/' && ++depth > limit) {
                problem = "its XML elements nest deeper than " + std::to_string(limit) + " levels";
                return false;
            }
            at = i + 1;
        }
    }
    return true;
}

// Brace nesting of an ASCII FBX file (strings and ';' comments skipped).
bool checkFbxTextNesting(const std::vector<std::uint8_t>& bytes, std::size_t limit, std::string& problem) {
    std::size_t depth = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = char(bytes[i]);
        if (c == '"') {
            // Stops on the closing quote, which the outer loop then steps over. Braces inside the
            // string are never seen as blocks.
            while (++i < bytes.size() && bytes[i] != '"') {
            }
        } else if (c == ';') {
            while (i < bytes.size() && bytes[i] != '\n') ++i;
        } else if (c == '{') {
            if (++depth > limit) {
                problem = "its FBX blocks nest deeper than " + std::to_string(limit) + " levels";
                return false;
            }
        } else if (c == '}' && depth) {
            // Surplus closing braces are ignored, which keeps the unsigned depth from wrapping
            // below 0.
            --depth;
        }
    }
    return true;
}

// Expects a value already known not to be finite; any ordinary number would be called infinite.
const char* whatIsWrong(float v) { return std::isnan(v) ? "not a number (NaN)" : "infinite"; }

// The first non-finite component of count vectors, or -1.
template <typename Vector>
long firstNonFinite(const Vector* v, std::size_t count, std::size_t components, float& bad) {
    // Assimp leaves absent arrays null, so no array means nothing to find. bad is written only
    // when an index is returned.
    if (!v) return -1;
    for (std::size_t i = 0; i < count; ++i)
        for (unsigned c = 0; c < components; ++c)
            if (!std::isfinite(v[i][c])) {
                bad = v[i][c];
                return long(i);
            }
    return -1;
}

// Joins the test with the wording of its message, such as: mesh "Body": a position that is
// infinite (vertex 12). It writes to the caller's string by reference, so it must not outlive it.
class NumberCheck {
public:
    explicit NumberCheck(std::string& problem) : problem_(problem) {}

    template <typename Vector>
    bool vectors(const std::string& where, const char* kind, const Vector* v, std::size_t count,
                 std::size_t components, const char* item) {
        float bad = 0.0f;
        const long i = firstNonFinite(v, count, components, bad);
        if (i < 0) return true;
        problem_ = where + ": a " + kind + " that is " + whatIsWrong(bad) + " (" + item + " " + std::to_string(i) + ")";
        return false;
    }

    bool value(const std::string& where, const char* kind, double v) {
        if (std::isfinite(v)) return true;
        // Narrowing is harmless to the wording, because NaN and infinity stay what they are as a
        // float.
        problem_ = where + ": a " + kind + " that is " + whatIsWrong(float(v));
        return false;
    }

private:
    std::string& problem_;
};

// Lets loose floats pass through NumberCheck::vectors as an array of one-component vectors. The
// index is ignored, so it goes with a component count of 1.
struct Vec1 {
    float v;
    float operator[](unsigned) const { return v; }
};

}  // namespace

std::string extensionOf(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    const std::size_t dot = path.find_last_of('.');
    // A dot before the last separator belongs to a folder: "a.b/model" gives nothing, while
    // "a.b/Model.GLB" gives ".glb", dot included.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    std::string ext = path.substr(dot);
    // The unsigned char matters, because std::tolower is undefined for the negative values a plain
    // char may hold.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return ext;
}

// On success json is a view into bytes, not a copy, and is good only as long as that vector is
// unchanged.
bool checkGlbContainer(const std::vector<std::uint8_t>& bytes, std::string_view& json, std::string& problem) {
    // The size test comes first so that the header reads below stay inside the data.
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "glTF", 4) != 0) {
        problem = "it is not a glb file (no glTF header)";
        return false;
    }
    const std::uint32_t version = u32At(bytes, 4), length = u32At(bytes, 8);
    // Has to match exactly, so both a truncated file and one with bytes added at the end are
    // refused.
    if (length != bytes.size()) {
        problem = "its glb header gives a length of " + std::to_string(length) + " bytes, and the file has " +
                  std::to_string(bytes.size());
        return false;
    }
    if (version == 1) {
        // glTF 1.0's binary container: one JSON content, then the buffer.
        const std::uint32_t content = bytes.size() >= 20 ? u32At(bytes, 12) : 0;
        // The short-circuit matters: size() - 20 is unsigned and would wrap for a shorter file.
        if (bytes.size() < 20 || content > bytes.size() - 20) {
            problem = "its glb content length runs past the file's end";
            return false;
        }
        json = std::string_view(reinterpret_cast<const char*>(bytes.data()) + 20, content);
        return true;
    }
    if (version != 2) {
        problem = "it is a glb file of version " + std::to_string(version) + ", which no reader knows";
        return false;
    }
    std::size_t at = 12;
    bool first = true;
    while (at < bytes.size()) {
        if (bytes.size() - at < 8) {
            problem = "its glb file ends inside a chunk header";
            return false;
        }
        const std::uint32_t chunk = u32At(bytes, at), type = u32At(bytes, at + 4);
        // Compares with the bytes that remain rather than adding to at: in a file of 100 bytes a
        // chunk at 12 may hold at most 80. The test above has made sure that the subtraction
        // cannot wrap.
        if (chunk > bytes.size() - at - 8) {
            problem = "a glb chunk of " + std::to_string(chunk) + " bytes at byte " + std::to_string(at) +
                      " runs past the file's end";
            return false;
        }
        // Only the first chunk has its type checked and its contents handed out; later ones are
        // checked for their bounds alone.
        if (first) {
            if (type != 0x4E4F534Au) {  // "JSON"
                problem = "its glb file does not begin with the JSON chunk";
                return false;
            }
            json = std::string_view(reinterpret_cast<const char*>(bytes.data()) + at + 8, chunk);
            first = false;
        }
        at += 8 + std::size_t(chunk);
    }
    // Still set only when the file ends right after its 12-byte header.
    if (first) {
        problem = "its glb file holds no JSON chunk";
        return false;
    }
    return true;
}

// Expects the extension in lower case with its dot, as extensionOf returns it. A format without a
// check of its own passes here.
bool checkSourceBytes(const std::string& extension, const std::vector<std::uint8_t>& bytes, std::string& problem) {
    constexpr std::size_t kNestingSlack = 64;  // levels around a hierarchy in a document
    if (extension == ".glb") {
        std::string_view json;
        return checkGlbContainer(bytes, json, problem) && checkGltfDocument(json, problem);
    }
    if (extension == ".gltf") {
        // Goes by the first bytes over the name: a binary container called .gltf is unpacked like
        // a .glb.
        if (bytes.size() >= 4 && std::memcmp(bytes.data(), "glTF", 4) == 0) {
            std::string_view json;
            return checkGlbContainer(bytes, json, problem) && checkGltfDocument(json, problem);
        }
        return checkGltfDocument(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), problem);
    }
    if (extension == ".dae" || extension == ".xml" || extension == ".x3d" || extension == ".zae")
        return extension == ".zae" || checkXmlNesting(bytes, kMaxHierarchyDepth + kNestingSlack, problem);
    // An empty version means the text form. A binary FBX has no braces to count and falls through
    // to true.
    if (extension == ".fbx" && binaryFbxVersion(bytes).empty())
        return checkFbxTextNesting(bytes, kMaxHierarchyDepth + kNestingSlack, problem);
    return true;
}

std::string binaryFbxVersion(const std::vector<std::uint8_t>& bytes) {
    static const char kMagic[] = "Kaydara FBX Binary  ";
    // The version ends at byte 27, so the size test covers both reads. sizeof counts the
    // terminating null, which the file need not have at that place, hence the - 1.
    if (bytes.size() < 27 || std::memcmp(bytes.data(), kMagic, sizeof kMagic - 1) != 0) return "";
    const std::uint32_t v = u32At(bytes, 23);
    // Turns 7400 into "7.4" and 6100 into "6.1"; the last two digits are dropped.
    return std::to_string(v / 1000) + "." + std::to_string(v % 1000 / 100);
}

bool checkFiniteNumbers(const aiScene& scene, std::string& problem) {
    NumberCheck check(problem);
    for (unsigned i = 0; i < scene.mNumMeshes; ++i) {
        const aiMesh& m = *scene.mMeshes[i];
        const std::string where = "mesh " + quoted(m.mName.C_Str());
        const std::size_t n = m.mNumVertices;
        if (!check.vectors(where, "position", m.mVertices, n, 3, "vertex") ||
            !check.vectors(where, "normal", m.mNormals, n, 3, "vertex"))
            return false;
        // Unused sets are null and pass. Only the components a set declares are tested, so a
        // two-component set is not refused for its third value.
        for (unsigned c = 0; c < AI_MAX_NUMBER_OF_TEXTURECOORDS; ++c)
            if (!check.vectors(where, "texture coordinate", m.mTextureCoords[c], n, m.mNumUVComponents[c], "vertex"))
                return false;
        if (!check.vectors(where, "tangent", m.mTangents, n, 3, "vertex") ||
            !check.vectors(where, "bitangent", m.mBitangents, n, 3, "vertex"))
            return false;
        for (unsigned t = 0; t < m.mNumAnimMeshes; ++t) {
            const aiAnimMesh& a = *m.mAnimMeshes[t];
            const std::string target = where + ", morph target " + std::to_string(t);
            // The smaller count keeps the check within the target's own arrays when its count
            // differs from the mesh's.
            const std::size_t an = std::min<std::size_t>(a.mNumVertices, n);
            if (!check.vectors(target, "position", a.mVertices, an, 3, "vertex") ||
                !check.vectors(target, "normal", a.mNormals, an, 3, "vertex") ||
                !check.value(target, "weight", a.mWeight))
                return false;
        }
    }
    // An explicit stack in place of recursion, so a very deep hierarchy costs heap memory and not
    // call stack.
    std::vector<const aiNode*> open = {scene.mRootNode};
    while (!open.empty()) {
        const aiNode* node = open.back();
        open.pop_back();
        if (!node) continue;
        const aiMatrix4x4& t = node->mTransformation;
        // Row by row, so the element number in a message can be traced back: element 3 is a4, the
        // translation in x.
        const Vec1 rows[16] = {{t.a1}, {t.a2}, {t.a3}, {t.a4}, {t.b1}, {t.b2}, {t.b3}, {t.b4},
                               {t.c1}, {t.c2}, {t.c3}, {t.c4}, {t.d1}, {t.d2}, {t.d3}, {t.d4}};
        if (!check.vectors("node " + quoted(node->mName.C_Str()), "transform", rows, 16, 1, "element")) return false;
        open.insert(open.end(), node->mChildren, node->mChildren + node->mNumChildren);
    }
    for (unsigned i = 0; i < scene.mNumAnimations; ++i) {
        const aiAnimation& a = *scene.mAnimations[i];
        for (unsigned c = 0; c < a.mNumChannels; ++c) {
            const aiNodeAnim& ch = *a.mChannels[c];
            const std::string where = "animation of node " + quoted(ch.mNodeName.C_Str());
            for (unsigned k = 0; k < ch.mNumPositionKeys; ++k)
                if (!check.value(where, "key time", ch.mPositionKeys[k].mTime) ||
                    !check.vectors(where, "key value", &ch.mPositionKeys[k].mValue, 1, 3, "key"))
                    return false;
            for (unsigned k = 0; k < ch.mNumScalingKeys; ++k)
                if (!check.value(where, "key time", ch.mScalingKeys[k].mTime) ||
                    !check.vectors(where, "key value", &ch.mScalingKeys[k].mValue, 1, 3, "key"))
                    return false;
            for (unsigned k = 0; k < ch.mNumRotationKeys; ++k) {
                const aiQuaternion& q = ch.mRotationKeys[k].mValue;
                // The quaternion's parts in the order w, x, y, z, so component 0 in a message is
                // w.
                const Vec1 parts[4] = {{q.w}, {q.x}, {q.y}, {q.z}};
                if (!check.value(where, "key time", ch.mRotationKeys[k].mTime) ||
                    !check.vectors(where, "key value", parts, 4, 1, "component"))
                    return false;
            }
        }
        for (unsigned c = 0; c < a.mNumMorphMeshChannels; ++c) {
            const aiMeshMorphAnim& ch = *a.mMorphMeshChannels[c];
            const std::string where = "morph animation of " + quoted(ch.mName.C_Str());
            for (unsigned k = 0; k < ch.mNumKeys; ++k) {
                if (!check.value(where, "key time", ch.mKeys[k].mTime)) return false;
                for (unsigned w = 0; w < ch.mKeys[k].mNumValuesAndWeights; ++w)
                    if (!check.value(where, "key value", ch.mKeys[k].mWeights[w])) return false;
            }
        }
        if (!check.value("animation " + quoted(a.mName.C_Str()), "ticks per second", a.mTicksPerSecond)) return false;
    }
    for (unsigned i = 0; i < scene.mNumCameras; ++i) {
        const aiCamera& c = *scene.mCameras[i];
        const std::string where = "camera " + quoted(c.mName.C_Str());
        // The order gives the number in the message: 0 is the field of view, 1 the near plane, 2
        // the far plane and 3 the aspect ratio.
        const Vec1 values[] = {{c.mHorizontalFOV}, {c.mClipPlaneNear}, {c.mClipPlaneFar}, {c.mAspect}};
        if (!check.vectors(where, "position", &c.mPosition, 1, 3, "camera") ||
            !check.vectors(where, "direction", &c.mLookAt, 1, 3, "camera") ||
            !check.vectors(where, "up vector", &c.mUp, 1, 3, "camera") ||
            !check.vectors(where, "lens value", values, 4, 1, "value"))
            return false;
    }
    // Covers the position and the diffuse colour, the numbers the scene builder takes from a
    // light.
    for (unsigned i = 0; i < scene.mNumLights; ++i) {
        const aiLight& l = *scene.mLights[i];
        const std::string where = "light " + quoted(l.mName.C_Str());
        if (!check.vectors(where, "position", &l.mPosition, 1, 3, "light") ||
            !check.vectors(where, "colour", &l.mColorDiffuse, 1, 3, "light"))
            return false;
    }
    return true;
}

bool checkHierarchyDepth(const aiNode& root, std::string& problem) {
    // The root counts as level 1, so a node at exactly kMaxHierarchyDepth passes and one below it
    // fails. The walk keeps its own stack, as recursion would itself be exposed to the depth being
    // measured.
    std::vector<std::pair<const aiNode*, std::size_t>> open = {{&root, 1}};
    while (!open.empty()) {
        const auto [node, depth] = open.back();
        open.pop_back();
        if (depth > kMaxHierarchyDepth) {
            problem = "its node hierarchy is deeper than " + std::to_string(kMaxHierarchyDepth) + " levels (node " +
                      quoted(node->mName.C_Str()) + ")";
            return false;
        }
        for (unsigned i = 0; i < node->mNumChildren; ++i)
            if (node->mChildren[i]) open.push_back({node->mChildren[i], depth + 1});
    }
    return true;
}

}  // namespace kelm::assets::import
