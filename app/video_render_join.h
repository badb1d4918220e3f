#pragma once
// The last step of a render in pieces: the pieces checked and joined into the
// output, written beside it under a temporary name and renamed when complete,
// with the soundtrack encoded once. No window and no layer is needed.
#include <string>

#include "app/video_render.h"

namespace kelm {

struct JoinOptions {
    int width = 0;
    int height = 0;
    std::string soundtrack;  // the settings' track; empty or unreadable: a silent video
    bool keepPieces = false;
};

// Says on standard error what was written, or why nothing was. False when
// nothing was.
bool joinRenderPieces(const RenderRequest& request, const JoinOptions& options);

}  // namespace kelm
