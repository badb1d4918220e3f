// kelm-assets import-scene: Assimp reads the source; every node becomes an
// object (named after its parent), node animation is sampled into transform
// keys, morph targets are baked into vertex frames, and the first camera and
// first two point lights are sampled once per scene frame. The file is checked
// by reading it back and only then renamed into place.
#include "tools/kelm-assets/scene_import.h"

#include <assimp/Importer.hpp>
#include <assimp/config.h>
#include <assimp/postprocess.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/file_io.h"
#include "scene/scene_file.h"
#include "tools/kelm-assets/scene_import_parts.h"

namespace fs = std::filesystem;

namespace kelm::assets {

namespace {

using namespace import;

constexpr double kDemoAspect = 16.0 / 9.0;  // the demo's letterboxed viewport
constexpr double kPi = 3.14159265358979323846;

struct Options {
    std::string in, out;
    double fps = 24.0;
    float scale = 1.0f;
};

int usage() {
    std::fprintf(stderr, "usage: kelm-assets import-scene IN OUT.kelm [--fps N] [--scale S]\n");
    return 1;
}

// Prints the message on a single line, because importer errors may span several: newlines become
// spaces and trailing spaces go. Returns the tool's failure code, so callers can write return
// fail(...).
int fail(const std::string& message) {
    std::string line = message;
    std::replace(line.begin(), line.end(), '\n', ' ');
    while (!line.empty() && line.back() == ' ') line.pop_back();
    std::fprintf(stderr, "kelm-assets: %s\n", line.c_str());
    return 1;
}

// Accepts text only when strtod uses all of it and the value is finite: "24" passes, while "24x",
// an empty argument, "nan" and "inf" do not. out may be overwritten even when the result is false.
bool number(const char* text, double& out) {
    char* end = nullptr;
    out = std::strtod(text, &end);
    return end != text && *end == '\0' && std::isfinite(out);
}

std::string extensionOf(const fs::path& p) {
    std::string ext = p.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return ext;
}

bool isGltf(const fs::path& p) { return extensionOf(p) == ".gltf" || extensionOf(p) == ".glb"; }

int metadataInt(const aiMetadata* m, const char* key, int fallback) {
    int v = fallback;
    return m && m->Get(key, v) ? v : fallback;
}

// An FBX file says which of its axes is up, front and right (its axis
// system); Assimp leaves the nodes in it. The scene is Y up, Z front, X
// right: the root turns into that. A system that mirrors cannot be a turn.
void fbxAxesToYUp(aiScene& scene, Notes& notes) {
    const aiMetadata* m = scene.mMetaData;
    const int axis[3] = {metadataInt(m, "CoordAxis", 0), metadataInt(m, "UpAxis", 1), metadataInt(m, "FrontAxis", 2)};
    const int sign[3] = {metadataInt(m, "CoordAxisSign", 1), metadataInt(m, "UpAxisSign", 1),
                         metadataInt(m, "FrontAxisSign", 1)};
    aiMatrix4x4 turn;
    // Each row picks the source axis that becomes X, Y or Z. A Z-up file with UpAxis 2, FrontAxis
    // 1 and FrontAxisSign -1 gives the rows (1,0,0), (0,0,1) and (0,-1,0), so a source point
    // (0,0,5) lands at (0,5,0). An index or sign out of range leaves the scene alone.
    for (unsigned row = 0; row < 3; ++row) {
        if (axis[row] < 0 || axis[row] > 2 || (sign[row] != 1 && sign[row] != -1)) return;
        for (unsigned c = 0; c < 3; ++c) turn[row][c] = int(c) == axis[row] ? float(sign[row]) : 0.0f;
    }
    if (turn.IsIdentity()) return;
    // A pure turn has determinant 1. A mirroring system gives -1, and one that names the same axis
    // twice gives 0; both end here with a note and an unchanged root.
    if (std::fabs(turn.Determinant() - 1.0f) > 1e-3f) {
        notes.add("fbx axes", "FBX axis systems that mirror, left as they are");
        return;
    }
    scene.mRootNode->mTransformation = turn * scene.mRootNode->mTransformation;
}

std::string inQuotes(const std::string& s) { return "\"" + s + "\""; }

bool hasTriangles(const aiMesh& m) { return (m.mPrimitiveTypes & aiPrimitiveType_TRIANGLE) != 0; }

bool same(const aiVector3D& a, const aiVector3D& b, float tolerance) {
    return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance && std::fabs(a.z - b.z) <= tolerance;
}

// The tolerance is relative to the largest component, so 1000 by 1000.05 counts as uniform. Signs
// matter: (1, 1, -1) is not uniform, while a zero vector is.
bool uniform(const aiVector3D& s) {
    const float m = std::max({std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)});
    return std::fabs(s.x - s.y) <= 1e-4f * m && std::fabs(s.y - s.z) <= 1e-4f * m;
}

bool sameKey(const ObjectKey& a, const ObjectKey& b) {
    for (int i = 0; i < 3; ++i)
        if (a.translation[i] != b.translation[i] || a.rotation[i] != b.rotation[i]) return false;
    return true;
}

void put3(float* to, const aiVector3D& v) {
    to[0] = v.x;
    to[1] = v.y;
    to[2] = v.z;
}

// Turns one imported scene into SceneContent; content() is complete only after build() has
// returned true. The scene, options and notes are held by reference, and the bake surfaces point
// at the scene's meshes, so these must outlive the builder.
class Builder {
public:
    Builder(const aiScene& scene, const Options& o, Notes& notes)
        : scene_(scene), o_(o), notes_(notes), gltf_(isGltf(o.in)), table_(tableOf(*scene.mRootNode)),
          timeline_(readTimeline(scene, notes)) {}

    // The steps depend on each other: importMaterials fills the names, materials and normal maps
    // that geometry() reads, worlds_ must be filled before camera() and lights() index it, and
    // objects() collects the surfaces that bakeNormalMaps takes last.
    bool build(std::string& error) {
        std::vector<bool> used(scene_.mNumMaterials, false);
        for (unsigned i = 0; i < scene_.mNumMeshes; ++i)
            if (hasTriangles(*scene_.mMeshes[i])) used[scene_.mMeshes[i]->mMaterialIndex] = true;
        const fs::path out(o_.out);
        // For an OUT of data/ship.kelm the folder is data/ship and the prefix is ship/, so a name
        // with the prefix is relative to the scene file's own folder.
        TextureOutput textures;
        textures.folder = out.parent_path() / out.stem();
        textures.prefix = out.stem().string() + "/";
        textures.sourceFolder = fs::path(o_.in).parent_path();
        textures.gltf = gltf_;
        if (!fitsTheSceneFile(error)) return false;
        if (!importMaterials(scene_, used, textures, content_.materials, materialNames_, normalMaps_, notes_, error))
            return false;

        frames_ = frameSamples(timeline_);
        for (const Sample& s : frames_) worlds_.push_back(worldAt(table_, timeline_, s.seconds));
        objects();
        camera();
        lights();
        return bakeNormalMaps(surfaces_, textures, notes_, error);
    }

    SceneContent& content() { return content_; }
    const Timeline& timeline() const { return timeline_; }

private:
    // What the keys and vertex frames would take, worked out before any is
    // made, so a long animation or a dense morph fails early and plainly.
    bool fitsTheSceneFile(std::string& error) const {
        const double duration = timeline_.duration;
        if (!std::isfinite(duration) || duration < 0.0) {
            error = "the animation's key times in " + o_.in + " are not usable";
            return false;
        }
        // The two extra samples allow for the one at the start and for a last partial step, so the
        // estimate leans high: 10 s at 24 fps counts 242 keys. The sums stay in double, where a
        // huge duration cannot wrap round.
        const double keys = duration * o_.fps + 2.0, frames = duration * kSceneFramesPerSecond + 2.0;
        double bytes = frames * double(kSceneCameraKeyBytes + 2 * kSceneLightKeyBytes);
        for (const aiNode* node : table_.nodes) {
            const bool animated = timeline_.channels.count(node->mName.C_Str()) != 0;
            bytes += (animated ? keys : 1.0) * double(kSceneObjectKeyBytes);
            for (unsigned k = 0; k < node->mNumMeshes; ++k) {
                const aiMesh& mesh = *scene_.mMeshes[node->mMeshes[k]];
                // 32 bytes are a vertex's eight floats (position, normal, texture coordinates) and
                // 12 a triangle's three indices. A morphing mesh counts one frame more than its
                // keys because geometry() writes the first shape twice: 1000 vertices over 242
                // keys take 243 * 32000 bytes, about 7.4 MiB.
                const bool morphs = mesh.mNumAnimMeshes != 0 && hasMorphChannel(*node, timeline_);
                bytes += (morphs ? keys + 1.0 : 1.0) * double(mesh.mNumVertices) * 32.0 + double(mesh.mNumFaces) * 12.0;
            }
        }
        if (bytes <= double(kSceneFileMaxBytes)) return true;
        char text[256];
        std::snprintf(text, sizeof text,
                      "the scene would take about %.0f MiB (%.1f s of animation at %g keys a second), more than the "
                      "%zu MiB the demo reads; try a lower --fps",
                      bytes / double(1 << 20), duration, o_.fps, kSceneFileMaxBytes >> 20);
        error = text;
        return false;
    }

    // Relies on a parent coming before its children in the table, because a child reads its
    // parent's entries in names and carried. The keys written here hold translation and rotation
    // but no scale, so scale travels down in carried and ends up in translations and vertices.
    void objects() {
        const std::vector<Sample> keys = keySamples(timeline_, o_.fps);
        std::vector<aiVector3D> carried(table_.nodes.size());  // scale pushed down to each node's geometry
        std::unordered_map<std::string, int> taken;
        std::vector<std::string> names(table_.nodes.size());
        for (std::size_t i = 0; i < table_.nodes.size(); ++i) {
            const aiNode& node = *table_.nodes[i];
            const int parent = table_.parent[i];
            const std::string source = node.mName.C_Str();
            names[i] = uniqueName(source, "node", taken);
            if (!source.empty() && names[i] != source)
                notes_.add("renamed objects", "nodes whose names repeat, renamed", inQuotes(source) + " -> " + inQuotes(names[i]));

            SceneObject o;
            o.name = names[i];
            o.parent = parent < 0 ? "" : names[std::size_t(parent)];
            const aiVector3D above =
                parent < 0 ? aiVector3D(o_.scale, o_.scale, o_.scale) : carried[std::size_t(parent)];
            const Trs first = localAt(node, timeline_, keys.front().seconds);
            // With --scale 2 and a root scaled by 3, the root's own translation is multiplied by 2
            // but carried becomes 6, so its vertices and a child's translation are multiplied by
            // 6. That is why transformKeys gets above and geometry gets carried[i].
            carried[i] = aiVector3D(above.x * first.scaling.x, above.y * first.scaling.y, above.z * first.scaling.z);
            transformKeys(node, keys, above, first, o);

            bool placed = false;
            for (unsigned k = 0; k < node.mNumMeshes; ++k) {
                const aiMesh& mesh = *scene_.mMeshes[node.mMeshes[k]];
                if (!hasTriangles(mesh)) {
                    notes_.add("points and lines", "meshes without triangles, left out", inQuotes(mesh.mName.C_Str()));
                    continue;
                }
                if (!placed) {
                    geometry(node, mesh, carried[i], o);
                    placed = true;
                    continue;
                }
                // One mesh per object: the node's further meshes ride on it.
                SceneObject extra;
                extra.name = uniqueName(names[i] + "#" + std::to_string(k), "node", taken);
                extra.parent = names[i];
                geometry(node, mesh, carried[i], extra);
                extras_.push_back(std::move(extra));
            }
            content_.objects.push_back(std::move(o));
            for (SceneObject& e : extras_) content_.objects.push_back(std::move(e));
            extras_.clear();
        }
    }

    // Writes one key per sample for a node with a channel and a single key for the others, then
    // drops the repeats if nothing moved.
    void transformKeys(const aiNode& node, const std::vector<Sample>& keys, const aiVector3D& above, const Trs& first,
                       SceneObject& o) {
        const bool animated = timeline_.channels.count(node.mName.C_Str()) != 0;
        bool scaleMoves = false, rotated = false;
        const float* previous = nullptr;
        for (const Sample& s : animated ? keys : std::vector<Sample>{keys.front()}) {
            const Trs trs = animated ? localAt(node, timeline_, s.seconds) : first;
            scaleMoves |= !same(trs.scaling, first.scaling, 1e-4f * std::max(1.0f, first.scaling.Length()));
            // q and -q are the same rotation, so w near 1 and w near -1 both mean none.
            rotated |= std::fabs(std::fabs(trs.rotation.w) - 1.0f) > 1e-6f;
            ObjectKey k;
            k.frame = s.frame;
            k.translation[0] = above.x * trs.translation.x;
            k.translation[1] = above.y * trs.translation.y;
            k.translation[2] = above.z * trs.translation.z;
            anglesOf(trs.rotation, previous, k.rotation);
            o.keys.push_back(k);
            // previous must point into o.keys and not at the local k, which ends with this pass.
            // The next push_back may move the keys, but previous is read before that and set again
            // after it.
            previous = o.keys.back().rotation;
        }
        // A channel that never moves the node shrinks to a single key. The comparison is exact, so
        // the slightest movement keeps the full set.
        if (std::all_of(o.keys.begin(), o.keys.end(), [&](const ObjectKey& k) { return sameKey(k, o.keys.front()); }))
            o.keys.resize(1);
        if (scaleMoves)
            notes_.add("scale animation", "nodes whose scale is animated, kept at the scale of the first frame",
                       inQuotes(o.name));
        if (rotated && !uniform(above))
            notes_.add("non-uniform scale", "rotated nodes under a non-uniform scale, which the scene file cannot "
                       "shear: approximated", inQuotes(o.name));
    }

    // Fills one object from one mesh. The indices are stored once, since the vertex frames all
    // list the vertices in the same order. Each vertexFrame() call appends one block of vertices,
    // and frameNumbers must gain one number for it.
    void geometry(const aiNode& node, const aiMesh& mesh, const aiVector3D& scale, SceneObject& o) {
        if (mesh.HasBones())
            notes_.add("skinning", "meshes with bones, drawn in their bind pose", inQuotes(mesh.mName.C_Str()));
        if (mesh.GetNumUVChannels() > 1)
            notes_.add("texture coordinate sets", "meshes with more than one texture coordinate set, only the first "
                       "carried", inQuotes(mesh.mName.C_Str()));
        if (mesh.HasVertexColors(0))
            notes_.add("vertex colours", "meshes with vertex colours, left out", inQuotes(mesh.mName.C_Str()));
        o.materialName = materialNames_[mesh.mMaterialIndex];
        bakeSurface(mesh, scale, o.materialName);
        o.vertexCount = mesh.mNumVertices;
        for (unsigned f = 0; f < mesh.mNumFaces; ++f)
            if (mesh.mFaces[f].mNumIndices == 3)
                o.indices.insert(o.indices.end(), mesh.mFaces[f].mIndices, mesh.mFaces[f].mIndices + 3);

        if (mesh.mNumAnimMeshes == 0) {
            vertexFrame(mesh, {}, scale, o);
            o.frameNumbers = {0.0f};
            return;
        }
        if (!hasMorphChannel(node, timeline_)) {
            // Targets that no channel drives still shape the mesh: their weights at the start of
            // the timeline are baked into the only frame.
            vertexFrame(mesh, weightsAt(node, mesh, timeline_, timeline_.start), scale, o);
            o.frameNumbers = {0.0f};
            return;
        }
        // The renderer blends frame h into frame h + 1 over the step that ends
        // at frame h's number, one step ahead of the numbers; so each frame
        // holds the shape of the number before it, and frame 0 is there twice.
        const std::vector<Sample> steps = evenSamples(timeline_, o_.fps);
        const float step = float(kSceneFramesPerSecond / o_.fps);
        vertexFrame(mesh, weightsAt(node, mesh, timeline_, steps.front().seconds), scale, o);
        o.frameNumbers.push_back(0.0f);
        // Three samples make four frames, holding samples 0, 0, 1, 2 under the numbers 0, step, 2
        // * step and 3 * step.
        for (std::size_t j = 0; j < steps.size(); ++j) {
            vertexFrame(mesh, weightsAt(node, mesh, timeline_, steps[j].seconds), scale, o);
            o.frameNumbers.push_back(float(j + 1) * step);
        }
    }

    // The mesh for the normal-map bake, under the scale its object carries.
    void bakeSurface(const aiMesh& mesh, const aiVector3D& scale, const std::string& materialName) {
        // A material name that is not in content_.materials adds no surface; a material without a
        // normal map adds one with a null map pointer.
        for (const SceneMaterial& m : content_.materials)
            if (m.name == materialName) {
                const TangentMap& map = normalMaps_[mesh.mMaterialIndex];
                surfaces_.push_back({&mesh, scale, map.has() ? &map : nullptr, m.texture});
                return;
            }
    }

    // One vertex frame: the mesh with its morph targets at weights, scaled.
    void vertexFrame(const aiMesh& mesh, const std::vector<float>& weights, const aiVector3D& scale, SceneObject& o) {
        for (unsigned v = 0; v < mesh.mNumVertices; ++v) {
            aiVector3D p = mesh.mVertices[v];
            aiVector3D n = mesh.mNormals ? mesh.mNormals[v] : aiVector3D(0, 1, 0);
            // Targets hold whole shapes, not offsets, so the base is subtracted before weighting:
            // a base x of 2, a target x of 4 and a weight of 0.5 give 3. weights must not be
            // longer than the mesh's target list, which it indexes.
            for (std::size_t t = 0; t < weights.size(); ++t) {
                const aiAnimMesh& target = *mesh.mAnimMeshes[t];
                if (weights[t] == 0.0f || target.mNumVertices != mesh.mNumVertices) continue;
                if (target.mVertices) p += (target.mVertices[v] - mesh.mVertices[v]) * weights[t];
                if (target.mNormals && mesh.mNormals) n += (target.mNormals[v] - mesh.mNormals[v]) * weights[t];
            }
            o.positions.insert(o.positions.end(), {p.x * scale.x, p.y * scale.y, p.z * scale.z});
            // Normals under a scale take its inverse.
            aiVector3D sn(n.x / scale.x, n.y / scale.y, n.z / scale.z);
            // For a scale of (2, 1, 1) the normal (1, 1, 0) becomes (0.5, 1, 0) before it is
            // brought to length 1. A zero-length normal stays zero instead of turning into NaN.
            const float len = sn.Length();
            if (len > 0.0f) sn /= len;
            o.normals.insert(o.normals.end(), {sn.x, sn.y, sn.z});
            const bool uv = mesh.HasTextureCoords(0);
            o.texcoords.insert(o.texcoords.end(),
                               {uv ? mesh.mTextureCoords[0][v].x : 0.0f, uv ? mesh.mTextureCoords[0][v].y : 0.0f});
        }
    }

    // Assimp links a camera or light to its node by name. The first node with the name wins, and
    // -1 makes the callers use an identity transform.
    int nodeNamed(const aiString& name) const {
        for (std::size_t i = 0; i < table_.nodes.size(); ++i)
            if (table_.nodes[i]->mName == name) return int(i);
        return -1;
    }

    // For positions only: worlds_ is in source units, and this brings a point to the scale that
    // objects() starts with at the root.
    aiVector3D scaled(const aiVector3D& v) const { return v * o_.scale; }

    void camera() {
        for (unsigned i = 1; i < scene_.mNumCameras; ++i)
            notes_.add("cameras", "cameras after the first, left out", inQuotes(scene_.mCameras[i]->mName.C_Str()));
        if (scene_.mNumCameras == 0) {
            framingCamera();
            return;
        }
        const aiCamera& cam = *scene_.mCameras[0];
        const int node = nodeNamed(cam.mName);
        double vertical;
        if (gltf_) {
            // Assimp gives glTF's vertical angle times the aspect ratio here.
            vertical = cam.mAspect > 0.0f ? cam.mHorizontalFOV / cam.mAspect : cam.mHorizontalFOV;
        } else {
            const double aspect = cam.mAspect > 0.0f ? cam.mAspect : kDemoAspect;
            // Tangents of half angles scale with the aspect ratio, angles do not. A 4:3 camera 90
            // degrees wide gets tan(45) / 1.333 = 0.75, so 73.7 degrees of height, and the 16:9
            // width worked out below becomes 106.3 degrees.
            vertical = 2.0 * std::atan(std::tan(cam.mHorizontalFOV / 2.0) / aspect);
        }
        if (cam.mAspect > 0.0f && std::fabs(cam.mAspect - kDemoAspect) > 0.01 * kDemoAspect)
            notes_.add("camera aspect", "cameras whose aspect ratio is not the demo's 16:9, shown with their "
                       "vertical field of view", inQuotes(cam.mName.C_Str()));
        if (cam.mOrthographicWidth > 0.0f)
            notes_.add("orthographic cameras", "orthographic cameras, shown in perspective", inQuotes(cam.mName.C_Str()));
        const double horizontal = 2.0 * std::atan(kDemoAspect * std::tan(vertical / 2.0));
        // glTF cameras sit at their node's origin; Assimp repeats the node's
        // translation in the camera's own position.
        const aiVector3D position = gltf_ ? aiVector3D(0, 0, 0) : cam.mPosition;
        for (std::size_t f = 0; f < frames_.size(); ++f) {
            const aiMatrix4x4 world = node < 0 ? aiMatrix4x4() : worlds_[f][std::size_t(node)];
            // The 3x3 part drops the translation, so the view and up vectors only turn with the
            // node. A scale in it may change their length, hence the normalising; vectors too
            // short for that fall back to -Z and +Y.
            const aiMatrix3x3 turn(world);
            CameraKey k;
            put3(k.position, scaled(world * position));
            aiVector3D direction = turn * cam.mLookAt;
            if (direction.Length() < 1e-12f) direction = aiVector3D(0, 0, -1);
            put3(k.direction, direction.Normalize());
            aiVector3D up = turn * cam.mUp;
            put3(k.up, up.Length() < 1e-12f ? aiVector3D(0, 1, 0) : up.Normalize());
            k.verticalFov = float(vertical * 180.0 / kPi);
            k.horizontalFov = float(horizontal * 180.0 / kPi);
            k.nearPlane = cam.mClipPlaneNear * o_.scale;
            // A far plane that is not beyond the near one, such as 0, becomes 100000 times the
            // near distance.
            k.farPlane = cam.mClipPlaneFar > cam.mClipPlaneNear ? cam.mClipPlaneFar * o_.scale : k.nearPlane * 1e5f;
            content_.cameraKeys.push_back(k);
        }
    }

    // The scene player draws through the scene's camera, so a source without
    // one gets a fixed camera that looks at everything from the front.
    void framingCamera() {
        // The bounds start inside out, so the first vertex sets both corners. If no vertex comes,
        // lo stays above hi and the box falls back to the origin.
        aiVector3D lo(1e30f, 1e30f, 1e30f), hi(-1e30f, -1e30f, -1e30f);
        for (std::size_t i = 0; i < table_.nodes.size(); ++i)
            for (unsigned k = 0; k < table_.nodes[i]->mNumMeshes; ++k) {
                const aiMesh& mesh = *scene_.mMeshes[table_.nodes[i]->mMeshes[k]];
                for (unsigned v = 0; v < mesh.mNumVertices; ++v) {
                    const aiVector3D p = scaled(worlds_[0][i] * mesh.mVertices[v]);
                    lo = aiVector3D(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
                    hi = aiVector3D(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
                }
            }
        if (lo.x > hi.x) lo = hi = aiVector3D(0, 0, 0);
        const aiVector3D centre = (lo + hi) * 0.5f;
        const float radius = std::max((hi - lo).Length() * 0.5f, 1e-3f);
        CameraKey k;
        k.verticalFov = 40.0f;
        k.horizontalFov = float(2.0 * std::atan(kDemoAspect * std::tan(20.0 * kPi / 180.0)) * 180.0 / kPi);
        // A sphere of this radius just fits a 40 degree cone when its centre is radius / sin(20)
        // away, about 2.92 radii; sin and not tan, because the edge of the view is tangent to the
        // sphere.
        const float distance = radius / std::sin(20.0f * float(kPi) / 180.0f);
        put3(k.position, centre + aiVector3D(0.0f, radius * 0.3f, distance));
        put3(k.direction, aiVector3D(0.0f, -radius * 0.3f, -distance).Normalize());
        k.nearPlane = distance / 100.0f;
        k.farPlane = distance * 10.0f;
        content_.cameraKeys.push_back(k);
        notes_.add("camera", "source without a camera: a fixed camera looking at the whole scene was written");
    }

    // Keeps the first two point lights in source order. The limit also guards the index into
    // lightKeys, where each light has its own list with one key per entry of frames_.
    void lights() {
        std::vector<const aiLight*> points;
        for (unsigned i = 0; i < scene_.mNumLights; ++i) {
            const aiLight* l = scene_.mLights[i];
            if (l->mType != aiLightSource_POINT)
                notes_.add("lights", "lights that are not point lights, left out", inQuotes(l->mName.C_Str()));
            else if (points.size() == 2)
                notes_.add("more lights", "point lights after the first two, left out", inQuotes(l->mName.C_Str()));
            else
                points.push_back(l);
        }
        if (points.empty())
            notes_.add("no lights", "source without point lights: the scene's lights stay as the layers before set them");
        for (std::size_t l = 0; l < points.size(); ++l) {
            const aiLight& light = *points[l];
            const int node = nodeNamed(light.mName);
            // The scene file keeps the colour and its strength apart.
            const aiColor3D c = light.mColorDiffuse;
            // The largest channel becomes the intensity: (4, 2, 1) turns into the colour (1, 0.5,
            // 0.25) at intensity 4. The 0 in the list keeps the strength from going negative, and
            // a black light gets zeros without a division.
            const float strength = std::max({c.r, c.g, c.b, 0.0f});
            for (std::size_t f = 0; f < frames_.size(); ++f) {
                const aiMatrix4x4 world = node < 0 ? aiMatrix4x4() : worlds_[f][std::size_t(node)];
                LightKey k;
                put3(k.position, scaled(world * light.mPosition));
                k.colour[0] = strength > 0.0f ? c.r / strength : 0.0f;
                k.colour[1] = strength > 0.0f ? c.g / strength : 0.0f;
                k.colour[2] = strength > 0.0f ? c.b / strength : 0.0f;
                k.intensity = strength;
                content_.lightKeys[l].push_back(k);
            }
        }
    }

    const aiScene& scene_;
    const Options& o_;
    Notes& notes_;
    const bool gltf_;
    const NodeTable table_;
    const Timeline timeline_;
    std::vector<std::string> materialNames_;
    // surfaces_ is given pointers into this vector, so it must not be resized once objects() has
    // begun.
    std::vector<TangentMap> normalMaps_;    // by source material
    std::vector<BakeSurface> surfaces_;     // every object's mesh, for the normal maps
    std::vector<Sample> frames_;
    std::vector<std::vector<aiMatrix4x4>> worlds_;  // per frame sample, per node
    std::vector<SceneObject> extras_;
    SceneContent content_;
};

}  // namespace

// Builds and encodes the scene in memory and writes the scene file last, so an error on the way
// leaves an existing OUT as it was. IN and OUT come first, then the options. Returns 0 on success
// and 1 after a message.
int importSceneMain(int argc, char** argv) {
    if (argc < 4) return usage();
    Options o;
    o.in = argv[2];
    o.out = argv[3];
    for (int i = 4; i < argc; ++i) {
        const std::string a = argv[i];
        double v = 0.0;
        // An unknown option, a missing value or one that is no finite number falls through to the
        // usage text; a number outside the range gets its own message. After ++i, argv[i] is the
        // value.
        if ((a == "--fps" || a == "--scale") && i + 1 < argc && number(argv[i + 1], v)) {
            ++i;
            if (a == "--fps") {
                if (v < 1.0 || v > 240.0) return fail("--fps takes 1 to 240 samples per second, not " + std::string(argv[i]));
                o.fps = v;
            } else {
                if (v <= 0.0 || v > 1e6) return fail("--scale takes a number above 0, not " + std::string(argv[i]));
                o.scale = float(v);
            }
        } else {
            return usage();
        }
    }

    // The importer owns the scene, so it must stay alive as long as the builder reads it.
    Assimp::Importer importer;
    // Pivots folded into each node's own transform: no helper nodes.
    importer.SetPropertyBool(AI_CONFIG_IMPORT_FBX_PRESERVE_PIVOTS, false);
    // Triangulate turns polygons into the three-index faces that geometry() keeps, and SortByPType
    // splits meshes that mix points, lines and triangles, so hasTriangles() can decide for a whole
    // mesh.
    const unsigned flags = aiProcess_Triangulate | aiProcess_GenSmoothNormals | aiProcess_SortByPType;
    const aiScene* scene = importer.ReadFile(o.in, flags);
    if (!scene || !scene->mRootNode) return fail("cannot import " + o.in + ": " + importer.GetErrorString());
    if (std::none_of(scene->mMeshes, scene->mMeshes + scene->mNumMeshes, [](const aiMesh* m) { return hasTriangles(*m); }))
        return fail(o.in + " holds no meshes: nothing to import");
    // Tangents only for the normal-map bake, which needs them (a source's
    // own, glTF's TANGENT, are kept); they are worked out before identical
    // vertices are joined, so vertices whose tangents differ stay apart.
    const bool normalMapped = std::any_of(scene->mMaterials, scene->mMaterials + scene->mNumMaterials,
                                          [](const aiMaterial* m) { return m->GetTextureCount(aiTextureType_NORMALS) != 0; });
    scene = importer.ApplyPostProcessing((normalMapped ? unsigned(aiProcess_CalcTangentSpace) : 0u) |
                                         aiProcess_JoinIdenticalVertices | aiProcess_ValidateDataStructure);
    // Validation can fail in this second pass; the result is then null and the earlier scene
    // pointer is no longer usable.
    if (!scene) return fail("cannot import " + o.in + ": " + importer.GetErrorString());

    Notes notes;
    // The importer's scene is ours until it is released; the root node is
    // Assimp's own there, never animated.
    if (extensionOf(o.in) == ".fbx") fbxAxesToYUp(*const_cast<aiScene*>(scene), notes);
    Builder builder(*scene, o, notes);
    std::string error;
    if (!builder.build(error)) return fail(error);

    const std::vector<std::uint8_t> bytes = encodeScene(builder.content());
    // fitsTheSceneFile() worked from an estimate before anything was made; this checks the real
    // encoded size.
    if (bytes.size() > kSceneFileMaxBytes)
        return fail("the scene would take " + std::to_string(bytes.size() >> 20) + " MiB, more than the " +
                    std::to_string(kSceneFileMaxBytes >> 20) + " MiB the demo reads; try a lower --fps");
    // check also supplies the totals printed at the end, so they describe what a reader gets from
    // the file.
    SceneContent check;
    std::string problem;
    if (!parseScene(bytes.data(), bytes.size(), check, problem)) return fail("the written scene does not read back: " + problem);
    if (!writeFileAtomically(o.out, bytes.data(), bytes.size())) return fail("cannot write " + o.out);

    notes.print();
    std::size_t withGeometry = 0, triangles = 0;
    for (const SceneObject& obj : check.objects) {
        withGeometry += obj.hasGeometry();
        triangles += obj.indices.size() / 3;
    }
    std::printf("kelm-assets: wrote %s: %zu objects (%zu with geometry, %zu triangles), %zu materials, "
                "%zu camera keys, %zu + %zu light keys, %.2f s of animation\n",
                o.out.c_str(), check.objects.size(), withGeometry, triangles, check.materials.size(),
                check.cameraKeys.size(), check.lightKeys[0].size(), check.lightKeys[1].size(),
                builder.timeline().duration);
    return 0;
}

}  // namespace kelm::assets
