#include "app/view_scene_mode.h"

#include <GL/glew.h>
#include <GL/glu.h>
#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bitmap_font/bitmap_font.h"
#include "app/capture_mode.h"
#include "app/command_line.h"
#include "app/demo.h"
#include "app/demo_window.h"
#include "app/headless_video.h"
#include "app/layer_base.h"
#include "app/run_folder_choice.h"
#include "app/scene_view.h"
#include "app/schedule.h"
#include "app/script_facts.h"
#include "app/viewed_scene.h"
#include "app/viewed_scene_files.h"
#include "platform/key_codes.h"
#include "platform/message_queue.h"
#include "platform/messages.h"
#include "platform/run_failures.h"
#include "scene/scene_animation.h"
#include "scene/scene_animation_gl.h"
#include "scene/scene_renderer.h"

namespace kelm {

namespace {

constexpr float kAspect = 16.0f / 9.0f;
constexpr int kStatusFilesFailed = 3;

// The viewer's drawing on the run's timeline: the scene at a scene time,
// under the section's look, through the scene's camera or the free one, and
// a line of what it shows.
class SceneViewLayer final : public Layer_Base {
public:
    SceneViewLayer(ViewedScene& scene, const SceneLook& look, SceneView& view, DemoWindow& window)
        : scene_(scene), look_(look), view_(view), window_(window) {}
    // A line about the last reload of a watched file, drawn while it is set.
    void setNotice(const std::string& text, bool failed) {
        notice_ = text;
        noticeFailed_ = failed;
    }

    bool load(TextureManager&, ControllerSet&) override { return true; }
    void update(const FrameTime&) override {}
    void draw() override { drawAt(time_); }
    // The font's lists and texture, while the context is there.
    void release() override {
        if (font_) font_->deleteLists();
        font_.reset();
    }

    // The scene time the run's time shows: the animation in a loop.
    void setRunTime(float seconds) {
        const float d = scene_.duration();
        time_ = d > 0.0f ? std::fmod(std::max(seconds, 0.0f), d) : 0.0f;
    }
    float sceneTime() const { return time_; }

    void drawAt(float t) {
        int w = window_.width(), h = window_.height();
        if (window_.windowHandle()) SDL_GL_GetDrawableSize(window_.windowHandle(), &w, &h);
        const Letterbox v = computeLetterbox(w, h, kAspect);
        glViewport(0, 0, w, h);
        glDisable(GL_SCISSOR_TEST);
        glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        // Inside the letterbox: the section's background, else what the fog
        // fades to, so that the far end of the scene meets it.
        const float* back = look_.backgroundOn ? look_.background : look_.fogColour;
        glViewport(v.x, v.y, v.width, v.height);
        glEnable(GL_SCISSOR_TEST);
        glScissor(v.x, v.y, v.width, v.height);
        glClearColor(back[0], back[1], back[2], 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glDisable(GL_SCISSOR_TEST);

        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        lightsWithoutTracks();
        applySceneSettings(look_.ambient, look_.lightIntensity, look_.specularIntensity, look_.alphaThreshold,
                           look_.fogColour, look_.fogStart, look_.fogEnd);
        const Scene& scene = scene_.scene();
        if (view_.camera() == ViewCamera::Scene && scene.cameraKeyCount) {
            drawScene(scene, t, false);
        } else {
            applyCameraKey(view_.orbit().key(kAspect));
            drawScene(scene, t, true);
        }
        overlay(w, h, t);
    }

private:
    // A scene without light keys would keep whatever the lights were: here
    // light 0 sits at the eye, so every surface that faces the camera is lit,
    // and light 1 is dark.
    void lightsWithoutTracks() {
        const Scene& scene = scene_.scene();
        const GLfloat atEye[4] = {0, 0, 0, 1}, white[4] = {1, 1, 1, 1}, dark[4] = {0, 0, 0, 0};
        const GLfloat specular[4] = {0, 0, 0, look_.specularIntensity};
        if (scene.lightKeyCount[0] == 0) {
            glLightfv(GL_LIGHT0, GL_POSITION, atEye);
            glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
            glLightfv(GL_LIGHT0, GL_SPECULAR, specular);
        }
        if (scene.lightKeyCount[1] == 0) {
            glLightfv(GL_LIGHT1, GL_DIFFUSE, dark);
            glLightfv(GL_LIGHT1, GL_SPECULAR, dark);
        }
    }

    void overlay(int w, int h, float t) {
        if (!font_) font_ = std::make_unique<BitmapFont>("Verdana", std::max(12, h / 40), 400, false);
        if (!font_->valid()) return;
        glViewport(0, 0, w, h);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        gluOrtho2D(0.0, double(w), 0.0, double(h));
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_LIGHTING);
        glDisable(GL_FOG);
        glDisable(GL_BLEND);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, 0);
        glDisable(GL_TEXTURE_2D);
        char status[512];
        std::snprintf(status, sizeof status, "%s   %.2f / %.2f s   %zu triangles   %s%s", scene_.name().c_str(),
                      double(t), double(scene_.duration()), scene_.triangles(),
                      view_.camera() == ViewCamera::Scene ? "scene camera" : "free camera",
                      view_.paused() ? "   paused" : "");
        const char* keys = "drag: orbit   wheel: zoom   F: frame all   C: scene camera   space: pause   Esc: quit";
        const float line = float(font_->lineHeight());
        const float x = line * 0.5f;
        text(x, float(h) - line * 1.2f, status);
        text(x, line * 0.5f, keys);
        if (!notice_.empty())
            text(x, float(h) - line * 2.4f, notice_.c_str(), noticeFailed_ ? 1.0f : 0.6f, noticeFailed_ ? 0.35f : 1.0f,
                 noticeFailed_ ? 0.3f : 0.6f);
    }

    // Light text with a dark edge, readable on any scene.
    void text(float x, float y, const char* s, float r = 1.0f, float g = 1.0f, float b = 1.0f) {
        font_->print(x + 1.0f, y - 1.0f, 0.0f, 0.0f, 0.0f, 1.0f, "%s", s);
        font_->print(x, y, r, g, b, 1.0f, "%s", s);
    }

    ViewedScene& scene_;
    const SceneLook& look_;
    SceneView& view_;
    DemoWindow& window_;
    std::unique_ptr<BitmapFont> font_;
    float time_ = 0.0f;
    std::string notice_;
    bool noticeFailed_ = false;
};

// A reload's line stays this long on the viewer's picture.
constexpr std::uint64_t kNoticeShownMs = 6000;

std::uint32_t toMs(double seconds) { return static_cast<std::uint32_t>(seconds * 1000.0); }

}  // namespace

int runViewScene(const CommandLine& options) {
    const bool capturing = !options.captureDir.empty();
    // The settings of the folder a run would use, without making or entering it.
    std::string note, error;
    RunFolderChoice folder;
    std::vector<std::string> folders;
    if (chooseRunFolder(runFolderInputsOfThisProcess(options.runDir), folder, error))
        folders = {folder.folder, folder.installedData};
    SceneLook look = readViewedSceneLook(folders, options.viewSection, note);
    if (!note.empty()) std::fprintf(stderr, "kelm: %s\n", note.c_str());

    if (capturing) chooseOffscreenVideoWithoutDisplay();
    DemoWindow& window = theDemoWindow();
    const int width = options.width.value_or(1280), height = options.height.value_or(720);
    if (!window.create(width, height, kAspect, options.samples, options.fullScreen.value_or(false),
                       demoWindowProcedure, "Kelm: scene view")) {
        std::fprintf(stderr, "kelm: cannot open a window for the scene view\n");
        return 1;
    }
    initSceneShader();
    ViewedScene viewed;
    if (!viewed.load(options.viewScene, error)) {
        std::fprintf(stderr, "kelm: cannot view %s\n", error.c_str());
        releaseSceneShader();
        window.destroy();
        return 1;
    }
    if (window.windowHandle()) SDL_SetWindowTitle(window.windowHandle(), ("Kelm: " + viewed.name()).c_str());
    SceneView view;
    view.reset(viewed.bounds(), viewed.scene().cameraKeyCount != 0);
    SceneViewLayer layer(viewed, look, view, window);

    // The run's clock and span, as the demo's are: the capture writes the
    // frames of the span, the screen shows it until the viewer is closed.
    const double start = options.startSeconds.value_or(0.0);
    const double end = options.endSeconds.value_or(start + double(viewed.duration()));
    Demo run;
    run.addLayer(&layer, "scene view");
    run.scheduleLayer("scene view", 1, toMs(start), capturing ? toMs(end) : 0xFFFFFFFFu);
    std::unique_ptr<FrameCapture> capture;
    if (capturing) {
        capture = std::make_unique<FrameCapture>(options.captureDir, options.fps, run, window);
        if (!capture->prepare(error)) {
            std::fprintf(stderr, "kelm: %s\n", error.c_str());
            layer.release();
            viewed.release();
            releaseSceneShader();
            window.destroy();
            return 1;
        }
        run.clock().setCounter(capture->counter());
        capture->begin(toMs(start), toMs(end));
    }
    run.clock().reset(float(start));
    std::fprintf(stderr, "kelm: viewing %s (%zu triangles, %.2f s)\n", viewed.name().c_str(), viewed.triangles(),
                 double(viewed.duration()));
    // The artist changes the scene, its images or the section in another
    // program; the viewer shows it as it is now. A capture keeps to the files
    // it started with.
    std::unique_ptr<SceneViewerWatch> watch;
    if (!capturing && !options.noWatch) {
        watch = std::make_unique<SceneViewerWatch>(viewed, options.viewScene, look, folders, options.viewSection,
                                                   folders.empty() ? std::string() : folders.front());
        if (!watch->start()) watch.reset();
    }
    std::uint64_t noticeShownSince = 0;
    bool noticeShown = false;

    // For scripts: when it is up, what each frame showed, how the view changed.
    std::unique_ptr<FrameFacts> facts = scriptFactsWanted() ? std::make_unique<FrameFacts>() : nullptr;
    stateFact("scene view ready: %s", viewed.name().c_str());
    ViewCamera shownCamera = view.camera();
    bool shownPaused = view.paused();

    bool quit = false;
    while (!quit && run.state() != DemoState::Stopped) {
        run.clock().tick(capturing || !view.paused());
        if (capturing && secondsToMs(run.clock().now()) > run.lastEndMs()) break;
        layer.setRunTime(run.clock().now());
        Message msg;
        while (peekMessage(msg)) {
            if (facts) facts->noteMessage(msg);
            if (msg.message == WM_QUIT || msg.message == WM_CLOSE ||
                (msg.message == WM_KEYUP && msg.wordParam == VK_ESCAPE)) {
                quit = true;
                continue;
            }
            const Scene& scene = viewed.scene();
            const CameraKey shown = scene.cameraKeyCount ? sceneCameraAt(scene, layer.sceneTime()) : CameraKey{};
            view.onMessage(msg.message, msg.wordParam, msg.longParam, scene.cameraKeyCount ? &shown : nullptr);
        }
        if (view.camera() != shownCamera || view.paused() != shownPaused) {
            shownCamera = view.camera();
            shownPaused = view.paused();
            stateFact("scene view: %s camera, %s", shownCamera == ViewCamera::Scene ? "scene" : "free",
                      shownPaused ? "paused" : "playing");
        }
        if (watch) {
            watch->poll();
            // Set when a reload said something, cleared when its time is up.
            if (watch->noticeSinceMs() != noticeShownSince) {
                noticeShownSince = watch->noticeSinceMs();
                layer.setNotice(watch->noticeText(), watch->noticeFailed());
                noticeShown = true;
            } else if (noticeShown && watch->nowMs() - noticeShownSince >= kNoticeShownMs) {
                layer.setNotice(std::string(), false);
                noticeShown = false;
            }
        }
        layer.drawAt(layer.sceneTime());
        if (capture) capture->onBeforePresent();
        window.swapBuffers();
        if (facts) facts->frameDrawn(layer.sceneTime());
    }

    int status = 0;
    if (capture) {
        capture->end();
        std::fprintf(stderr, "capture: %llu frames written to %s\n",
                     static_cast<unsigned long long>(capture->framesWritten()), options.captureDir.c_str());
        if (capture->failed()) status = 1;
    }
    layer.release();
    viewed.release();
    releaseSceneShader();
    window.destroy();
    if (status == 0 && fileFailureCount() != 0) {
        std::fprintf(stderr, "kelm: %zu file%s the scene names missing or damaged (named above)\n", fileFailureCount(),
                     fileFailureCount() == 1 ? "" : "s");
        status = kStatusFilesFailed;
    }
    return status;
}

}  // namespace kelm
