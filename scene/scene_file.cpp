/*
 * Converts scenes between their binary file form and linked memory. Reading runs in three stages:
 * the whole file is loaded through the archive access, parseScene checks and decodes the bytes
 * into a SceneContent, and linkScene turns names into pointers and hands out a Scene that owns the
 * arrays. Counts are checked against the bytes left before anything is sized by them, and a failed
 * parse leaves the caller's content as it was. encodeScene writes the same field order back, so a
 * change to the layout has to be made on both sides.
 */
#include "scene/scene_file.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <unordered_map>

#include "archive/protected_access.h"
#include "platform/byte_reader.h"
#include "platform/byte_writer.h"
#include "platform/debug_output.h"
#include "platform/file_io.h"
#include "platform/run_failures.h"

namespace kelm {

namespace {

// Smallest object block: three names and four counts, all of them zero.
constexpr std::uint64_t kMinObjectBytes = 3 * kSceneNameBytes + 16;
// Bytes per vertex and frame: position, texture coordinate and normal.
constexpr std::uint64_t kVertexBytes = 12 + 8 + 12;
// Objects become children of every object of their parent's name; a damaged
// file that names thousands alike would ask for billions of links.
constexpr std::uint64_t kChildLinksMax = std::uint64_t(1) << 22;

// The shared field reader plus the fixed-size name fields of scene files.
class Reader : public ByteReader {
public:
    using ByteReader::ByteReader;

    // A 256-byte field holding text up to its first zero byte.
    bool name(std::string& out) {
        // peek leaves the position alone, so a field that fails the test is not consumed; take
        // moves past it only after the text has been copied.
        const std::uint8_t* p = peek(kSceneNameBytes);
        if (!p) return false;
        const void* zero = std::memchr(p, 0, kSceneNameBytes);
        if (!zero) return false;
        // Whatever follows the first zero byte is skipped and does not survive a read and rewrite.
        out.assign(reinterpret_cast<const char*>(p), static_cast<const std::uint8_t*>(zero) - p);
        take(kSceneNameBytes);
        return true;
    }
    // Lets Parse::name tell a field without a terminator from a file that is too short, before it
    // reads the name.
    bool hasZeroInName() const {
        const std::uint8_t* p = peek(kSceneNameBytes);
        return p && std::memchr(p, 0, kSceneNameBytes) != nullptr;
    }
};

// Reads one record at a time and turns the first failure into a message with its place in the
// file. Each step returns false on failure and callers stop at once, so the message is not
// overwritten by a later one.
class Parse {
public:
    // Both are held by reference and must outlive this object; parseScene goes on reading through
    // the same Reader, so the two share one position.
    Parse(Reader& in, std::string& problem) : in_(in), problem_(problem) {}

    bool fail(const std::string& text) {
        problem_ = text;
        return false;
    }
    bool endsEarly(const std::string& what) {
        return fail("file ends early at byte " + std::to_string(in_.offset()) + " (" + what + ")");
    }
    // A count whose items take at least itemBytes each must fit in what is left.
    bool count(std::uint32_t& n, std::uint64_t itemBytes, const std::string& what) {
        if (!in_.u32(n)) return endsEarly(what);
        // The product is formed in 64 bits, so a large 32-bit count cannot wrap around and pass.
        // With 1000 bytes left, an object count of 2 fails, because two objects need at least 2 x
        // 784 = 1568.
        if (std::uint64_t(n) * itemBytes > in_.remaining())
            return fail(what + " " + std::to_string(n) + " is more than the remaining " +
                        std::to_string(in_.remaining()) + " bytes can hold");
        return true;
    }
    bool name(std::string& out, const std::string& what) {
        // The length is tested first, because hasZeroInName also gives false when too few bytes
        // are left and the message would then blame a missing zero byte.
        if (in_.remaining() < kSceneNameBytes) return endsEarly(what);
        if (!in_.hasZeroInName()) return fail(what + " at byte " + std::to_string(in_.offset()) +
                                              " has no zero byte in its " + std::to_string(kSceneNameBytes) +
                                              " bytes");
        return in_.name(out);
    }

    // Fields are read strictly in file order: names, transform keys, vertex frame numbers, vertex
    // arrays, indices. On failure o is left partly filled, which is harmless because parseScene
    // then discards the whole content.
    bool object(SceneObject& o, std::uint32_t index) {
        const std::string of = " of object " + std::to_string(index);
        if (!name(o.name, "name" + of) || !name(o.parent, "parent name" + of) ||
            !name(o.materialName, "material name" + of))
            return false;

        std::uint32_t keys = 0;
        if (!count(keys, kSceneObjectKeyBytes, "transform key count" + of)) return false;
        o.keys.resize(keys);
        for (ObjectKey& k : o.keys) {
            // Sizes were checked above, so these reads cannot run short.
            in_.f32(k.frame);
            in_.f32s(k.translation, 3);
            in_.f32s(k.pivot, 3);
            in_.f32s(k.rotation, 3);
            in_.u8(k.visible);
        }

        std::uint32_t frames = 0;
        if (!count(frames, 4, "vertex frame count" + of)) return false;
        o.frameNumbers.resize(frames);
        in_.f32s(o.frameNumbers.data(), frames);

        std::uint32_t vertices = 0;
        if (!in_.u32(vertices)) return endsEarly("vertex count" + of);
        // Without vertex frames the arrays hold no bytes: an object without geometry.
        if (vertices != 0 && frames != 0) {
            // frames x vertices x 32 could pass any integer width; divide instead.
            if (vertices > in_.remaining() / (kVertexBytes * frames))
                return fail("vertex count " + std::to_string(vertices) + " in " + std::to_string(frames) +
                            " frames" + of + " is more than the remaining " + std::to_string(in_.remaining()) +
                            " bytes can hold");
            // The test above proved that n x 32 bytes are left, so the three arrays fit and their
            // reads cannot run short. For example, 640 bytes left with 2 frames allow at most 640
            // / 64 = 10 vertices.
            const std::size_t n = std::size_t(frames) * vertices;
            // The file holds all positions of all frames, then all texture coordinates, then all
            // normals; they are not interleaved by vertex or frame.
            o.positions.resize(n * 3);
            o.texcoords.resize(n * 2);
            o.normals.resize(n * 3);
            in_.f32s(o.positions.data(), n * 3);
            in_.f32s(o.texcoords.data(), n * 2);
            in_.f32s(o.normals.data(), n * 3);
        }
        // Kept even when there are no frames; hasGeometry then reports nothing to draw, and the
        // indices are still checked against this number.
        o.vertexCount = vertices;

        std::uint32_t indices = 0;
        if (!count(indices, 4, "index count" + of)) return false;
        o.indices.resize(indices);
        for (std::uint32_t i = 0; i < indices; ++i) {
            in_.u32(o.indices[i]);
            // Drawing and blending can then use an index without a range check of their own. With
            // 0 vertices even index 0 is refused, so such an object must have an empty index list.
            if (o.indices[i] >= vertices)
                return fail("index " + std::to_string(i) + of + " is " + std::to_string(o.indices[i]) +
                            ", not below the vertex count " + std::to_string(vertices));
        }
        return true;
    }

    bool material(SceneMaterial& m, std::uint32_t index) {
        const std::string of = " of material " + std::to_string(index);
        if (!name(m.name, "name" + of)) return false;
        // The record size less both names covers the eight floats and two clamp bytes read next.
        // The first name is already consumed, and the texture name checks its own length.
        if (in_.remaining() < kSceneMaterialBytes - 2 * kSceneNameBytes) return endsEarly("material " + std::to_string(index));
        in_.f32s(m.diffuse, 3);
        in_.f32s(m.specular, 3);
        in_.f32(m.transparency);
        in_.f32(m.roughness);
        in_.u8(m.clampU);
        in_.u8(m.clampV);
        return name(m.texture, "texture name" + of);
    }

private:
    Reader& in_;
    std::string& problem_;
};

void writeU32(std::vector<std::uint8_t>& out, std::uint32_t v) { appendU32Le(out, v); }

void writeF32(std::vector<std::uint8_t>& out, const float* v, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) appendF32Le(out, v[i]);
}

void writeName(std::vector<std::uint8_t>& out, const std::string& text) {
    // Text is cut at 255 bytes so that the field keeps at least one zero byte, without which the
    // parser would refuse it. Two long names that differ only after that point become equal in the
    // file.
    const std::size_t used = std::min(text.size(), kSceneNameBytes - 1);
    const std::size_t start = out.size();
    // The zero fill supplies both the terminator and the padding.
    out.resize(start + kSceneNameBytes, 0);
    std::memcpy(out.data() + start, text.data(), used);
}

// Narrows without a check, so callers must keep their lists below 2^32 entries.
std::uint32_t count32(std::size_t n) { return static_cast<std::uint32_t>(n); }

}  // namespace

// Decodes into a local SceneContent and moves it out only after every check has passed, so content
// is untouched on failure. The result holds names only; children and materials are connected later
// by linkScene.
bool parseScene(const std::uint8_t* data, std::size_t size, SceneContent& content, std::string& problem) {
    Reader in(data, size);
    Parse p(in, problem);
    SceneContent c;

    std::uint32_t objects = 0;
    // Uses the smallest possible object, so this only bounds the list; each object then checks its
    // own variable parts.
    if (!p.count(objects, kMinObjectBytes, "object count")) return false;
    c.objects.resize(objects);
    for (std::uint32_t i = 0; i < objects; ++i)
        if (!p.object(c.objects[i], i)) return false;

    std::uint32_t materials = 0;
    if (!p.count(materials, kSceneMaterialBytes, "material count")) return false;
    c.materials.resize(materials);
    for (std::uint32_t i = 0; i < materials; ++i)
        if (!p.material(c.materials[i], i)) return false;

    std::uint32_t cameraKeys = 0;
    if (!p.count(cameraKeys, kSceneCameraKeyBytes, "camera key count")) return false;
    c.cameraKeys.resize(cameraKeys);
    // The count check covered whole keys, so these reads need no tests of their own.
    for (CameraKey& k : c.cameraKeys) {
        in.f32(k.unused);
        in.f32s(k.position, 3);
        in.f32s(k.direction, 3);
        in.f32s(k.up, 3);
        in.f32(k.horizontalFov);
        in.f32(k.verticalFov);
        in.f32(k.nearPlane);
        in.f32(k.farPlane);
    }

    std::uint32_t lights[2] = {0, 0};
    // Both light counts stand before the keys of either track, unlike the other lists, so they are
    // read and checked as a pair.
    if (!in.u32(lights[0])) return p.endsEarly("light 0 key count");
    if (!in.u32(lights[1])) return p.endsEarly("light 1 key count");
    // Widened before the addition, so two large counts cannot wrap to a small sum.
    if ((std::uint64_t(lights[0]) + lights[1]) * kSceneLightKeyBytes > in.remaining())
        return p.fail("light key counts " + std::to_string(lights[0]) + " and " + std::to_string(lights[1]) +
                      " are more than the remaining " + std::to_string(in.remaining()) + " bytes can hold");
    for (int l = 0; l < 2; ++l) {
        c.lightKeys[l].resize(lights[l]);
        for (LightKey& k : c.lightKeys[l]) {
            in.f32(k.unused);
            in.f32s(k.position, 3);
            in.f32s(k.colour, 3);
            in.f32(k.intensity);
        }
    }

    // Bytes past the last light key mean the counts do not describe this file.
    if (in.remaining() != 0)
        return p.fail(std::to_string(in.remaining()) + (in.remaining() == 1 ? " byte" : " bytes") +
                      " after the last light key");

    // Count the links the hierarchy will need before any are made.
    std::unordered_map<std::string_view, std::uint64_t> childrenOf;
    // The views point into the names in c.objects, which must not change while the map is in use.
    for (const SceneObject& o : c.objects) ++childrenOf[o.parent];
    std::uint64_t links = 0;
    for (const SceneObject& o : c.objects) {
        // Every object bearing a name takes all children naming it, so duplicates multiply: 3000
        // objects that share one name and give it as their parent need 3000 x 3000 = 9,000,000
        // links, above the limit of 4,194,304. An object naming itself is counted too, although
        // linkScene skips that link, so the sum is never too low.
        auto it = childrenOf.find(o.name);
        if (it != childrenOf.end()) links += it->second;
    }
    if (links > kChildLinksMax)
        return p.fail("the parent names make " + std::to_string(links) + " child links, more than " +
                      std::to_string(kChildLinksMax));

    content = std::move(c);
    return true;
}

// Takes the content over and resolves names to pointers into its vectors. Those vectors must not
// grow or shrink afterwards, or the pointers in the Scene, the child lists and the material links
// would dangle.
Scene linkScene(SceneContent&& source) {
    auto content = std::make_shared<SceneContent>(std::move(source));
    std::vector<SceneObject>& objects = content->objects;

    // Grouping by parent name first makes linking one lookup per object instead of a comparison of
    // all pairs.
    std::unordered_map<std::string_view, std::vector<std::uint32_t>> byParent;
    for (std::uint32_t i = 0; i < objects.size(); ++i) byParent[objects[i].parent].push_back(i);
    for (std::uint32_t i = 0; i < objects.size(); ++i) {
        SceneObject& o = objects[i];
        // Cleared first, so content that was linked before does not collect its children twice.
        o.children.clear();
        // Objects of equal name each get the full list, so one child can hang under several
        // parents. An object is kept out of its own list, but longer cycles remain and walks have
        // to guard against them.
        auto it = byParent.find(o.name);
        if (it != byParent.end())
            for (std::uint32_t j : it->second)
                if (j != i) o.children.push_back(&objects[j]);
        o.childCount = count32(o.children.size());
    }

    std::unordered_map<std::string_view, SceneMaterial*> byName;
    for (SceneMaterial& m : content->materials) byName[m.name] = &m;  // the later one wins
    for (SceneObject& o : objects) {
        auto it = byName.find(o.materialName);
        // A name without a match gives null, so users of the object must allow for a missing
        // material.
        o.material = it == byName.end() ? nullptr : it->second;
    }

    Scene scene;
    scene.objectCount = count32(objects.size());
    scene.materialCount = count32(content->materials.size());
    scene.cameraKeyCount = count32(content->cameraKeys.size());
    scene.objects = objects.empty() ? nullptr : objects.data();
    scene.materials = content->materials.empty() ? nullptr : content->materials.data();
    scene.cameraKeys = content->cameraKeys.empty() ? nullptr : content->cameraKeys.data();
    for (int l = 0; l < 2; ++l) {
        scene.lightKeyCount[l] = count32(content->lightKeys[l].size());
        scene.lightKeys[l] = content->lightKeys[l].empty() ? nullptr : content->lightKeys[l].data();
    }
    // Moving the shared pointer does not move the SceneContent, so the raw pointers set above stay
    // valid for as long as any copy of the Scene holds it.
    scene.content = std::move(content);
    return scene;
}

// Loads and links a scene, reporting any failure itself and then returning an empty Scene, whose
// root() is null.
Scene readScene(const std::string& path) {
    const ProtectedAccessResult access = protectedAccess(path, "rb");

    std::error_code sizeError;
    // Asked after protectedAccess, which may first have to extract the file, and before the
    // extracted copy is deleted. If the size cannot be had, the read below decides.
    const std::uintmax_t size = std::filesystem::file_size(path, sizeError);
    const bool tooLarge = !sizeError && size > kSceneFileMaxBytes;
    std::vector<std::uint8_t> bytes;
    // The size limit is passed on as well, since the size query may have failed.
    const bool loaded = !tooLarge && access.openable && readWholeFile(path, bytes, kSceneFileMaxBytes);
    // Done before any return, so an extracted copy is removed whether or not loading worked; from
    // here on only bytes is used.
    if (access.extracted) deleteExtractedCopy(path);
    if (!loaded) {
        // Tested first so that an oversized file is named as such; the read was skipped for it and
        // would otherwise be reported as unreadable.
        if (tooLarge)
            reportFileFailure(path, "Scene file " + path + ": larger than " + std::to_string(kSceneFileMaxBytes) +
                                        " bytes\n");
        else if (!access.openable)
            reportUnavailable(path, access, "Scene file ");
        else
            reportFileFailure(path, "Scene file " + path + ": cannot be read\n");
        return Scene();
    }

    SceneContent content;
    std::string problem;
    if (!parseScene(bytes.data(), bytes.size(), content, problem)) {
        reportFileFailure(path, "Scene file " + path + ": " + problem + "\n");
        return Scene();
    }
    return linkScene(std::move(content));
}

// The same load for callers that handle failure themselves: the reason goes into problem, nothing
// is reported from here, and scene keeps its old value unless everything succeeds.
bool readSceneFile(const std::string& path, Scene& scene, std::string& problem) {
    const ProtectedAccessResult access = protectedAccess(path, "rb");
    std::vector<std::uint8_t> bytes;
    const bool read = access.openable && readWholeFile(path, bytes, kSceneFileMaxBytes);
    if (access.extracted) deleteExtractedCopy(path);
    if (!access.openable) {
        // Passes on the archive's own reason, which says more than a failed read could.
        problem = access.problem;
        return false;
    }
    if (!read) {
        problem = "cannot be read, or is larger than " + std::to_string(kSceneFileMaxBytes) + " bytes";
        return false;
    }
    SceneContent content;
    if (!parseScene(bytes.data(), bytes.size(), content, problem)) return false;
    scene = linkScene(std::move(content));
    return true;
}

// Writes the fields in the order parseScene reads them. Nothing is validated here, so content that
// breaks the parser's rules, such as an index beyond the vertex count, still encodes but will not
// read back.
std::vector<std::uint8_t> encodeScene(const SceneContent& c) {
    std::vector<std::uint8_t> out;
    writeU32(out, count32(c.objects.size()));
    for (const SceneObject& o : c.objects) {
        writeName(out, o.name);
        writeName(out, o.parent);
        writeName(out, o.materialName);
        writeU32(out, count32(o.keys.size()));
        for (const ObjectKey& k : o.keys) {
            writeF32(out, &k.frame, 1);
            writeF32(out, k.translation, 3);
            writeF32(out, k.pivot, 3);
            writeF32(out, k.rotation, 3);
            out.push_back(k.visible);
        }
        writeU32(out, count32(o.frameNumbers.size()));
        writeF32(out, o.frameNumbers.data(), o.frameNumbers.size());
        writeU32(out, o.vertexCount);
        // The arrays go out at their actual sizes, so they must hold frames x vertexCount x 3, 2
        // and 3 floats. Otherwise the parser, which derives the sizes from the two counts, would
        // take the following bytes for the wrong fields. Without frames they must be empty.
        if (o.vertexCount != 0) {
            writeF32(out, o.positions.data(), o.positions.size());
            writeF32(out, o.texcoords.data(), o.texcoords.size());
            writeF32(out, o.normals.data(), o.normals.size());
        }
        writeU32(out, count32(o.indices.size()));
        for (std::uint32_t i : o.indices) writeU32(out, i);
    }
    writeU32(out, count32(c.materials.size()));
    for (const SceneMaterial& m : c.materials) {
        writeName(out, m.name);
        writeF32(out, m.diffuse, 3);
        writeF32(out, m.specular, 3);
        writeF32(out, &m.transparency, 1);
        writeF32(out, &m.roughness, 1);
        out.push_back(m.clampU);
        out.push_back(m.clampV);
        writeName(out, m.texture);
    }
    writeU32(out, count32(c.cameraKeys.size()));
    for (const CameraKey& k : c.cameraKeys) {
        writeF32(out, &k.unused, 1);
        writeF32(out, k.position, 3);
        writeF32(out, k.direction, 3);
        writeF32(out, k.up, 3);
        writeF32(out, &k.horizontalFov, 1);
        writeF32(out, &k.verticalFov, 1);
        writeF32(out, &k.nearPlane, 1);
        writeF32(out, &k.farPlane, 1);
    }
    // Both counts come before either track's keys, as the parser expects.
    writeU32(out, count32(c.lightKeys[0].size()));
    writeU32(out, count32(c.lightKeys[1].size()));
    for (int l = 0; l < 2; ++l)
        for (const LightKey& k : c.lightKeys[l]) {
            writeF32(out, &k.unused, 1);
            writeF32(out, k.position, 3);
            writeF32(out, k.colour, 3);
            writeF32(out, &k.intensity, 1);
        }
    return out;
}

}  // namespace kelm
