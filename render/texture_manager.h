#pragma once
// Image file name to texture, decoded once per manager, with two built-in
// fallback textures that share the name "white".
#include <GL/glew.h>

#include <map>
#include <memory>
#include <string>

#include "render/image_prefetch.h"
#include "render/texture.h"

namespace kelm {

class TextureManager {
public:
    TextureManager();  // initialises the image library
    ~TextureManager();
    TextureManager(const TextureManager&) = delete;
    TextureManager& operator=(const TextureManager&) = delete;

    // Name relative to the data folder; null when the file cannot be decoded.
    // A file that is missing or damaged is a failure of the run (run_failures.h).
    Texture* getTexture(const std::string& name, bool mipmaps, GLint wrapS, GLint wrapT, GLint filter,
                        bool keepPixels, bool bgrOrder);
    // The same for an image that may well not exist (a material's light or
    // normal map): only a file that is there and damaged counts as a failure.
    Texture* getOptionalTexture(const std::string& name, bool mipmaps, GLint wrapS, GLint wrapT, GLint filter,
                                bool keepPixels, bool bgrOrder);
    Texture* whiteTexture();
    Texture* clearTexture();
    void clearAll();

    // Decodes the archive's images on a thread of its own from now on, for
    // the loading phase (image_prefetch.h); getTexture takes what it decoded.
    void startPrefetch();
    // Once loading is over: ends the thread, drops what no one asked for.
    void stopPrefetch();
    std::size_t prefetchedTextures() const { return prefetched_; }
    ImagePrefetch& prefetch() { return prefetch_; }

private:
    Texture* load(const std::string& name, bool mipmaps, GLint wrapS, GLint wrapT, GLint filter, bool keepPixels,
                  bool bgrOrder, bool optional);

    std::map<std::string, std::unique_ptr<Texture>> textures_;
    ImagePrefetch prefetch_;
    bool prefetching_ = false;
    std::size_t prefetched_ = 0;
};

}  // namespace kelm
