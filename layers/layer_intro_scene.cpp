/*
 * Renders the intro scene at a depth-of-field look from several off-screen images. In each draw,
 * the line grid goes into a texture first, because the colour pass adds that texture onto the
 * scene's surfaces. The scene is then drawn twice at one scene time, as distance and as colour, so
 * that the two images line up. Both are blurred by ping-pong between a target and its partner,
 * ending in the target itself. The composite then picks sharp or blurred colour per pixel. load
 * must have built the programs, targets and scene before draw runs, and update supplies the local
 * time that drives both grid and scene.
 */
#include "layers/layer_intro_scene.h"

#include <GL/glew.h>
#include <GL/glu.h>

#include <cmath>

#include "anim/controller.h"
#include "anim/controller_set.h"
#include "layers/blur_fragment.h"
#include "layers/separable_blur.h"
#include "render/draw_shortcuts.h"
#include "scene/scene_file.h"
#include "scene/scene_reload.h"
#include "scene/scene_renderer.h"

namespace kelm {

namespace {

// The cube keeps near surfaces close to 0 and lets the value climb late. At a length of 250 the
// ratio is 0.5 and the result 0.125; from 500 on it stays at 1.
const char* const kDistanceVertex =
    "#version 110\n"
    "varying float distance;\n"
    "void main()\n"
    "{\n"
    "\tgl_TexCoord[0] = gl_MultiTexCoord0;\n"
    "\tfloat d = clamp(length(gl_ModelViewMatrix * gl_Vertex) / 500.0, 0.0, 1.0);\n"
    "\tdistance = d * d * d;\n"
    "\tgl_Position = ftransform();\n"
    "}\n";

const char* const kDistanceFragment =
    "#version 110\n"
    "varying float distance;\n"
    "void main()\n"
    "{\n"
    "\tgl_FragColor = vec4(distance, distance, distance, 1.0);\n"
    "}\n";

// Shared by the full-screen passes and by the grid-add program, which draws scene geometry, so it
// has to go through the current matrices.
const char* const kPassVertex =
    "#version 110\n"
    "void main()\n"
    "{\n"
    "\tgl_TexCoord[0] = gl_MultiTexCoord0;\n"
    "\tgl_Position = ftransform();\n"
    "}\n";

// The factor 12 reaches full blur early: p = 0.125 gives 1.5, clamped to 1, while p = 0.05 gives
// 0.6, a mix of 60 % blurred and 40 % sharp.
const char* const kCompositeFragment =
    "#version 110\n"
    "uniform sampler2D parameter;\n"
    "uniform sampler2D blur_tex;\n"
    "uniform sampler2D color_tex;\n"
    "void main()\n"
    "{\n"
    "\tvec2 uv = gl_TexCoord[0].xy;\n"
    "\tfloat p = texture2D(parameter, uv).r;\n"
    "\tvec3 c = mix(texture2D(color_tex, uv).rgb, texture2D(blur_tex, uv).rgb, clamp(12.0 * p, 0.0, 1.0));\n"
    "\tgl_FragColor = vec4(c, 1.0);\n"
    "}\n";

// Both textures are read at the surface's own coordinates, so the grid follows each surface's
// mapping rather than the screen. diff is not assigned in load and keeps GLSL's initial 0, which
// is texture unit 0.
const char* const kGridAddFragment =
    "#version 110\n"
    "uniform sampler2D sampler;\n"
    "uniform sampler2D diff;\n"
    "void main()\n"
    "{\n"
    "\tvec2 uv = gl_TexCoord[0].xy;\n"
    "\tgl_FragColor = vec4(texture2D(sampler, uv).rgb + texture2D(diff, uv).rgb, 1.0);\n"
    "}\n";

constexpr float kAspect = 1.7777f;
constexpr int kBlurSize = 512;
// Fourteen cross passes with taps 0.003 apart: the colour image's blur.
constexpr int kColourBlurPasses = 14;
// Its filter reaches some 5 texels at one standard deviation; 16 keep all but 0.2 %.
constexpr int kColourBlurRadius = 16;

// Leaves the modelview matrix current and reset, so a caller can place its geometry straight
// afterwards, as drawGrid does with its translation.
void perspective(double fovY) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(fovY, kAspect, 1.0, 1000.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

// The given unit stays active afterwards; callers finish on unit 0, which later texture binds
// expect.
void unbindUnit(GLenum unit) {
    glActiveTexture(unit);
    glBindTexture(GL_TEXTURE_2D, 0);
}

const float kBlack[3] = {0.0f, 0.0f, 0.0f};

void introSceneSettings() { applySceneSettings(kBlack, 1.0f, 1.0f, 0.0f, kBlack, 1200.0f, 10000.0f); }

}  // namespace

// Runs from -15 at time 0 to 10 at time 10 and holds there; time 5 gives -2.5. As lines start at
// -20, some show from the first frame: 34 in each direction at time 0.
float Layer_IntroScene::gridLimit(float localTime) {
    const float a = clampValue(localTime / 10.0f, 0.0f, 1.0f);
    return 25.0f * a - 15.0f;
}

bool Layer_IntroScene::load(TextureManager& textures, ControllerSet& controllers) {
    initSceneShader();
    controllers.find("Postprocessor: brightness");

    distanceProgram_.build(kDistanceVertex, kDistanceFragment);
    blurProgram_.build(kPassVertex, binomialBlurFragment(false));
    // The tap spacing is given in texels of the blur targets: 0.003 x 512 = 1.536.
    colourBlurProgram_.build(kPassVertex, separableBlurFragment(blurTaps(separableCrossBlurKernel(
                                              kColourBlurPasses, 0.003 * kBlurSize, kColourBlurRadius))));
    blurStep_ = colourBlurProgram_.uniformLocation("blur_step");
    compositeProgram_.build(kPassVertex, kCompositeFragment);
    gridAddProgram_.build(kPassVertex, kGridAddFragment);
    // glUniform1i acts on the bound program, hence the bind around each group. The unit numbers
    // must match those that draw binds its textures to.
    compositeProgram_.bind();
    glUniform1i(compositeProgram_.uniformLocation("parameter"), 0);
    glUniform1i(compositeProgram_.uniformLocation("blur_tex"), 1);
    glUniform1i(compositeProgram_.uniformLocation("color_tex"), 2);
    compositeProgram_.unbind();
    gridAddProgram_.bind();
    // Unit 4 keeps the grid clear of unit 0, which draw makes active again before the scene is
    // drawn.
    glUniform1i(gridAddProgram_.uniformLocation("sampler"), 4);
    gridAddProgram_.unbind();

    distance_.create({.width = kBlurSize, .height = kBlurSize});
    distancePartner_.create({.width = kBlurSize, .height = kBlurSize});
    blur_.create({.width = kBlurSize, .height = kBlurSize});
    blurPartner_.create({.width = kBlurSize, .height = kBlurSize});
    colour_.create({.width = 1024, .height = 1024});
    grid_.create({.width = 512, .height = 512});
    // Pass after pass, clamping to the edge mirrors the picture beyond it; the
    // two passes that stand in for the fourteen read it mirrored at once.
    // Inside the picture (all that the composite reads) both wraps agree.
    for (RenderTarget* t : {&blur_, &blurPartner_}) {
        // Wrap modes belong to the texture object, so setting them once here holds for every later
        // pass.
        t->bindTexture();
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_MIRRORED_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_MIRRORED_REPEAT);
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_TEXTURE_2D);

    scene_ = readScene(kScenePath);
    uploadSceneObjects(scene_.root(), textures);
    return true;
}

void Layer_IntroScene::update(const FrameTime& frameTime) { localTime_ = frameTime.time - frameTime.startTime; }

void Layer_IntroScene::drawGrid() {
    const float t = localTime_;
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // The field of view swings between 10 and 90 degrees, starting at 50, so the grid seems to
    // zoom slowly.
    perspective(std::sin(t / 40.0f) * 40.0f + 50.0f);
    glTranslatef(0.0f, 0.0f, -40.0f);
    glEnable(GL_BLEND);
    // Line colours add to what the target holds, so the caller has to set a black clear colour
    // before calling.
    glBlendFunc(GL_ONE, GL_ONE);
    glColor3f(0.9f, 0.5f, 0.2f);
    const float limit = gridLimit(t);
    // Counted steps rather than a float sum, so the last line does not drift.
    glBegin(GL_QUADS);
    for (int i = 0;; ++i) {
        const float c = -20.0f + 0.15f * static_cast<float>(i);
        // Written as a negated comparison so that a NaN limit also ends the loop at once.
        if (!(c < limit)) break;
        glVertex3f(-20.0f, c + 0.01f, 0.0f);
        glVertex3f(20.0f, c + 0.01f, 0.0f);
        glVertex3f(20.0f, c - 0.01f, 0.0f);
        glVertex3f(-20.0f, c - 0.01f, 0.0f);
    }
    for (int i = 0;; ++i) {
        const float c = -20.0f + 0.15f * static_cast<float>(i);
        if (!(c < limit)) break;
        glVertex3f(c + 0.05f, 20.0f, 0.0f);
        glVertex3f(c + 0.05f, -20.0f, 0.0f);
        glVertex3f(c - 0.05f, -20.0f, 0.0f);
        glVertex3f(c - 0.05f, 20.0f, 0.0f);
    }
    glEnd();
    glDisable(GL_BLEND);
    glColor3f(1.0f, 1.0f, 1.0f);
}

// Source and destination must be different targets, since a texture cannot be reliably read while
// it is being drawn into.
void Layer_IntroScene::blurPass(RenderTarget& source, RenderTarget& destination) {
    // No clear first: the quad replaces every texel (blending is off), and
    // nothing reads these targets' depth.
    destination.bind();
    source.bindTexture();
    drawFullscreenQuad(false);
    glBindTexture(GL_TEXTURE_2D, 0);
    destination.unbind();
}

void Layer_IntroScene::draw() {
    const float s = sceneTime(localTime_);

    perspective(60.0);
    glColor3f(1.0f, 1.0f, 1.0f);

    grid_.bind();
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    drawGrid();
    grid_.unbind();

    distance_.bind();
    // White means distance 1, so pixels that no surface covers count as farthest and take the
    // fully blurred colour.
    glClearColor(1.0f, 1.0f, 1.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    introSceneSettings();
    setSceneProgram(&distanceProgram_);
    drawScene(scene_, s, false);
    distance_.unbind();

    colour_.bind();
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    introSceneSettings();
    setSceneProgram(&gridAddProgram_);
    glActiveTexture(GL_TEXTURE4);
    grid_.bindTexture();
    glActiveTexture(GL_TEXTURE0);
    drawScene(scene_, s, false);
    // The scene program is shared state: it is reset below so that later scene drawing does not
    // keep using this layer's program.
    unbindUnit(GL_TEXTURE4);
    glActiveTexture(GL_TEXTURE0);
    setSceneProgram(nullptr);
    // The 1024 picture is copied into the 512 blur target; colour_ itself stays sharp for the
    // composite.
    colour_.copyTo(&blur_);
    colour_.unbind();

    blurProgram_.bind();
    // Two passes bring the result back into distance_, where the composite reads it. Softening the
    // distance also softens the edge between sharp and blurred areas.
    blurPass(distance_, distancePartner_);
    blurPass(distancePartner_, distance_);
    blurProgram_.unbind();
    // Fifteen passes alternate, the last writing the partner, which nothing
    // reads: the fourteen that end in the blur target, as one filter across
    // and then down (separable_blur.h). The longer way runs all fifteen.
    if (takeShortcut(Shortcut::WithinCheck)) {
        colourBlurProgram_.bind();
        // One texel along x, then below one along y; the second pass must read what the first
        // wrote.
        glUniform2f(blurStep_, 1.0f / kBlurSize, 0.0f);
        blurPass(blur_, blurPartner_);
        glUniform2f(blurStep_, 0.0f, 1.0f / kBlurSize);
        blurPass(blurPartner_, blur_);
        colourBlurProgram_.unbind();
    } else {
        blurProgram_.bind();
        for (int pass = 0; pass < kColourBlurPasses + 1; ++pass)
            blurPass(pass % 2 == 0 ? blur_ : blurPartner_, pass % 2 == 0 ? blurPartner_ : blur_);
        blurProgram_.unbind();
    }
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);

    glColor3f(1.0f, 1.0f, 1.0f);
    compositeProgram_.bind();
    // Units 0, 1 and 2 match parameter, blur_tex and color_tex as assigned in load.
    glActiveTexture(GL_TEXTURE0);
    distance_.bindTexture();
    glActiveTexture(GL_TEXTURE1);
    blur_.bindTexture();
    glActiveTexture(GL_TEXTURE2);
    colour_.bindTexture();
    drawFullscreenQuad(false);
    unbindUnit(GL_TEXTURE2);
    unbindUnit(GL_TEXTURE1);
    unbindUnit(GL_TEXTURE0);
    compositeProgram_.unbind();
    // Texturing on units 1, 2 and 4 would otherwise stay on for later layers.
    for (GLenum unit : {GL_TEXTURE1, GL_TEXTURE2, GL_TEXTURE4}) {
        glActiveTexture(unit);
        glDisable(GL_TEXTURE_2D);
    }
    glActiveTexture(GL_TEXTURE0);
}

// Pairs with initSceneShader in load.
void Layer_IntroScene::release() { releaseSceneShader(); }

void Layer_IntroScene::dataFiles(std::vector<std::string>& paths) const { sceneDataFiles(kScenePath, scene_, paths); }

// Only the scene and its textures are handed on, so the programs and targets made in load stay in
// use.
ReloadOutcome Layer_IntroScene::reloadDataFile(const std::string& path, TextureManager& textures) {
    return reloadSceneData("intro", kScenePath, path, scene_, textures);
}

}  // namespace kelm
