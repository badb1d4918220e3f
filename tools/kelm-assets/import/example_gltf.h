#pragma once
// kelm-assets example-gltf DIR: writes the bundled example scene as a 3D
// package would export it (DIR/example.gltf with example.bin and two PNG
// textures), for import-scene to turn into a scene file: a floor, a pedestal
// with a spinning ring on it, a sphere that morphs, an orbiting camera and two
// moving point lights, four seconds long.
namespace kelm::assets {

int exampleGltfMain(int argc, char** argv);

}  // namespace kelm::assets
