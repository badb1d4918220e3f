/*
 * Catches the picture that other layers draw in a frame and paints it to the window with
 * distortion, colour grading, blur and fades. The layer is drawn twice per frame: the first call
 * binds the off-screen target and clears it, the second processes what has been drawn since.
 * phase_ alone tells the two calls apart, so they must stay paired. The closing call sends the
 * colour pass straight to the window, or into the first blur target when a blur follows, and then
 * blends the fades over the result. Controller values are read afresh each time, and all of them
 * at 0 leave the picture as it was drawn.
 */
#include "layers/layer_pp.h"

#include <tuple>
#include <utility>

#include "anim/controller.h"
#include "anim/controller_set.h"
#include "layers/blur_fragment.h"
#include "layers/separable_blur.h"
#include "render/draw_shortcuts.h"
#include "render/texture.h"
#include "render/texture_manager.h"

namespace kelm {

namespace {

// GLSL 1.10 so that any OpenGL 2.x driver takes it.
const char* const kColourVertex =
    "#version 110\n"
    "void main()\n"
    "{\n"
    "\tgl_FrontColor = gl_Color;\n"
    "\tgl_TexCoord[0] = gl_MultiTexCoord0;\n"
    "\tgl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;\n"
    "}\n";

// The distortion texture's red and green, spread to -1..1, shift all lookups; distort then moves
// each channel separately, blue depending on the red and green already fetched. Grading order
// matters: brighten scales up from black, darken scales the gap to white, then come inversion, the
// mix towards grey (saturation 1 is fully grey) and the channel factors. With brighten 2 and
// darken 2, 0.4 becomes 0.8 and then 1 - 0.2 x 2 = 0.6.
const char* const kColourFragment =
    "#version 110\n"
    "uniform sampler2D base_tex;\n"
    "uniform sampler2D distort_tex;\n"
    "uniform float color_r;\n"
    "uniform float color_g;\n"
    "uniform float color_b;\n"
    "uniform float brighten;\n"
    "uniform float darken;\n"
    "uniform float saturation;\n"
    "uniform float invert;\n"
    "uniform float distort;\n"
    "uniform float distort_pixel;\n"
    "uniform float distort_pixel_anim;\n"
    "void main()\n"
    "{\n"
    "\tvec2 uv = gl_TexCoord[0].xy;\n"
    "\tvec2 d = texture2D(distort_tex, uv + vec2(0.0, distort_pixel_anim)).rg * 2.0 - 1.0;\n"
    "\tvec2 t = uv + d * distort_pixel;\n"
    "\tvec3 c = texture2D(base_tex, t).rgb;\n"
    "\tfloat r = texture2D(base_tex, t + vec2(c.r / 50.0, sin(2.0 * c.r) / 20.0) * distort).r;\n"
    "\tfloat g = texture2D(base_tex, t + vec2(cos(2.0 * c.g) / 50.0, c.g / 20.0) * distort).g;\n"
    "\tfloat b = texture2D(base_tex, t + vec2(c.b / 50.0, cos(10.0 * g) / 50.0 - r) * distort).b;\n"
    "\tvec3 col = clamp(vec3(r, g, b) * brighten, 0.0, 1.0);\n"
    "\tcol = vec3(1.0) - clamp((vec3(1.0) - col) * darken, 0.0, 1.0);\n"
    "\tcol = col * (1.0 - invert) + (vec3(1.0) - col) * invert;\n"
    "\tfloat avg = (col.r + col.g + col.b) / 3.0;\n"
    "\tcol = col * (1.0 - saturation) + vec3(avg) * saturation;\n"
    "\tcol *= vec3(color_r, color_g, color_b);\n"
    "\tgl_FragColor = vec4(col, 1.0);\n"
    "}\n";

// The colour program with every colour controller at 0: its distortions move
// no lookup and its grading changes no channel, but for the darkening step's
// 1 - (1 - x), kept so that the result is the same to the bit.
const char* const kCopyFragment =
    "#version 110\n"
    "uniform sampler2D base_tex;\n"
    "void main()\n"
    "{\n"
    "\tvec3 col = texture2D(base_tex, gl_TexCoord[0].xy).rgb;\n"
    "\tcol = vec3(1.0) - clamp(vec3(1.0) - col, 0.0, 1.0);\n"
    "\tgl_FragColor = vec4(col, 1.0);\n"
    "}\n";

// Passes no vertex colour on, so fragment programs built with it must not rely on gl_Color.
const char* const kBlurVertex =
    "#version 110\n"
    "void main()\n"
    "{\n"
    "\tgl_TexCoord[0] = gl_MultiTexCoord0;\n"
    "\tgl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;\n"
    "}\n";

// The caller's blend function decides what the colour means: a factor with GL_DST_COLOR, GL_ZERO,
// or an addend with GL_ONE, GL_ONE. With a texture bound, the colour scales that texture.
void shadedQuad(float r, float g, float b) {
    glColor3f(r, g, b);
    drawFullscreenQuad(false);
}

}  // namespace

// Only notes the size; the targets are created in load.
Layer_PP::Layer_PP(int width, int height) : width_(width), height_(height) {}

// Only the screen target follows the window; the blur and low-resolution targets keep their fixed
// sizes.
void Layer_PP::resized(int width, int height) {
    if (width == width_ && height == height_) return;
    width_ = width;
    height_ = height;
    // Only once loaded; before that load makes it at the new size.
    if (screen_.framebuffer() == 0) return;
    // The old picture is not carried over, so a resize belongs between frames, not between the
    // opening and closing calls.
    screen_.destroy();
    screen_.create({.width = width_, .height = height_});
    RenderTarget::setScreenTarget(&screen_);
}

// Gives the smallest whole number not below 30 x factor + 1, within 0 to the cap: factor 0 gives
// 1, 0.05 gives 3 (limit 2.5) and 0.5 gives 16. A factor below -1/30 gives 0.
int Layer_PP::blurPassCount(float blurFactor) {
    // Curve values are not bounded by the sync file: a huge or infinite blur
    // factor from a damaged file must not stall the frame, so the chain stops
    // at 256 passes (a factor of 8.5; authors work between 0 and 1).
    constexpr int kMaxBlurPasses = 256;
    const float limit = 30.0f * blurFactor + 1.0f;
    // Counting up avoids converting the limit to int, which is undefined for infinity and NaN.
    // Infinity stops at the cap; NaN fails the first comparison and gives 0.
    int passes = 0;
    while (passes < kMaxBlurPasses && static_cast<float>(passes) < limit) ++passes;
    return passes;
}

// The result reports only whether the screen target could be made.
bool Layer_PP::load(TextureManager& textures, ControllerSet& controllers) {
    const bool screenMade = screen_.create({.width = width_, .height = height_});
    blurA_.create({.width = 512, .height = 512});
    blurB_.create({.width = 512, .height = 512});
    // Nearest filtering keeps the 64 x 64 picture in hard-edged blocks when it is stretched over
    // the window.
    lowRes_.create({.width = 64, .height = 64, .filter = Filter::Nearest});

    blurProgram_.build(kBlurVertex, binomialBlurFragment(true));
    colourProgram_.build(kColourVertex, kColourFragment);
    copyProgram_.build(kColourVertex, kCopyFragment);
    for (int i = 0; i < kSeparableSizes; ++i) {
        SeparableBlur& s = separable_[i];
        // Sizes double from 4 (4, 8, 16), smallest first, which runSeparableBlur relies on to find
        // the cheapest fit. They must not pass 16, the length of its upload arrays.
        s.taps = 4 << i;
        s.program.build(kBlurVertex, uniformTapsBlurFragment(s.taps));
        s.step = s.program.uniformLocation("blur_step");
        s.offsets = s.program.uniformLocation("blur_offset");
        s.weights = s.program.uniformLocation("blur_weight");
    }

    distortion_ = textures.getTexture("distortion.png");
    if (!distortion_) distortion_ = textures.clearTexture();

    RenderTarget::setScreenTarget(&screen_);
    // The next draw is then an opening one, whatever phase an earlier use ended in.
    phase_ = 0;

    colourProgram_.bind();
    // Must match the unit on which closeFrame binds the distortion texture. base_tex keeps GLSL's
    // initial 0, the unit that carries the picture.
    glUniform1iARB(colourProgram_.uniformLocation("distort_tex"), 1);
    colourProgram_.unbind();

    blurIntensity_ = blurProgram_.uniformLocation("blur_intensity");
    // Also serves as the sign that load has run: drawPhase and drawHidden do nothing while it is
    // null. Like the other controller pointers it is read in later frames, so the controller set
    // must outlive this use.
    blurFactor_ = &controllers.find("Postprocessor: blur factor");
    colorR_ = colourProgram_.uniformLocation("color_r");
    colorG_ = colourProgram_.uniformLocation("color_g");
    colorB_ = colourProgram_.uniformLocation("color_b");
    brighten_ = colourProgram_.uniformLocation("brighten");
    darken_ = colourProgram_.uniformLocation("darken");
    saturation_ = colourProgram_.uniformLocation("saturation");
    invert_ = colourProgram_.uniformLocation("invert");
    distort_ = colourProgram_.uniformLocation("distort");
    distortPixel_ = colourProgram_.uniformLocation("distort_pixel");
    distortPixelAnim_ = colourProgram_.uniformLocation("distort_pixel_anim");
    redModulation_ = &controllers.find("Postprocessor: red color modulation");
    greenModulation_ = &controllers.find("Postprocessor: green color modulation");
    blueModulation_ = &controllers.find("Postprocessor: blue color modulation");
    invertColours_ = &controllers.find("Postprocessor: invert colors");
    saturationControl_ = &controllers.find("Postprocessor: saturation");
    brightness_ = &controllers.find("Postprocessor: brightness");
    darkness_ = &controllers.find("Postprocessor: darkness");
    rgbDistortion_ = &controllers.find("Postprocessor: rgb distortion");
    pixelDistortion_ = &controllers.find("Postprocessor: pixel distortion");
    pixelDistortionAnim_ = &controllers.find("Postprocessor: pixel distortion anim");
    fadeToBlack_ = &controllers.find("Postprocessor: fade to black");
    fadeToWhite_ = &controllers.find("Postprocessor: fade to white");
    postFadeout_ = &controllers.find("Postprocessor: post fadeout");
    baseFadein_ = &controllers.find("Postprocessor: base fadein");
    lowpixelPost_ = &controllers.find("Postprocessor: lowpixel post");

    return screenMade;
}

void Layer_PP::update(const FrameTime& frameTime) {
    time_ = frameTime.time;
    frameDelta_ = frameTime.frameDelta;
}

void Layer_PP::draw() { drawPhase(false); }

// everyPass forces the optional passes of the closing phase to run even at controller values that
// would skip them; the opening phase has none and ignores it.
void Layer_PP::drawPhase(bool everyPass) {
    if (!blurFactor_) return;  // never loaded
    if (phase_ == 0) {
        openFrame();
        phase_ = 1;
    } else {
        closeFrame(everyPass);
        phase_ = 0;
    }
}

// Its two entries warm up in turn, as they draw, so the phase comes back to
// where it was; the passes that only some controller values run run too.
void Layer_PP::warmUp(const FrameTime& frameTime) {
    // update overwrites the first two values and closeFrame the last two. phase_ is left out on
    // purpose, because the second warm-up call has to see it flipped.
    const auto kept = std::make_tuple(time_, frameDelta_, lastBlurPasses_, lastBlurDestination_);
    update(frameTime);
    drawPhase(true);
    std::tie(time_, frameDelta_, lastBlurPasses_, lastBlurDestination_) = kept;
}

// The opening saves just the clear; it still binds the target and advances the phase, so that the
// next call closes the frame.
void Layer_PP::drawHidden() {
    if (!blurFactor_) return;
    if (phase_ == 0) {
        // The clear colour stays as the opening leaves it.
        screen_.bind();
        glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        phase_ = 1;
    } else {
        draw();  // the closing phase paints the window: never left out
    }
}

// The target stays bound on return, so what the following layers draw lands in it until
// closeFrame.
void Layer_PP::openFrame() {
    screen_.bind();
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

// The order of the steps decides what each fade touches. The post fadeout darkens only the
// processed picture, since the base picture and the low-resolution one are added after it; the
// fades to black and white come last and cover everything.
void Layer_PP::closeFrame(bool everyPass) {
    screen_.unbind();
    // The layers in between may have left either switched on, and the passes below must replace
    // pixels rather than blend or be depth-tested.
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glColor3f(1.0f, 1.0f, 1.0f);

    const float blur = blurFactor_->value();
    const bool blurring = blur > 0.0f || everyPass;
    // With a blur to follow, the colour pass must land in blurA_, where runBlur expects its input;
    // otherwise it goes straight to the window.
    if (blurring) blurA_.bind();

    glActiveTextureARB(GL_TEXTURE1_ARB);
    distortion_->bind();
    // Back to unit 0, so that the picture is bound where base_tex reads it.
    glActiveTextureARB(GL_TEXTURE0_ARB);
    screen_.bindTexture();

    const float colorR = 1.0f - redModulation_->value();
    const float colorG = 1.0f - greenModulation_->value();
    const float colorB = 1.0f - blueModulation_->value();
    // A controller at 0 gives the neutral factor 1, and 0.1 already gives 2, for brightness and
    // darkness alike.
    const float brighten = 10.0f * brightness_->value() + 1.0f;
    const float darken = 10.0f * darkness_->value() + 1.0f;
    const float saturation = saturationControl_->value();
    const float invert = invertColours_->value();
    const float distort = rgbDistortion_->value();
    const float distortPixel = pixelDistortion_->value();
    // At rest the colour pass only copies: the plain program is far cheaper.
    lastColourPassCopied_ = takeShortcut(Shortcut::SamePixels) && colorR == 1.0f && colorG == 1.0f && colorB == 1.0f && brighten == 1.0f &&
                            darken == 1.0f && saturation == 0.0f && invert == 0.0f && distort == 0.0f &&
                            distortPixel == 0.0f && colourProgram_.usable() && copyProgram_.usable();
    // The warm-up draws with both programs, so that neither is first used live.
    if (lastColourPassCopied_ || everyPass) {
        copyProgram_.bind();
        drawFullscreenQuad(false);
        copyProgram_.unbind();
    }
    // In a warm-up this draws over the copy just made; with blending off, the colour program's
    // result is the one that stays.
    if (!lastColourPassCopied_ || everyPass) {
        colourProgram_.bind();
        glUniform1fARB(colorR_, colorR);
        glUniform1fARB(colorG_, colorG);
        glUniform1fARB(colorB_, colorB);
        glUniform1fARB(brighten_, brighten);
        glUniform1fARB(darken_, darken);
        glUniform1fARB(saturation_, saturation);
        glUniform1fARB(invert_, invert);
        glUniform1fARB(distort_, distort);
        glUniform1fARB(distortPixel_, distortPixel);
        // Shifts the lookup into the distortion texture vertically. It has no effect while
        // distort_pixel is 0, so the copy test above need not look at it.
        glUniform1fARB(distortPixelAnim_, pixelDistortionAnim_->value());
        drawFullscreenQuad(false);
        colourProgram_.unbind();
    }
    glActiveTextureARB(GL_TEXTURE1_ARB);
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTextureARB(GL_TEXTURE0_ARB);
    glBindTexture(GL_TEXTURE_2D, 0);

    const float lowpixel = lowpixelPost_->value();
    const bool lowRes = lowpixel > 0.0f || everyPass;
    if (lowRes) {
        // Taken from the screen target, so the low-resolution picture carries neither the grading
        // nor the blur.
        screen_.copyTo(&lowRes_);
        screen_.unbind();
    }

    // Reset first, so that a frame without blur reports no passes and no target.
    lastBlurPasses_ = 0;
    lastBlurDestination_ = nullptr;
    if (blurring) {
        blurA_.unbind();
        screen_.unbind();
        runBlur(blur);
    }

    // A fade by a factor of 1 (vertex colours stop at 1) or by an addend of 0
    // changes nothing: such quads are left out.
    const float postFade = 1.0f - postFadeout_->value();
    const bool leaveOut = takeShortcut(Shortcut::SamePixels);
    // Negated so that a NaN value still draws its quad, as the full sequence would. The same form
    // is used for the fades below.
    if (!(postFade >= 1.0f && leaveOut)) {
        glEnable(GL_BLEND);
        // Multiplies the window by the vertex colour: a fadeout of 0.25 leaves 75 % of each
        // channel.
        glBlendFunc(GL_DST_COLOR, GL_ZERO);
        shadedQuad(postFade, postFade, postFade);
        glDisable(GL_BLEND);
    }

    const float baseFade = baseFadein_->value();
    if (baseFade > 0.0f || everyPass) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE);
        // Adds the unprocessed picture, scaled by the vertex colour, on top of the processed one.
        screen_.bindTexture();
        shadedQuad(baseFade, baseFade, baseFade);
        glBindTexture(GL_TEXTURE_2D, 0);
        glDisable(GL_BLEND);
    }

    if (lowRes) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE);
        glColor3f(lowpixel, lowpixel, lowpixel);
        lowRes_.bindTexture();
        drawFullscreenQuad(false);
        glBindTexture(GL_TEXTURE_2D, 0);
        glDisable(GL_BLEND);
    }

    // Black multiplies before white adds, so white wins when both are up: full black with white at
    // 0.3 ends as an even 0.3 grey.
    const float black = 1.0f - fadeToBlack_->value();
    const float white = fadeToWhite_->value();
    lastFadeQuads_ = 0;
    glEnable(GL_BLEND);
    if (!(black >= 1.0f && leaveOut)) {
        glBlendFunc(GL_DST_COLOR, GL_ZERO);
        shadedQuad(black, black, black);
        ++lastFadeQuads_;
    }
    if (!(white <= 0.0f && leaveOut)) {
        glBlendFunc(GL_ONE, GL_ONE);
        shadedQuad(white, white, white);
        ++lastFadeQuads_;
    }
    // The post fade quad was drawn further up, before the counter was reset, so it is counted here
    // under the same condition; the total is at most 3.
    if (!(postFade >= 1.0f && leaveOut)) ++lastFadeQuads_;
    // The state the last fade leaves, drawn or not.
    glBlendFunc(GL_ONE, GL_ONE);
    glColor3f(white, white, white);
    glDisable(GL_BLEND);
}

// Expects the graded picture in blurA_ and the window as the target to return to. The separable
// filter is tried first where shortcuts allow it; if it declines, it has drawn nothing and the
// full chain runs.
void Layer_PP::runBlur(float blurFactor) {
    const int passes = blurPassCount(blurFactor);
    if (takeShortcut(Shortcut::WithinCheck) && runSeparableBlur(blurFactor, passes)) return;
    RenderTarget* destination = &blurA_;
    // Even passes go from A to B, odd ones from B to A, so three passes end in B. With no passes,
    // destination stays at A and the picture is shown unblurred.
    for (int pass = 0; pass < passes; ++pass) {
        blurProgram_.bind();
        glUniform1fARB(blurIntensity_, blurFactor);
        RenderTarget* source = (pass % 2 == 0) ? &blurA_ : &blurB_;
        destination = (pass % 2 == 0) ? &blurB_ : &blurA_;
        destination->bind();
        source->bindTexture();
        drawFullscreenQuad(false);
        glBindTexture(GL_TEXTURE_2D, 0);
        destination->unbind();
        // Makes sure the window is the target again before the next step, whatever
        // destination->unbind() returned to.
        screen_.unbind();
        blurProgram_.unbind();
    }
    destination->bindTexture();
    drawFullscreenQuad(false);
    glBindTexture(GL_TEXTURE_2D, 0);
    lastBlurPasses_ = passes;
    lastBlurDestination_ = destination;
}

// Replaces the whole chain by one pass across and one down. Returns false before touching any GL
// state if no program size can hold the filter.
bool Layer_PP::runSeparableBlur(float blurFactor, int passes) {
    // The taps lie 0.003 x factor of the target apart: in texels of the 512 x 512 targets.
    const double spacing = 0.003 * static_cast<double>(blurFactor) * blurA_.width();
    ChainAxisKernel kernel;
    BlurTapArray taps;
    SeparableBlur* blur = nullptr;
    for (SeparableBlur& s : separable_) {
        // Fetches in pairs but the centre: taps t cover a radius of 2 (t - 1).
        if (s.program.usable() && chainAxisKernel(passes, spacing, 2 * (s.taps - 1), kernel) &&
            blurTaps(kernel, static_cast<std::size_t>(s.taps), taps)) {
            // The first fit is the smallest and so takes the fewest fetches; 4, 8 and 16 taps
            // cover radii of 6, 14 and 30.
            blur = &s;
            break;
        }
    }
    // One spacing, measured in texels of the width, serves both axes, which holds only for a
    // square target.
    if (!blur || blurA_.width() != blurA_.height()) return false;
    // Zero-filled because the upload always sends blur->taps values: slots beyond taps.count then
    // carry weight 0 and add nothing.
    GLfloat offsets[16] = {}, weights[16] = {};
    for (std::size_t i = 0; i < taps.count && i < 16; ++i) {
        offsets[i] = taps.taps[i].offset;
        weights[i] = taps.taps[i].weight;
    }
    const float texel = 1.0f / static_cast<float>(blurA_.width());
    blur->program.bind();
    glUniform1fvARB(blur->offsets, blur->taps, offsets);
    glUniform1fvARB(blur->weights, blur->taps, weights);
    // Across from A into B, then down from B back into A.
    RenderTarget* from = &blurA_;
    RenderTarget* to = &blurB_;
    for (int axis = 0; axis < 2; ++axis) {
        glUniform2fARB(blur->step, axis == 0 ? texel : 0.0f, axis == 0 ? 0.0f : texel);
        to->bind();
        from->bindTexture();
        drawFullscreenQuad(false);
        glBindTexture(GL_TEXTURE_2D, 0);
        to->unbind();
        screen_.unbind();
        // After each swap, from is the target just written, so the second pass reads the first
        // one's output and, after the loop, from is blurA_ with the finished picture.
        std::swap(from, to);
    }
    blur->program.unbind();
    from->bindTexture();
    drawFullscreenQuad(false);
    glBindTexture(GL_TEXTURE_2D, 0);
    // Reports the length of the chain that was replaced, not the two passes drawn, so the number
    // is the same on either path.
    lastBlurPasses_ = passes;
    lastBlurDestination_ = from;
    return true;
}

}  // namespace kelm
