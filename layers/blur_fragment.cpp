/*
 * Assembles the GLSL source of a cross-shaped blur; the two variants differ only in the uniform
 * declaration and the line that sets the tap distance d.
 */
#include "layers/blur_fragment.h"

namespace kelm {

// The weights of one arm add up to 1: twice (0.015625 + 0.09375 + 0.234375) plus 0.3125. After
// halving both arms a flat area therefore keeps its level, and a changed weight must keep that
// sum. On a target 512 texels wide the outermost unscaled tap lies 0.009 * 512, about 4.6 texels,
// from the centre.
std::string binomialBlurFragment(bool scaled) {
    return std::string("#version 110\n"
                       "uniform sampler2D diffuse_tex;\n") +
           (scaled ? "uniform float blur_intensity;\n" : "") +
           "void main()\n"
           "{\n"
           "\tvec2 uv = gl_TexCoord[0].xy;\n" +
           (scaled ? "\tfloat d = 0.003 * blur_intensity;\n" : "\tfloat d = 0.003;\n") +
           "\tvec4 sum = vec4(0.0);\n"
           "\tsum += 0.015625 * texture2D(diffuse_tex, uv + vec2(0.0, -3.0 * d));\n"
           "\tsum += 0.09375 * texture2D(diffuse_tex, uv + vec2(0.0, -2.0 * d));\n"
           "\tsum += 0.234375 * texture2D(diffuse_tex, uv + vec2(0.0, -1.0 * d));\n"
           "\tsum += 0.3125 * texture2D(diffuse_tex, uv);\n"
           "\tsum += 0.234375 * texture2D(diffuse_tex, uv + vec2(0.0, 1.0 * d));\n"
           "\tsum += 0.09375 * texture2D(diffuse_tex, uv + vec2(0.0, 2.0 * d));\n"
           "\tsum += 0.015625 * texture2D(diffuse_tex, uv + vec2(0.0, 3.0 * d));\n"
           "\tsum += 0.015625 * texture2D(diffuse_tex, uv + vec2(-3.0 * d, 0.0));\n"
           "\tsum += 0.09375 * texture2D(diffuse_tex, uv + vec2(-2.0 * d, 0.0));\n"
           "\tsum += 0.234375 * texture2D(diffuse_tex, uv + vec2(-1.0 * d, 0.0));\n"
           "\tsum += 0.3125 * texture2D(diffuse_tex, uv);\n"
           "\tsum += 0.234375 * texture2D(diffuse_tex, uv + vec2(1.0 * d, 0.0));\n"
           "\tsum += 0.09375 * texture2D(diffuse_tex, uv + vec2(2.0 * d, 0.0));\n"
           "\tsum += 0.015625 * texture2D(diffuse_tex, uv + vec2(3.0 * d, 0.0));\n"
           "\tgl_FragColor = sum * 0.5;\n"
           "}\n";
}

}  // namespace kelm
