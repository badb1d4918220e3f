/*
 * Builds a glTF 2.0 document out of JSON fragments and one shared byte buffer. floats() and
 * indices() append their data through view(), which records where the bytes lie, and then add an
 * accessor naming that view. The numbers handed back are positions in append-only lists, so they
 * stay valid as more is added, and a caller puts them into later fragments. document() joins the
 * lists into text at the end, and write() stores that text with the buffer embedded or in a file
 * of its own.
 */
#include "tools/kelm-assets/import/gltf_writer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace kelm::assets {

namespace {

constexpr int kElementArrayBuffer = 34963;
constexpr int kFloat = 5126, kUnsignedInt = 5125;

// components must be 1 to 4, as it picks the array entry directly: 3 reads names[2], "VEC3".
const char* typeName(int components) {
    static const char* const names[] = {"SCALAR", "VEC2", "VEC3", "VEC4"};
    return names[components - 1];
}

// Missing bytes of the last group count as zero and their digits become '='. The two bytes 4D 61
// make v = 4D6100, whose digits 19, 22 and 4 give "TWE=".
std::string base64(const std::vector<std::uint8_t>& in) {
    static const char* const digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((in.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < in.size(); i += 3) {
        const std::uint32_t a = in[i], b = i + 1 < in.size() ? in[i + 1] : 0, c = i + 2 < in.size() ? in[i + 2] : 0;
        const std::uint32_t v = a << 16 | b << 8 | c;
        out += digits[v >> 18 & 63];
        out += digits[v >> 12 & 63];
        out += i + 1 < in.size() ? digits[v >> 6 & 63] : '=';
        out += i + 2 < in.size() ? digits[v & 63] : '=';
    }
    return out;
}

std::string list(const char* key, const std::vector<std::string>& items) {
    // glTF allows no empty top-level arrays, so an empty list leaves out its key too. Otherwise
    // the text starts with a comma and must follow another member.
    if (items.empty()) return "";
    std::string out = ",\n\"" + std::string(key) + "\":[\n";
    for (std::size_t i = 0; i < items.size(); ++i) out += (i ? ",\n" : "") + items[i];
    return out + "\n]";
}

}  // namespace

std::string jsonNumber(float v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", double(v));
    return text;
}

std::string jsonNumbers(const std::vector<float>& v) {
    std::string out = "[";
    for (std::size_t i = 0; i < v.size(); ++i) out += (i ? "," : "") + jsonNumber(v[i]);
    return out + "]";
}

// Padding goes in after the data, so the next view starts on a multiple of 4, as float and 32-bit
// accessors need. byteLength leaves the padding out: 6 bytes at offset 0 record 6, and the next
// view starts at 8.
int GltfWriter::view(const void* data, std::size_t bytes, int target) {
    const std::size_t offset = buffer_.size();
    buffer_.resize(offset + bytes);
    // An empty vector may hand over a null pointer, which memcpy must not get even for zero bytes.
    if (bytes) std::memcpy(buffer_.data() + offset, data, bytes);
    while (buffer_.size() % 4) buffer_.push_back(0);
    std::string json = "{\"buffer\":0,\"byteOffset\":" + std::to_string(offset) +
                       ",\"byteLength\":" + std::to_string(bytes);
    if (target) json += ",\"target\":" + std::to_string(target);
    return add(views_, json + "}");
}

int GltfWriter::floats(const std::vector<float>& values, int components) {
    const std::size_t count = values.size() / std::size_t(components);
    // Animation inputs share this path with vertex data, so no view target.
    const int v = view(values.data(), values.size() * sizeof(float), 0);
    std::vector<float> lo(std::size_t(components), 0.0f), hi(std::size_t(components), 0.0f);
    for (std::size_t i = 0; i < count; ++i)
        for (int c = 0; c < components; ++c) {
            const float x = values[i * std::size_t(components) + std::size_t(c)];
            // The first element sets both bounds, so the zeros they start with never count. Values
            // 1,5,3,2 with 2 components give min [1,2] and max [3,5].
            lo[std::size_t(c)] = i ? std::min(lo[std::size_t(c)], x) : x;
            hi[std::size_t(c)] = i ? std::max(hi[std::size_t(c)], x) : x;
        }
    return add(accessors_, "{\"bufferView\":" + std::to_string(v) + ",\"componentType\":" + std::to_string(kFloat) +
                               ",\"count\":" + std::to_string(count) + ",\"type\":\"" + typeName(components) +
                               "\",\"min\":" + jsonNumbers(lo) + ",\"max\":" + jsonNumbers(hi) + "}");
}

int GltfWriter::indices(const std::vector<std::uint32_t>& values) {
    const int v = view(values.data(), values.size() * sizeof(std::uint32_t), kElementArrayBuffer);
    return add(accessors_, "{\"bufferView\":" + std::to_string(v) + ",\"componentType\":" +
                               std::to_string(kUnsignedInt) + ",\"count\":" + std::to_string(values.size()) +
                               ",\"type\":\"SCALAR\"}");
}

int GltfWriter::texture(const std::string& uri) {
    const int image = add(images_, "{\"uri\":\"" + uri + "\"}");
    return add(textures_, "{\"source\":" + std::to_string(image) + "}");
}

std::string GltfWriter::document(const std::string& binUri) const {
    std::string out = "{\n\"asset\":{\"version\":\"2.0\",\"generator\":\"kelm-assets\"}";
    // Lights sit inside a root extension object, which list() can't write, and glTF wants the
    // extension declared in extensionsUsed.
    if (!lights_.empty()) {
        out += ",\n\"extensionsUsed\":[\"KHR_lights_punctual\"]";
        out += ",\n\"extensions\":{\"KHR_lights_punctual\":{\"lights\":[\n";
        for (std::size_t i = 0; i < lights_.size(); ++i) out += (i ? ",\n" : "") + lights_[i];
        out += "\n]}}";
    }
    out += ",\n\"scene\":0,\n\"scenes\":[{\"nodes\":[";
    for (std::size_t i = 0; i < roots_.size(); ++i) out += (i ? "," : "") + std::to_string(roots_[i]);
    out += "]}]";
    out += list("nodes", nodes_) + list("meshes", meshes_) + list("materials", materials_) +
           list("cameras", cameras_) + list("animations", animations_) + list("images", images_) +
           list("textures", textures_) + list("accessors", accessors_) + list("bufferViews", views_);
    // An empty binUri is the signal to embed the buffer.
    const std::string uri = binUri.empty() ? "data:application/octet-stream;base64," + base64(buffer_) : binUri;
    out += ",\n\"buffers\":[{\"byteLength\":" + std::to_string(buffer_.size()) + ",\"uri\":\"" + uri + "\"}]\n}\n";
    return out;
}

bool GltfWriter::write(const std::string& path, bool embedBuffer) const {
    namespace fs = std::filesystem;
    std::string binUri;
    if (!embedBuffer) {
        // For "out/scene.gltf" the buffer goes to "out/scene.bin", but the document names just
        // "scene.bin", since glTF resolves a relative URI against the document's own folder.
        const fs::path bin = fs::path(path).replace_extension(".bin");
        binUri = bin.filename().string();
        std::ofstream b(bin, std::ios::binary);
        b.write(reinterpret_cast<const char*>(buffer_.data()), std::streamsize(buffer_.size()));
        // Flushing first brings out errors still held back by buffering. On failure the document
        // is not written.
        if (!b.flush()) return false;
    }
    std::ofstream f(path, std::ios::binary);
    f << document(binUri);
    return bool(f.flush());
}

}  // namespace kelm::assets
