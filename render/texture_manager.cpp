#include "render/texture_manager.h"

#include <IL/il.h>

#include <cstdint>
#include <vector>

#include "platform/debug_output.h"
#include "platform/file_io.h"
#include "platform/run_failures.h"
#include "archive/protected_access.h"
#include "render/image_decoder.h"

namespace kelm {

namespace {

constexpr const char* kDataFolder = "data/";
constexpr const char* kBuiltInName = "white";
constexpr std::uint32_t kBuiltInSize = 32;
// Far above any image of the demo; a larger file is not read.
constexpr std::size_t kReloadedImageMaxBytes = std::size_t(256) << 20;

// A 32 x 32 texture of one byte value throughout, for the built-in fallbacks.
std::unique_ptr<Texture> filledTexture(GLenum format, std::size_t bytesPerPixel, std::uint8_t value) {
    const std::vector<std::uint8_t> bytes(kBuiltInSize * kBuiltInSize * bytesPerPixel, value);
    auto texture = std::make_unique<Texture>();
    texture->create(bytes.data(), kBuiltInSize, kBuiltInSize, format, false, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE,
                    GL_LINEAR, false);
    return texture;
}

// The texture of a decoded image with the settings it is loaded with.
bool createFrom(const DecodedImage& image, const TextureDesc& desc, Texture& texture) {
    GLenum format = image.bytesPerPixel == 4 ? GL_RGBA : GL_RGB;
    if (desc.bgrOrder) format = image.bytesPerPixel == 4 ? GL_BGRA : GL_BGR;
    return texture.create(image.pixels.data(), image.width, image.height, format, desc.mipmaps,
                          static_cast<GLint>(desc.wrapS), static_cast<GLint>(desc.wrapT),
                          static_cast<GLint>(desc.filter), desc.keepPixels);
}

}  // namespace

TextureManager::TextureManager(TextureFolder folder) : folder_(std::move(folder)) {
    std::lock_guard<std::mutex> lock(imageLibraryMutex());
    ilInit();
    // Rows go to OpenGL in the order the decoder delivers them.
    ilDisable(IL_ORIGIN_SET);
    ilDisable(IL_FORMAT_SET);
    ilDisable(IL_TYPE_SET);
}

TextureManager::~TextureManager() {
    stopPrefetch();
    clearAll();
}

void TextureManager::startPrefetch() {
    // A few dozen large images at most wait decoded at any time.
    constexpr std::size_t kMaxBytesAhead = std::size_t(64) << 20;
    if (folder_.looseFilesOnly) return;
    prefetch_.start(kDataFolder, archiveImageNames(), kMaxBytesAhead);
    prefetching_ = true;
}

void TextureManager::stopPrefetch() {
    prefetch_.stop();
    prefetching_ = false;
}

Texture* TextureManager::getTexture(const std::string& name, const TextureDesc& desc) {
    return load(name, desc, false);
}

Texture* TextureManager::getOptionalTexture(const std::string& name, const TextureDesc& desc) {
    return load(name, desc, true);
}

Texture* TextureManager::load(const std::string& name, const TextureDesc& desc, bool optional) {
    if (auto found = textures_.find(name); found != textures_.end()) return found->second.get();

    debugOutput("Loading Texture: " + name + "\n");
    const std::string path = folder_.path + name;
    ProtectedAccessResult access;
    if (folder_.looseFilesOnly) {
        const PathCheck at = inspectPath(path);
        access.openable = at.kind == PathCheck::RegularFile;
        access.problem = at.kind == PathCheck::Missing ? "not there" : at.why;
    } else {
        access = protectedAccess(path, "rb");
    }
    // The image library opens the file itself: never hand it what protected
    // access refused (a FIFO would hold it for good).
    if (!access.openable) {
        if (access.extracted) deleteExtractedCopy(path);
        if (!optional) reportUnavailable(path, access);
        return nullptr;
    }

    // The type comes from the extension, or from the content when the
    // extension is not an image type ("stone.png.light").
    DecodedImage image;
    const bool fromPrefetch = prefetching_ && prefetch_.take(name, path, access.extracted, image);
    const bool loaded = fromPrefetch || decodeImageFile(path, image);
    if (access.extracted) deleteExtractedCopy(path);
    if (!loaded) {
        reportFileFailure(path, path + ": not an image that can be decoded\n");
        return nullptr;
    }
    if (fromPrefetch) ++prefetched_;

    auto texture = std::make_unique<Texture>();
    createFrom(image, desc, *texture);
    Texture* result = texture.get();
    textures_[name] = std::move(texture);
    descs_[name] = desc;
    return result;
}

TextureManager::Reload TextureManager::reloadTexture(const std::string& name, std::string& why) {
    const auto held = textures_.find(name);
    const auto desc = descs_.find(name);
    if (held == textures_.end() || desc == descs_.end()) return Reload::NotHeld;
    debugOutput("Loading Texture again: " + name + "\n");
    const std::string path = folder_.path + name;
    ProtectedAccessResult access;
    if (folder_.looseFilesOnly) {
        const PathCheck at = inspectPath(path);
        access.openable = at.kind == PathCheck::RegularFile;
        access.problem = at.kind == PathCheck::Missing ? "not there" : at.why;
    } else {
        access = protectedAccess(path, "rb");
    }
    if (!access.openable) {
        if (access.extracted) deleteExtractedCopy(path);
        why = access.problem;
        return Reload::Failed;
    }
    DecodedImage image;
    const bool decoded = decodeImageForReload(path, image, why);
    if (access.extracted) deleteExtractedCopy(path);
    if (!decoded) return Reload::Failed;
    return replaceHeld(*held->second, desc->second, image, why);
}

TextureManager::Reload TextureManager::replaceTexture(const std::string& name, const DecodedImage& image,
                                                      std::string& why) {
    const auto held = textures_.find(name);
    const auto desc = descs_.find(name);
    if (held == textures_.end() || desc == descs_.end()) return Reload::NotHeld;
    debugOutput("Loading Texture again: " + name + "\n");
    return replaceHeld(*held->second, desc->second, image, why);
}

bool TextureManager::decodeImageForReload(const std::string& path, DecodedImage& image, std::string& why) {
    // Read as bytes first: the file was checked once already, and whatever
    // now lies at the path is read only if it is a regular file.
    std::vector<std::uint8_t> bytes;
    if (!readWholeFile(path, bytes, kReloadedImageMaxBytes)) {
        why = "cannot be read, or is larger than 256 MiB";
        return false;
    }
    if (!decodeImageBytes(path, bytes, image)) {
        why = "not an image that can be decoded";
        return false;
    }
    return true;
}

TextureManager::Reload TextureManager::replaceHeld(Texture& held, const TextureDesc& desc, const DecodedImage& image,
                                                   std::string& why) {
    Texture fresh;
    if (!createFrom(image, desc, fresh)) {
        why = "OpenGL made no texture of it";
        return Reload::Failed;
    }
    // The old picture goes with fresh.
    held.swap(fresh);
    glBindTexture(GL_TEXTURE_2D, 0);
    return Reload::Replaced;
}

void TextureManager::imageNames(std::vector<std::string>& names) const {
    for (const auto& entry : descs_) names.push_back(entry.first);
}

// Both built-ins live under the one name, so whichever is asked for first
// serves both.
Texture* TextureManager::whiteTexture() {
    std::unique_ptr<Texture>& entry = textures_[kBuiltInName];
    if (!entry) entry = filledTexture(GL_RGB, 3, 255);
    return entry.get();
}

Texture* TextureManager::clearTexture() {
    std::unique_ptr<Texture>& entry = textures_[kBuiltInName];
    if (!entry) entry = filledTexture(GL_RGBA, 4, 0);
    return entry.get();
}

void TextureManager::clearAll() {
    for (auto& entry : textures_) entry.second->destroy();
    textures_.clear();
    descs_.clear();
}

}  // namespace kelm
