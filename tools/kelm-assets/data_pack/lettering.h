#pragma once
// Text set in a system face found by fontconfig and rasterised by FreeType,
// as coverage masks for the artwork.
#include <memory>
#include <string>

#include "tools/kelm-assets/data_pack/canvas.h"

namespace kelm::assets {

class Lettering {
public:
    // pattern: a fontconfig pattern such as "DejaVu Sans:bold".
    explicit Lettering(const std::string& pattern);
    ~Lettering();
    Lettering(const Lettering&) = delete;
    Lettering& operator=(const Lettering&) = delete;

    bool ok() const;
    const std::string& error() const { return error_; }

    // The text at a pixel size, with extra spacing between letters (pixels),
    // trimmed to its ink with a small margin.
    Mask render(const std::string& text, int pixelSize, float tracking = 0.0f) const;
    // Largest size (up to maxSize) whose rendering is at most maxWidth wide.
    int sizeToFit(const std::string& text, int maxWidth, int maxSize, float trackingPerEm = 0.0f) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::string error_;
};

}  // namespace kelm::assets
