// Materials of an imported scene and the textures they name. The scene shader
// colours a surface by its texture alone, so a diffuse colour other than white
// is multiplied into the texture (or becomes a small texture of that colour).
// Light maps go beside the colour texture as "<name>.light", as the renderer
// looks for them; normal maps are read here and baked once the objects are
// known (normal_bake.cpp).
#include <IL/il.h>
#include <assimp/GltfMaterial.h>
#include <assimp/material.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <set>

#include "platform/file_io.h"
#include "platform/png_writer.h"
#include "scene/scene_file.h"
#include "tools/kelm-assets/import/import_parts.h"

namespace fs = std::filesystem;

namespace kelm::assets::import {

namespace {

constexpr std::size_t kTextureMaxBytes = std::size_t(256) << 20;

// A texture's file contents and the file name it came with.
struct Source {
    std::vector<std::uint8_t> bytes;
    std::string fileName;
};

std::string inQuotes(const std::string& s) { return "\"" + s + "\""; }

// Letters, digits and "-_." only: names become file names.
std::string fileSafe(const std::string& s) {
    std::string out;
    for (char c : s) out += std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.' ? c : '_';
    return out.empty() || out[0] == '.' ? "t" + out : out;
}

}  // namespace

bool decodePicture(const std::vector<std::uint8_t>& bytes, Picture& out) {
    ILuint id = 0;
    ilGenImages(1, &id);
    ilBindImage(id);
    bool ok = ilLoadL(IL_TYPE_UNKNOWN, bytes.data(), ILuint(bytes.size())) == IL_TRUE;
    if (ok) {
        out.width = ilGetInteger(IL_IMAGE_WIDTH);
        out.height = ilGetInteger(IL_IMAGE_HEIGHT);
        ok = out.width > 0 && out.height > 0;
    }
    if (ok) {
        out.pixels.assign(std::size_t(out.width) * std::size_t(out.height) * 4, 0);
        ok = ilCopyPixels(0, 0, 0, ILuint(out.width), ILuint(out.height), 1, IL_RGBA, IL_UNSIGNED_BYTE,
                          out.pixels.data()) != 0;
        if (ok && ilGetInteger(IL_IMAGE_ORIGIN) == IL_ORIGIN_LOWER_LEFT) {
            const std::size_t row = std::size_t(out.width) * 4;
            for (int y = 0; y < out.height / 2; ++y)
                std::swap_ranges(out.pixels.begin() + std::ptrdiff_t(row * std::size_t(y)),
                                 out.pixels.begin() + std::ptrdiff_t(row * std::size_t(y + 1)),
                                 out.pixels.begin() + std::ptrdiff_t(row * std::size_t(out.height - 1 - y)));
        }
    }
    ilDeleteImages(1, &id);
    while (ilGetError() != IL_NO_ERROR) {
    }
    return ok;
}

namespace {

class Textures {
public:
    Textures(const aiScene& scene, TextureOutput& out, Notes& notes) : scene_(scene), out_(out), notes_(notes) {}

    // The texture of slot type, index 0, of a material; false when it has none
    // or its file cannot be found where the path rule lets it be read.
    bool find(const aiMaterial& m, aiTextureType type, Source& src) {
        aiString path;
        if (m.GetTexture(type, 0, &path) != AI_SUCCESS || path.length == 0) return false;
        const std::string text = path.C_Str();
        if (const aiTexture* t = scene_.GetEmbeddedTexture(path.C_Str())) return embedded(*t, text, src);
        const FoundFile found = out_.folders ? findSourceFile(*out_.folders, text) : FoundFile{};
        if (!found.path.empty() && readWholeFile(found.path.string(), src.bytes, kTextureMaxBytes)) {
            src.fileName = found.path.filename().string();
            if (found.byName)
                notes_.add("textures by name", "texture paths outside the source's folder or not found there, "
                           "taken by file name from beside it or from --textures", inQuotes(text));
            return true;
        }
        notes_.add("missing textures", "texture files not found in the source's folder or --textures, left out",
                   inQuotes(text), NoteExamples::Every);
        return false;
    }

    // Keeps bytes as name in the texture folder, or finds them kept already.
    // Returns the texture name for the scene file.
    std::string put(const std::string& wanted, const std::vector<std::uint8_t>& bytes) {
        const std::string key = wanted + '\n' + std::string(bytes.begin(), bytes.end());
        auto it = written_.find(key);
        if (it != written_.end()) return it->second;
        const std::string name = fileName(wanted);
        out_.files.push_back({name, bytes});
        written_.emplace(key, out_.prefix + name);
        return out_.prefix + name;
    }

    // A second file under an exact name (a light map beside its colour map).
    void putExact(const std::string& sceneName, const std::vector<std::uint8_t>& bytes) {
        out_.files.push_back({sceneName.substr(out_.prefix.size()), bytes});
    }

private:
    bool embedded(const aiTexture& t, const std::string& reference, Source& src) {
        const std::string given = t.mFilename.length ? fs::path(t.mFilename.C_Str()).stem().string() : "";
        const std::string stem = fileSafe(given.empty() ? "embedded" + std::to_string(embeddedCount_) : given);
        ++embeddedCount_;
        notes_.add("embedded textures", "textures inside the source file, written out as files", inQuotes(reference));
        if (t.mHeight == 0) {
            const auto* p = reinterpret_cast<const std::uint8_t*>(t.pcData);
            src.bytes.assign(p, p + t.mWidth);
            const std::string hint = fileSafe(t.achFormatHint[0] ? t.achFormatHint : "png");
            src.fileName = stem + "." + hint;
            return true;
        }
        std::vector<std::uint8_t> rgba(std::size_t(t.mWidth) * t.mHeight * 4);
        for (std::size_t i = 0; i < std::size_t(t.mWidth) * t.mHeight; ++i) {
            const aiTexel& x = t.pcData[i];
            rgba[i * 4] = x.r;
            rgba[i * 4 + 1] = x.g;
            rgba[i * 4 + 2] = x.b;
            rgba[i * 4 + 3] = x.a;
        }
        src.fileName = stem + ".png";
        return encodePng(int(t.mWidth), int(t.mHeight), 4, rgba.data(), src.bytes);
    }

    std::string fileName(const std::string& wanted) {
        std::string safe = fileSafe(wanted);
        // The light map's name must fit the name field too.
        const std::size_t room = kSceneNameBytes - 1 - out_.prefix.size() - 16;
        if (safe.size() > room) safe = safe.substr(safe.size() - room);
        std::string name = safe;
        for (int n = 2; taken_.count(name); ++n) {
            const fs::path p(safe);
            name = p.stem().string() + "-" + std::to_string(n) + p.extension().string();
        }
        taken_.insert(name);
        return name;
    }

    const aiScene& scene_;
    TextureOutput& out_;
    Notes& notes_;
    int embeddedCount_ = 0;
    std::map<std::string, std::string> written_;
    std::set<std::string> taken_;
};

// An RGBA texture puts its objects into the blended pass: keep alpha only
// where the picture has some. Returns the channel count left.
int opaqueToRgb(Picture& p) {
    const std::size_t n = p.pixels.size() / 4;
    for (std::size_t i = 0; i < n; ++i)
        if (p.pixels[i * 4 + 3] != 255) return 4;
    for (std::size_t i = 0; i < n; ++i)
        for (int c = 0; c < 3; ++c) p.pixels[i * 3 + std::size_t(c)] = p.pixels[i * 4 + std::size_t(c)];
    p.pixels.resize(n * 3);
    return 3;
}

float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

// Diffuse and specular colour, roughness and transparency, from the classic
// keys or the physically based ones.
void readSurface(const aiMaterial& m, SceneMaterial& sm) {
    aiColor4D diffuse(1, 1, 1, 1);
    m.Get(AI_MATKEY_COLOR_DIFFUSE, diffuse);
    const float d[3] = {clamp01(diffuse.r), clamp01(diffuse.g), clamp01(diffuse.b)};
    std::copy(d, d + 3, sm.diffuse);

    float metallic = 0.0f;
    const bool pbr = m.Get(AI_MATKEY_METALLIC_FACTOR, metallic) == AI_SUCCESS;
    aiColor3D specular(0, 0, 0);
    if (m.Get(AI_MATKEY_COLOR_SPECULAR, specular) == AI_SUCCESS) {
        float strength = 1.0f;
        m.Get(AI_MATKEY_SHININESS_STRENGTH, strength);
        specular = specular * strength;
        sm.specular[0] = clamp01(specular.r);
        sm.specular[1] = clamp01(specular.g);
        sm.specular[2] = clamp01(specular.b);
    } else if (pbr) {
        // Metals reflect in their own colour, everything else about 4%.
        for (int c = 0; c < 3; ++c) sm.specular[c] = clamp01(0.04f * (1.0f - metallic) + metallic * d[c]);
    }
    // A physically based material's roughness is its own; elsewhere the
    // Phong exponent is (FBX's roughness is Assimp's guess from it).
    float roughness = 1.0f, shininess = 0.0f;
    if (pbr && m.Get(AI_MATKEY_ROUGHNESS_FACTOR, roughness) == AI_SUCCESS)
        sm.roughness = clamp01(roughness);
    else if (m.Get(AI_MATKEY_SHININESS, shininess) == AI_SUCCESS && shininess > 0.0f)
        sm.roughness = clamp01(1.0f - (shininess - 12.0f) / 52.0f);  // the renderer's exponent rule, inverted
    else if (m.Get(AI_MATKEY_ROUGHNESS_FACTOR, roughness) == AI_SUCCESS)
        sm.roughness = clamp01(roughness);

    float opacity = 1.0f;
    m.Get(AI_MATKEY_OPACITY, opacity);
    aiString alphaMode;
    // glTF's OPAQUE ignores alpha; MASK cuts by it, which the renderer does not.
    if (m.Get("$mat.gltf.alphaMode", 0, 0, alphaMode) == AI_SUCCESS && std::strcmp(alphaMode.C_Str(), "BLEND") != 0)
        opacity = 1.0f;
    sm.transparency = clamp01(1.0f - opacity);
}

// The texture coordinate set a material's first texture of a kind uses.
// Assimp stores it as an int: a read into any other type fails and would
// leave 0.
int coordinateSet(const aiMaterial& m, aiTextureType type) {
    int set = 0;
    m.Get(AI_MATKEY_UVWSRC(type, 0), set);
    return set;
}

// How the colour texture repeats, and a note when it is on another
// coordinate set than the first.
void readTextureMapping(const aiMaterial& m, SceneMaterial& sm, Notes& notes) {
    int mapU = aiTextureMapMode_Wrap, mapV = aiTextureMapMode_Wrap;
    m.Get(AI_MATKEY_MAPPINGMODE_U(aiTextureType_DIFFUSE, 0), mapU);
    m.Get(AI_MATKEY_MAPPINGMODE_V(aiTextureType_DIFFUSE, 0), mapV);
    sm.clampU = mapU == aiTextureMapMode_Clamp || mapU == aiTextureMapMode_Decal;
    sm.clampV = mapV == aiTextureMapMode_Clamp || mapV == aiTextureMapMode_Decal;
    if (coordinateSet(m, aiTextureType_DIFFUSE) != 0)
        notes.add("colour texture coordinate sets", "colour textures on a texture coordinate set other than the first, "
                  "shown with the first", inQuotes(sm.name));
}

// A tangent-space normal map, decoded for the bake; false when the material
// has none that can be used.
bool readNormalMap(const aiMaterial& m, Textures& textures, const SceneMaterial& sm, TangentMap& map, Notes& notes) {
    Source src;
    if (!textures.find(m, aiTextureType_NORMALS, src)) return false;
    if (coordinateSet(m, aiTextureType_NORMALS) != 0) {
        notes.add("normal map coordinate sets", "normal maps on a texture coordinate set other than the first, "
                  "left out", inQuotes(sm.name));
        return false;
    }
    if (!decodePicture(src.bytes, map.picture)) {
        notes.add("unreadable normal maps", "normal maps that could not be decoded, left out",
                  inQuotes(src.fileName));
        map.picture = {};
        return false;
    }
    m.Get(AI_MATKEY_GLTF_TEXTURE_SCALE(aiTextureType_NORMALS, 0), map.strength);
    return true;
}

// The material's one texture: its colour texture as it is when the diffuse
// colour is white, else the colour texture tinted by the diffuse colour, and
// without a colour texture a small plain one of the diffuse colour, white
// included (the renderer draws every surface through its texture, and its
// fallback for none may be a clear one); its light map beside it; and its
// normal map read for the bake, which names the baked map after the colour
// texture. glTF's occlusion maps are left out with a note.
void writeTextures(const aiMaterial& m, const TextureOutput& out, Textures& textures, SceneMaterial& sm,
                   TangentMap& normalMap, Notes& notes) {
    Source colour, light;
    const bool hasColour = textures.find(m, aiTextureType_DIFFUSE, colour) ||
                           textures.find(m, aiTextureType_BASE_COLOR, colour);
    bool hasLight = false;
    if (out.gltf) {
        aiString occlusion;
        if (m.GetTexture(aiTextureType_LIGHTMAP, 0, &occlusion) == AI_SUCCESS)
            notes.add("occlusion maps", "occlusion maps, left out (the renderer adds a light map's light)",
                      inQuotes(sm.name));
    } else if (textures.find(m, aiTextureType_LIGHTMAP, light)) {
        // The renderer samples the light map with the colour texture's
        // coordinates, so one made for another set would land wrong.
        hasLight = coordinateSet(m, aiTextureType_LIGHTMAP) == 0;
        if (!hasLight)
            notes.add("light map coordinate sets", "light maps on a texture coordinate set other than the first, "
                      "left out", inQuotes(sm.name));
    }
    readNormalMap(m, textures, sm, normalMap, notes);

    const float* d = sm.diffuse;
    const bool white = d[0] >= 0.999f && d[1] >= 0.999f && d[2] >= 0.999f;
    Picture pixels;
    if (hasColour && white) {
        sm.texture = textures.put(colour.fileName, colour.bytes);
    } else if (hasColour && !decodePicture(colour.bytes, pixels)) {
        notes.add("unreadable textures", "colour textures that could not be decoded to take the diffuse "
                  "colour, copied as they are", inQuotes(colour.fileName));
        sm.texture = textures.put(colour.fileName, colour.bytes);
    } else {
        if (!hasColour) pixels = {4, 4, std::vector<std::uint8_t>(64, 255)};
        for (std::size_t p = 0; p < pixels.pixels.size(); p += 4)
            for (int c = 0; c < 3; ++c)
                pixels.pixels[p + std::size_t(c)] =
                    std::uint8_t(std::lround(float(pixels.pixels[p + std::size_t(c)]) * d[c]));
        std::vector<std::uint8_t> png;
        encodePng(pixels.width, pixels.height, opaqueToRgb(pixels), pixels.pixels.data(), png);
        sm.texture = textures.put(sm.name + ".png", png);
    }
    if (hasLight) textures.putExact(sm.texture + ".light", light.bytes);
}

}  // namespace

void importMaterials(const aiScene& scene, const std::vector<bool>& used, TextureOutput& out,
                     std::vector<SceneMaterial>& materials, std::vector<std::string>& names,
                     std::vector<TangentMap>& normalMaps, Notes& notes) {
    ilInit();
    Textures textures(scene, out, notes);
    std::unordered_map<std::string, int> taken;
    names.assign(scene.mNumMaterials, "");
    normalMaps.assign(scene.mNumMaterials, TangentMap());
    for (unsigned i = 0; i < scene.mNumMaterials; ++i) {
        if (!used[i]) continue;
        const aiMaterial& m = *scene.mMaterials[i];
        SceneMaterial sm;
        aiString sourceName;
        m.Get(AI_MATKEY_NAME, sourceName);
        sm.name = uniqueName(sourceName.C_Str(), "material", taken);
        if (sourceName.length && sm.name != sourceName.C_Str())
            notes.add("renamed materials", "materials whose names repeat, renamed",
                      inQuotes(sourceName.C_Str()) + " -> " + inQuotes(sm.name));
        names[i] = sm.name;
        readSurface(m, sm);
        readTextureMapping(m, sm, notes);
        writeTextures(m, out, textures, sm, normalMaps[i], notes);
        materials.push_back(sm);
    }
}

}  // namespace kelm::assets::import
