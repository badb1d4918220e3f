#pragma once
// The artwork of the data pack. Each maker hands its pictures to a sink, one
// at a time, so only one full-size picture is in memory at once.
#include <functional>
#include <string>

#include "tools/kelm-assets/data_pack/canvas.h"
#include "tools/kelm-assets/data_pack/lettering.h"

namespace kelm::assets {

// name: file name ("loadingscreen.png"); channels: 3 or 4.
using ImageSink = std::function<bool(const std::string& name, const Canvas& canvas, int channels)>;

struct Fonts {
    const Lettering& bold;
    const Lettering& book;
    const Lettering& light;
};

// Every image the demo's layers ask for in data/.
bool makeDemoImages(const Fonts& fonts, const ImageSink& sink);
// The maker logo with its line images, the star, grain, swoosh, particle,
// lens flare and sky images of the first scenes (images_logo.cpp).
bool makeLogoImages(const ImageSink& sink);
// The display dialog's picture (dialog.png) and the window icon (icon.png).
bool makeDialogArt(const Fonts& fonts, const ImageSink& sink);
// The editor's button images (button-*.png).
bool makeEditorButtons(const ImageSink& sink);

// Names of everything makeDemoImages produces, in order.
const std::vector<std::string>& demoImageNames();

}  // namespace kelm::assets
