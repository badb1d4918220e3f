#include "layers/layer_under_water.h"

#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "anim/controller.h"
#include "layers/demo_random.h"
#include "render/draw_shortcuts.h"
#include "render/pass_meter.h"
#include "render/texture.h"
#include "render/texture_manager.h"
#include "layers/surface_view.h"
#include "scene/mesh.h"
#include "scene/mesh_load.h"

namespace kelm {

namespace {

// The position is passed on in eye space and the fragment shader uses it as the texture
// coordinate, so the picture stays fixed to the view while the ball turns beneath it.
const char* const kBallVertex =
    "#version 110\n"
    "varying vec3 ecPos;\n"
    "varying vec3 normal;\n"
    "void main()\n"
    "{\n"
    "\tecPos = vec3(gl_ModelViewMatrix * gl_Vertex);\n"
    "\tnormal = gl_NormalMatrix * gl_Normal;\n"
    "\tgl_Position = ftransform();\n"
    "}\n";

// d is not clamped: the back of the ball goes dark beyond black, and the
// factor 4 lets the lit side glow.
const char* const kBallFragment =
    "#version 110\n"
    "uniform sampler2D basetex;\n"
    "uniform vec3 light_pos;\n"
    "varying vec3 ecPos;\n"
    "varying vec3 normal;\n"
    "void main()\n"
    "{\n"
    "\tvec3 colour = texture2D(basetex, vec2(ecPos.x + 0.6 + ecPos.y / 10.0, ecPos.z / 3.0)).rgb;\n"
    "\tfloat d = dot(normalize(light_pos), normalize(normal));\n"
    "\tgl_FragColor.rgb = colour * d * 4.0;\n"
    "}\n";

const char* const kSurfaceVertex =
    "#version 110\n"
    "void main()\n"
    "{\n"
    "\tgl_FrontColor = gl_Color;\n"
    "\tgl_TexCoord[0] = gl_MultiTexCoord0;\n"
    "\tgl_Position = ftransform();\n"
    "}\n";

// The seabed picture is looked up where the fragment lies on the screen,
// shifted by the ripple picture: the surface refracts what lies below it.
const char* const kSurfaceFragment =
    "#version 110\n"
    "uniform sampler2D basetex;\n"
    "uniform sampler2D rippletex;\n"
    "uniform vec2 screen_res;\n"
    "void main()\n"
    "{\n"
    "\tvec2 offset = texture2D(rippletex, gl_TexCoord[0].xy).rg;\n"
    "\tvec2 lookup = gl_FragCoord.xy / screen_res + offset * 0.75;\n"
    "\tgl_FragColor.rgb = texture2D(basetex, lookup).rgb * gl_Color.rgb;\n"
    "}\n";

// r(k): the generator's next output mod k.
std::uint32_t r(std::uint32_t k) { return static_cast<std::uint32_t>(demoRand()) % k; }

// trunc(t x k) as unsigned 32-bit; out-of-range times wrap instead of being undefined.
std::uint32_t truncated(float value) {
    // Written as a negated range test so that NaN gives 0 as well as values outside the signed
    // 32-bit range. Negative values inside the range wrap in the cast to unsigned: -1 becomes
    // 4294967295.
    if (!(value > -2147483648.0f && value < 2147483648.0f)) return 0;
    return static_cast<std::uint32_t>(static_cast<std::int32_t>(value));
}

// ((seed + trunc(t x k)) mod 1000) / 1000: where a sprite is in its cycle.
float phase(std::uint32_t seed, float t, float k) {
    // Example: seed 250, t = 1.5 and k = 1000 give (250 + 1500) mod 1000 = 750, so a phase of
    // 0.75. The result stays below 1, and one cycle lasts 1000 / k seconds.
    return static_cast<float>((seed + truncated(t * k)) % 1000u) / 1000.0f;
}

// A fixed offset for each seed, from 0 to 0.4995, that gives the sprites different sizes.
float seedSpread(std::uint32_t seed) { return static_cast<float>(seed % 1000u) / 2000.0f; }

// The floor-sized quad in the plane y = 0 that caustics and fog are drawn on.
void floorQuad(float u0, float u1) {
    glBegin(GL_QUADS);
    glTexCoord2f(u0, 0.0f); glVertex3f(-16.0f, 0.0f, 16.0f);
    glTexCoord2f(u1, 0.0f); glVertex3f(16.0f, 0.0f, 16.0f);
    glTexCoord2f(u1, 1.0f); glVertex3f(16.0f, 0.0f, -16.0f);
    glTexCoord2f(u0, 1.0f); glVertex3f(-16.0f, 0.0f, -16.0f);
    glEnd();
}

// The ripple image is cut into this many cells a side for its polygons.
constexpr int kRippleCells = 32;

// The rays' image is cut into this many cells a side; most of it is black.
constexpr int kRayCells = 64;
// The rays' colour at its brightest (g = 1).
constexpr float kRayColour[3] = {0.3f, 0.2f, 0.08f};

// The texels of a texture as OpenGL holds them, three bytes each.
std::vector<std::uint8_t> texelsOf(const Texture& texture) {
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(texture.width()) * texture.height() * 3);
    glBindTexture(GL_TEXTURE_2D, texture.textureName());
    // The buffer has no room for row padding. With the default alignment of 4, a row of 1025
    // texels (3075 bytes) would be written as 3076 and the copy would run past the end.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    return rgb;
}

// Falls back to the manager's clear texture when the image is not available; the passes use these
// pointers without null checks.
Texture* image(TextureManager& textures, const char* name, const TextureDesc& desc = {}) {
    Texture* t = textures.getTexture(name, desc);
    return t ? t : textures.clearTexture();
}

}  // namespace

// The window's size from the viewport the window set: its width, and its
// height with the letterbox's bars.
void Layer_UnderWater::setScreenSize() {
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    surfaceProgram_.bind();
    glUniform2fARB(surfaceProgram_.uniformLocation("screen_res"), static_cast<float>(viewport[2]),
                   static_cast<float>(viewport[3] + 2 * viewport[1]));
    surfaceProgram_.unbind();
}

void Layer_UnderWater::resized(int, int) {
    if (surfaceProgram_.program() != 0) setScreenSize();
}

bool Layer_UnderWater::load(TextureManager& textures, ControllerSet& controllers) {
    (void)controllers;
    rippleTarget_.create({.width = 1024, .height = 1024});
    seabed_.create({.width = 1024, .height = 1024, .wrap = Wrap::Repeat});
    small_.create({.width = 32, .height = 32, .wrap = Wrap::Repeat});
    capture_.create({.width = 1024, .height = 1024, .wrap = Wrap::Repeat});

    ballProgram_.build(kBallVertex, kBallFragment);
    lightPosition_ = ballProgram_.uniformLocation("light_pos");

    surfaceProgram_.build(kSurfaceVertex, kSurfaceFragment);
    surfaceProgram_.bind();
    glUniform1iARB(surfaceProgram_.uniformLocation("basetex"), 0);
    glUniform1iARB(surfaceProgram_.uniformLocation("rippletex"), 1);
    surfaceProgram_.unbind();
    setScreenSize();

    rippleImage_ = image(textures, "distoring.jpg", {.mipmaps = true});
    causticsImage_ = image(textures, "1012.jpg", {.mipmaps = true});
    fogImage_ = image(textures, "fogout.jpg");
    godRayImage_ = image(textures, "godray.jpg",
                         {.mipmaps = true, .wrapS = Wrap::ClampToEdge, .wrapT = Wrap::ClampToEdge});
    particleImage_ = image(textures, "partikel-center.jpg");
    rayImage_ = image(textures, "strudel.jpg");

    buildMeshModel(ball_, textures, loadMesh(kBallMesh, ""));

    demoSrand(0);
    for (Point& s : sprites_) {
        s.x = static_cast<float>(r(2000)) / 1000.0f - 1.0f;
        s.y = static_cast<float>(r(2000)) / 1000.0f - 1.0f;
        s.z = 0.0f;
        s.seed = static_cast<std::uint32_t>(demoRand());
    }
    for (Point& p : particles_) {
        p.x = static_cast<float>(r(2000)) / 1000.0f - 1.0f;
        p.y = static_cast<float>(r(2000)) / 1000.0f - 2.0f;
        p.z = static_cast<float>(r(2000)) / 1000.0f - 1.0f;
        p.seed = static_cast<std::uint32_t>(demoRand());
    }
    particleBatch_.reserve(kParticleCount, true);
    traceImages();
    ripple_ = 0.0f;
    return true;
}

void Layer_UnderWater::traceImages() {
    // One polygon per brightness class 1, 1/2, ... 1/256 of the sprites' colour.
    const std::vector<std::uint8_t> rippleTexels = texelsOf(*rippleImage_);
    std::size_t widest = 4;
    for (int c = 0; c < kRippleClasses; ++c) {
        const float colour = std::ldexp(1.0f, -c);
        const float grey[3] = {colour, colour, colour};
        rippleHulls_[static_cast<std::size_t>(c)] =
            hullOf(cellsThatAdd(rippleTexels, static_cast<int>(rippleImage_->width()),
                                static_cast<int>(rippleImage_->height()), 3, kRippleCells, grey));
        widest = std::max(widest, rippleHulls_[static_cast<std::size_t>(c)].size());
    }
    constexpr std::size_t kRippleQuads = kSpriteCount + 4;  // and the four centre squares
    rippleCorners_.assign(kRippleQuads * widest * 7, 0.0f);
    rippleFirsts_.assign(kRippleQuads, 0);
    rippleCounts_.assign(kRippleQuads, 0);
    rippleBandFirsts_.assign(kRippleQuads, 0);
    rippleBandCounts_.assign(kRippleQuads, 0);
    rippleBounds_.assign(kRippleQuads * 4, 0.0f);
    // The rays' polygons for each brightness class g = 1, 0.9, ... 0.1.
    const std::vector<std::uint8_t> rayTexels = texelsOf(*rayImage_);
    std::size_t rayCorners = 0;
    for (int c = 0; c < kRayClasses; ++c) {
        RayClass& rc = rayClasses_[static_cast<std::size_t>(c)];
        rc.g = 1.0f - static_cast<float>(c) / kRayClasses;
        const float colour[3] = {kRayColour[0] * rc.g * rc.g, kRayColour[1] * rc.g * rc.g, kRayColour[2] * rc.g};
        rc.corners.clear();
        rc.firsts.clear();
        rc.counts.clear();
        for (const std::vector<GridCorner>& polygon :
             polygonsOf(cellsThatAdd(rayTexels, static_cast<int>(rayImage_->width()),
                                     static_cast<int>(rayImage_->height()), 3, kRayCells, colour))) {
            rc.firsts.push_back(static_cast<GLint>(rc.corners.size()));
            rc.counts.push_back(static_cast<GLsizei>(polygon.size()));
            rc.corners.insert(rc.corners.end(), polygon.begin(), polygon.end());
        }
        rayCorners = std::max(rayCorners, rc.corners.size());
    }
    rayCorners_.assign(rayCorners * 5, 0.0f);
}

namespace {

constexpr const char* kTracedImages[] = {"data/distoring.jpg", "data/strudel.jpg"};

}  // namespace

void Layer_UnderWater::dataFiles(std::vector<std::string>& paths) const {
    paths.push_back(kBallMesh);
    paths.push_back(meshCachePath(kBallMesh));
    for (const char* image : kTracedImages) paths.push_back(image);
}

bool Layer_UnderWater::slowToReload(const std::string& path) const {
    return path == kBallMesh || path == meshCachePath(kBallMesh);
}

ReloadOutcome Layer_UnderWater::reloadDataFile(const std::string& path, TextureManager& textures) {
    ReloadOutcome outcome;
    if (path == kTracedImages[0] || path == kTracedImages[1]) {
        // The image itself is replaced already; where it adds anything follows.
        traceImages();
        outcome.kind = ReloadOutcome::Kind::Reloaded;
        return outcome;
    }
    if (!slowToReload(path)) return outcome;
    Mesh mesh;
    MeshLoadReport report;
    std::string problem;
    if (!loadMeshAgain(kBallMesh, "", path, mesh, report, problem)) {
        outcome.kind = ReloadOutcome::Kind::Failed;
        outcome.line = problem + "; under_water keeps the ball it had";
        return outcome;
    }
    MeshModel fresh;
    buildMeshModel(fresh, textures, mesh);
    // The old batches' buffers go with fresh.
    std::swap(ball_.batches, fresh.batches);
    outcome.kind = ReloadOutcome::Kind::Reloaded;
    outcome.line = std::string("under_water shows ") + (report.fromCache ? report.cachePath : kBallMesh) +
                   " as it is now";
    if (report.cacheWritten) outcome.wrote.push_back(report.cachePath);
    return outcome;
}

// Everything a draw goes by comes from this frame's time alone, so that a run
// that starts or seeks here, or a paused picture drawn again, shows what
// playback shows. The ripple pass, drawn before the camera, goes by this
// frame's side of the surface rather than the last drawn frame's. The one
// picture kept from frame to frame, the capture, needs no rebuilding: after
// its five seconds it is drawn at a brightness of 0 (seabedPass), and within
// them every frame captures anew.
void Layer_UnderWater::update(const FrameTime& frameTime) {
    localTime_ = frameTime.time - frameTime.startTime;
    dive_ = clampValue(frameTime.time - kDiveStart, 0.0f, 1.0f);
    const float r = clampValue((frameTime.time - kRippleStart) / 5.0f, 0.0f, 1.0f);
    ripple_ = frameTime.time < kRippleStart ? r : 1.0f - r;
    under_ = cameraHeight(easedDive()) < 0.0f;
}

// The ripple picture shows only where the camera sees the surface: the boxes
// of its texels that the surface can sample this frame, two texels round
// for the filtering, in bands of rows that follow the shape seen.
TexelBands Layer_UnderWater::rippleSeen() const {
    const float dive = easedDive();
    SurfaceCamera camera;
    camera.eye = {0.0, cameraHeight(dive), -5.0};
    camera.centre = {0.0, -(1.0 - std::pow(1.0 - static_cast<double>(dive), 10.0)), 0.0};
    SurfacePatch patch;
    patch.x0 = -12.0;
    patch.x1 = 12.0;
    patch.z0 = -4.0;
    patch.z1 = 13.0;
    // The waves reach 0.15 x ripple either side; a little more for the rounding.
    patch.halfHeight = 0.15 * static_cast<double>(ripple_) + 0.01;
    return texelBands(visiblePart(camera, patch), rippleTarget_.width(), rippleTarget_.height(), kRippleBands, 2);
}

void Layer_UnderWater::draw() {
    const float t = localTime_;
    ballDrawn_ = false;

    if (t < 5.0f) {
        markPass("capture");
        glColor3f(1.0f, 1.0f, 1.0f);
        capture_.copyFromScreen(&capture_);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }

    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(40.0, 1.777, 0.1, 1000.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();

    ripplePass(t);

    const float dive = easedDive();
    gluLookAt(0.0, cameraHeight(dive), -5.0, 0.0, -(1.0f - std::pow(1.0f - dive, 10.0f)), 0.0, 0.0, 1.0, 0.0);

    seabedPass(t);
    waterSurface(t);
    if (!under_) return;

    drawBall(t, 1.0f);
    godRays(t);
    drawParticles(t);

    particleImage_->unbind();
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glColor3f(1.0f, 1.0f, 1.0f);
}

void Layer_UnderWater::ripplePass(float t) {
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    gluOrtho2D(-1.0, 1.0, 1.0, -1.0);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();

    markPass("ripple");
    rippleTarget_.bind();
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    const float a = clampValue(t / 5.0f, 0.0f, 1.0f);
    rippleImage_->bind();
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);

    // Under water the sprites cycle every two seconds instead of every second.
    const float k = under_ ? 500.0f : 1000.0f;
    const float strength = under_ ? 0.25f * a : a;
    // Only where the surface can sample the picture (the same picture: no
    // other texel is ever read); the longer way fills the whole target.
    const TexelBands seen = takeShortcut(Shortcut::SamePixels) ? rippleSeen() : TexelBands{};
    const bool whole = !takeShortcut(Shortcut::SamePixels);
    const bool polygons = takeShortcut(Shortcut::WithinCheck);
    if (polygons) rippleSquares(t, k, strength);
    if (!whole) glEnable(GL_SCISSOR_TEST);
    for (int band = 0; band < (whole ? 1 : seen.count); ++band) {
        if (!whole) {
            const TexelBox& b = seen.boxes[static_cast<std::size_t>(band)];
            glScissor(b.column0, b.row0, b.column1 - b.column0, b.row1 - b.row0);
        }
        if (polygons)
            drawRippleSquares(whole ? nullptr : &seen.boxes[static_cast<std::size_t>(band)]);
        else
            rippleSquaresTheLongWay(t, k, strength);
    }
    if (!whole) glDisable(GL_SCISSOR_TEST);
    glColor3f(ripple_, ripple_, ripple_);

    rippleTarget_.unbind();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}

// Each sprite a textured square of its own, then the ripple's four squares.
void Layer_UnderWater::rippleSquaresTheLongWay(float t, float k, float strength) {
    const auto square = [](float s) {
        glTexCoord2f(0.0f, 0.0f); glVertex2f(-s, -s);
        glTexCoord2f(1.0f, 0.0f); glVertex2f(s, -s);
        glTexCoord2f(1.0f, 1.0f); glVertex2f(s, s);
        glTexCoord2f(0.0f, 1.0f); glVertex2f(-s, s);
    };
    for (const Point& sp : sprites_) {
        const float p = phase(sp.seed, t, k);
        const float e = strength * (1.0f - p);
        glPushMatrix();
        glTranslatef(sp.x, sp.y, 0.0f);
        glColor3f(e, e, e);
        glBegin(GL_QUADS);
        square(p * (seedSpread(sp.seed) + 0.5f) * 0.5f);
        glEnd();
        glPopMatrix();
    }
    const float q = ripple_;
    glColor3f(q, q, q);
    glBegin(GL_QUADS);
    for (float half : {4.0f * (1.0f - q), 4.0f * q * q, 2.0f * (1.0f - q), 3.0f * (1.0f - q)}) square(half);
    glEnd();
}

// The same squares as polygons for one draw, each bounded by the cells of the
// image that add anything at its colour, and none where the colour is 0.
void Layer_UnderWater::rippleSquares(float t, float k, float strength) {
    rippleSquares_ = 0;
    float* corner = rippleCorners_.data();
    for (const Point& sp : sprites_) {
        const float p = phase(sp.seed, t, k);
        const float e = strength * (1.0f - p);
        corner = addRippleSquare(corner, sp.x, sp.y, p * (seedSpread(sp.seed) + 0.5f) * 0.5f, e);
    }
    const float q = ripple_;
    // Added in a colour of 0 they would change nothing.
    if (q > 0.0f)
        for (float half : {4.0f * (1.0f - q), 4.0f * q * q, 2.0f * (1.0f - q), 3.0f * (1.0f - q)})
            corner = addRippleSquare(corner, 0.0f, 0.0f, half, q);
}

void Layer_UnderWater::drawRippleSquares(const TexelBox* box) {
    // In a box, only the squares that reach into it: the others would be set
    // up only for the scissor to drop them.
    const GLint* firsts = rippleFirsts_.data();
    const GLsizei* counts = rippleCounts_.data();
    std::size_t squares = rippleSquares_;
    if (box) {
        squares = 0;
        for (std::size_t i = 0; i < rippleSquares_; ++i) {
            const float* b = &rippleBounds_[i * 4];
            if (b[1] < static_cast<float>(box->column0) || b[0] > static_cast<float>(box->column1) ||
                b[3] < static_cast<float>(box->row0) || b[2] > static_cast<float>(box->row1))
                continue;
            rippleBandFirsts_[squares] = rippleFirsts_[i];
            rippleBandCounts_[squares] = rippleCounts_[i];
            ++squares;
        }
        firsts = rippleBandFirsts_.data();
        counts = rippleBandCounts_.data();
    }
    if (squares > 0) {
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glClientActiveTexture(GL_TEXTURE0);
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glEnableClientState(GL_COLOR_ARRAY);
        glVertexPointer(2, GL_FLOAT, 7 * sizeof(float), rippleCorners_.data());
        glTexCoordPointer(2, GL_FLOAT, 7 * sizeof(float), rippleCorners_.data() + 2);
        glColorPointer(3, GL_FLOAT, 7 * sizeof(float), rippleCorners_.data() + 4);
        glMultiDrawArrays(GL_TRIANGLE_FAN, firsts, counts, static_cast<GLsizei>(squares));
        glDisableClientState(GL_COLOR_ARRAY);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        glDisableClientState(GL_VERTEX_ARRAY);
    }
}

float* Layer_UnderWater::addRippleSquare(float* corner, float cx, float cy, float half, float colour) {
    // A square of colour 0 or of no size adds nothing.
    if (!(colour > 0.0f) || !(half > 0.0f)) return corner;
    // The brightness class: the dimmest of 1, 1/2, ... 1/256 at least as bright.
    int c = 0;
    while (c + 1 < kRippleClasses && std::ldexp(1.0f, -(c + 1)) >= colour) ++c;
    // The polygons hold for the image's own texels, that is while the square
    // samples its largest mipmap: at least 0.8 of the image's size across,
    // safely above 1 / sqrt 2 of it, where the next level takes over.
    const float side = half * static_cast<float>(rippleTarget_.width());
    const bool ownTexels = side >= 0.8f * static_cast<float>(rippleImage_->width()) &&
                           half * static_cast<float>(rippleTarget_.height()) >=
                               0.8f * static_cast<float>(rippleImage_->height());
    static const GridCorner kWhole[4] = {{0, 0}, {kRippleCells, 0}, {kRippleCells, kRippleCells}, {0, kRippleCells}};
    const GridCorner* polygon = kWhole;
    std::size_t count = 4;
    if (ownTexels) {
        const std::vector<GridCorner>& hull = rippleHulls_[static_cast<std::size_t>(c)];
        polygon = hull.data();
        count = hull.size();
    }
    if (count < 3) return corner;  // no texel adds anything at this colour
    rippleFirsts_[rippleSquares_] = static_cast<GLint>((corner - rippleCorners_.data()) / 7);
    rippleCounts_[rippleSquares_] = static_cast<GLsizei>(count);
    // Its texels, a texel round: the pass looks at -1..1, y = 1 at row 0.
    const float w = static_cast<float>(rippleTarget_.width()), h = static_cast<float>(rippleTarget_.height());
    float* bounds = &rippleBounds_[rippleSquares_ * 4];
    bounds[0] = (cx - half + 1.0f) * 0.5f * w - 1.0f;
    bounds[1] = (cx + half + 1.0f) * 0.5f * w + 1.0f;
    bounds[2] = (1.0f - (cy + half)) * 0.5f * h - 1.0f;
    bounds[3] = (1.0f - (cy - half)) * 0.5f * h + 1.0f;
    ++rippleSquares_;
    for (std::size_t i = 0; i < count; ++i) {
        const float u = static_cast<float>(polygon[i].column) / kRippleCells;
        const float v = static_cast<float>(polygon[i].row) / kRippleCells;
        *corner++ = cx + (-half + 2.0f * half * u);
        *corner++ = cy + (-half + 2.0f * half * v);
        *corner++ = u;
        *corner++ = v;
        *corner++ = colour;
        *corner++ = colour;
        *corner++ = colour;
    }
    return corner;
}

void Layer_UnderWater::seabedPass(float t) {
    markPass("seabed");
    seabed_.bind();
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    const float a = clampValue(t / 5.0f, 0.0f, 1.0f);

    // The previous picture fades out over the first five seconds; added in a
    // colour of 0 (and without the depth test, which would write depth) it
    // changes nothing.
    glColor3f(1.0f - a, 1.0f - a, 1.0f - a);
    capture_.bindTexture();
    if (1.0f - a > 0.0f || glIsEnabled(GL_DEPTH_TEST) || !takeShortcut(Shortcut::SamePixels))
        drawFullscreenQuad(false);

    markPass("caustics");
    glBlendFunc(GL_ONE, GL_ONE);
    causticsImage_->bind();
    glPushMatrix();
    const float f = under_ ? 0.15f * a : 0.1f * a;
    for (int i = 0; i < 10; ++i) {
        if (i % 2 == 0) glColor3f(0.15f * a, 0.24f * a, f);
        else if (under_) glColor3f(0.35f * a, 0.34f * a, 0.15f * a);
        else glColor3f(0.25f * a, 0.24f * a, 0.1f * a);
        glTranslatef(0.0f, 0.25f, 0.0f);
        const float w = std::sin(static_cast<float>(i) / 10.0f + t / 28.0f);
        floorQuad(w, w + 1.0f);
    }
    glPopMatrix();
    glColor3f(1.0f, 1.0f, 1.0f);

    markPass("fog");
    if (under_) {
        glDisable(GL_DEPTH_TEST);
        glBlendFunc(GL_DST_COLOR, GL_ZERO);
        fogImage_->bind();
        floorQuad(0.0f, 1.0f);
    }
    fogImage_->unbind();
    glDisable(GL_BLEND);
    markPass("seabed copy");
    seabed_.copyTo(&small_);

    if (under_) drawBall(t, -1.0f);
    seabed_.unbind();
}

void Layer_UnderWater::waterSurface(float t) {
    markPass("surface");
    glColor3f(1.0f, 1.0f, 1.0f);
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTextureARB(GL_TEXTURE1_ARB);
    rippleTarget_.bindTexture();
    glActiveTextureARB(GL_TEXTURE0_ARB);
    seabed_.bindTexture();
    surfaceProgram_.bind();
    glDisable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    glEnable(GL_DEPTH_TEST);

    const float q = ripple_;
    auto corner = [&](int xi, int zi) {
        const float x = static_cast<float>(xi), z = static_cast<float>(zi);
        const float y = std::sin(t * 10.0f + 4.0f * std::sqrt(x * x + z * z)) * 0.15f * q;
        glTexCoord2f((x + 12.0f) / 24.0f, (z + 4.0f) / 17.0f);
        glVertex3f(x, y, z);
    };
    glBegin(GL_QUADS);
    for (int x = -12; x < 12; ++x) {
        for (int z = -4; z < 13; ++z) {
            corner(x, z);
            corner(x + 1, z);
            corner(x + 1, z + 1);
            corner(x, z + 1);
        }
    }
    glEnd();

    glDisable(GL_DEPTH_TEST);
    surfaceProgram_.unbind();
    glActiveTextureARB(GL_TEXTURE1_ARB);
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_TEXTURE_2D);  // later layers texture from unit 0 only
    glActiveTextureARB(GL_TEXTURE0_ARB);
    glBindTexture(GL_TEXTURE_2D, 0);
}

void Layer_UnderWater::drawBall(float t, float sigma) {
    const float q = ripple_;
    if (!(q > 0.0f || t > 8.0f)) return;
    ballDrawn_ = true;

    markPass(sigma < 0.0f ? "reflected ball" : "ball");
    ballProgram_.bind();
    glUniform3fARB(lightPosition_, -1.0f, 2.0f * sigma, 0.0f);
    glEnable(GL_DEPTH_TEST);
    glActiveTextureARB(GL_TEXTURE0_ARB);

    glPushMatrix();
    glScalef(1.0f, sigma, 1.0f);
    glTranslatef(0.0f, 1.0f - 2.0f * (1.0f - std::pow(q, 30.0f)), 2.0f);
    const float b = std::cos(t) + t;
    glTranslatef(std::sin(b) * 0.1f, std::sin(std::cos(t / 3.0f) + t) * 0.1f, std::cos(b) * 0.1f);

    const float spin = (1.0f - q) * (1.0f - q);
    glPushMatrix();
    glRotatef(spin * 1280.0f, 0.0f, 1.0f, 0.0f);
    glRotatef(spin * 360.0f, 1.0f, 1.0f, 0.0f);
    glScalef(0.15f, 0.15f, 0.15f);
    small_.bindTexture();
    drawMeshModel(ball_, true);
    glPopMatrix();

    glScalef(0.15f, 0.15f, 0.15f);
    ballProgram_.unbind();
    glBindTexture(GL_TEXTURE_2D, 0);
    markPass(sigma < 0.0f ? "reflected rays" : "rays");
    rayImage_->bind();
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    glDepthMask(GL_FALSE);
    const float g = 1.0f - q * q;
    const float s = 60.0f * g;
    // Each ray is one quad of the image; only the polygons of its cells that
    // add anything at this brightness (the dimmest class at least as bright)
    // are drawn, so every other pixel is as before.
    const bool bounded = takeShortcut(Shortcut::WithinCheck);
    const RayClass* rays = nullptr;
    for (const RayClass& rc : rayClasses_)
        if (rc.g >= g && bounded) rays = &rc;
    const auto at = [s](int k) { return -s + 2.0f * s * (static_cast<float>(k) / kRayCells); };
    float* corner = rayCorners_.data();
    if (rays)
        for (const GridCorner& c : rays->corners) {
            *corner++ = at(c.column);
            *corner++ = 0.0f;
            *corner++ = at(c.row);
            *corner++ = static_cast<float>(c.column) / kRayCells;
            *corner++ = static_cast<float>(c.row) / kRayCells;
        }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glClientActiveTexture(GL_TEXTURE0);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glVertexPointer(3, GL_FLOAT, 5 * sizeof(float), rayCorners_.data());
    glTexCoordPointer(2, GL_FLOAT, 5 * sizeof(float), rayCorners_.data() + 3);
    for (int i = 0; i < 30; ++i) {
        glColor3f(0.3f * g * g, 0.2f * g * g, 0.08f * g);
        glPushMatrix();
        glRotatef(std::sin(static_cast<float>(i)) * 25.0f - 5.0f, 1.0f, 0.0f, 0.0f);
        glRotatef(spin * 720.0f, 0.0f, 1.0f, 0.0f);
        if (!bounded) {
            glBegin(GL_QUADS);
            glTexCoord2f(0.0f, 1.0f); glVertex3f(-s, 0.0f, s);
            glTexCoord2f(1.0f, 1.0f); glVertex3f(s, 0.0f, s);
            glTexCoord2f(1.0f, 0.0f); glVertex3f(s, 0.0f, -s);
            glTexCoord2f(0.0f, 0.0f); glVertex3f(-s, 0.0f, -s);
            glEnd();
        } else if (rays && g > 0.0f) {
            glMultiDrawArrays(GL_TRIANGLE_FAN, rays->firsts.data(), rays->counts.data(),
                              static_cast<GLsizei>(rays->firsts.size()));
        }
        glPopMatrix();
    }
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    rayImage_->unbind();
    glDisable(GL_DEPTH_TEST);
    glPopMatrix();
}

void Layer_UnderWater::godRays(float t) {
    markPass("god rays");
    godRayImage_->bind();
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    const float s = std::sin(ripple_ * 6.283f);
    // Every second sprite, a quad each translated to (X, 0, Z + 6). Not one
    // batch with the translations added to the corners: the rays overlap by
    // the dozen, and a rounding of a level that other corners give each of
    // them adds up to tens of levels.
    for (std::size_t i = 0; i < kSpriteCount; i += 2) {
        const Point& sp = sprites_[i];
        const float p = phase(sp.seed, t, 1000.0f);
        const float X = 6.0f * sp.x;
        const float Z = 6.0f * sp.y;
        const float d = std::sqrt(X * X + Z * Z) / 12.0f;
        const float c = std::sin((1.0f - p) * 3.14151f) * (Z > 0.0f ? 0.15f * d : d) * 2.0f;
        const float v = p * (seedSpread(sp.seed) + 0.5f) * 3.75f;
        const float B = -4.0f * v - seedSpread(sp.seed);
        glPushMatrix();
        glTranslatef(X, 0.0f, Z + 6.0f);
        glColor3f(0.5f * c, 0.8f * c, 0.25f * c);
        glBegin(GL_QUADS);
        glTexCoord2f(0.0f, 0.0f); glVertex3f(-0.25f * v, 0.25f, 0.0f);
        glTexCoord2f(1.0f, 0.0f); glVertex3f(0.25f * v, 0.25f, 0.0f);
        glColor3f(0.0f, 0.0f, 0.0f);
        glTexCoord2f(1.0f, 1.0f); glVertex3f(0.25f * s - 0.75f * v, B, 0.0f);
        glTexCoord2f(0.0f, 1.0f); glVertex3f(-1.25f * v - 0.25f * s, B, 0.0f);
        glEnd();
        glPopMatrix();
    }
}

void Layer_UnderWater::drawParticles(float t) {
    markPass("particles");
    godRayImage_->unbind();
    particleImage_->bind();
    glColor3f(0.3f, 0.25f, 0.1f);
    const float spin = (1.0f - ripple_) * (1.0f - ripple_);
    glRotatef(spin * 360.0f, 0.0f, 1.0f, 0.0f);
    const float swirl = ripple_ * 10.0f;
    particleBatch_.begin(0.025f);
    for (const Point& p : particles_) {
        float Y = 1.5f * p.y;
        const float k = 1.0f - clampValue(std::fabs(Y) * 0.25f, 0.0f, 1.0f);
        const float Zp = 20.0f * p.z;
        const float seed = static_cast<float>(p.seed);
        const float m = std::cos(swirl + t / 20.0f + Zp + seed / 10000.0f);
        const float X = 10.0f * p.x * (swirl + 1.0f) * m;
        Y = Y * std::sin(seed / 1000.0f + t / 20.0f + X + swirl);
        particleBatch_.add(X, -std::fabs(Y), Zp, 0.3f * k, 0.25f * k, 0.1f * k);
    }
    particleBatch_.draw();
}

}  // namespace kelm
