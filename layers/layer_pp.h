#pragma once
// The post-processing layer. It owns the screen target that every other layer
// draws into, and turns that picture into the window's: colour grading and
// distortion, an optional multi-pass blur at 512 x 512, and a set of fades, all
// driven by the "Postprocessor: " controllers.
//
// It is scheduled twice per frame: the first draw (slot 0) binds and clears the
// screen target, the second (slot 100) processes it onto the window.
#include <GL/glew.h>

#include "app/layer_base.h"
#include "render/render_target.h"
#include "render/shader_program.h"

namespace kelm {

class Controller;
class Texture;

class Layer_PP : public Layer_Base {
public:
    Layer_PP(int width, int height);

    bool load(TextureManager& textures, ControllerSet& controllers) override;
    void update(const FrameTime& frameTime) override;
    void draw() override;
    void release() override {}
    void warmUp(const FrameTime& frameTime) override;
    // The screen target is the window's size: made again at the new one.
    void resized(int width, int height) override;
    // The closing phase's colour pass (or the blur's last copy) is an opaque
    // quad over the window's viewport, drawn before the fades.
    bool paintsWindowViewport() const override { return blurFactor_ != nullptr; }
    // Its opening clears the screen target; a layer that clears it again makes
    // that clear pointless (drawHidden then only binds the target).
    TargetUse leaves() const override { return phase_ == 0 ? TargetUse::ColourAndDepth : TargetUse::Beyond; }
    void drawHidden() override;

    // Passes for a blur factor: i = 0, 1, ... while i < 30 * factor + 1.
    static int blurPassCount(float blurFactor);

    int phase() const { return phase_; }
    int width() const { return width_; }
    int height() const { return height_; }
    RenderTarget& screenTarget() { return screen_; }
    RenderTarget& blurTargetA() { return blurA_; }
    RenderTarget& blurTargetB() { return blurB_; }
    RenderTarget& lowResTarget() { return lowRes_; }
    const ShaderProgram& colourProgram() const { return colourProgram_; }
    const ShaderProgram& blurProgram() const { return blurProgram_; }
    // What the last closing phase did: blur passes run and the target shown.
    int lastBlurPasses() const { return lastBlurPasses_; }
    const RenderTarget* lastBlurDestination() const { return lastBlurDestination_; }
    // Whether the last colour pass was a plain copy (every colour controller at
    // rest), and how many of the three fade quads it drew.
    bool lastColourPassCopied() const { return lastColourPassCopied_; }
    int lastFadeQuads() const { return lastFadeQuads_; }

private:
    void drawPhase(bool everyPass);
    void openFrame();
    // everyPass: also the blur, low-resolution and base passes that the
    // controllers leave out at 0 (the warm-up).
    void closeFrame(bool everyPass);
    void runBlur(float blurFactor);
    // The chain of blur passes as one filter across and one down (separable_blur.h);
    // false when the chain reaches too far for it.
    bool runSeparableBlur(float blurFactor, int passes);

    int width_;
    int height_;
    RenderTarget screen_;
    RenderTarget blurA_;
    RenderTarget blurB_;
    RenderTarget lowRes_;
    ShaderProgram colourProgram_;
    ShaderProgram blurProgram_;
    ShaderProgram copyProgram_;  // the colour pass at rest
    // The separable blur with 4, 8 and 16 fetches a pass, and their uniforms.
    static constexpr int kSeparableSizes = 3;
    struct SeparableBlur {
        ShaderProgram program;
        int taps = 0;
        GLint step = -1, offsets = -1, weights = -1;
    };
    SeparableBlur separable_[kSeparableSizes];
    Texture* distortion_ = nullptr;

    GLint blurIntensity_ = -1;
    GLint colorR_ = -1;
    GLint colorG_ = -1;
    GLint colorB_ = -1;
    GLint brighten_ = -1;
    GLint darken_ = -1;
    GLint saturation_ = -1;
    GLint invert_ = -1;
    GLint distort_ = -1;
    GLint distortPixel_ = -1;
    GLint distortPixelAnim_ = -1;

    Controller* blurFactor_ = nullptr;
    Controller* redModulation_ = nullptr;
    Controller* greenModulation_ = nullptr;
    Controller* blueModulation_ = nullptr;
    Controller* invertColours_ = nullptr;
    Controller* saturationControl_ = nullptr;
    Controller* brightness_ = nullptr;
    Controller* darkness_ = nullptr;
    Controller* rgbDistortion_ = nullptr;
    Controller* pixelDistortion_ = nullptr;
    Controller* pixelDistortionAnim_ = nullptr;
    Controller* fadeToBlack_ = nullptr;
    Controller* fadeToWhite_ = nullptr;
    Controller* postFadeout_ = nullptr;
    Controller* baseFadein_ = nullptr;
    Controller* lowpixelPost_ = nullptr;

    int phase_ = 0;
    float time_ = 0.0f;
    float frameDelta_ = 0.0f;
    int lastBlurPasses_ = 0;
    const RenderTarget* lastBlurDestination_ = nullptr;
    bool lastColourPassCopied_ = false;
    int lastFadeQuads_ = 0;
};

}  // namespace kelm
