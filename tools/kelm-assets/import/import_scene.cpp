#include "tools/kelm-assets/import/import_scene.h"

#include <assimp/Importer.hpp>
#include <assimp/config.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "scene/scene_file.h"
#include "tools/kelm-assets/import/scene_builder.h"
#include "tools/kelm-assets/import/source_checks.h"
#include "tools/kelm-assets/import/source_files.h"

namespace kelm::assets::import {

namespace {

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
    for (unsigned row = 0; row < 3; ++row) {
        if (axis[row] < 0 || axis[row] > 2 || (sign[row] != 1 && sign[row] != -1)) return;
        for (unsigned c = 0; c < 3; ++c) turn[row][c] = int(c) == axis[row] ? float(sign[row]) : 0.0f;
    }
    if (turn.IsIdentity()) return;
    if (std::fabs(turn.Determinant() - 1.0f) > 1e-3f) {
        notes.add("fbx axes", "FBX axis systems that mirror, left as they are");
        return;
    }
    scene.mRootNode->mTransformation = turn * scene.mRootNode->mTransformation;
}

// An FBX file's lengths are in its unit, given as centimetres per unit; the
// demo's scenes, like glTF, count in metres.
float fbxUnitToMetres(const aiScene& scene, Notes& notes) {
    const aiMetadata* m = scene.mMetaData;
    float f = 0.0f;
    double d = 0.0;
    float centimetres = 1.0f;
    if (m && m->Get("UnitScaleFactor", f))
        centimetres = f;
    else if (m && m->Get("UnitScaleFactor", d))
        centimetres = float(d);
    if (!std::isfinite(centimetres) || centimetres <= 0.0f) {
        notes.add("fbx units", "FBX files whose unit is not a length, taken as centimetres");
        centimetres = 1.0f;
    }
    return centimetres / 100.0f;
}

// Every number that goes into the scene file is finite; a source's numbers
// are checked before, so one that is not comes from its arithmetic (lengths
// scaled past the float range).
bool finiteContent(const SceneContent& c, std::string& where) {
    auto finite = [](const float* v, std::size_t n) {
        return std::all_of(v, v + n, [](float x) { return std::isfinite(x); });
    };
    for (const SceneObject& o : c.objects) {
        bool ok = finite(o.positions.data(), o.positions.size()) && finite(o.normals.data(), o.normals.size()) &&
                  finite(o.texcoords.data(), o.texcoords.size()) &&
                  finite(o.frameNumbers.data(), o.frameNumbers.size());
        for (const ObjectKey& k : o.keys)
            ok = ok && std::isfinite(k.frame) && finite(k.translation, 3) && finite(k.pivot, 3) &&
                 finite(k.rotation, 3);
        if (!ok) {
            where = "object \"" + o.name + "\"";
            return false;
        }
    }
    for (const CameraKey& k : c.cameraKeys)
        if (!finite(k.position, 3) || !finite(k.direction, 3) || !finite(k.up, 3) || !std::isfinite(k.horizontalFov) ||
            !std::isfinite(k.verticalFov) || !std::isfinite(k.nearPlane) || !std::isfinite(k.farPlane)) {
            where = "the camera";
            return false;
        }
    for (int l = 0; l < 2; ++l)
        for (const LightKey& k : c.lightKeys[l])
            if (!finite(k.position, 3) || !finite(k.colour, 3) || !std::isfinite(k.intensity)) {
                where = "light " + std::to_string(l);
                return false;
            }
    return true;
}

std::string summaryOf(const SceneContent& c, double duration) {
    std::size_t withGeometry = 0, triangles = 0;
    for (const SceneObject& o : c.objects) {
        withGeometry += o.hasGeometry();
        triangles += o.indices.size() / 3;
    }
    char text[256];
    std::snprintf(text, sizeof text,
                  "%zu objects (%zu with geometry, %zu triangles), %zu materials, %zu camera keys, %zu + %zu light "
                  "keys, %.2f s of animation",
                  c.objects.size(), withGeometry, triangles, c.materials.size(), c.cameraKeys.size(),
                  c.lightKeys[0].size(), c.lightKeys[1].size(), duration);
    return text;
}

ImportResult failure(const std::string& error) {
    ImportResult r;
    r.error = error;
    return r;
}

}  // namespace

ImportResult importScene(const std::shared_ptr<const std::vector<std::uint8_t>>& bytes, const ImportDesc& desc) {
    const std::string& in = desc.sourcePath;
    const std::string extension = extensionOf(in);
    std::string problem;
    if (!checkSourceBytes(extension, *bytes, problem)) return failure("cannot import " + in + ": " + problem);

    const SourceFolders folders = sourceFoldersFor(in, desc.texturesFolder);
    Assimp::Importer importer;
    auto* files = new SourceFileSystem(in, bytes, desc.readNamedFiles ? &folders : nullptr);
    importer.SetIOHandler(files);  // the importer owns it from here
    // Pivots folded into each node's own transform: no helper nodes.
    importer.SetPropertyBool(AI_CONFIG_IMPORT_FBX_PRESERVE_PIVOTS, false);
    // Assimp's own checks of what it built come first: the numbers are
    // checked on a scene whose arrays are as long as their counts say.
    const aiScene* scene = importer.ReadFile(in, aiProcess_ValidateDataStructure);
    if (!scene || !scene->mRootNode) {
        const std::string version = binaryFbxVersion(*bytes);
        if (!version.empty())
            return failure("cannot import " + in + ": it is a binary FBX file (version " + version +
                           "), which this build's Assimp library cannot read; export it as ASCII FBX or as glTF");
        return failure("cannot import " + in + ": " + importer.GetErrorString());
    }
    if (!checkHierarchyDepth(*scene->mRootNode, problem) || !checkFiniteNumbers(*scene, problem))
        return failure("cannot import " + in + ": " + problem);

    scene = importer.ApplyPostProcessing(aiProcess_Triangulate | aiProcess_GenSmoothNormals | aiProcess_SortByPType);
    if (!scene) return failure("cannot import " + in + ": " + importer.GetErrorString());
    if (std::none_of(scene->mMeshes, scene->mMeshes + scene->mNumMeshes, [](const aiMesh* m) { return hasTriangles(*m); }))
        return failure(in + " holds no meshes: nothing to import");
    // Tangents only for the normal-map bake, which needs them (a source's
    // own, glTF's TANGENT, are kept); they are worked out before identical
    // vertices are joined, so vertices whose tangents differ stay apart.
    const bool normalMapped = std::any_of(scene->mMaterials, scene->mMaterials + scene->mNumMaterials,
                                          [](const aiMaterial* m) { return m->GetTextureCount(aiTextureType_NORMALS) != 0; });
    scene = importer.ApplyPostProcessing((normalMapped ? unsigned(aiProcess_CalcTangentSpace) : 0u) |
                                         aiProcess_JoinIdenticalVertices | aiProcess_ValidateDataStructure);
    if (!scene) return failure("cannot import " + in + ": " + importer.GetErrorString());

    Notes notes;
    BuildDesc build;
    build.fps = desc.fps;
    build.scale = desc.scale;
    build.gltf = extension == ".gltf" || extension == ".glb";
    // The importer's scene is ours until it is released; the root node is
    // Assimp's own there, never animated.
    if (extension == ".fbx") {
        fbxAxesToYUp(*const_cast<aiScene*>(scene), notes);
        build.scale *= fbxUnitToMetres(*scene, notes);
    }
    TextureOutput textures;
    textures.prefix = desc.textureFolder + "/";
    textures.folders = desc.readNamedFiles ? &folders : nullptr;
    textures.gltf = build.gltf;
    BuiltScene built;
    if (!buildScene(*scene, build, textures, notes, built, problem)) return failure(problem);
    for (const std::string& name : files->foundByName())
        notes.add("files by name", "files named by a path outside the source's folder or not found there, taken by "
                  "file name from beside it or from --textures", "\"" + name + "\"");

    std::string where;
    if (!finiteContent(built.content, where))
        return failure("cannot import " + in + ": " + where +
                       " comes out with numbers that are not finite (lengths too large for the scene file?)");
    ImportResult r;
    r.scene = encodeScene(built.content);
    if (r.scene.size() > kSceneFileMaxBytes)
        return failure("the scene would take " + std::to_string(r.scene.size() >> 20) + " MiB, more than the " +
                       std::to_string(kSceneFileMaxBytes >> 20) + " MiB the demo reads; try a lower --fps");
    SceneContent check;
    if (!parseScene(r.scene.data(), r.scene.size(), check, problem))
        return failure("the written scene does not read back: " + problem);
    r.ok = true;
    r.textures = std::move(textures.files);
    r.notes = notes.lines();
    r.summary = summaryOf(check, built.duration);
    return r;
}

}  // namespace kelm::assets::import
