#pragma once
// kelm-assets import-scene IN OUT.kelm [--fps N] [--scale S]: turns a scene
// that a 3D package exported (glTF 2.0, FBX, Collada, OBJ; read with Assimp)
// into a scene file the scene players show. What the scene file cannot carry
// is said on standard error, once per kind with its count.
namespace kelm::assets {

int importSceneMain(int argc, char** argv);

}  // namespace kelm::assets
