#pragma once
// The makers' logo at the start of the demo: a glowing pen draws the outlines
// of the lettering (traced at load time from two line images) while the logo
// is wiped in on a plane under a slowly moving camera, with layered blur glow,
// a glow sprite and a lens flare. Four controllers drive it.
#include <GL/glew.h>

#include <vector>

#include "app/data_file_user.h"
#include "app/layer_base.h"
#include "logo_trace/logo_trace.h"
#include "render/render_target.h"

namespace kelm {

class Controller;
class Texture;

struct LogoHead {
    float x = 0.0f;
    float y = 0.0f;
};

class Layer_VexlorLogo : public Layer_Base, public DataFileUser {
public:
    static constexpr int kLineTargetWidth = 2048;
    static constexpr int kLineTargetHeight = 512;
    static constexpr int kGlowTargetWidth = 128;
    static constexpr int kGlowTargetHeight = 32;
    // The line glow's 60 layers are gathered on the logo plane's own grid
    // (plane units -4.6..4.6 by -1.7..1.7, room for the shifts and turns) and
    // then laid over the picture once: the same sum at a fraction of the fill.
    static constexpr int kLineGlowWidth = 192;
    static constexpr int kLineGlowHeight = 72;
    static constexpr float kLineGlowHalfWidth = 4.6f;
    static constexpr float kLineGlowHalfHeight = 1.7f;
    // The blur glow is as soft as its texture: its ten layers are drawn small
    // (16:9, as the picture) and then added over it.
    static constexpr int kBlurGlowWidth = 320;
    static constexpr int kBlurGlowHeight = 180;

    Layer_VexlorLogo() = default;
    ~Layer_VexlorLogo() override = default;

    bool load(TextureManager& textures, ControllerSet& controllers) override;
    void update(const FrameTime& frameTime) override;
    void draw() override;
    void warmUp(const FrameTime& frameTime) override { warmUpKeeping(*this, frameTime, time_); }
    void release() override {}

    // While an author works: the line images its paths are traced from, which
    // are traced again when they change.
    void dataFiles(std::vector<std::string>& paths) const override;
    ReloadOutcome reloadDataFile(const std::string& path, TextureManager& textures) override;

    // The eased progress for a logo controller value: 1 - smoothStep(0, 1, 1 - L), L at most 1.
    static float progressFor(float logoValue);
    // Where the pen is on a path at progress p, in line-image pixels; (0, 0)
    // when no segment is partly revealed.
    static LogoHead headPixel(const LogoPath& path, float progress);

    // Draws one path in the current projection; returns the head in -1..1
    // units of the line image.
    LogoHead drawPath(const LogoPath& path, float progress);
    void renderPaths(float progress);

    const std::vector<LogoPath>& paths() const { return paths_; }
    RenderTarget& lineTarget() { return lineTarget_; }
    RenderTarget& glowTarget() { return glowTarget_; }
    RenderTarget& lineGlowTarget() { return lineGlow_; }
    RenderTarget& blurGlowTarget() { return blurGlow_; }
    // Gathers the line glow from the glow target into the line glow target.
    void gatherLineGlow();
    float time() const { return time_; }

private:
    void tracePaths();
    void drawReveal(float red, float green, float blue, float amount);
    void drawGlowSprite(float x, float y, float z, float intensity);
    void drawFlare(const float from[3], const float to[3], float intensity);
    void drawBlurGlow();
    void drawBlurGlowLayers();
    void drawLineGlowLayers();
    void drawLineGlow();

    std::vector<LogoPath> paths_;
    const Texture* lines2_ = nullptr;
    const Texture* linesMain_ = nullptr;
    Texture* overlay_ = nullptr;
    Texture* logo_ = nullptr;
    Texture* glow_ = nullptr;
    Texture* logoOverlay_ = nullptr;
    Texture* blur_ = nullptr;
    RenderTarget lineTarget_;
    RenderTarget glowTarget_;
    RenderTarget lineGlow_;
    RenderTarget blurGlow_;
    Texture* particle_ = nullptr;
    Texture* flare_[5] = {};
    Controller* logoController_ = nullptr;
    Controller* blurGlowController_ = nullptr;
    Controller* overlayController_ = nullptr;
    Controller* flareController_ = nullptr;
    float time_ = 0.0f;
    std::vector<float> sprites_;  // a path's turned squares: x, y, s, t per corner
};

}  // namespace kelm
