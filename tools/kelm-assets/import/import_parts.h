#pragma once
// The pieces of the scene importer: notes on what is not carried, the source's
// animation timeline and its sampling, node transforms, the conversion of
// rotations to the scene file's angles, the materials with their textures, and
// the normal maps baked into the frame the renderer takes them in.
#include <assimp/scene.h>

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "scene/scene.h"
#include "tools/kelm-assets/import/source_paths.h"

namespace kelm::assets::import {

// What the scene file cannot carry (or what was changed to fit it), counted
// per kind and said once per kind, in the order of the kinds' names.
enum class NoteExamples { FirstFew, Every };

class Notes {
public:
    // what: the phrase after the count ("meshes with bones, drawn in their bind pose").
    // A few examples are named, or every one (files left out, which a user
    // must be able to find).
    void add(const std::string& kind, const std::string& what, const std::string& example = "",
             NoteExamples examples = NoteExamples::FirstFew);
    // One line per kind: "KIND: COUNT WHAT (EXAMPLES)".
    std::vector<std::string> lines() const;
    bool has(const std::string& kind) const { return notes_.count(kind) != 0; }

private:
    struct Note {
        std::string what;
        std::size_t count = 0;
        std::vector<std::string> examples;
    };
    std::map<std::string, Note> notes_;
};

// The source's animations on one clock in seconds: from the first key of any
// of them to the last. A node animated by several animations takes the first.
struct Timeline {
    double start = 0.0, duration = 0.0;
    struct Channel {
        const aiNodeAnim* node = nullptr;
        double ticksPerSecond = 1.0;
    };
    struct Morph {
        const aiMeshMorphAnim* morph = nullptr;
        double ticksPerSecond = 1.0;
    };
    std::unordered_map<std::string, Channel> channels;  // by node name
    std::unordered_map<std::string, Morph> morphs;      // by node name
};

Timeline readTimeline(const aiScene& scene, Notes& notes);

// Times at which a track is sampled: frame numbers (24 per second) from 0 and
// the source time of each.
struct Sample {
    double seconds = 0.0;  // source time
    float frame = 0.0f;    // scene frame
};
// Every 1/fps seconds from the first key, and one more exactly at the last key
// when that falls between two steps.
std::vector<Sample> keySamples(const Timeline& t, double fps);
// One per scene frame, frame 0 to the first frame at or past the last key (the
// camera and light tracks index their keys by frame).
std::vector<Sample> frameSamples(const Timeline& t);
// Every 1/fps seconds from the first key to the first step at or past the last
// key, times past it held at the last key (vertex frames need even steps).
std::vector<Sample> evenSamples(const Timeline& t, double fps);

struct Trs {
    aiVector3D translation;
    aiQuaternion rotation;
    aiVector3D scaling{1, 1, 1};
};
// A node's own transform at a source time: its channel's keys interpolated
// (positions and scales linearly, rotations spherically), else its matrix.
Trs localAt(const aiNode& node, const Timeline& t, double seconds);
aiMatrix4x4 matrixOf(const Trs& trs);
// Morph target weights (one per animated mesh of the mesh) at a source time:
// the node's morph channel, else the mesh's own weights.
std::vector<float> weightsAt(const aiNode& node, const aiMesh& mesh, const Timeline& t, double seconds);
bool hasMorphChannel(const aiNode& node, const Timeline& t);

// The nodes in depth-first order (parents first) with their parent's index.
struct NodeTable {
    std::vector<const aiNode*> nodes;
    std::vector<int> parent;  // -1 for the root
};
NodeTable tableOf(const aiNode& root);
// Every node's world matrix at a source time.
std::vector<aiMatrix4x4> worldAt(const NodeTable& table, const Timeline& t, double seconds);

// The scene file's angles of a rotation, in degrees: {about Y, about X, about
// Z} with the rotation equal to Rz * Ry * Rx. With previous angles given, the
// one of the two equivalent sets, each angle moved by whole turns, that lies
// nearest them, so that keys in between never spin the long way.
void anglesOf(const aiQuaternion& q, const float* previous, float out[3]);

// A decoded picture: RGBA, top row first.
struct Picture {
    int width = 0, height = 0;
    std::vector<std::uint8_t> pixels;
};
bool decodePicture(const std::vector<std::uint8_t>& bytes, Picture& out);

// A material's tangent-space normal map, decoded for the bake.
struct TangentMap {
    Picture picture;         // no pixels when the material has none
    float strength = 1.0f;   // how far x and y lean (glTF's normal scale)
    bool has() const { return !picture.pixels.empty(); }
};

// A file for the texture folder: its name there and its bytes.
struct OutputFile {
    std::string name;
    std::vector<std::uint8_t> bytes;
};

// Materials and the textures they name, kept for the texture folder and named
// for a scene file that lies beside it ("<prefix><file>").
struct TextureOutput {
    std::string prefix;                     // "<OUT's stem>/"
    const SourceFolders* folders = nullptr; // where named files may be read; null: none
    bool gltf = false;                      // the light-map slot holds glTF's occlusion map
    std::vector<OutputFile> files;          // what goes into the texture folder
};
// One material per source material that a mesh uses (used[i]); names[i] gets
// the scene name of source material i, normalMaps[i] its normal map. Every
// material gets a colour texture (a plain one of its colour when it has
// none), which a baked normal map is named after.
void importMaterials(const aiScene& scene, const std::vector<bool>& used, TextureOutput& out,
                     std::vector<SceneMaterial>& materials, std::vector<std::string>& names,
                     std::vector<TangentMap>& normalMaps, Notes& notes);

// One object's triangles for the normal-map bake: its mesh with lengths
// times scale (as the scene file holds it), the material's tangent-space map
// or null for a surface without one that shares the colour texture, and the
// scene's texture name the baked map goes beside.
struct BakeSurface {
    const aiMesh* mesh = nullptr;
    aiVector3D scale{1, 1, 1};
    const TangentMap* map = nullptr;
    std::string texture;
};
// The renderer takes "<texture>.normal" as normals in the object's own frame:
// for every colour texture that a normal-mapped surface uses, adds that map,
// baked from the surfaces' tangent-space maps.
void bakeNormalMaps(const std::vector<BakeSurface>& surfaces, TextureOutput& out, Notes& notes);

// A name made to fit a 256-byte field and unique among taken.
std::string uniqueName(const std::string& wanted, const std::string& fallback,
                       std::unordered_map<std::string, int>& taken);

}  // namespace kelm::assets::import
