#pragma once
// The underwater sequence: the camera sinks through a rippling water surface
// that shows the previous picture fading, into a glowing space of caustics, a
// textured ball with light rays, god rays and drifting particles. The dive
// and the ripple flare follow absolute demo times (134 s and 135.375 s).
#include <GL/glew.h>

#include <array>
#include <cstdint>

#include "anim/controller.h"
#include "app/data_file_user.h"
#include "app/layer_base.h"
#include "layers/additive_cells.h"
#include "layers/surface_view.h"
#include "render/render_target.h"
#include "render/shader_program.h"
#include "scene/mesh_model.h"

namespace kelm {

class Texture;

class Layer_UnderWater : public Layer_Base, public DataFileUser {
public:
    struct Point {
        float x = 0.0f;
        float y = 0.0f;
        float z = 0.0f;
        std::uint32_t seed = 0;
    };
    static constexpr std::size_t kSpriteCount = 300;
    static constexpr std::size_t kParticleCount = 1000;
    static constexpr float kDiveStart = 134.0f;
    static constexpr float kRippleStart = 135.375f;

    bool load(TextureManager& textures, ControllerSet& controllers) override;
    void update(const FrameTime& frameTime) override;
    void draw() override;
    void warmUp(const FrameTime& frameTime) override {
        warmUpKeeping(*this, frameTime, localTime_, dive_, ripple_, under_, ballDrawn_);
    }
    void release() override {}
    // The surface's lookup divides by the window's size.
    void resized(int width, int height) override;

    // The camera's height over the surface for an eased dive.
    static float cameraHeight(float easedDive) { return 3.0f - 5.0f * easedDive; }

    // While an author works: the ball's mesh and its cache, and the two
    // images whose texels decide where the ripples and rays are drawn.
    void dataFiles(std::vector<std::string>& paths) const override;
    bool slowToReload(const std::string& path) const override;
    ReloadOutcome reloadDataFile(const std::string& path, TextureManager& textures) override;
    static constexpr const char* kBallMesh = "data/waterball.obj";

    float localTime() const { return localTime_; }
    float dive() const { return dive_; }  // 0 to 1 from 134 to 135 s
    float easedDive() const { return smoothStep(0.0f, 1.0f, dive_); }
    float ripple() const { return ripple_; }
    bool under() const { return under_; }
    bool ballDrawn() const { return ballDrawn_; }  // in the last draw
    const std::array<Point, kSpriteCount>& sprites() const { return sprites_; }
    const std::array<Point, kParticleCount>& particles() const { return particles_; }
    const MeshModel& ball() const { return ball_; }
    RenderTarget& captureTarget() { return capture_; }
    RenderTarget& rippleTarget() { return rippleTarget_; }
    RenderTarget& seabedTarget() { return seabed_; }
    RenderTarget& smallTarget() { return small_; }
    const ShaderProgram& ballProgram() const { return ballProgram_; }
    const ShaderProgram& surfaceProgram() const { return surfaceProgram_; }

private:
    // The polygons round the cells of the ripple and ray images that add
    // anything, from the images' texels.
    void traceImages();
    void ripplePass(float t);
    TexelBands rippleSeen() const;
    void rippleSquares(float t, float k, float strength);
    // All the squares, or only those that reach into `box`.
    void drawRippleSquares(const TexelBox* box);
    void rippleSquaresTheLongWay(float t, float k, float strength);
    // Appends a ripple square of half size `half` about (cx, cy) in a grey of
    // `colour` as one polygon; returns where its corners end.
    float* addRippleSquare(float* corner, float cx, float cy, float half, float colour);
    void seabedPass(float t);
    void waterSurface(float t);
    void drawBall(float t, float sigma);
    void godRays(float t);
    void drawParticles(float t);

    float localTime_ = 0.0f;
    float dive_ = 0.0f;
    float ripple_ = 0.0f;
    bool under_ = false;
    bool ballDrawn_ = false;

    RenderTarget capture_;
    RenderTarget rippleTarget_;
    RenderTarget seabed_;
    RenderTarget small_;
    Texture* rippleImage_ = nullptr;
    Texture* causticsImage_ = nullptr;
    Texture* fogImage_ = nullptr;
    Texture* godRayImage_ = nullptr;
    Texture* particleImage_ = nullptr;
    Texture* rayImage_ = nullptr;
    ShaderProgram ballProgram_;
    GLint lightPosition_ = -1;
    void setScreenSize();
    ShaderProgram surfaceProgram_;
    MeshModel ball_;
    std::array<Point, kSpriteCount> sprites_{};
    std::array<Point, kParticleCount> particles_{};
    BillboardBatch particleBatch_;
    // The polygons of the ray image's grid cells that add anything
    // (additive_cells.h), for each brightness class of the rays' g, and room
    // for one class's corners: x, y, z, s, t each.
    struct RayClass {
        float g = 1.0f;
        std::vector<GridCorner> corners;
        std::vector<GLint> firsts;
        std::vector<GLsizei> counts;
    };
    static constexpr int kRayClasses = 10;
    std::array<RayClass, kRayClasses> rayClasses_;
    // The ripple squares: for each brightness class (1, 1/2, ... 1/256 of
    // full) the polygon round the ripple image's cells that add anything at
    // that colour, and room for one frame's polygons (x, y, s, t, r, g, b).
    static constexpr int kRippleClasses = 9;
    static constexpr int kRippleBands = 8;
    std::array<std::vector<GridCorner>, kRippleClasses> rippleHulls_;
    std::vector<float> rippleCorners_;
    std::vector<GLint> rippleFirsts_;
    std::vector<GLsizei> rippleCounts_;
    std::vector<float> rippleBounds_;  // each square's columns and rows, from and to
    std::vector<GLint> rippleBandFirsts_;
    std::vector<GLsizei> rippleBandCounts_;
    std::size_t rippleSquares_ = 0;
    std::vector<float> rayCorners_;
};

}  // namespace kelm
