#pragma once
// Image file name to texture, decoded once per manager, with two built-in
// fallback textures that share the name "white".
#include <GL/glew.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "render/image_decoder.h"
#include "render/image_prefetch.h"
#include "render/texture.h"

namespace kelm {

// How an image becomes a texture when it is first loaded; the defaults are
// the usual request, so a call names only what differs:
// getTexture("stone.png", {.mipmaps = true, .wrapS = Wrap::ClampToEdge}).
struct TextureDesc {
    bool mipmaps = false;
    Wrap wrapS = Wrap::Repeat;
    Wrap wrapT = Wrap::Repeat;
    Filter filter = Filter::Linear;  // not used with mipmaps
    bool keepPixels = false;         // a pixel copy, for layers that read the image on the processor
    bool bgrOrder = false;           // the decoded bytes taken as BGR(A)
};

// Where image file names are looked up. The demo reads them from the data
// folder through protected access; a viewer of a scene file reads the loose
// files beside it and never extracts anything.
struct TextureFolder {
    std::string path = "data/";  // put in front of every name
    bool looseFilesOnly = false;
};

class TextureManager {
public:
    explicit TextureManager(TextureFolder folder = {});  // initialises the image library
    ~TextureManager();
    TextureManager(const TextureManager&) = delete;
    TextureManager& operator=(const TextureManager&) = delete;

    // Name relative to the folder; null when the file cannot be decoded.
    // A file that is missing or damaged is a failure of the run (run_failures.h).
    // The settings only matter on the loading call; later ones get the cached texture.
    Texture* getTexture(const std::string& name, const TextureDesc& desc = {});
    // The same for an image that may well not exist (a material's light or
    // normal map): only a file that is there and damaged counts as a failure.
    Texture* getOptionalTexture(const std::string& name, const TextureDesc& desc = {});
    // Decodes the file of a texture held under name again and puts the new
    // picture into that same texture, with the settings it was loaded with,
    // so that every holder draws it. A file that does not read leaves the old
    // picture, and why says so.
    enum class Reload { NotHeld, Replaced, Failed };
    Reload reloadTexture(const std::string& name, std::string& why);
    // Its second half, for a picture decoded away from the frame
    // (decodeImageForReload): image goes into the texture held under name.
    Reload replaceTexture(const std::string& name, const DecodedImage& image, std::string& why);
    // Its first half on any thread: the regular file at path read and
    // decoded; false with why when it does not read or decode.
    static bool decodeImageForReload(const std::string& path, DecodedImage& image, std::string& why);
    bool holdsImage(const std::string& name) const { return descs_.count(name) != 0; }
    // The names of the images held, the built-ins left out, and the folder
    // they are named in.
    void imageNames(std::vector<std::string>& names) const;
    const TextureFolder& folder() const { return folder_; }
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
    Texture* load(const std::string& name, const TextureDesc& desc, bool optional);
    Reload replaceHeld(Texture& held, const TextureDesc& desc, const DecodedImage& image, std::string& why);

    TextureFolder folder_;
    std::map<std::string, std::unique_ptr<Texture>> textures_;
    std::map<std::string, TextureDesc> descs_;  // how each image was loaded
    ImagePrefetch prefetch_;
    bool prefetching_ = false;
    std::size_t prefetched_ = 0;
};

}  // namespace kelm
