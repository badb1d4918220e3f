#include "app/frame_statistics.h"

#include <GL/glew.h>
#include <GL/glu.h>
#include <SDL2/SDL.h>

#include <cstdio>

#include "app/bitmap_font.h"
#include "app/demo.h"
#include "app/frame_statistics_graph.h"

namespace kelm {

void recordFrameSample(std::array<float, FrameSampleCount>& samples, std::uint32_t& index,
                       float frameDelta) {
    if (index >= FrameSampleCount) index = 0;  // never write past the ring
    samples[index] = frameDelta;
    index = (index + 1) % FrameSampleCount;
}

int formatFrameStatistics(char* buffer, std::size_t size, float frameDelta) {
    // A zero delta (first frame, paused clock) would make the rate infinite.
    const float rate = frameDelta > 0.0f ? 1.0f / frameDelta : 0.0f;
    const int whole = rate < 2147483647.0f ? static_cast<int>(rate) : 2147483647;
    return std::snprintf(buffer, size, "FPS:  %d (%.4fms per frame)", whole, frameDelta * 1000.0f);
}

GraphRuns graphRuns(std::uint32_t index) {
    const std::uint32_t i = index < FrameSampleCount ? index : 0;
    return {i, i};
}

namespace {

// The overlay's font, made once per GL context: at start-up by
// prepareFrameStatistics, here only for a context that was not prepared.
BitmapFont* overlayFont() {
    static BitmapFont* font = nullptr;
    static SDL_GLContext owner = nullptr;
    SDL_GLContext current = SDL_GL_GetCurrentContext();
    if (!font || owner != current) {
        // A font of a context that is gone has no lists left to delete.
        delete font;
        font = new BitmapFont("Verdana", 10, 1, false);
        owner = current;
    }
    return font;
}

void lineStrip(const std::array<float, FrameSampleCount>& samples, std::uint32_t begin,
               std::uint32_t end) {
    glBegin(GL_LINE_STRIP);
    for (std::uint32_t j = begin; j < end; ++j) {
        const GraphPoint p = graphPoint(j, samples[j]);
        glVertex2f(p.x, p.y);
    }
    glEnd();
}

}  // namespace

void prepareFrameStatistics() { overlayFont(); }

void drawFrameStatistics(Demo& demo) {
    std::array<float, FrameSampleCount>& samples = demo.frameSamples();
    std::uint32_t& index = demo.sampleIndex();
    recordFrameSample(samples, index, demo.clock().frameDelta());

    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glPushMatrix();
    glDisable(GL_LIGHTING);
    gluOrtho2D(0.0, 1.0, 1.0, 0.0);
    glBindTexture(GL_TEXTURE_2D, 0);

    glColor3f(0.25f, 0.2f, 0.2f);
    glEnable(GL_BLEND);
    glBlendFunc(GL_DST_COLOR, GL_ZERO);
    glBegin(GL_QUADS);
    glVertex2f(0.0f, 0.0f);
    glVertex2f(0.25f, 0.0f);
    glVertex2f(0.25f, 1.0f);
    glVertex2f(0.0f, 1.0f);
    glEnd();
    glDisable(GL_BLEND);

    const GraphRuns runs = graphRuns(index);
    glColor3f(1.0f, 0.0f, 0.0f);
    lineStrip(samples, 0, runs.newestEnd);
    glColor3f(0.5f, 0.5f, 0.0f);
    lineStrip(samples, runs.olderBegin, FrameSampleCount);

    glColor3f(1.0f, 1.0f, 1.0f);
    char text[128];
    formatFrameStatistics(text, sizeof text, demo.clock().frameDelta());
    BitmapFont* font = overlayFont();
    if (font->valid()) {
        // Top left, inside the darkened quarter: one line down in pixels.
        GLint viewport[4] = {0, 0, 1, 1};
        glGetIntegerv(GL_VIEWPORT, viewport);
        const float h = viewport[3] > 0 ? static_cast<float>(viewport[3]) : 1.0f;
        const float w = viewport[2] > 0 ? static_cast<float>(viewport[2]) : 1.0f;
        font->print(4.0f / w, static_cast<float>(font->lineHeight() + 2) / h, 1.0f, 1.0f, 1.0f, 1.0f,
                    "%s", text);
    }
    if (demo.window()) SDL_SetWindowTitle(demo.window(), text);

    glColor3f(1.0f, 1.0f, 1.0f);
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
}

}  // namespace kelm
