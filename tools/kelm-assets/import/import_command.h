#pragma once
// kelm-assets import-scene: scenes that 3D packages exported (glTF 2.0, FBX,
// Collada, OBJ; read with Assimp) as scene files the scene players show.
//
//   import-scene IN OUT.kelm [--fps N] [--scale S] [--textures DIR]
//   import-scene IN... --out-dir DIR [--fps N] [--scale S] [--textures DIR]
//
// Each scene file gets a texture folder beside it named after its stem. What
// the scene file cannot carry is said on standard error, once per kind with
// its count; a file that fails leaves nothing behind and makes the status 1.
namespace kelm::assets {

int importSceneMain(int argc, char** argv);

}  // namespace kelm::assets
