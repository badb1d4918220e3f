/*
 * Writes a logo onto the screen with moving pens and glow, in fixed-function OpenGL. Loading
 * traces two line images into seven paths, which each frame are drawn as far as one eased progress
 * value has revealed them, once into a target for the sharp lines and once into a smaller pass
 * kept for the glow. The drawing then sets the logo camera and stacks an overlay, the wiped-in
 * logo images, the glows, the sharp lines and a lens flare over the picture. The offscreen line
 * passes replace the projection and modelview matrices, so they have to run before the camera is
 * applied. Most helpers switch blending off when they end, so a step that needs it sets it again.
 */
#include "layers/layer_vexlor_logo.h"

#include <GL/glu.h>

#include <algorithm>
#include <cmath>

#include "anim/controller.h"
#include "anim/controller_set.h"
#include "layers/logo_camera.h"
#include "render/draw_shortcuts.h"
#include "render/texture.h"
#include "render/texture_manager.h"

namespace kelm {

namespace {

// Levels of the six outline paths in the lines2 image, in drawing order.
constexpr std::uint8_t kOutlineLevels[6] = {255, 250, 240, 230, 220, 210};

// Describes a texture's kept pixels for the tracer without copying them, so the result is good
// only while the texture holds those pixels. A null texture or one without pixels gives a default
// LineImage. A format other than GL_RGBA is read as three bytes per pixel.
LineImage lineImageOf(const Texture* texture) {
    LineImage image;
    if (!texture || texture->pixels().empty()) return image;
    image.pixels = texture->pixels().data();
    image.byteCount = texture->pixels().size();
    image.width = texture->width();
    image.height = texture->height();
    image.bytesPerPixel = texture->format() == GL_RGBA ? 4 : 3;
    return image;
}

// Binds a texture, or none when it is missing; says whether one is bound.
bool bindOrNone(const Texture* texture) {
    if (texture) {
        texture->bind();
        return true;
    }
    // Without this the texture bound before would stay in force for whatever is drawn next.
    // Callers that must not draw untextured test the returned false; drawPath ignores it and then
    // draws plain squares.
    glBindTexture(GL_TEXTURE_2D, 0);
    return false;
}

void unbindTexture() { glBindTexture(GL_TEXTURE_2D, 0); }

void texturedSquare(float half) {
    glBegin(GL_QUADS);
    glTexCoord2f(0.0f, 0.0f); glVertex3f(-half, -half, 0.0f);
    glTexCoord2f(1.0f, 0.0f); glVertex3f(half, -half, 0.0f);
    glTexCoord2f(1.0f, 1.0f); glVertex3f(half, half, 0.0f);
    glTexCoord2f(0.0f, 1.0f); glVertex3f(-half, half, 0.0f);
    glEnd();
}

// One pass of the line glow: the glow texture shifted sideways and up and down.
void glowQuads(float o) {
    // Each pass is two whole copies of the glow, one moved by o along x and one by o along y. With
    // o = 0 they coincide and simply add twice. The v coordinate is 1 at the upper edge because
    // renderPaths puts image row 0 at the top of its target.
    glBegin(GL_QUADS);
    glTexCoord2f(0.0f, 1.0f); glVertex3f(o - 4.0f, 1.0f, 0.0f);
    glTexCoord2f(1.0f, 1.0f); glVertex3f(o + 4.0f, 1.0f, 0.0f);
    glTexCoord2f(1.0f, 0.0f); glVertex3f(o + 4.0f, -1.0f, 0.0f);
    glTexCoord2f(0.0f, 0.0f); glVertex3f(o - 4.0f, -1.0f, 0.0f);
    glTexCoord2f(0.0f, 1.0f); glVertex3f(-4.0f, o + 1.0f, 0.0f);
    glTexCoord2f(1.0f, 1.0f); glVertex3f(4.0f, o + 1.0f, 0.0f);
    glTexCoord2f(1.0f, 0.0f); glVertex3f(4.0f, o - 1.0f, 0.0f);
    glTexCoord2f(0.0f, 0.0f); glVertex3f(-4.0f, o - 1.0f, 0.0f);
    glEnd();
}

// Loading, the list of data files and the reload test share these names; the last two put "data/"
// in front, so both must build the path in the same way.
constexpr const char* kLines2 = "vexlor-logo-lines2.png";
constexpr const char* kLinesMain = "vexlor-logo-lines-main.png";

std::uint32_t revealedSteps(const LogoPath& path, float progress) {
    const float a = static_cast<float>(path.stepCount) * progress;
    return a > 0.0f ? static_cast<std::uint32_t>(a) : 0u;
}

}  // namespace

// Succeeds whether or not the images are there, since the drawing code tests each texture pointer
// before relying on it. The line images must be fetched before the paths are traced.
bool Layer_VexlorLogo::load(TextureManager& textures, ControllerSet& controllers) {
    // Only the pixels of the line images are used; they are never drawn.
    constexpr TextureDesc kPixelsOnly = {
        .wrapS = Wrap::ClampToEdge, .wrapT = Wrap::ClampToEdge, .filter = Filter::Nearest, .keepPixels = true};
    lines2_ = textures.getTexture(kLines2, kPixelsOnly);
    linesMain_ = textures.getTexture(kLinesMain, kPixelsOnly);
    logo_ = textures.getTexture("vexlor-logo.png", {.mipmaps = true});
    glow_ = textures.getTexture("vexlor-logo-glow.png", {.mipmaps = true});
    logoOverlay_ = textures.getTexture("vexlor-logo-overlay.png", {.mipmaps = true});
    blur_ = textures.getTexture("vexlor-logo-blur.jpg", {.mipmaps = true});
    overlay_ = textures.getTexture("overlaySmaller.png", {.mipmaps = true});
    particle_ = textures.getTexture("simple-particle.jpg");
    const char* const flareNames[5] = {"lens0.jpg", "lens1.jpg", "lens2.jpg", "lens3.jpg", "lens3.jpg"};
    for (int i = 0; i < 5; ++i) flare_[i] = textures.getTexture(flareNames[i]);

    // Only the addresses are kept, so the controllers in the set must stay where they are for as
    // long as this layer draws.
    logoController_ = &controllers.find("vexlor-logo");
    blurGlowController_ = &controllers.find("vexlor-blurglow");
    overlayController_ = &controllers.find("vexlor-overlay alpha");
    flareController_ = &controllers.find("vexlor-lensflar pos");

    tracePaths();

    // Room for the turned squares of the longest path and its pen.
    std::size_t longest = 0;
    for (const LogoPath& path : paths_) longest = std::max(longest, path.points.size());
    // A square takes 4 corners of 4 floats (x, y, s, t), hence 16, and the extra one is for the
    // pen. This only avoids growth during drawing: after a reload with a longer path the vector
    // grows by itself.
    sprites_.reserve((longest + 1) * 16);

    lineTarget_.create({.width = kLineTargetWidth, .height = kLineTargetHeight});
    glowTarget_.create({.width = kGlowTargetWidth, .height = kGlowTargetHeight});
    lineGlow_.create({.width = kLineGlowWidth, .height = kLineGlowHeight});
    blurGlow_.create({.width = kBlurGlowWidth, .height = kBlurGlowHeight});
    return true;
}

// Rebuilds the whole list, for loading and for reloading alike. The order matters: the six
// outlines take places 0 to 5 and the main line place 6, and renderPaths picks its line widths by
// these places.
void Layer_VexlorLogo::tracePaths() {
    // A missing line image has no pixels: its paths stay empty.
    paths_.clear();
    const LineImage outlines = lineImageOf(lines2_);
    for (std::uint8_t level : kOutlineLevels) paths_.push_back(tracePath(outlines, level));
    paths_.push_back(tracePath(lineImageOf(linesMain_), 255));
}

void Layer_VexlorLogo::dataFiles(std::vector<std::string>& paths) const {
    paths.push_back(std::string("data/") + kLines2);
    paths.push_back(std::string("data/") + kLinesMain);
}

// Any path other than the two line images returns the untouched default outcome. The texture
// pointers stay as they are, and only the traced paths are built anew.
ReloadOutcome Layer_VexlorLogo::reloadDataFile(const std::string& path, TextureManager& textures) {
    (void)textures;
    ReloadOutcome outcome;
    if (path != std::string("data/") + kLines2 && path != std::string("data/") + kLinesMain) return outcome;
    // The image itself is replaced already; the paths follow its pixels.
    tracePaths();
    outcome.kind = ReloadOutcome::Kind::Reloaded;
    return outcome;
}

void Layer_VexlorLogo::update(const FrameTime& frameTime) { time_ = frameTime.time; }

// Controller values above 1 count as 1. The easing is applied to the part still to come, 1 - l,
// and turned round again, so 0 stays 0 and 1 stays 1.
float Layer_VexlorLogo::progressFor(float logoValue) {
    const float l = logoValue > 1.0f ? 1.0f : logoValue;
    return 1.0f - smoothStep(0.0f, 1.0f, 1.0f - l);
}

// Finds the first point at or beyond the revealed step count and interpolates from the point
// before it. If that is the very first point, or the path has none so far along, the head keeps
// its default position.
LogoHead Layer_VexlorLogo::headPixel(const LogoPath& path, float progress) {
    const std::uint32_t a = revealedSteps(path, progress);
    LogoHead head;
    for (std::size_t i = 0; i < path.points.size(); ++i) {
        if (path.points[i].step < a) continue;
        if (i > 0) {
            const LogoPoint& p = path.points[i - 1];
            const LogoPoint& q = path.points[i];
            // The point before was passed over because its step is below a, and this one's is at
            // least a, so the subtraction cannot wrap and the divisor is above zero. With steps
            // 100 and 120 and a = 105, u is 0.25.
            const float u = static_cast<float>(a - p.step) / static_cast<float>(q.step - p.step);
            head.x = u * static_cast<float>(q.x) + (1.0f - u) * static_cast<float>(p.x);
            head.y = u * static_cast<float>(q.y) + (1.0f - u) * static_cast<float>(p.y);
        }
        break;
    }
    return head;
}

// Draws one path in image pixels with the matrices, blending and line width that renderPaths has
// set. The line, the sparks and the particles all compare point steps with the same count a, which
// keeps them in time with the pen.
LogoHead Layer_VexlorLogo::drawPath(const LogoPath& path, float progress) {
    const std::uint32_t a = revealedSteps(path, progress);
    const std::vector<LogoPoint>& points = path.points;
    const LogoHead head = headPixel(path, progress);

    // The line up to the pen.
    float k = 1.5f * progress;
    // Brightness follows progress between a floor and full: 0.1 gives 0.15, raised to 0.2, 0.5
    // gives 0.75, and from two thirds on it is 1.
    if (k > 1.0f) k = 1.0f;
    if (k < 0.2f) k = 0.2f;
    unbindTexture();
    glColor3f(k, k, k);
    glBegin(GL_LINE_STRIP);
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (points[i].step < a) {
            glVertex3f(static_cast<float>(points[i].x), static_cast<float>(points[i].y), 0.0f);
            continue;
        }
        // The strip ends at the interpolated head, not at the next point, so the line grows
        // smoothly between points that lie far apart.
        if (i > 0) glVertex3f(head.x, head.y, 0.0f);
        break;
    }
    glEnd();

    // Sparks across the segments whose middle the pen has passed.
    glBegin(GL_LINES);
    // Writing i + 1 < size rather than i < size - 1 keeps an empty path from wrapping the unsigned
    // size.
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        const LogoPoint& p = points[i];
        const LogoPoint& q = points[i + 1];
        const std::uint32_t mid = p.step + (q.step - p.step) / 2;
        if (a <= mid || !segmentSparks(static_cast<std::uint32_t>(i))) continue;
        std::uint32_t d = a - mid;
        // A spark grows for 30 steps and then keeps its 20 pixels. For a segment from step 100 to
        // 110 the middle is 105; at a = 120, d is 15 and the spark reaches 10 pixels to each side.
        if (d > 30) d = 30;
        const float length = 20.0f * static_cast<float>(d) / 30.0f;
        const float mx = 0.5f * (static_cast<float>(p.x) + static_cast<float>(q.x));
        const float my = 0.5f * (static_cast<float>(p.y) + static_cast<float>(q.y));
        const float hx = 0.5f * (static_cast<float>(q.x) - static_cast<float>(p.x));
        const float hy = 0.5f * (static_cast<float>(q.y) - static_cast<float>(p.y));
        const float norm = std::sqrt(hx * hx + hy * hy);
        // Two points on the same pixel have no direction, and dividing by their zero length would
        // spoil the vertices.
        if (norm <= 0.0f) continue;
        // The segment's direction turned by a right angle and scaled to length 1.
        const float nx = hy / norm, ny = -hx / norm;
        for (float side : {1.0f, -1.0f}) {
            // White at the segment and black at the tip: under additive blending black adds
            // nothing, so the spark fades out.
            glColor3f(1.0f, 1.0f, 1.0f);
            glVertex3f(mx, my, 0.0f);
            glColor3f(0.0f, 0.0f, 0.0f);
            glVertex3f(mx + side * length * nx, my + side * length * ny, 0.0f);
        }
    }
    glEnd();

    // Particles that swell while the pen passes and then settle, and the pen
    // itself: turned squares, as one batch whose corners are turned here (the
    // longer way, draw_shortcuts.h: a matrix and a quad each).
    glColor3f(1.0f, 1.0f, 1.0f);
    bindOrNone(particle_);
    const bool batched = takeShortcut(Shortcut::WithinCheck);
    sprites_.clear();
    const auto square = [&](float x, float y, float degrees, float half) {
        if (!batched) {
            glPushMatrix();
            glTranslatef(x, y, 0.0f);
            glRotatef(degrees, 0.0f, 0.0f, 1.0f);
            texturedSquare(half);
            glPopMatrix();
            return;
        }
        const float radians = degrees * 3.14159265358979f / 180.0f;
        // The half size is already multiplied in, so the unit corners below need only the rotation
        // and the shift.
        const float c = std::cos(radians) * half, s = std::sin(radians) * half;
        // texturedSquare's corners (-1, -1), (1, -1), (1, 1), (-1, 1) turned.
        static constexpr float kCorner[4][2] = {{-1.0f, -1.0f}, {1.0f, -1.0f}, {1.0f, 1.0f}, {-1.0f, 1.0f}};
        for (const auto& corner : kCorner)
            sprites_.insert(sprites_.end(), {x + corner[0] * c - corner[1] * s, y + corner[0] * s + corner[1] * c,
                                             (corner[0] + 1.0f) * 0.5f, (corner[1] + 1.0f) * 0.5f});
    };
    for (std::size_t i = 0; i < points.size(); ++i) {
        // Points the pen has not passed are left out, which also keeps the unsigned age from
        // wrapping.
        if (points[i].step >= a) continue;
        std::uint32_t age = a - points[i].step;
        // From the eleventh step on the age is held at 3, so the particle drops from its full size
        // to three tenths of it. The sine term gives 10 to 20 pixels at age 10 and 3 to 6
        // afterwards, before the fixed 2 are added.
        if (age > 10) age = 3;
        const float fi = static_cast<float>(i);
        const float size = (5.0f * std::sin(fi / 10.0f + time_) + 15.0f) * static_cast<float>(age) / 10.0f;
        square(static_cast<float>(points[i].x), static_cast<float>(points[i].y), fi + 40.0f * time_, 2.0f + size);
    }
    square(head.x, head.y, 40.0f * time_, 7.0f);
    if (batched) {
        // With no buffer bound, the pointers below are read as addresses in sprites_. The vector
        // must not change until glDrawArrays has returned.
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glClientActiveTexture(GL_TEXTURE0);
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glVertexPointer(2, GL_FLOAT, 4 * sizeof(float), sprites_.data());
        glTexCoordPointer(2, GL_FLOAT, 4 * sizeof(float), sprites_.data() + 2);
        glDrawArrays(GL_QUADS, 0, static_cast<GLsizei>(sprites_.size() / 4));
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        glDisableClientState(GL_VERTEX_ARRAY);
    }
    unbindTexture();

    // Maps the pen from the 1024 by 256 image to -1 to 1 on both axes: pixel (768, 192) becomes
    // (0.5, 0.5).
    return {(head.x - 512.0f) / 512.0f, (head.y - 128.0f) / 128.0f};
}

// Fills both line targets from the same paths and progress; they differ in the line widths. It
// leaves its own pixel projection and an identity modelview behind, so the caller has to set its
// camera afterwards.
void Layer_VexlorLogo::renderPaths(float progress) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Bottom is 256 and top is 0, so y runs downwards as the rows of the traced images do.
    gluOrtho2D(0.0, 1024.0, 256.0, 0.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);

    // The targets gather light from black, whatever the frame clears with.
    GLfloat clearColour[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColour);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);

    lineTarget_.bind();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glLineWidth(2.0f);
    for (std::size_t i = 0; i < paths_.size() && i < 6; ++i) drawPath(paths_[i], progress);
    glLineWidth(3.0f);
    if (paths_.size() > 6) drawPath(paths_[6], progress);
    lineTarget_.unbind();

    glowTarget_.bind();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glLineWidth(1.0f);
    for (const LogoPath& path : paths_) drawPath(path, progress);
    glowTarget_.unbind();

    glClearColor(clearColour[0], clearColour[1], clearColour[2], clearColour[3]);
    glDisable(GL_BLEND);
}

// Wipes the bound texture in from the left across x from -4 to 4, with u following x. At amount
// 0.5 the solid part ends at x = 0 and a soft edge runs on to x = 2. The caller binds the texture
// and sets the blending.
void Layer_VexlorLogo::drawReveal(float red, float green, float blue, float amount) {
    // Callers may pass values out of range: the logo's amount is negative until progress reaches
    // 0.1.
    if (amount < 0.0f) amount = 0.0f;
    if (amount > 1.0f) amount = 1.0f;
    // Opacity rises over the first tenth, so the wipe does not begin with the soft edge at full
    // strength.
    float alpha = 10.0f * amount;
    if (alpha > 1.0f) alpha = 1.0f;
    const float edge = 8.0f * amount - 4.0f;

    glColor4f(red, green, blue, alpha);
    glBegin(GL_QUADS);
    glTexCoord2f(0.0f, 0.0f); glVertex3f(-4.0f, 1.0f, 0.0f);
    glTexCoord2f(amount, 0.0f); glVertex3f(edge, 1.0f, 0.0f);
    glTexCoord2f(amount, 1.0f); glVertex3f(edge, -1.0f, 0.0f);
    glTexCoord2f(0.0f, 1.0f); glVertex3f(-4.0f, -1.0f, 0.0f);
    glEnd();

    // The soft edge is a quarter of the width, cut at the right border. At amount 1 it has no
    // width left, and the whole image is solid.
    float h = amount + 0.25f;
    if (h > 1.0f) h = 1.0f;
    const float far = 8.0f * h - 4.0f;
    glBegin(GL_QUADS);
    glColor4f(red, green, blue, alpha);
    glTexCoord2f(amount, 0.0f); glVertex3f(edge, 1.0f, 0.0f);
    glColor4f(red, green, blue, 0.0f);
    glTexCoord2f(h, 0.0f); glVertex3f(far, 1.0f, 0.0f);
    glTexCoord2f(h, 1.0f); glVertex3f(far, -1.0f, 0.0f);
    glColor4f(red, green, blue, alpha);
    glTexCoord2f(amount, 1.0f); glVertex3f(edge, -1.0f, 0.0f);
    glEnd();
}

void Layer_VexlorLogo::drawGlowSprite(float x, float y, float z, float intensity) {
    (void)z;  // the sprite lies on the logo plane
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    // With both blend factors GL_ONE the colour alone sets the strength; intensity 0 adds nothing.
    glColor3f(0.9f * intensity, intensity, 0.7f * intensity);
    glPushMatrix();
    glTranslatef(x, y, 0.0f);
    if (bindOrNone(flare_[0])) {
        glBegin(GL_QUADS);
        glTexCoord2f(0.0f, 0.0f); glVertex3f(-1.2f, -1.2f, 0.0f);
        glTexCoord2f(1.0f, 0.0f); glVertex3f(1.2f, -1.2f, 0.0f);
        glTexCoord2f(1.0f, 1.0f); glVertex3f(1.2f, 1.2f, 0.0f);
        glTexCoord2f(0.0f, 1.0f); glVertex3f(-1.2f, 1.2f, 0.0f);
        glEnd();
    }
    unbindTexture();
    glPopMatrix();
    glDisable(GL_BLEND);
}

// Sets five sprites along the line between the two positions, at the fractions in kPlaces, with
// half sizes growing from 0.5 to 0.9. A sprite whose texture is missing is left out.
void Layer_VexlorLogo::drawFlare(const float from[3], const float to[3], float intensity) {
    static constexpr float kPlaces[5] = {0.0f, 0.01f, 0.05f, 0.15f, 0.27f};
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    glColor3f(0.9f * intensity, intensity, 0.7f * intensity);
    for (int i = 0; i < 5; ++i) {
        const float f = kPlaces[i];
        glPushMatrix();
        glTranslatef(from[0] + f * (to[0] - from[0]), from[1] + f * (to[1] - from[1]),
                     from[2] + f * (to[2] - from[2]));
        if (bindOrNone(flare_[i])) texturedSquare(static_cast<float>(i) / 10.0f + 0.5f);
        glPopMatrix();
    }
    unbindTexture();
    glDisable(GL_BLEND);
}

// Ten layers of the blur texture, each nearer the camera, gathered small and
// then added over the picture.
void Layer_VexlorLogo::drawBlurGlow() {
    GLfloat clearColour[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColour);
    // The target is later added over the whole picture, so a clear colour other than black would
    // lighten all of it. The frame's own colour is put back afterwards.
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    blurGlow_.bind();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    drawBlurGlowLayers();
    blurGlow_.unbind();
    glClearColor(clearColour[0], clearColour[1], clearColour[2], clearColour[3]);

    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    blurGlow_.bindTexture();
    glColor3f(1.0f, 1.0f, 1.0f);
    drawFullscreenQuad(false);
    unbindTexture();
    glDisable(GL_BLEND);
}

// Binds blur_ without a test, so the caller must know it is there; draw() checks it first.
void Layer_VexlorLogo::drawBlurGlowLayers() {
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    blur_->bind();
    glPushMatrix();
    for (int i = 0; i < 10; ++i) {
        const float g = blurGlowController_->value();
        // The shifts add up, as the matrix is not reset between layers. With g = 1 the layers
        // stand at 0.25, 0.5 and so on up to 2.5; a smaller g spreads them further apart.
        glTranslatef(0.0f, 0.0f, 0.25f + 0.1f * (1.0f - g));
        // Brightness falls layer by layer from g to a tenth of g, so the nearest layer is the
        // faintest.
        const float u = g * (1.0f - static_cast<float>(i) / 10.0f);
        drawReveal(0.65f * u, 0.65f * u, 0.4f * u, 1.0f);
    }
    glPopMatrix();
    unbindTexture();
    glDisable(GL_BLEND);
}

// Builds a wide blur out of many faint copies: 9 passes shifted by up to 1/15, then 21 passes
// shifted by up to 0.5 and turned a little. As each pass is two quads, full overlap of a white
// texel sums to about 0.60 red, 0.81 green and 0.51 blue. The caller sets additive blending.
void Layer_VexlorLogo::drawLineGlowLayers() {
    glowTarget_.bindTexture();
    glColor3f(0.01f, 0.01f, 0.005f);
    for (int i = -4; i <= 4; ++i) glowQuads(static_cast<float>(i) / 60.0f);
    glPushMatrix();
    glRotatef(-2.0f, 0.0f, 0.0f, 1.0f);
    glColor3f(0.01f, 0.015f, 0.01f);
    for (int i = -10; i <= 10; ++i) {
        // The turns accumulate from the starting -2 degrees, so the passes run from -1.8 to 2.2
        // degrees.
        glRotatef(0.2f, 0.0f, 0.0f, 1.0f);
        glowQuads(static_cast<float>(i) / 20.0f);
    }
    glPopMatrix();
    unbindTexture();
}

// Sums the line glow once in the logo plane's own units. The bounds of this projection are the
// corners of the quad in drawLineGlow, so the two must change together or the glow would shift
// against the lines.
void Layer_VexlorLogo::gatherLineGlow() {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-kLineGlowHalfWidth, kLineGlowHalfWidth, -kLineGlowHalfHeight, kLineGlowHalfHeight, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    GLfloat clearColour[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColour);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    lineGlow_.bind();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    drawLineGlowLayers();
    glDisable(GL_BLEND);
    lineGlow_.unbind();
    glClearColor(clearColour[0], clearColour[1], clearColour[2], clearColour[3]);
}

// Lays the gathered glow back on the logo plane under the current camera. Blending is left on and
// additive, because the sharp lines drawn next in draw() depend on it.
void Layer_VexlorLogo::drawLineGlow() {
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    lineGlow_.bindTexture();
    glColor3f(1.0f, 1.0f, 1.0f);
    const float x = kLineGlowHalfWidth, y = kLineGlowHalfHeight;
    glBegin(GL_QUADS);
    glTexCoord2f(0.0f, 0.0f); glVertex3f(-x, -y, 0.0f);
    glTexCoord2f(1.0f, 0.0f); glVertex3f(x, -y, 0.0f);
    glTexCoord2f(1.0f, 1.0f); glVertex3f(x, y, 0.0f);
    glTexCoord2f(0.0f, 1.0f); glVertex3f(-x, y, 0.0f);
    glEnd();
    unbindTexture();
}

void Layer_VexlorLogo::draw() {
    // The controllers are set in load(), so before that there is nothing to draw from.
    if (!logoController_) return;
    const float p = progressFor(logoController_->value());
    const float v = flareController_->value();

    // Parts whose colour or opacity is 0 would leave the picture as it is:
    // the longer way (draw_shortcuts.h) draws them all the same, and the two
    // glows layer by layer straight onto the picture.
    const bool leaveOut = takeShortcut(Shortcut::SamePixels);
    const bool gathered = takeShortcut(Shortcut::WithinCheck);

    renderPaths(p);
    // This has to follow renderPaths, whose glow target it reads, and come before the camera,
    // whose matrices it would overwrite.
    if (gathered) gatherLineGlow();

    applyLogoCamera(time_);

    // Full-screen overlay under its own controller.
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    const float overlayAlpha = overlayController_->value();
    if ((overlayAlpha > 0.0f || !leaveOut) && bindOrNone(overlay_)) {
        glColor4f(1.0f, 1.0f, 1.0f, overlayAlpha);
        drawFullscreenQuad(false);
    }
    glDisable(GL_BLEND);

    const float q = 1.0f - p;
    // Makes the light come up much faster than the writing: p = 0.1 gives about 0.34 and p = 0.5
    // gives about 0.94.
    const float t = 1.0f - q * q * q * q;
    if (t > 0.0f || !leaveOut) drawGlowSprite(8.0f * v - 4.0f, -0.78f, 0.0f, t);

    // The logo wiped in from the left.
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // The logo trails the lines: it starts at p = 0.1, stands at half its width at p = 0.55 and is
    // complete at p = 1. The glow and overlay images below stop at 0.75 and 0.5, so their right
    // ends stay faded out.
    if ((p > 0.1f || !leaveOut) && bindOrNone(logo_)) drawReveal(1.0f, 1.0f, 1.0f, (p - 0.1f) / 0.9f);
    if ((p > 0.0f || !leaveOut) && bindOrNone(glow_)) drawReveal(0.65f, 0.7f, 0.6f, 0.75f * p);
    if ((p > 0.0f || !leaveOut) && bindOrNone(logoOverlay_)) drawReveal(0.65f, 0.65f, 0.3f, 0.5f * p);

    glDisable(GL_BLEND);

    if ((blurGlowController_->value() > 0.0f || !leaveOut) && blur_) {
        if (gathered)
            drawBlurGlow();
        else
            drawBlurGlowLayers();
    }

    if (gathered) {
        drawLineGlow();
    } else {
        // drawLineGlowLayers sets no blending itself, and this also leaves the additive state the
        // sharp lines need, as the other branch does.
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE);
        drawLineGlowLayers();
    }

    // The sharp lines, still added.
    lineTarget_.bindTexture();
    glColor3f(0.9f, 0.8f, 0.5f);
    glBegin(GL_QUADS);
    glTexCoord2f(0.0f, 1.0f); glVertex3f(-4.0f, 1.0f, 0.0f);
    glTexCoord2f(1.0f, 1.0f); glVertex3f(4.0f, 1.0f, 0.0f);
    glTexCoord2f(1.0f, 0.0f); glVertex3f(4.0f, -1.0f, 0.0f);
    glTexCoord2f(0.0f, 0.0f); glVertex3f(-4.0f, -1.0f, 0.0f);
    glEnd();
    unbindTexture();
    glDisable(GL_BLEND);

    // The flare starts exactly where the glow sprite was drawn, while its far end moves the
    // opposite way. At v = 0.25 it runs from x = -2 towards x = 5, and the last sprite, at 0.27 of
    // the way, lies near x = -0.11.
    const float from[3] = {8.0f * v - 4.0f, -0.78f, 0.0f};
    const float to[3] = {10.0f - 20.0f * v, 4.0f, 10.0f};
    if (t > 0.0f || !leaveOut) drawFlare(from, to, t);
}

}  // namespace kelm
