// The intro's fourteen cross-blur passes against the two passes that stand in
// for them, both on the GPU over the same picture: a bright square, a stripe
// along the left edge (what clamping does pass after pass) and a fine checker.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "layers/blur_fragment.h"
#include "layers/separable_blur.h"
#include "render/render_target.h"
#include "render/shader_program.h"
#include "tests/support/gl_context.h"

namespace kelm {
namespace {

constexpr int kSize = 512;

const char* const kPassVertex =
    "#version 110\n"
    "void main()\n"
    "{\n"
    "\tgl_TexCoord[0] = gl_MultiTexCoord0;\n"
    "\tgl_Position = ftransform();\n"
    "}\n";

std::vector<std::uint8_t> structuredPicture() {
    std::vector<std::uint8_t> px(static_cast<std::size_t>(kSize) * kSize * 4, 0);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            std::uint8_t* p = &px[(static_cast<std::size_t>(y) * kSize + x) * 4];
            const bool square = x >= 200 && x < 300 && y >= 150 && y < 250;
            const bool stripe = x < 2 && y >= 300 && y < 420;
            const bool checker = x >= 380 && x < 470 && y >= 330 && y < 450 && ((x / 3 + y / 3) % 2 == 0);
            if (square || stripe) p[0] = p[1] = p[2] = 255;
            if (checker) p[0] = 255;
            p[3] = 255;
        }
    return px;
}

class SeparableBlurGl : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(context.ok());
        for (RenderTarget* t : {&a, &b}) ASSERT_TRUE(t->create({.width = kSize, .height = kSize}));
        RenderTarget::setScreenTarget(&screen);
        ASSERT_TRUE(screen.create({.width = kSize, .height = kSize}));
        glViewport(0, 0, kSize, kSize);
    }
    void TearDown() override { RenderTarget::setScreenTarget(nullptr); }

    void fill(RenderTarget& target, const std::vector<std::uint8_t>& px) {
        target.bindTexture();
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    static void pass(RenderTarget& source, RenderTarget& destination) {
        destination.bind();
        source.bindTexture();
        drawFullscreenQuad(false);
        glBindTexture(GL_TEXTURE_2D, 0);
        destination.unbind();
    }
    static std::vector<std::uint8_t> read(RenderTarget& target) {
        target.bind();
        std::vector<std::uint8_t> px = test::readPixelsRgba(0, 0, kSize, kSize);
        target.unbind();
        return px;
    }
    static void wrap(RenderTarget& target, GLint mode) {
        target.bindTexture();
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, mode);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, mode);
        glBindTexture(GL_TEXTURE_2D, 0);
    }

    // The chain itself: fourteen passes, A into B and back, clamped.
    std::vector<std::uint8_t> fourteenPasses() {
        ShaderProgram p;
        EXPECT_TRUE(p.build(kPassVertex, binomialBlurFragment(false)));
        fill(a, structuredPicture());
        p.bind();
        for (int i = 0; i < 14; ++i) pass(i % 2 ? b : a, i % 2 ? a : b);
        p.unbind();
        return read(a);
    }
    // Across into B, down back into A, the picture read mirrored beyond its edges.
    std::vector<std::uint8_t> twoPasses(GLint edge) {
        ShaderProgram p;
        EXPECT_TRUE(p.build(kPassVertex, separableBlurFragment(blurTaps(
                                             separableCrossBlurKernel(14, 0.003 * kSize, 16)))));
        wrap(a, edge);
        wrap(b, edge);
        fill(a, structuredPicture());
        p.bind();
        const GLint step = p.uniformLocation("blur_step");
        glUniform2f(step, 1.0f / kSize, 0.0f);
        pass(a, b);
        glUniform2f(step, 0.0f, 1.0f / kSize);
        pass(b, a);
        p.unbind();
        return read(a);
    }

    test::GlTestContext context{kSize, kSize};
    RenderTarget screen;
    RenderTarget a;
    RenderTarget b;
};

struct Difference {
    double mean = 0.0;
    int worst = 0;
    double worstBlock = 0.0;  // of 16 x 16 blocks, as the picture check takes them
};

Difference compare(const std::vector<std::uint8_t>& x, const std::vector<std::uint8_t>& y) {
    Difference d;
    long total = 0;
    for (int by = 0; by < kSize; by += 16)
        for (int bx = 0; bx < kSize; bx += 16) {
            long block = 0;
            for (int yy = by; yy < by + 16; ++yy)
                for (int xx = bx; xx < bx + 16; ++xx)
                    for (int c = 0; c < 3; ++c) {
                        const std::size_t i = (static_cast<std::size_t>(yy) * kSize + xx) * 4 + c;
                        const int v = std::abs(int(x[i]) - int(y[i]));
                        block += v;
                        d.worst = std::max(d.worst, v);
                    }
            total += block;
            d.worstBlock = std::max(d.worstBlock, static_cast<double>(block) / (16.0 * 16 * 3));
        }
    d.mean = static_cast<double>(total) / (static_cast<double>(kSize) * kSize * 3);
    return d;
}

TEST_F(SeparableBlurGl, TwoPassesGiveTheFourteensPicture) {
    const std::vector<std::uint8_t> chain = fourteenPasses();
    const std::vector<std::uint8_t> two = twoPasses(GL_MIRRORED_REPEAT);
    // The square's centre keeps its brightness in both; its corner is blurred alike.
    const auto at = [](const std::vector<std::uint8_t>& px, int x, int y) {
        return int(px[(static_cast<std::size_t>(y) * kSize + x) * 4]);
    };
    EXPECT_EQ(at(chain, 250, 200), 255);
    EXPECT_NEAR(at(two, 250, 200), 255, 1);
    EXPECT_NEAR(at(two, 200, 150), at(chain, 200, 150), 3);
    EXPECT_GT(at(chain, 200, 150), 40);
    EXPECT_LT(at(chain, 200, 150), 90);
    const Difference d = compare(chain, two);
    EXPECT_LT(d.mean, 0.2);
    // The worst lies at the line along the edge, which clamping pass after
    // pass spreads differently from any one filter.
    EXPECT_LT(d.worstBlock, 8.0);
}

TEST_F(SeparableBlurGl, ClampingOnceSpreadsTheEdgeFarMoreThanFourteenClampedPasses) {
    // Why the stand-in reads the picture mirrored: clamped once, the line
    // along the edge comes out twice as far off.
    const std::vector<std::uint8_t> chain = fourteenPasses();
    EXPECT_GT(compare(chain, twoPasses(GL_CLAMP_TO_EDGE)).worstBlock, 10.0);
}

}  // namespace
}  // namespace kelm
