#include "scene/mesh_cache.h"

#include <bit>
#include <cstring>

namespace kelm {

static_assert(std::endian::native == std::endian::little, "the cache is little-endian, copied as it lies");
static_assert(sizeof(MeshVector) == 12);

namespace {

class Writer {
public:
    explicit Writer(std::vector<std::uint8_t>& out) : out_(out) {}
    void bytes(const void* data, std::size_t size) {
        const auto* p = static_cast<const std::uint8_t*>(data);
        out_.insert(out_.end(), p, p + size);
    }
    void u32(std::uint32_t v) { bytes(&v, 4); }
    void name(const std::string& text) {
        const std::size_t at = out_.size();
        out_.resize(at + kMeshCacheNameBytes, 0);
        std::memcpy(out_.data() + at, text.data(), text.size());
    }
    void vectors(const std::vector<MeshVector>& list) { bytes(list.data(), list.size() * sizeof(MeshVector)); }

private:
    std::vector<std::uint8_t>& out_;
};

// Reads forward through a bounded image; every read checks what is left.
class Reader {
public:
    Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    std::size_t left() const { return size_ - at_; }
    bool u32(std::uint32_t& v) {
        if (left() < 4) return false;
        std::memcpy(&v, data_ + at_, 4);
        at_ += 4;
        return true;
    }
    const std::uint8_t* take(std::size_t size) {
        if (left() < size) return nullptr;
        const std::uint8_t* p = data_ + at_;
        at_ += size;
        return p;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

bool nameFits(const std::string& name) {
    return name.size() < kMeshCacheNameBytes && name.find('\0') == std::string::npos;
}

bool readName(const std::uint8_t* field, std::string& name) {
    const void* zero = std::memchr(field, 0, kMeshCacheNameBytes);
    if (!zero) return false;
    name.assign(reinterpret_cast<const char*>(field), static_cast<const std::uint8_t*>(zero) - field);
    return true;
}

bool readVectors(Reader& in, std::uint32_t count, std::vector<MeshVector>& list) {
    const std::uint8_t* p = in.take(std::size_t(count) * sizeof(MeshVector));
    if (!p) return false;
    list.resize(count);
    if (count) std::memcpy(list.data(), p, std::size_t(count) * sizeof(MeshVector));
    return true;
}

}  // namespace

bool encodeMeshCache(const Mesh& mesh, std::vector<std::uint8_t>& out, std::string& problem) {
    out.clear();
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
    if (mesh.positions.size() > UINT32_MAX || mesh.normals.size() > UINT32_MAX || mesh.texcoords.size() > UINT32_MAX ||
        mesh.groups.size() > UINT32_MAX || mesh.materials.size() > UINT32_MAX) {
        problem = "too many elements for 32-bit counts";
        return false;
    }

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

bool decodeMeshCache(const std::uint8_t* data, std::size_t size, Mesh& mesh, std::string& problem) {
    Reader in(data, size);
    Mesh result;
    auto fail = [&](const std::string& why) {
        problem = why;
        return false;
    };
    std::uint32_t p = 0, n = 0, t = 0;
    if (!in.u32(p) || !in.u32(n) || !in.u32(t)) return fail("shorter than its three counts");
    // Each list must fit what is left before anything is allocated for it.
    if (!readVectors(in, p, result.positions)) return fail("shorter than its " + std::to_string(p) + " positions");
    if (!readVectors(in, n, result.normals)) return fail("shorter than its " + std::to_string(n) + " normals");
    if (!readVectors(in, t, result.texcoords)) return fail("shorter than its " + std::to_string(t) + " texcoords");

    std::uint32_t groupCount = 0;
    if (!in.u32(groupCount)) return fail("ends before the group count");
    constexpr std::size_t kGroupHead = 2 * kMeshCacheNameBytes + 4;
    if (groupCount > in.left() / kGroupHead) return fail("shorter than its " + std::to_string(groupCount) + " groups");
    result.groups.resize(groupCount);
    for (std::uint32_t i = 0; i < groupCount; ++i) {
        MeshGroup& g = result.groups[i];
        const std::uint8_t* head = in.take(kGroupHead);
        if (!head) return fail("ends inside group " + std::to_string(i));
        if (!readName(head, g.name) || !readName(head + kMeshCacheNameBytes, g.material))
            return fail("group " + std::to_string(i) + " has a name field without its zero byte");
        std::uint32_t faceCount = 0;
        std::memcpy(&faceCount, head + 2 * kMeshCacheNameBytes, 4);
        const std::uint8_t* faces = in.take(std::size_t(faceCount) * kMeshCacheFaceBytes);
        if (!faces) return fail("group " + std::to_string(i) + " is shorter than its " + std::to_string(faceCount) + " faces");
        g.faces.resize(faceCount);
        if (faceCount) std::memcpy(g.faces.data(), faces, std::size_t(faceCount) * kMeshCacheFaceBytes);
    }

    std::uint32_t materialCount = 0;
    if (!in.u32(materialCount)) return fail("ends before the material count");
    if (materialCount > in.left() / kMeshCacheMaterialBytes)
        return fail("shorter than its " + std::to_string(materialCount) + " materials");
    result.materials.resize(materialCount);
    for (MeshMaterial& m : result.materials) {
        const std::uint8_t* record = in.take(kMeshCacheMaterialBytes);
        if (!readName(record, m.name) || !readName(record + kMeshCacheNameBytes, m.texture))
            return fail("a material has a name field without its zero byte");
        const std::uint8_t* colours = record + 2 * kMeshCacheNameBytes;
        std::memcpy(m.diffuse.data(), colours, 12);
        std::memcpy(m.ambient.data(), colours + 12, 12);
        std::memcpy(m.specular.data(), colours + 24, 12);
    }
    if (in.left() != 0) return fail(std::to_string(in.left()) + " bytes after the last material");
    mesh = std::move(result);
    return true;
}

}  // namespace kelm
