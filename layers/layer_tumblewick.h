#pragma once
// Resources of a sky and a ground plane: the two textures, a program that
// projects the ground onto a floor fading out with distance, and a render
// target. Loaded with the demo; draws nothing.
#include "layers/layer_local_time.h"
#include "render/render_target.h"
#include "render/shader_program.h"

namespace kelm {

class Texture;

class Layer_Tumblewick : public Layer_LocalTime {
public:
    Layer_Tumblewick() = default;
    ~Layer_Tumblewick() override;

    bool load(TextureManager& textures, ControllerSet& controllers) override;
    void draw() override {}

    const ShaderProgram& groundProgram() const { return groundProgram_; }
    RenderTarget* renderTarget() { return target_; }
    Texture* skyTexture() const { return sky_; }
    Texture* groundTexture() const { return ground_; }

    static const char* const kGroundVertexShader;
    static const char* const kGroundFragmentShader;

private:
    Texture* sky_ = nullptr;
    Texture* ground_ = nullptr;
    ShaderProgram groundProgram_;
    RenderTarget* target_ = nullptr;
    RenderTarget ownTarget_;
};

}  // namespace kelm
