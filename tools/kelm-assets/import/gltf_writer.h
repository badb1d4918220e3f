#pragma once
// A small glTF 2.0 writer: packs float and index arrays into one binary buffer
// with their accessors, and takes the rest of the document (nodes, meshes,
// materials, cameras, lights, animations) as JSON object texts, so a caller
// writes what glTF itself would say. The example scene and the importer's
// tests are made with it.
#include <cstdint>
#include <string>
#include <vector>

namespace kelm::assets {

class GltfWriter {
public:
    // A float accessor of count elements of 1 to 4 components (SCALAR, VEC2..4),
    // with its min and max; returns the accessor index.
    int floats(const std::vector<float>& values, int components);
    // An unsigned 32-bit index accessor for triangles.
    int indices(const std::vector<std::uint32_t>& values);

    // Each returns the index of what it added; json is one JSON object.
    int node(const std::string& json) { return add(nodes_, json); }
    int mesh(const std::string& json) { return add(meshes_, json); }
    int material(const std::string& json) { return add(materials_, json); }
    int camera(const std::string& json) { return add(cameras_, json); }
    // A KHR_lights_punctual light.
    int light(const std::string& json) { return add(lights_, json); }
    int animation(const std::string& json) { return add(animations_, json); }
    // An image file beside the document and a texture showing it.
    int texture(const std::string& uri);

    // The scene's root nodes.
    void roots(const std::vector<int>& nodes) { roots_ = nodes; }

    // The document with the buffer as a data URI (embedded), or naming binUri.
    std::string document(const std::string& binUri = "") const;
    const std::vector<std::uint8_t>& buffer() const { return buffer_; }

    // Writes path (.gltf) and, unless embedded, the buffer beside it as
    // <stem>.bin. False when a file cannot be written.
    bool write(const std::string& path, bool embedBuffer) const;

private:
    static int add(std::vector<std::string>& list, const std::string& json) {
        list.push_back(json);
        return int(list.size()) - 1;
    }
    int view(const void* data, std::size_t bytes, int target);

    std::vector<std::uint8_t> buffer_;
    std::vector<std::string> views_, accessors_, nodes_, meshes_, materials_, cameras_, lights_, animations_,
        images_, textures_;
    std::vector<int> roots_;
};

// A JSON number as glTF readers take it ("%.9g": a float round-trips).
std::string jsonNumber(float v);
// "[a,b,c]" of numbers.
std::string jsonNumbers(const std::vector<float>& v);

}  // namespace kelm::assets
