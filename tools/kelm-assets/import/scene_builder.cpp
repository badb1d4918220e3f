// An Assimp scene as a scene file's content: every node becomes an object
// (named after its node), node animation is sampled into transform keys,
// morph targets are baked into vertex frames, and the first camera and first
// two point lights are sampled once per scene frame.
#include "tools/kelm-assets/import/scene_builder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "scene/scene_file.h"

namespace kelm::assets::import {

namespace {

constexpr double kDemoAspect = 16.0 / 9.0;  // the demo's letterboxed viewport
constexpr double kPi = 3.14159265358979323846;
// Node matrices the camera and light tracks may multiply in all.
constexpr double kMaxTrackSteps = 2e8;
// Longer than any scene of a demo; keeps every sample count far within range.
constexpr double kMaxAnimationSeconds = 24.0 * 3600.0;

// Wraps a name in quotes for the notes, so an empty name still shows as "" there.
std::string inQuotes(const std::string& s) { return "\"" + s + "\""; }

// Compares component by component against an absolute tolerance, so a caller whose values vary in
// size has to scale the tolerance itself, as transformKeys does.
bool same(const aiVector3D& a, const aiVector3D& b, float tolerance) {
    return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance && std::fabs(a.z - b.z) <= tolerance;
}

// Signs count: (-1, 1, 1) is not uniform although its magnitudes agree. The tolerance follows the
// largest component, and a scale of (0, 0, 0) passes because both sides of each test are 0.
bool uniform(const aiVector3D& s) {
    const float m = std::max({std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)});
    return std::fabs(s.x - s.y) <= 1e-4f * m && std::fabs(s.y - s.z) <= 1e-4f * m;
}

// Leaves the frame number out and compares exactly, so it answers whether an object stands still
// between two keys, not whether the keys are identical.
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

// A normal under a scale, which normals take inversely; a scale of 0 on an
// axis (a node shrunk away) leaves the normal as the source has it.
aiVector3D scaledNormal(const aiVector3D& n, const aiVector3D& scale) {
    // Returning early also keeps the divisions below from dividing by 0.
    if (scale.x == 0.0f || scale.y == 0.0f || scale.z == 0.0f) return n;
    aiVector3D sn(n.x / scale.x, n.y / scale.y, n.z / scale.z);
    const float len = sn.Length();
    // The division changes the length, so the result is normalised again: (0.707, 0.707, 0) under
    // a scale of (2, 1, 1) becomes (0.354, 0.707, 0) and then (0.447, 0.894, 0). A length of 0 or
    // one that overflowed gives the source normal back.
    return len > 0.0f && std::isfinite(len) ? sn / len : n;
}

// Holds the state of one conversion. build() fills content_ by appending, so a Builder serves for
// one call; content() and timeline() are read after it succeeds. The scene, the description and
// the notes are kept by reference and must outlive it.
class Builder {
public:
    // Dereferences the root node at once, so the scene must have one.
    Builder(const aiScene& scene, const BuildDesc& o, Notes& notes)
        : scene_(scene), o_(o), notes_(notes), gltf_(o.gltf), table_(tableOf(*scene.mRootNode)),
          timeline_(readTimeline(scene, notes)) {}

    bool build(TextureOutput& textures, std::string& error) {
        // Marks the materials that some mesh with triangles refers to. Meshes of only points or
        // lines are left out later, so their materials are not marked for their sake.
        std::vector<bool> used(scene_.mNumMaterials, false);
        for (unsigned i = 0; i < scene_.mNumMeshes; ++i)
            if (hasTriangles(*scene_.mMeshes[i]) && scene_.mMeshes[i]->mMaterialIndex < scene_.mNumMaterials)
                used[scene_.mMeshes[i]->mMaterialIndex] = true;
        // Comes before any material or key is made, so a refusal leaves textures and content_
        // untouched.
        if (!fitsTheSceneFile(error)) return false;
        // Has to run before objects(): geometry() looks up materialNames_, normalMaps_ and
        // content_.materials for every mesh it places.
        importMaterials(scene_, used, textures, content_.materials, materialNames_, normalMaps_, notes_);

        // One key per scene frame for the camera and lights; without them the
        // first frame is enough.
        frames_ = scene_.mNumCameras || !pointLights().empty() ? frameSamples(timeline_)
                                                               : std::vector<Sample>{{timeline_.start, 0.0f}};
        // Needed before camera(), because framingCamera() measures the scene with these matrices
        // when the source has no camera.
        firstWorld_ = worldAt(table_, timeline_, frames_.front().seconds);
        objects();
        camera();
        lights();
        // Has to come after objects(), which collects surfaces_ while it places the meshes.
        bakeNormalMaps(surfaces_, textures, notes_);
        return true;
    }

    SceneContent& content() { return content_; }
    const Timeline& timeline() const { return timeline_; }

private:
    // What the keys and vertex frames would take, worked out before any is
    // made, so a long animation or a dense morph fails early and plainly.
    bool fitsTheSceneFile(std::string& error) const {
        // Works in double throughout, so large counts multiplied together cannot wrap around as
        // integers would before they are compared with the limits.
        const double duration = timeline_.duration;
        // Must be the first test: every comparison with NaN is false, so a NaN duration would slip
        // past the limits below.
        if (!std::isfinite(duration) || duration < 0.0) {
            error = "the animation's key times are not usable";
            return false;
        }
        if (duration > kMaxAnimationSeconds) {
            char text[160];
            std::snprintf(text, sizeof text, "its animation runs %.0f s, from its first key to its last: more than %.0f "
                          "hours", duration, kMaxAnimationSeconds / 3600.0);
            error = text;
            return false;
        }
        // Two are added to each product as room for the ends: 10 s at 24 keys a second counts as
        // 242 keys.
        const double keys = duration * o_.fps + 2.0, frames = duration * kSceneFramesPerSecond + 2.0;
        // The camera and lights have a key per frame, each the world matrix of
        // their node: a walk up its parents.
        const std::vector<const aiLight*> lights = pointLights();
        // Without a source camera one key is still counted, the one framingCamera() writes.
        double bytes = (scene_.mNumCameras ? frames : 1.0) * double(kSceneCameraKeyBytes) +
                       double(lights.size()) * frames * double(kSceneLightKeyBytes);
        double steps = 0.0;
        // worldOf() does one matrix product per level, so a camera 5 levels deep over 1000 frames
        // counts as 5000 steps.
        if (scene_.mNumCameras) steps += frames * double(levelsAbove(nodeNamed(scene_.mCameras[0]->mName)));
        for (const aiLight* l : lights) steps += frames * double(levelsAbove(nodeNamed(l->mName)));
        if (steps > kMaxTrackSteps) {
            error = "the camera and lights hang too deep in the hierarchy for an animation this long (" +
                    std::to_string(duration) + " s)";
            return false;
        }
        // Counts what is written per node: a mesh that two nodes share counts twice, since each
        // object gets its own copy. Keys that transformKeys() later folds into one are still
        // counted in full, which keeps the estimate on the high side.
        for (const aiNode* node : table_.nodes) {
            const bool animated = timeline_.channels.count(node->mName.C_Str()) != 0;
            bytes += (animated ? keys : 1.0) * double(kSceneObjectKeyBytes);
            for (unsigned k = 0; k < node->mNumMeshes; ++k) {
                const aiMesh& mesh = *scene_.mMeshes[node->mMeshes[k]];
                const bool morphs = mesh.mNumAnimMeshes != 0 && hasMorphChannel(*node, timeline_);
                // A vertex takes 32 bytes, as three position, three normal and two texture
                // coordinate floats, and a triangle 12 bytes of indices. A morphing mesh has one
                // frame more than its keys because geometry() stores the first shape twice: 1000
                // vertices with 242 keys come to 243 * 32000 = 7776000 bytes.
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

    // Walks the node table once and relies on a parent standing before its children there, since
    // names and carried are read at the parent's index while the child is handled.
    void objects() {
        const bool anyAnimated = std::any_of(table_.nodes.begin(), table_.nodes.end(), [&](const aiNode* n) {
            return timeline_.channels.count(n->mName.C_Str()) != 0;
        });
        // Never empty without animation: one sample at the start time stands in, and keys.front()
        // below depends on a first sample.
        const std::vector<Sample> keys =
            anyAnimated ? keySamples(timeline_, o_.fps) : std::vector<Sample>{{timeline_.start, 0.0f}};
        // The keys written here hold only translation and rotation, so scale has to go into
        // vertices and translations instead. With an import scale of 0.01 and a node scaled by 2,
        // that node's vertices are multiplied by 0.02, and so are its children's translations.
        std::vector<aiVector3D> carried(table_.nodes.size());  // scale pushed down to each node's geometry
        std::unordered_map<std::string, int> taken;
        std::vector<std::string> names(table_.nodes.size());
        for (std::size_t i = 0; i < table_.nodes.size(); ++i) {
            const aiNode& node = *table_.nodes[i];
            const int parent = table_.parent[i];
            const std::string source = node.mName.C_Str();
            names[i] = uniqueName(source, "node", taken);
            // A node without a name is given one silently; only a real name that had to change is
            // worth a note.
            if (!source.empty() && names[i] != source)
                notes_.add("renamed objects", "nodes whose names repeat, renamed", inQuotes(source) + " -> " + inQuotes(names[i]));

            SceneObject o;
            o.name = names[i];
            o.parent = parent < 0 ? "" : names[std::size_t(parent)];
            // A root has no parent to inherit from, so the import scale enters here and reaches
            // everything below through carried.
            const aiVector3D above =
                parent < 0 ? aiVector3D(o_.scale, o_.scale, o_.scale) : carried[std::size_t(parent)];
            // The scale is taken once, at the first key, and then holds for the whole animation;
            // transformKeys() notes the nodes where that loses movement.
            const Trs first = localAt(node, timeline_, keys.front().seconds);
            carried[i] = aiVector3D(above.x * first.scaling.x, above.y * first.scaling.y, above.z * first.scaling.z);
            transformKeys(node, keys, above, first, o);

            // The first mesh with triangles goes onto the node's own object. A node with no such
            // mesh still becomes an object, because its children name it as their parent.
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
                // The number is the mesh's place in the node, so the second mesh of "Body" asks
                // for "Body#1". It goes through the same table of taken names as the nodes do. No
                // keys are written for the extra object, whose parent does the moving.
                extra.name = uniqueName(names[i] + "#" + std::to_string(k), "node", taken);
                extra.parent = names[i];
                geometry(node, mesh, carried[i], extra);
                extras_.push_back(std::move(extra));
            }
            content_.objects.push_back(std::move(o));
            // Extras wait in extras_ until their node's object is in, so a parent always stands
            // before its children in content_.objects too.
            for (SceneObject& e : extras_) content_.objects.push_back(std::move(e));
            extras_.clear();
        }
    }

    // Uses the scale from above the node for its translation, not the node's own: a node's scale
    // acts on its geometry and its children, never on where the node itself sits.
    void transformKeys(const aiNode& node, const std::vector<Sample>& keys, const aiVector3D& above, const Trs& first,
                       SceneObject& o) {
        const bool animated = timeline_.channels.count(node.mName.C_Str()) != 0;
        bool scaleMoves = false, rotated = false;
        const float* previous = nullptr;
        // Either branch yields a temporary vector, which the range-based loop keeps alive until it
        // ends.
        for (const Sample& s : animated ? keys : std::vector<Sample>{keys.front()}) {
            const Trs trs = animated ? localAt(node, timeline_, s.seconds) : first;
            // The tolerance grows with the scale but not below 1e-4: for a first scale of (100,
            // 100, 100), whose length is 173.2, it is about 0.017.
            scaleMoves |= !same(trs.scaling, first.scaling, 1e-4f * std::max(1.0f, first.scaling.Length()));
            // A quaternion and its negation are the same rotation, so w near 1 and w near -1 both
            // count as no rotation.
            rotated |= std::fabs(std::fabs(trs.rotation.w) - 1.0f) > 1e-6f;
            ObjectKey k;
            k.frame = s.frame;
            k.translation[0] = above.x * trs.translation.x;
            k.translation[1] = above.y * trs.translation.y;
            k.translation[2] = above.z * trs.translation.z;
            anglesOf(trs.rotation, previous, k.rotation);
            o.keys.push_back(k);
            // Points into the vector just appended to, so it holds only until the next push_back.
            // It is read before that, when the next key's angles are worked out, and then set
            // anew.
            previous = o.keys.back().rotation;
        }
        // An object that never moves keeps only its first key. One differing key is enough to keep
        // them all.
        if (std::all_of(o.keys.begin(), o.keys.end(), [&](const ObjectKey& k) { return sameKey(k, o.keys.front()); }))
            o.keys.resize(1);
        if (scaleMoves)
            notes_.add("scale animation", "nodes whose scale is animated, kept at the scale of the first frame",
                       inQuotes(o.name));
        // Turning a node by 45 degrees below a scale of (2, 1, 1) would need a shear, which a
        // scale per axis cannot express. Without a rotation, or with an equal scale on all axes,
        // the result is exact and no note is made.
        if (rotated && !uniform(above))
            notes_.add("non-uniform scale", "rotated nodes under a non-uniform scale, which the scene file cannot "
                       "shear: approximated", inQuotes(o.name));
    }

    // Fills the object's material, indices and vertex frames. The vertex data is copied per
    // object, because each may carry a different scale for the same mesh.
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
        // A mesh may mix primitives; faces that are not triangles are dropped here, while every
        // vertex stays, so the source's indices remain valid.
        for (unsigned f = 0; f < mesh.mNumFaces; ++f)
            if (mesh.mFaces[f].mNumIndices == 3)
                o.indices.insert(o.indices.end(), mesh.mFaces[f].mIndices, mesh.mFaces[f].mIndices + 3);

        if (mesh.mNumAnimMeshes == 0) {
            vertexFrame(mesh, {}, scale, o);
            o.frameNumbers = {0.0f};
            return;
        }
        // Morph targets that nothing animates still shape the mesh, so their weights at the start
        // are baked into one frame.
        if (!hasMorphChannel(node, timeline_)) {
            vertexFrame(mesh, weightsAt(node, mesh, timeline_, timeline_.start), scale, o);
            o.frameNumbers = {0.0f};
            return;
        }
        // The renderer blends frame h into frame h + 1 over the step that ends
        // at frame h's number, one step ahead of the numbers; so each frame
        // holds the shape of the number before it, and frame 0 is there twice.
        const std::vector<Sample> steps = evenSamples(timeline_, o_.fps);
        // Scene frames between two vertex frames. If fps is half of kSceneFramesPerSecond this is
        // 2, and three steps s0, s1, s2 give the numbers 0, 2, 4, 6 with the shapes s0, s0, s1,
        // s2. Multiplying by j + 1 below avoids the rounding error that adding up would collect.
        const float step = float(kSceneFramesPerSecond / o_.fps);
        vertexFrame(mesh, weightsAt(node, mesh, timeline_, steps.front().seconds), scale, o);
        o.frameNumbers.push_back(0.0f);
        for (std::size_t j = 0; j < steps.size(); ++j) {
            vertexFrame(mesh, weightsAt(node, mesh, timeline_, steps[j].seconds), scale, o);
            o.frameNumbers.push_back(float(j + 1) * step);
        }
    }

    // The mesh for the normal-map bake, under the scale its object carries.
    void bakeSurface(const aiMesh& mesh, const aiVector3D& scale, const std::string& materialName) {
        // Finds the material by name, since content_.materials need not follow the source's
        // numbering. A name that is not there adds no surface.
        for (const SceneMaterial& m : content_.materials)
            if (m.name == materialName) {
                const TangentMap& map = normalMaps_[mesh.mMaterialIndex];
                // Keeps pointers to the mesh and into normalMaps_, so that vector must not change
                // size between here and the bake at the end of build().
                surfaces_.push_back({&mesh, scale, map.has() ? &map : nullptr, m.texture});
                return;
            }
    }

    // One vertex frame: the mesh with its morph targets at weights, scaled.
    void vertexFrame(const aiMesh& mesh, const std::vector<float>& weights, const aiVector3D& scale, SceneObject& o) {
        // Appends to the arrays, so the frames lie one after another, each with three position,
        // three normal and two texture coordinate floats per vertex. Missing texture coordinates
        // become 0 and missing normals point up, which keeps the arrays in step.
        for (unsigned v = 0; v < mesh.mNumVertices; ++v) {
            aiVector3D p = mesh.mVertices[v];
            aiVector3D n = mesh.mNormals ? mesh.mNormals[v] : aiVector3D(0, 1, 0);
            for (std::size_t t = 0; t < weights.size(); ++t) {
                const aiAnimMesh& target = *mesh.mAnimMeshes[t];
                // A target with another vertex count cannot be matched vertex by vertex and is
                // passed over.
                if (weights[t] == 0.0f || target.mNumVertices != mesh.mNumVertices) continue;
                // Targets hold whole positions, not offsets, so the difference from the base mesh
                // is weighted: base 1, target 3 and weight 0.25 give 1.5. Each target is measured
                // from the base, so several simply add up.
                if (target.mVertices) p += (target.mVertices[v] - mesh.mVertices[v]) * weights[t];
                if (target.mNormals && mesh.mNormals) n += (target.mNormals[v] - mesh.mNormals[v]) * weights[t];
            }
            o.positions.insert(o.positions.end(), {p.x * scale.x, p.y * scale.y, p.z * scale.z});
            const aiVector3D sn = scaledNormal(n, scale);
            o.normals.insert(o.normals.end(), {sn.x, sn.y, sn.z});
            const bool uv = mesh.HasTextureCoords(0);
            o.texcoords.insert(o.texcoords.end(),
                               {uv ? mesh.mTextureCoords[0][v].x : 0.0f, uv ? mesh.mTextureCoords[0][v].y : 0.0f});
        }
    }

    // Takes the first match in table order, or -1. With -1 worldOf() gives the identity, so a
    // camera or light without a node is placed by its own values alone.
    int nodeNamed(const aiString& name) const {
        for (std::size_t i = 0; i < table_.nodes.size(); ++i)
            if (table_.nodes[i]->mName == name) return int(i);
        return -1;
    }

    // Counts the node itself as well, so a root gives 1 and -1 gives 0: the number of products
    // worldOf() makes.
    std::size_t levelsAbove(int node) const {
        std::size_t n = 0;
        for (int i = node; i >= 0; i = table_.parent[std::size_t(i)]) ++n;
        return n;
    }

    // A node's world matrix at a source time, from its own and its parents'.
    aiMatrix4x4 worldOf(int node, double seconds) const {
        aiMatrix4x4 world;
        // Climbs from the node to the root and multiplies each parent on the left, which ends as
        // root * ... * node. It starts from the identity that aiMatrix4x4 constructs.
        for (int i = node; i >= 0; i = table_.parent[std::size_t(i)])
            world = matrixOf(localAt(*table_.nodes[std::size_t(i)], timeline_, seconds)) * world;
        return world;
    }

    // The point lights the scene file carries: the first two.
    std::vector<const aiLight*> pointLights() const {
        std::vector<const aiLight*> points;
        for (unsigned i = 0; i < scene_.mNumLights && points.size() < 2; ++i)
            if (scene_.mLights[i]->mType == aiLightSource_POINT) points.push_back(scene_.mLights[i]);
        return points;
    }

    // World matrices here are in source units, so positions are scaled after the transform. That
    // agrees with the objects, whose import scale enters at the root.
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
            // The tangents, not the angles, are in the ratio of the aspect: 90 degrees
            // horizontally at 16:9 gives 2 * atan(1 / 1.778), about 58.7 degrees vertically.
            vertical = 2.0 * std::atan(std::tan(cam.mHorizontalFOV / 2.0) / aspect);
        }
        if (cam.mAspect > 0.0f && std::fabs(cam.mAspect - kDemoAspect) > 0.01 * kDemoAspect)
            notes_.add("camera aspect", "cameras whose aspect ratio is not the demo's 16:9, shown with their "
                       "vertical field of view", inQuotes(cam.mName.C_Str()));
        if (cam.mOrthographicWidth > 0.0f)
            notes_.add("orthographic cameras", "orthographic cameras, shown in perspective", inQuotes(cam.mName.C_Str()));
        // Widens from the vertical angle to the demo's shape, so the picture keeps its height: 40
        // degrees vertically becomes about 65.8 horizontally.
        const double horizontal = 2.0 * std::atan(kDemoAspect * std::tan(vertical / 2.0));
        // glTF cameras sit at their node's origin; Assimp repeats the node's
        // translation in the camera's own position.
        const aiVector3D position = gltf_ ? aiVector3D(0, 0, 0) : cam.mPosition;
        for (const Sample& frame : frames_) {
            const aiMatrix4x4 world = worldOf(node, frame.seconds);
            // The 3x3 part drops the translation, which must not act on directions. Scale in the
            // matrix can still change their length, hence the normalising below.
            const aiMatrix3x3 turn(world);
            CameraKey k;
            put3(k.position, scaled(world * position));
            aiVector3D direction = turn * cam.mLookAt;
            // Guards the division in Normalize(): a node shrunk to nothing would leave a vector
            // with no direction.
            if (direction.Length() < 1e-12f) direction = aiVector3D(0, 0, -1);
            put3(k.direction, direction.Normalize());
            aiVector3D up = turn * cam.mUp;
            put3(k.up, up.Length() < 1e-12f ? aiVector3D(0, 1, 0) : up.Normalize());
            k.verticalFov = float(vertical * 180.0 / kPi);
            k.horizontalFov = float(horizontal * 180.0 / kPi);
            k.nearPlane = cam.mClipPlaneNear * o_.scale;
            // A far plane not beyond the near one is replaced by 100000 times the near distance,
            // so near 0.1 gives 10000.
            k.farPlane = cam.mClipPlaneFar > cam.mClipPlaneNear ? cam.mClipPlaneFar * o_.scale : k.nearPlane * 1e5f;
            content_.cameraKeys.push_back(k);
        }
    }

    // The scene player draws through the scene's camera, so a source without
    // one gets a fixed camera that looks at everything from the front.
    void framingCamera() {
        // Starts with an inverted box, so the first vertex sets both corners, and lo.x > hi.x
        // afterwards means there was no vertex at all. The box uses the first frame and the
        // unmorphed vertices, so later movement can leave the view.
        aiVector3D lo(1e30f, 1e30f, 1e30f), hi(-1e30f, -1e30f, -1e30f);
        for (std::size_t i = 0; i < table_.nodes.size(); ++i)
            for (unsigned k = 0; k < table_.nodes[i]->mNumMeshes; ++k) {
                const aiMesh& mesh = *scene_.mMeshes[table_.nodes[i]->mMeshes[k]];
                for (unsigned v = 0; v < mesh.mNumVertices; ++v) {
                    const aiVector3D p = scaled(firstWorld_[i] * mesh.mVertices[v]);
                    lo = aiVector3D(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
                    hi = aiVector3D(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
                }
            }
        if (lo.x > hi.x) lo = hi = aiVector3D(0, 0, 0);
        const aiVector3D centre = (lo + hi) * 0.5f;
        // The lower bound keeps the distance and clip planes above 0 for an empty scene or a
        // single point.
        const float radius = std::max((hi - lo).Length() * 0.5f, 1e-3f);
        CameraKey k;
        k.verticalFov = 40.0f;
        k.horizontalFov = float(2.0 * std::atan(kDemoAspect * std::tan(20.0 * kPi / 180.0)) * 180.0 / kPi);
        // At this distance a sphere of the radius just touches a cone of 20 degrees to each side,
        // half the vertical angle: radius 1 gives about 2.92.
        const float distance = radius / std::sin(20.0f * float(kPi) / 180.0f);
        put3(k.position, centre + aiVector3D(0.0f, radius * 0.3f, distance));
        // The opposite of the offset added to the centre above, so the slightly raised camera
        // looks straight at the centre.
        put3(k.direction, aiVector3D(0.0f, -radius * 0.3f, -distance).Normalize());
        k.nearPlane = distance / 100.0f;
        k.farPlane = distance * 10.0f;
        content_.cameraKeys.push_back(k);
        notes_.add("camera", "source without a camera: a fixed camera looking at the whole scene was written");
    }

    // Sorts the lights and notes what is dropped, then writes one track for each light kept. Every
    // frame is sampled, even for a light that stands still.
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
            // The largest channel becomes the strength: (4, 2, 1) is stored as colour (1, 0.5,
            // 0.25) with intensity 4. A black light has strength 0, and the tests below then keep
            // the division from being made.
            const float strength = std::max({c.r, c.g, c.b, 0.0f});
            for (const Sample& frame : frames_) {
                const aiMatrix4x4 world = worldOf(node, frame.seconds);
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
    const BuildDesc& o_;
    Notes& notes_;
    const bool gltf_;
    // Parent links are indices into the same table, with a negative one for a root; firstWorld_ is
    // read with the same indices.
    const NodeTable table_;
    const Timeline timeline_;
    std::vector<std::string> materialNames_;
    std::vector<TangentMap> normalMaps_;    // by source material
    std::vector<BakeSurface> surfaces_;     // every object's mesh, for the normal maps
    std::vector<Sample> frames_;
    std::vector<aiMatrix4x4> firstWorld_;  // every node's world matrix at the first frame
    // Holds the further meshes of the node in hand only, and is empty between nodes.
    std::vector<SceneObject> extras_;
    SceneContent content_;
};

}  // namespace

// Leaves out as it was on failure, since it is filled only once build() has succeeded.
bool buildScene(const aiScene& scene, const BuildDesc& desc, TextureOutput& textures, Notes& notes, BuiltScene& out,
                std::string& error) {
    Builder builder(scene, desc, notes);
    if (!builder.build(textures, error)) return false;
    out.content = std::move(builder.content());
    out.duration = builder.timeline().duration;
    return true;
}

}  // namespace kelm::assets::import
