#pragma once
// kelm-assets mesh-info OBJ [MTL]: loads a mesh as the demo does (the cache
// beside the OBJ when there is one, else parse and write it) and prints what
// it holds, so an author can check an export.
namespace kelm::assets {

int meshInfoMain(int argc, char** argv);

}  // namespace kelm::assets
