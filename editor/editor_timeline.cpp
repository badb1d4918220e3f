#include "editor/editor_timeline.h"

#include <cmath>
#include <utility>

#include "anim/controller.h"
#include "app/bitmap_font.h"
#include "editor/editor_unit_square.h"
#include "editor/wave_file.h"
#include "platform/debug_output.h"
#include "platform/file_io.h"

namespace kelm {

namespace {

constexpr std::uint32_t kCurveVertices = 1001;

void line(float x0, float y0, float x1, float y1) {
    glBegin(GL_LINE_STRIP);
    glVertex2f(x0, y0);
    glVertex2f(x1, y1);
    glEnd();
}

void blendOn() {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

}  // namespace

std::uint32_t truncatedFrame(float frames) {
    if (std::isnan(frames)) return 0;
    // Beyond 2^63 the 64-bit value saturates; its low 32 bits are then 0 or all set.
    if (frames >= 9.2e18f) return 0xFFFFFFFFu;
    if (frames <= -9.2e18f) return 0;
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(static_cast<std::int64_t>(frames)));
}

EditorTimeline::EditorTimeline(bool graphics) : graphics_(graphics) {
    waveX.reserve(kWaveformVertexTarget + 2);
    waveY.reserve(kWaveformVertexTarget + 2);
    curveY.reserve(kCurveVertices + 1);
}

EditorTimeline::~EditorTimeline() { release(); }

void EditorTimeline::release() {
    if (graphics_ && displayList != 0) glDeleteLists(displayList, 1);
    displayList = 0;
    std::vector<std::int16_t>().swap(samples);
}

bool EditorTimeline::loadWave(const std::string& path) {
    bool ok = false;
    std::vector<std::int16_t> loaded;
    std::uint32_t frames = 0;
    std::uint32_t rate = kEditorFallbackSampleRate;

    std::vector<std::uint8_t> bytes;
    if (!readWholeFile(path, bytes, kEditorWaveMaxBytes)) {
        warningOutput("Editor: cannot read the soundtrack " + path + " (missing, or larger than " +
                    std::to_string(kEditorWaveMaxBytes) + " bytes); no waveform\n");
    } else {
        WaveLayout layout;
        std::string problem;
        if (!parseWaveLayout(bytes.data(), bytes.size(), layout, problem)) {
            warningOutput("Editor: soundtrack " + path + ": " + problem + "; no waveform\n");
        } else if (!isStereo16(layout)) {
            warningOutput("Editor: soundtrack " + path + " is not 16-bit stereo PCM (" +
                        std::to_string(layout.channels) + " channels, " + std::to_string(layout.bitsPerSample) +
                        " bits, format " + std::to_string(layout.format) + "); no waveform\n");
        } else {
            if (layout.dataBytes < layout.declaredDataBytes)
                warningOutput("Editor: soundtrack " + path + " holds " + std::to_string(layout.dataBytes) +
                            " of the " + std::to_string(layout.declaredDataBytes) +
                            " data bytes it declares; showing what is there\n");
            frames = readStereo16Samples(bytes.data(), layout, loaded);
            rate = layout.sampleRate;
            ok = true;
        }
    }

    samples = std::move(loaded);
    frameCount = frames;
    sampleRate = rate;
    selectionStart = 0.0f;
    selectionEnd = static_cast<float>(frameCount) / static_cast<float>(sampleRate);
    selectionVisible = false;
    viewStart = 0;
    viewEnd = frameCount;
    return ok;
}

std::uint32_t EditorTimeline::viewFrames() const {
    const std::uint32_t span = viewEnd - viewStart;
    return span == 0 ? 1 : span;
}

float EditorTimeline::timeToX(float time) const {
    const std::uint32_t frame = truncatedFrame(static_cast<float>(sampleRate) * time);
    return static_cast<float>(frame - viewStart) / static_cast<float>(viewFrames());
}

float EditorTimeline::xToTime(float x) const {
    return (x * static_cast<float>(viewFrames()) + static_cast<float>(viewStart)) / static_cast<float>(sampleRate);
}

int EditorTimeline::keyAt(float x, float y) const {
    if (!controller) return -1;
    if (!(0.22f <= y && y <= 0.24f)) return -1;
    const unsigned n = controller->keyCount();
    for (unsigned i = 0; i < n; ++i) {
        const float kx = timeToX(controller->keyTime(i));
        if (kx - 0.005f <= x && x <= kx + 0.005f) return static_cast<int>(i);
    }
    return -1;
}

float EditorTimeline::compareKeyTimeAt(float x) const {
    if (!compareController) return -1.0f;
    const unsigned n = compareController->keyCount();
    for (unsigned i = 0; i < n; ++i) {
        const float kx = timeToX(compareController->keyTime(i));
        if (kx - 0.008f <= x && x <= kx + 0.008f) return compareController->keyTime(i);
    }
    return -1.0f;
}

void EditorTimeline::zoomToSelection() {
    if (std::fabs(timeToX(selectionStart) - timeToX(selectionEnd)) > 0.005f) {
        const float r = static_cast<float>(sampleRate);
        viewStart = truncatedFrame(r * selectionStart);
        viewEnd = truncatedFrame(r * selectionEnd);
        if (viewEnd < viewStart) std::swap(viewStart, viewEnd);
        if (viewEnd > frameCount) viewEnd = frameCount;
        // A range that lies past the end would leave the start beyond it: keep one frame.
        if (viewStart >= viewEnd) {
            if (viewEnd > 0)
                viewStart = viewEnd - 1;
            else
                viewEnd = viewStart + 1;
        }
        rebuild();
    }
    selectionVisible = false;
}

void EditorTimeline::showAll() {
    viewStart = 0;
    viewEnd = frameCount;
    rebuild();
    selectionVisible = false;
}

void EditorTimeline::toggleCompare(Controller* c) {
    compareController = compareController == c ? nullptr : c;
    rebuild();
}

std::uint32_t EditorTimeline::waveformStep() const {
    const std::uint32_t step = (viewEnd - viewStart) / kWaveformVertexTarget;
    return step < 1 ? 1 : step;
}

void EditorTimeline::buildWaveform() {
    waveX.clear();
    waveY.clear();
    const std::uint32_t step = waveformStep();
    const float span = static_cast<float>(viewFrames());
    // 64-bit so that the last step cannot wrap past the view's end.
    for (std::uint64_t i = viewStart; i < viewEnd && i < frameCount; i += step) {
        const std::uint32_t frame = static_cast<std::uint32_t>(i);
        const float s = static_cast<float>(samples[std::size_t(frame) * 2 + 1]);
        waveX.push_back(static_cast<float>(frame - viewStart) / span);
        waveY.push_back((s + 32768.0f) / 65536.0f * 0.09f);
    }
}

void EditorTimeline::buildCurve() {
    curveY.clear();
    if (!controller) return;
    const float span = static_cast<float>(viewFrames());
    const float start = static_cast<float>(viewStart);
    const float rate = static_cast<float>(sampleRate);
    for (float s = 0.0f; s <= 1.0f; s += 0.001f) {
        controller->evaluate((s * span + start) / rate);
        curveY.push_back(0.25f + 0.15f * controller->value());
    }
}

void EditorTimeline::rebuild() {
    buildWaveform();
    buildCurve();
    if (graphics_) compile();
}

void EditorTimeline::compile() {
    if (displayList != 0) glDeleteLists(displayList, 1);
    displayList = glGenLists(1);
    if (displayList == 0) return;
    glNewList(displayList, GL_COMPILE);

    glColor3f(0.5f, 0.5f, 0.5f);
    for (float base : {0.09f, 0.18f}) {
        glBegin(GL_LINE_STRIP);
        for (std::size_t i = 0; i < waveX.size(); ++i) glVertex2f(waveX[i], base - waveY[i]);
        glEnd();
    }

    // Each kind of mark goes in one batch: the same picture as a strip per
    // line, with far fewer draw calls to replay every frame.
    if (controller) {
        const unsigned n = controller->keyCount();
        glColor3f(0.45f, 0.45f, 0.4f);
        glBegin(GL_LINES);
        for (unsigned i = 0; i < n; ++i) {
            const float x = timeToX(controller->keyTime(i));
            glVertex2f(x, 0.24f);
            glVertex2f(x, 0.4f);
        }
        glEnd();
        glLineWidth(2.0f);
        glColor3f(0.8f, 0.8f, 0.7f);
        glBegin(GL_LINES);
        for (unsigned i = 0; i < n; ++i) {
            const float x = timeToX(controller->keyTime(i));
            glVertex2f(x, 0.25f);
            glVertex2f(x, 0.25f + 0.15f * controller->keyValue(i));
        }
        glEnd();
        glLineWidth(1.0f);
        glColor3f(0.2f, 0.2f, 0.7f);
        glBegin(GL_QUADS);
        for (unsigned i = 0; i < n; ++i) {
            const float x = timeToX(controller->keyTime(i));
            glVertex2f(x - 0.005f, 0.22f);
            glVertex2f(x + 0.005f, 0.22f);
            glVertex2f(x + 0.005f, 0.24f);
            glVertex2f(x - 0.005f, 0.24f);
        }
        glEnd();
        glBegin(GL_LINES);
        for (unsigned i = 0; i < n; ++i) {
            const float x = timeToX(controller->keyTime(i));
            glVertex2f(x, 0.22f);
            glVertex2f(x, 0.0f);
        }
        glEnd();
        glColor3f(0.8f, 0.8f, 0.7f);
        glBegin(GL_LINE_STRIP);
        float s = 0.0f;
        for (float y : curveY) {
            glVertex2f(s, y);
            s += 0.001f;
        }
        glEnd();
    }

    if (compareController && compareController != controller) {
        const unsigned n = compareController->keyCount();
        glColor3f(0.15f, 0.15f, 0.1f);
        glBegin(GL_LINES);
        for (unsigned i = 0; i < n; ++i) {
            const float x = timeToX(compareController->keyTime(i));
            glVertex2f(x, 0.24f);
            glVertex2f(x, 0.4f);
            glVertex2f(x, 0.22f);
            glVertex2f(x, 0.0f);
        }
        glEnd();
        glLineWidth(2.0f);
        glColor3f(0.2f, 0.2f, 0.0f);
        glBegin(GL_LINES);
        for (unsigned i = 0; i < n; ++i) {
            const float x = timeToX(compareController->keyTime(i));
            glVertex2f(x, 0.25f);
            glVertex2f(x, 0.25f + 0.15f * compareController->keyValue(i));
        }
        glEnd();
        glLineWidth(1.0f);
    }

    blendOn();
    glBegin(GL_QUADS);
    glColor4f(0.5f, 0.5f, 0.5f, 0.4f);
    glVertex2f(0.0f, 0.18f);
    glVertex2f(1.0f, 0.18f);
    glColor4f(0.0f, 0.0f, 0.0f, 0.2f);
    glVertex2f(1.0f, 0.2f);
    glVertex2f(0.0f, 0.2f);
    glEnd();
    glDisable(GL_BLEND);

    // The ticks of one loop share a colour: red for the seconds, and for the
    // minutes and five seconds whatever the labels left, which is white once
    // one has been printed (a minute label always comes before its tick, and
    // the first five-second tick that shows follows a label).
    const float length = static_cast<float>(frameCount) / static_cast<float>(sampleRate);
    glColor3f(0.5f, 0.0f, 0.0f);
    glBegin(GL_LINES);
    for (float s = 0.0f; s <= length; s += 1.0f) {
        const float x = timeToX(s);
        if (0.0f < x && x < 1.0f) {
            glVertex2f(x, 0.18f);
            glVertex2f(x, 0.19f);
        }
    }
    glEnd();
    if (labelFont) {
        for (float s = 0.0f; s <= length; s += 60.0f) {
            const float x = timeToX(s);
            if (0.0f < x && x < 1.0f) labelFont->print(x - 0.008f, 0.215f, 1, 1, 1, 1, "%dm", static_cast<int>(s) / 60);
        }
    }
    glBegin(GL_LINES);
    for (float s = 0.0f; s <= length; s += 60.0f) {
        const float x = timeToX(s);
        if (0.0f < x && x < 1.0f) {
            glVertex2f(x, 0.18f);
            glVertex2f(x, 0.21f);
        }
    }
    glEnd();
    if (labelFont) {
        for (float s = 0.0f; s <= length; s += 5.0f) {
            const int n = static_cast<int>(s);
            // A label whose raster position lies left of or above the viewport draws nothing.
            const float lx = timeToX(s) - 0.008f;
            if (n % 60 != 0 && lx >= 0.0f && lx <= 1.0f)
                labelFont->print(lx, 0.2f, 1, 1, 1, 1, "%d:%d", n / 60, n % 60);
        }
        glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    }
    glBegin(GL_LINES);
    for (float s = 0.0f; s <= length; s += 5.0f) {
        const float x = timeToX(s);
        if (0.0f < x && x < 1.0f) {
            glVertex2f(x, 0.18f);
            glVertex2f(x, 0.195f);
        }
    }
    glEnd();
    glEndList();
}

void EditorTimeline::drawOverlay() {
    if (!graphics_) {
        // The evaluation is what keeps layers live while paused; it needs no picture.
        if (controller) controller->evaluate(currentTime);
        return;
    }
    pushUnitSquare();
    std::uint32_t cur = truncatedFrame(static_cast<float>(sampleRate) * currentTime);
    if (cur > frameCount) cur = frameCount;
    const float xcur = static_cast<float>(cur - viewStart) / static_cast<float>(viewFrames());

    blendOn();
    glBegin(GL_QUADS);
    glColor4f(0.0f, 0.0f, 0.0f, 0.5f);
    glVertex2f(0.0f, 0.0f);
    glVertex2f(1.0f, 0.0f);
    glColor4f(0.2f, 0.1f, 0.025f, 0.5f);
    glVertex2f(1.0f, 0.4f);
    glVertex2f(0.0f, 0.4f);
    glEnd();
    glDisable(GL_BLEND);

    glBegin(GL_LINES);
    glColor3f(0.25f, 0.25f, 0.2f);
    glVertex2f(0.0f, 0.25f);
    glVertex2f(1.0f, 0.25f);
    for (float v = 0.1f; v <= 1.1f; v += 0.1f) {
        glColor3f(0.1f * v + 0.05f, 0.1f * v + 0.05f, 0.1f * v + 0.025f);
        glVertex2f(0.0f, 0.25f + 0.15f * v);
        glVertex2f(1.0f, 0.25f + 0.15f * v);
    }
    glEnd();

    if (controller) {
        glColor3f(1.0f, 0.0f, 0.0f);
        line(xcur, 0.4f, xcur, 0.0f);
        controller->evaluate(currentTime);
        glPointSize(3.0f);
        glColor3f(1.0f, 1.0f, 1.0f);
        glBegin(GL_POINTS);
        glVertex2f(timeToX(currentTime), 0.25f + 0.15f * controller->value());
        glEnd();
        glPointSize(1.0f);
    }

    if (displayList != 0) glCallList(displayList);

    if (highlightedSegment != -1 && controller) {
        const unsigned h = static_cast<unsigned>(highlightedSegment);
        const float x0 = timeToX(controller->keyTime(h));
        const float x1 = timeToX(controller->segmentEndTime(h));
        blendOn();
        glBegin(GL_QUADS);
        glColor4f(0.4f, 0.3f, 0.1f, 0.6f);
        glVertex2f(x0, 0.25f);
        glVertex2f(x1, 0.25f);
        glColor4f(0.2f, 0.1f, 0.025f, 0.2f);
        glVertex2f(x1, 0.4f);
        glVertex2f(x0, 0.4f);
        glEnd();
        glDisable(GL_BLEND);
    }

    if (selectionVisible) {
        const float xs = timeToX(selectionStart);
        const float xe = timeToX(selectionEnd);
        blendOn();
        glBegin(GL_QUADS);
        glColor4f(0.1f, 0.3f, 0.4f, 0.6f);
        glVertex2f(xs, 0.18f);
        glVertex2f(xe, 0.18f);
        glColor4f(0.025f, 0.1f, 0.2f, 0.4f);
        glVertex2f(xe, 0.0f);
        glVertex2f(xs, 0.0f);
        glEnd();
        glDisable(GL_BLEND);
    }

    blendOn();
    glColor4f(1.0f, 1.0f, 1.0f, 0.5f);
    for (std::uint32_t k : selectedKeys) {
        if (!controller) break;
        const float x = timeToX(controller->keyTime(k));
        if (0.0f <= x && x <= 1.0f) {
            glBegin(GL_QUADS);
            glVertex2f(x - 0.006f, 0.218f);
            glVertex2f(x + 0.006f, 0.218f);
            glVertex2f(x + 0.006f, 0.242f);
            glVertex2f(x - 0.006f, 0.242f);
            glEnd();
        }
    }
    glDisable(GL_BLEND);

    glColor3f(0.2f, 0.4f, 0.7f);
    line(xcur, 0.4f, xcur, 0.0f);
    glColor3f(1.0f, 1.0f, 1.0f);
    popUnitSquare();
}

}  // namespace kelm
