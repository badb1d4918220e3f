#pragma once
// A GL test context for the layer tests, made again when the first attempt
// fails: under Xvfb GLEW now and then finds no current GLX display right after
// the context was made current, and one retry gets a working context.
#include <memory>

#include "tests/support/gl_context.h"

namespace kelm::test {

inline std::unique_ptr<GlTestContext> makeLayerGlContext(int width, int height) {
    std::unique_ptr<GlTestContext> context;
    for (int attempt = 0; attempt < 4; ++attempt) {
        context.reset();
        context = std::make_unique<GlTestContext>(width, height);
        if (context->ok()) break;
    }
    return context;
}

}  // namespace kelm::test
