/*
 * Turns a Mesh into the flat cache image and back. Encoding checks the names, reserves the exact
 * size and appends the fields through Writer. Decoding is one template over two sources, memory or
 * an open file, which offer the same left and read, so both go through the same checks. It fills a
 * local mesh and moves it to the caller as its last step. Nothing in the format marks its layout,
 * so a change of order or width in encodeMeshCache needs the same change in decode.
 */
#include "scene/mesh_cache.h"

#include <bit>
#include <cstdio>
#include <cstring>

namespace kelm {

static_assert(std::endian::native == std::endian::little, "the cache is little-endian, copied as it lies");
// Lists are copied as one block, so padding inside a vector would shift each one after the first.
static_assert(sizeof(MeshVector) == 12);

namespace {

// Appends to a vector it only refers to and checks nothing itself: encodeMeshCache has to vet
// names and counts before they get here.
class Writer {
public:
    explicit Writer(std::vector<std::uint8_t>& out) : out_(out) {}
    void bytes(const void* data, std::size_t size) {
        const auto* p = static_cast<const std::uint8_t*>(data);
        out_.insert(out_.end(), p, p + size);
    }
    void u32(std::uint32_t v) { bytes(&v, 4); }
    // The text must have passed nameFits, or the copy would run past the field. The zeros from
    // resize end the name: "rock" takes 4 bytes and 252 zeros follow.
    void name(const std::string& text) {
        const std::size_t at = out_.size();
        out_.resize(at + kMeshCacheNameBytes, 0);
        std::memcpy(out_.data() + at, text.data(), text.size());
    }
    void vectors(const std::vector<MeshVector>& list) { bytes(list.data(), list.size() * sizeof(MeshVector)); }

private:
    std::vector<std::uint8_t>& out_;
};

// Sources of the cache's bytes: an image in memory, or a file read block by
// block straight into the mesh's lists. Every read checks what is left.
class BufferSource {
public:
    BufferSource(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    std::size_t left() const { return size_ - at_; }
    // at_ moves only after the check, so it never passes size_ and left() can't wrap below zero.
    bool read(void* into, std::size_t size) {
        if (left() < size) return false;
        // An empty list may hand in a null pointer, which memcpy doesn't allow even for zero
        // bytes.
        if (size) std::memcpy(into, data_ + at_, size);
        at_ += size;
        return true;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

// Reads from the file's current position and counts down the size it was given. The file is
// borrowed and stays open.
class FileSource {
public:
    FileSource(std::FILE* file, std::size_t size) : file_(file), left_(size) {}
    std::size_t left() const { return left_; }
    bool read(void* into, std::size_t size) {
        if (left_ < size) return false;
        if (size && std::fread(into, 1, size, file_) != size) {
            left_ = 0;  // the file shrank under us
            return false;
        }
        left_ -= size;
        return true;
    }

private:
    std::FILE* file_;
    std::size_t left_;
};

// Strictly less than 256 leaves room for the closing zero. A zero inside the name would cut it on
// reading: readName would stop there and lose the rest.
bool nameFits(const std::string& name) {
    return name.size() < kMeshCacheNameBytes && name.find('\0') == std::string::npos;
}

// The search ends with the field, so a name without its zero can't run on into the next field.
// Bytes after the first zero are ignored.
bool readName(const std::uint8_t* field, std::string& name) {
    const void* zero = std::memchr(field, 0, kMeshCacheNameBytes);
    if (!zero) return false;
    name.assign(reinterpret_cast<const char*>(field), static_cast<const std::uint8_t*>(zero) - field);
    return true;
}

template <class Source>
bool readU32(Source& in, std::uint32_t& v) {
    return in.read(&v, 4);
}

// Each list must fit what is left before anything is allocated for it.
template <class Source>
bool readVectors(Source& in, std::uint32_t count, std::vector<MeshVector>& list) {
    // Widened before the multiplication, so a 64-bit size_t holds even the largest count:
    // 4294967295 * 12 is 51539607540.
    const std::size_t bytes = std::size_t(count) * sizeof(MeshVector);
    if (in.left() < bytes) return false;
    list.resize(count);
    return in.read(list.data(), bytes);
}

template <class Source>
bool decode(Source& in, Mesh& mesh, std::string& problem) {
    Mesh result;
    // Stores the reason and returns false, so each check below can leave in one statement.
    auto fail = [&](const std::string& why) {
        problem = why;
        return false;
    };
    std::uint32_t p = 0, n = 0, t = 0;
    if (!readU32(in, p) || !readU32(in, n) || !readU32(in, t)) return fail("shorter than its three counts");
    if (!readVectors(in, p, result.positions)) return fail("shorter than its " + std::to_string(p) + " positions");
    if (!readVectors(in, n, result.normals)) return fail("shorter than its " + std::to_string(n) + " normals");
    if (!readVectors(in, t, result.texcoords)) return fail("shorter than its " + std::to_string(t) + " texcoords");

    std::uint32_t groupCount = 0;
    if (!readU32(in, groupCount)) return fail("ends before the group count");
    constexpr std::size_t kGroupHead = 2 * kMeshCacheNameBytes + 4;
    // A group takes at least 516 bytes (two names and a face count), so the count is held against
    // that minimum before resize allocates. With 1000 bytes left, 1000 / 516 is 1 and a count of 2
    // fails.
    if (groupCount > in.left() / kGroupHead) return fail("shorter than its " + std::to_string(groupCount) + " groups");
    result.groups.resize(groupCount);
    std::uint8_t head[kGroupHead];
    for (std::uint32_t i = 0; i < groupCount; ++i) {
        MeshGroup& g = result.groups[i];
        if (!in.read(head, kGroupHead)) return fail("ends inside group " + std::to_string(i));
        if (!readName(head, g.name) || !readName(head + kMeshCacheNameBytes, g.material))
            return fail("group " + std::to_string(i) + " has a name field without its zero byte");
        std::uint32_t faceCount = 0;
        std::memcpy(&faceCount, head + 2 * kMeshCacheNameBytes, 4);
        const std::size_t bytes = std::size_t(faceCount) * kMeshCacheFaceBytes;
        if (in.left() < bytes)
            return fail("group " + std::to_string(i) + " is shorter than its " + std::to_string(faceCount) + " faces");
        g.faces.resize(faceCount);
        // Faces land directly in the structs, which works because MeshFace is exactly 52 bytes.
        // Their indices are not compared with the lists here; whoever uses them has to do that.
        if (!in.read(g.faces.data(), bytes)) return fail("could not be read to its end");
    }

    std::uint32_t materialCount = 0;
    if (!readU32(in, materialCount)) return fail("ends before the material count");
    if (materialCount > in.left() / kMeshCacheMaterialBytes)
        return fail("shorter than its " + std::to_string(materialCount) + " materials");
    result.materials.resize(materialCount);
    std::uint8_t record[kMeshCacheMaterialBytes];
    for (MeshMaterial& m : result.materials) {
        if (!in.read(record, kMeshCacheMaterialBytes)) return fail("could not be read to its end");
        if (!readName(record, m.name) || !readName(record + kMeshCacheNameBytes, m.texture))
            return fail("a material has a name field without its zero byte");
        // The colours start at byte 512: diffuse there, ambient at 524, specular at 536, ending at
        // 548.
        const std::uint8_t* colours = record + 2 * kMeshCacheNameBytes;
        std::memcpy(m.diffuse.data(), colours, 12);
        std::memcpy(m.ambient.data(), colours + 12, 12);
        std::memcpy(m.specular.data(), colours + 24, 12);
    }
    // With no header to recognise the format by, an exact fit is the last sign that the counts
    // belong to this data.
    if (in.left() != 0) return fail(std::to_string(in.left()) + " bytes after the last material");
    mesh = std::move(result);
    return true;
}

}  // namespace

bool encodeMeshCache(const Mesh& mesh, std::vector<std::uint8_t>& out, std::string& problem) {
    out.clear();
    // Quotes at most 40 characters, so a name of 300 shows its first 40 and "...".
    auto tooLong = [&](const std::string& what, const std::string& name) {
        problem = what + " \"" + name.substr(0, 40) + (name.size() > 40 ? "..." : "") +
                  "\" does not fit the cache's 256-byte name field";
        return false;
    };
    for (const MeshGroup& g : mesh.groups) {
        if (!nameFits(g.name)) return tooLong("group name", g.name);
        if (!nameFits(g.material)) return tooLong("material name", g.material);
    }
    for (const MeshMaterial& m : mesh.materials) {
        if (!nameFits(m.name)) return tooLong("material name", m.name);
        if (!nameFits(m.texture)) return tooLong("texture name", m.texture);
    }
    // The casts below would silently drop the upper bits of a larger count, and the reader would
    // then misplace everything after it.
    if (mesh.positions.size() > UINT32_MAX || mesh.normals.size() > UINT32_MAX || mesh.texcoords.size() > UINT32_MAX ||
        mesh.groups.size() > UINT32_MAX || mesh.materials.size() > UINT32_MAX) {
        problem = "too many elements for 32-bit counts";
        return false;
    }

    // 12 bytes for the three vector counts, 12 per vector, 8 for the group and material counts.
    // Six vectors, one material and one group of two faces give 12 + 72 + 8 + 548 + 516 + 104 =
    // 1260.
    std::size_t size = 12 + 12 * (mesh.positions.size() + mesh.normals.size() + mesh.texcoords.size()) + 8 +
                       kMeshCacheMaterialBytes * mesh.materials.size();
    for (const MeshGroup& g : mesh.groups) size += 2 * kMeshCacheNameBytes + 4 + kMeshCacheFaceBytes * g.faces.size();
    out.reserve(size);

    Writer w(out);
    w.u32(static_cast<std::uint32_t>(mesh.positions.size()));
    w.u32(static_cast<std::uint32_t>(mesh.normals.size()));
    w.u32(static_cast<std::uint32_t>(mesh.texcoords.size()));
    w.vectors(mesh.positions);
    w.vectors(mesh.normals);
    w.vectors(mesh.texcoords);
    w.u32(static_cast<std::uint32_t>(mesh.groups.size()));
    for (const MeshGroup& g : mesh.groups) {
        if (g.faces.size() > UINT32_MAX) {
            // The lists and perhaps earlier groups are already written by now, so out is emptied
            // again to keep the rule that a failure leaves nothing in it.
            out.clear();
            problem = "too many faces for a 32-bit count";
            return false;
        }
        w.name(g.name);
        w.name(g.material);
        w.u32(static_cast<std::uint32_t>(g.faces.size()));
        w.bytes(g.faces.data(), g.faces.size() * sizeof(MeshFace));
    }
    w.u32(static_cast<std::uint32_t>(mesh.materials.size()));
    for (const MeshMaterial& m : mesh.materials) {
        w.name(m.name);
        w.name(m.texture);
        w.bytes(m.diffuse.data(), 12);
        w.bytes(m.ambient.data(), 12);
        w.bytes(m.specular.data(), 12);
    }
    return true;
}

// The data is only needed during the call; the mesh gets its own copies.
bool decodeMeshCache(const std::uint8_t* data, std::size_t size, Mesh& mesh, std::string& problem) {
    BufferSource in(data, size);
    return decode(in, mesh, problem);
}

// The caller positions the file at the cache's first byte and closes it afterwards. Only size
// bytes are considered, so anything beyond them goes unnoticed.
bool readMeshCacheFile(std::FILE* file, std::size_t size, Mesh& mesh, std::string& problem) {
    FileSource in(file, size);
    return decode(in, mesh, problem);
}

}  // namespace kelm
