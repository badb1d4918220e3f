/*
 * Writes the underwater images, the ball's OBJ text and its mesh cache into the staged folder, and
 * records each one's archive name under data/. It stops at the first failure, leaving the files
 * and names already added in place.
 */
#include "tools/kelm-assets/data_pack/underwater_assets.h"

#include <cstdio>

#include "tools/kelm-assets/data_pack/images_underwater.h"
#include "tools/kelm-assets/data_pack/mesh_waterball.h"

namespace kelm::assets {

namespace {

bool writeBytes(const std::string& path, const void* data, std::size_t size, std::string& error) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    bool ok = f && (size == 0 || std::fwrite(data, 1, size, f) == size);
    // Buffered data may reach the disk only at the close, so a failed close counts as a failed
    // write. A null f, from a failed open, is never closed.
    if (f && std::fclose(f) != 0) ok = false;
    if (!ok) error = "cannot write " + path;
    return ok;
}

}  // namespace

bool makeUnderwaterAssets(const std::string& stagedDataFolder,
                          std::vector<std::string>& members, std::string& error) {
    std::vector<std::string> images;
    if (!makeUnderwaterImages(stagedDataFolder, images, error)) return false;
    for (const std::string& name : images) members.push_back("data/" + name);

    const std::string obj = waterBallObj();
    if (!writeBytes(stagedDataFolder + "/waterball.obj", obj.data(), obj.size(), error)) return false;
    members.push_back("data/waterball.obj");
    std::vector<std::uint8_t> cache;
    if (!waterBallCache(cache, error)) return false;
    if (!writeBytes(stagedDataFolder + "/waterball.mesh", cache.data(), cache.size(), error)) return false;
    members.push_back("data/waterball.mesh");
    return true;
}

}  // namespace kelm::assets
