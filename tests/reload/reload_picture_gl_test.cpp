// What changes on disk shows in the running demo, as the picture shows it: a
// scene player under a half-transparent full-screen image is drawn frame by
// frame while a file changes on disk and the data reloader (with the real
// inotify watcher) takes it; the first frame after the reload must equal the
// same layers loaded afresh from the files as they are now, at that time.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "anim/controller_set.h"
#include "app/reload_listener.h"
#include "settings/settings.h"
#include "layers/layer_fullscreen_image.h"
#include "reload/data_reloader.h"
#include "reload/protected_settings_file.h"
#include "reload/texture_files.h"
#include "render/render_target.h"
#include "render/texture_manager.h"
#include "scene/layer_scene_player.h"
#include "scene/scene_file.h"
#include "scene/scene_renderer.h"
#include "tests/reload/fake_file_watcher.h"
#include "tests/scene/test_scenes.h"
#include "tests/support/gl_context.h"
#include "tests/support/work_dir.h"
#include "watch/inotify_watcher.h"

namespace kelm {
namespace {

using namespace test::scenes;
using Lines = std::vector<std::string>;

constexpr int kSize = 64;
constexpr float kStep = 1.0f / 30.0f;

class Listener final : public ReloadListener {
public:
    void reloadSaid(const std::string& line) override { said.push_back(line); }
    void reloadNotice(const std::string& text, bool failed) override { notices.push_back((failed ? "FAILED " : "") + text); }
    Lines said;
    Lines notices;
};

void writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

// A quad of `material` over [x0, x1] across the view, full height.
std::vector<std::uint8_t> sceneFile(const std::string& name, const std::string& texture, float x0, float x1) {
    SceneContent c;
    c.objects = {quad("quad", "", name, {{x0, x1}}, -10, 10, 0)};
    c.materials = {material(name, texture)};
    addCameraAndLights(c);
    return encodeScene(c);
}

// At half light a light map shows.
const char* const kSettings = "[SET]\nSCENE=data/set.kelm\nAMBIENT_COLOR=40 40 40\nLIGHT_INTENSITY=0.5\nBACKGROUND=0 0 64\n";

// The layers of a small demo: the scene player, and over it a full-screen
// image at half strength. Each is loaded from the files as they are.
struct Layers {
    Layers() : player("SET", nullptr), card("card.png", 0.5f, 0, 0, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA) {
        controllers.find("Overlay: Fade Out");
        player.load(textures, controllers);
        card.load(textures, controllers);
    }
    TextureManager textures;
    ControllerSet controllers;
    Layer_ScenePlayer player;
    Layer_FullscreenImage card;
};

class ReloadPicture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(context.ok());
        target.create({.width = kSize, .height = kSize, .filter = Filter::Nearest});
        setSettingsPath("data/demo.ini");
        dir.write("data/demo.ini", kSettings);
        writeImage("red.png", 3, 255, 0, 0);
        writeImage("blue.png", 3, 0, 0, 255);
        writeImage("card.png", 3, 0, 200, 0);
        writeFile("data/set.kelm", sceneFile("red", "red.png", -10, 0));
        writeFile("data/other.kelm", sceneFile("blue", "blue.png", -5, 10));
    }
    void TearDown() override {
        reloader.reset();
        running.reset();
        releaseSceneShader();
        setSettingsPath("");
    }

    // The demo as it runs, watched as the editor watches it.
    void start(FileWatcher& watcher) {
        running = std::make_unique<Layers>();
        imageFiles = std::make_unique<TextureFiles>(running->textures);
        DataReloaderDesc desc;
        desc.watcher = &watcher;
        desc.textures = &running->textures;
        desc.listener = &listener;
        desc.settings = &settings;
        desc.users = {imageFiles.get(), &running->player};
        reloader = std::make_unique<DataReloader>(desc);
        reloader->start();
        listener.said.clear();
    }

    std::vector<std::uint8_t> frame(Layers& layers, float t) {
        FrameTime ft;
        ft.time = t;
        ft.frameDelta = kStep;
        ft.duration = 100.0f;
        ft.timeToEnd = 100.0f - t;
        target.bind();
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        for (Layer_Base* layer : {static_cast<Layer_Base*>(&layers.player), static_cast<Layer_Base*>(&layers.card)}) {
            layer->update(ft);
            glMatrixMode(GL_PROJECTION);
            glLoadIdentity();
            glMatrixMode(GL_MODELVIEW);
            glLoadIdentity();
            layer->draw();
        }
        std::vector<std::uint8_t> px = test::readPixelsRgba(0, 0, kSize, kSize);
        target.unbind();
        return px;
    }

    // Frames go on as in the editor, each after a poll, until `lines` lines
    // have been said about reloads (or 20 s have passed); returns the time
    // of the frame after the last poll.
    float playUntilSaid(float t, std::size_t lines) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (listener.said.size() < lines && std::chrono::steady_clock::now() < deadline) {
            t += kStep;
            reloader->poll();
            frame(*running, t);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        EXPECT_GE(listener.said.size(), lines) << "not said within 20 s";
        return t + kStep;
    }

    test::GlTestContext context{kSize, kSize};
    test::ScopedWorkDir dir;
    RenderTarget target;
    Listener listener;
    ProtectedSettingsFile settings;
    std::unique_ptr<Layers> running;
    std::unique_ptr<TextureFiles> imageFiles;
    std::unique_ptr<DataReloader> reloader;
};

struct ChangeCase {
    const char* what;
    std::function<void()> change;
    Lines said;           // what standard error heard
    bool pictureChanges;  // otherwise the old file's picture stays
};

TEST_F(ReloadPicture, AfterEachChangeTheNextFrameIsTheFreshPicture) {
    const ChangeCase cases[] = {
        {"an image replaced", [] { writeImage("card.png", 3, 250, 250, 0); },
         {"Reload: read data/card.png again\n"}, true},
        {"an image damaged", [] { std::FILE* f = std::fopen("data/card.png", "wb"); std::fputs("not a png", f); std::fclose(f); },
         {"Reload: data/card.png: not an image that can be decoded; the picture it had stays\n"}, false},
        {"a scene's texture replaced", [] { writeImage("red.png", 3, 255, 128, 0); },
         {"Reload: read data/red.png again\n"}, true},
        {"the scene file replaced", [] { writeFile("data/set.kelm", sceneFile("blue", "blue.png", -5, 10)); },
         {"Reload: reading data/set.kelm again\n", "Reload: SET shows data/set.kelm as it is now\n"}, true},
        {"the scene file damaged", [] { writeFile("data/set.kelm", {1, 2, 3}); },
         {"Reload: reading data/set.kelm again\n",
          "Reload: data/set.kelm: file ends early at byte 0 (object count); SET keeps the scene it had\n"},
         false},
        {"a light map that was missing appears", [] { writeImage("red.png.light", 3, 255, 255, 255); },
         {"Reload: SET takes data/red.png.light\n"}, true},
        {"a colour of the settings changed",
         [] {
             std::FILE* f = std::fopen("data/demo.ini", "wb");
             std::fputs("[SET]\nSCENE=data/set.kelm\nAMBIENT_COLOR=200 40 40\nLIGHT_INTENSITY=0.5\nBACKGROUND=64 0 0\n", f);
             std::fclose(f);
         },
         {"Reload: SET: its settings apply again\n"}, true},
        {"another scene named in the settings",
         [] {
             std::FILE* f = std::fopen("data/demo.ini", "wb");
             std::fputs("[SET]\nSCENE=data/other.kelm\nAMBIENT_COLOR=40 40 40\nLIGHT_INTENSITY=0.5\nBACKGROUND=0 0 64\n", f);
             std::fclose(f);
         },
         {"Reload: SET: reading its new scene data/other.kelm\n", "Reload: SET shows data/other.kelm as it is now\n"},
         true},
    };
    for (const ChangeCase& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        InotifyWatcher watcher;
        start(watcher);
        float t = 1.0f;
        const std::vector<std::uint8_t> before = frame(*running, t);
        c.change();
        t = playUntilSaid(t, c.said.size());
        const std::vector<std::uint8_t> after = frame(*running, t);
        EXPECT_EQ(listener.said, c.said);
        if (c.pictureChanges) {
            EXPECT_NE(after, before) << "the change does not show";
            Layers fresh;
            EXPECT_EQ(after, frame(fresh, t)) << "unlike a fresh start with the files as they are";
        } else {
            EXPECT_EQ(after, before) << "the old file's picture stays";
        }
        TearDown();
        listener.said.clear();
    }
}

TEST_F(ReloadPicture, AFileWrittenInTwoParts100MsApartIsReadOnceWhole) {
    // The clock is the test's, the files are real.
    test::FakeFileWatcher watcher;
    watcher.realStates = true;
    start(watcher);
    const std::vector<std::uint8_t> whole = [] {
        writeImage("new.png", 3, 250, 250, 0);
        std::vector<std::uint8_t> bytes;
        std::FILE* f = std::fopen("data/new.png", "rb");
        for (int c; (c = std::fgetc(f)) != EOF;) bytes.push_back(static_cast<std::uint8_t>(c));
        std::fclose(f);
        return bytes;
    }();
    float t = 1.0f;
    const std::vector<std::uint8_t> before = frame(*running, t);
    std::FILE* f = std::fopen("data/card.png", "wb");
    std::fwrite(whole.data(), 1, whole.size() / 2, f);
    std::fflush(f);
    watcher.report("data/card.png");
    for (int i = 0; i < 6; ++i, watcher.now += 16) reloader->poll(), frame(*running, t += kStep);
    // 100 ms later, the rest.
    watcher.now = 1100;
    std::fwrite(whole.data() + whole.size() / 2, 1, whole.size() - whole.size() / 2, f);
    std::fclose(f);
    watcher.report("data/card.png");
    for (; watcher.now <= 1400; watcher.now += 16) reloader->poll(), frame(*running, t += kStep);
    // The image is decoded away from the frame: frames go on until it is in.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (listener.said.empty() && std::chrono::steady_clock::now() < deadline)
        reloader->poll(), frame(*running, t += kStep);
    EXPECT_EQ(listener.said, (Lines{"Reload: read data/card.png again\n"})) << "read once, whole";
    const std::vector<std::uint8_t> after = frame(*running, t);
    EXPECT_NE(after, before);
    Layers fresh;
    EXPECT_EQ(after, frame(fresh, t));
}

}  // namespace
}  // namespace kelm
