/*
 * Loads two textures, a ground shader program and a 1024 x 1024 render target, and hands them out
 * through the getters.
 */
#include "layers/layer_tumblewick.h"

#include <GL/glew.h>

#include "render/texture.h"
#include "render/texture_manager.h"

namespace kelm {

// x from -41 to 41 maps to s from 0 to 1, and the colour reaches black 50 units from the centre.
const char* const Layer_Tumblewick::kGroundVertexShader =
    "void main() {\n"
    "    vec4 p = gl_Vertex;\n"
    "    gl_TexCoord[0] = vec4((p.x + 41.0) / 82.0, 1.0 - (p.z + 41.0) / 82.0, 0.0, 1.0);\n"
    "    float l = 1.0 - clamp(length(p.xz) / 50.0, 0.0, 1.0);\n"
    "    gl_FrontColor = gl_Color * l;\n"
    "    gl_Position = ftransform();\n"
    "}\n";

const char* const Layer_Tumblewick::kGroundFragmentShader =
    "uniform sampler2D diffuse_tex;\n"
    "void main() {\n"
    "    gl_FragColor = texture2D(diffuse_tex, gl_TexCoord[0].st) * gl_Color;\n"
    "}\n";

Layer_Tumblewick::~Layer_Tumblewick() { groundProgram_.deleteProgram(); }

bool Layer_Tumblewick::load(TextureManager& textures, ControllerSet&) {
    sky_ = textures.getTexture("skybox3.jpg");
    ground_ = textures.getTexture("skyboxground.jpg");
    groundProgram_.build(kGroundVertexShader, kGroundFragmentShader);
    // target_ stays null when creation fails, so renderTarget() then returns null.
    if (ownTarget_.create({.width = 1024, .height = 1024})) target_ = &ownTarget_;
    return true;
}

}  // namespace kelm
