/*
 * Stores the newest frame delta in the demo's ring, darkens the left quarter of the picture, draws
 * the ring over it as two line strips and puts the frame rate in the window title. Recording comes
 * first, so the graph includes the newest sample and the index already points past it.
 */
#include "app/frame_statistics.h"

#include <GL/glew.h>
#include <GL/glu.h>
#include <SDL2/SDL.h>

#include <cstdio>

#include "app/demo.h"
#include "app/frame_statistics_graph.h"

namespace kelm {

void recordFrameSample(std::array<float, kFrameSampleCount>& samples, std::uint32_t& index,
                       float frameDelta) {
    if (index >= kFrameSampleCount) index = 0;  // never write past the ring
    samples[index] = frameDelta;
    index = (index + 1) % kFrameSampleCount;
}

int formatFrameStatistics(char* buffer, std::size_t size, float frameDelta) {
    // A zero delta (first frame, paused clock) would make the rate infinite.
    const float rate = frameDelta > 0.0f ? 1.0f / frameDelta : 0.0f;
    // Converting a float beyond the int range is undefined, so a tiny delta such as 1e-10 s shows
    // the largest int instead.
    const int whole = rate < 2147483647.0f ? static_cast<int>(rate) : 2147483647;
    return std::snprintf(buffer, size, "FPS:  %d (%.4fms per frame)", whole, frameDelta * 1000.0f);
}

GraphRuns graphRuns(std::uint32_t index) {
    // After a write to slot 249 the index is 0: the red strip is empty and the olive one covers
    // the whole ring.
    const std::uint32_t i = index < kFrameSampleCount ? index : 0;
    return {i, i};
}

namespace {

void lineStrip(const std::array<float, kFrameSampleCount>& samples, std::uint32_t begin,
               std::uint32_t end) {
    glBegin(GL_LINE_STRIP);
    for (std::uint32_t j = begin; j < end; ++j) {
        const GraphPoint p = graphPoint(j, samples[j]);
        glVertex2f(p.x, p.y);
    }
    glEnd();
}

}  // namespace

void drawFrameStatistics(Demo& demo) {
    std::array<float, kFrameSampleCount>& samples = demo.frameSamples();
    std::uint32_t& index = demo.sampleIndex();
    recordFrameSample(samples, index, demo.clock().frameDelta());

    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // The matrix pushed is the identity just loaded, so the pop at the end leaves an identity
    // projection, not the caller's.
    glPushMatrix();
    glDisable(GL_LIGHTING);
    gluOrtho2D(0.0, 1.0, 1.0, 0.0);
    glBindTexture(GL_TEXTURE_2D, 0);

    glColor3f(0.25f, 0.2f, 0.2f);
    glEnable(GL_BLEND);
    // Multiplies the picture by the colour, keeping 25% of its red and 20% of its green and blue.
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
    lineStrip(samples, runs.olderBegin, kFrameSampleCount);

    // The rate goes to the title only; the picture keeps nothing but the graph.
    glColor3f(1.0f, 1.0f, 1.0f);
    char text[128];
    formatFrameStatistics(text, sizeof text, demo.clock().frameDelta());
    if (demo.window()) SDL_SetWindowTitle(demo.window(), text);

    glColor3f(1.0f, 1.0f, 1.0f);
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
}

}  // namespace kelm
