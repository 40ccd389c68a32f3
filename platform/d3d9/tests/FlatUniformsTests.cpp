// The pixel shader's constants moved into flat varyings of its vertex
// shader: which uniforms move, how both texts read them afterwards, and
// what stays a uniform.
#include "platform/d3d9/FlatUniforms.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const std::string kVertexText = "// D3DVS_VERSION(2,0)\n\nuniform vec4 gWorld[4];\nvarying vec4 qel_TexCoord0;\n\nvoid main(void)\n{\n"
                            "gl_Position = gWorld[0];\n}\n";

std::string PixelText(const std::string& declarations, const std::string& body)
{
    return "// D3DPS_VERSION(2,0)\n\n" + declarations + "varying vec4 qel_TexCoord0;\n\nvoid main(void)\n{\nvec4 r0;\n\n" + body + "}\n";
}

size_t Occurrences(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

} // namespace

TEST(FlatUniforms, WholeVectorsAndConstantElementsReachThePixelSideThroughFlatVaryings)
{
    const std::string pixel = PixelText("uniform vec4 gTint_ps;\nuniform vec4 gLight_ps[6];\nuniform vec4 gLight_ps2;\n",
                                    "r0 = gLight_ps[0] * qel_TexCoord0 + gLight_ps[4];\nr0 = r0 * gTint_ps + gLight_ps2.xxxx;\n"
                                    "gl_FragColor = r0 * gLight_ps[0];\n"
                                    "gl_FragColor.rgb = mix(gl_Fog.color.rgb, gl_FragColor.rgb, clamp((gl_Fog.end - gl_FogFragCoord) * gl_Fog.scale, 0.0, 1.0));\n");
    std::string vertex, rewritten;
    ASSERT_TRUE(QEL::MoveUniformsToFlatVaryings(kVertexText, pixel, 8, &vertex, &rewritten));

    // The pixel side reads each element it used through its own varying and declares no uniform any more.
    EXPECT_EQ(rewritten.find("uniform vec4"), std::string::npos) << rewritten;
    EXPECT_NE(rewritten.find("r0 = qelU_gLight_ps_0 * qel_TexCoord0 + qelU_gLight_ps_4;\n"), std::string::npos) << rewritten;
    EXPECT_NE(rewritten.find("r0 = r0 * qelU_gTint_ps + qelU_gLight_ps2.xxxx;\n"), std::string::npos) << rewritten;
    EXPECT_NE(rewritten.find("gl_FragColor = r0 * qelU_gLight_ps_0;\n"), std::string::npos) << rewritten;
    EXPECT_EQ(rewritten.rfind("#extension GL_EXT_gpu_shader4 : require\n", 0), 0u) << rewritten;
    for (const char* varying : {"qelU_gLight_ps_0", "qelU_gLight_ps_4", "qelU_gTint_ps", "qelU_gLight_ps2"}) {
        SCOPED_TRACE(varying);
        EXPECT_EQ(Occurrences(rewritten, std::string("flat varying vec4 ") + varying + ";\n"), 1u) << rewritten;
        EXPECT_EQ(Occurrences(vertex, std::string("flat varying vec4 ") + varying + ";\n"), 1u) << vertex;
    }
    EXPECT_EQ(Occurrences(rewritten, "flat varying"), 6u) << "one varying per element read, not per element declared, and two of fog";

    // The fog state comes as its colour and one vector of its numbers; the
    // fog coordinate stays the interpolated one.
    EXPECT_NE(rewritten.find("gl_FragColor.rgb = mix(qelU_gl_FogColor.rgb, gl_FragColor.rgb, clamp((qelU_gl_FogParams.z - gl_FogFragCoord) * "
                             "qelU_gl_FogParams.w, 0.0, 1.0));\n"),
              std::string::npos)
        << rewritten;
    EXPECT_NE(vertex.find("qelU_gl_FogColor = gl_Fog.color;\nqelU_gl_FogParams = vec4(gl_Fog.density, gl_Fog.start, gl_Fog.end, gl_Fog.scale);\n"),
              std::string::npos)
        << vertex;

    // The vertex side declares the uniforms as the pixel side did and hands
    // them on first thing in main, so nothing later in it can skip the copies.
    EXPECT_EQ(vertex.rfind("#extension GL_EXT_gpu_shader4 : require\n", 0), 0u) << vertex;
    for (const char* uniform : {"uniform vec4 gTint_ps;\n", "uniform vec4 gLight_ps[6];\n", "uniform vec4 gLight_ps2;\n"})
        EXPECT_EQ(Occurrences(vertex, uniform), 1u) << uniform << vertex;
    EXPECT_NE(vertex.find("void main(void)\n{\nqelU_gLight_ps_0 = gLight_ps[0];\nqelU_gLight_ps_4 = gLight_ps[4];\n"), std::string::npos)
        << vertex;
    EXPECT_NE(vertex.find("qelU_gTint_ps = gTint_ps;\n"), std::string::npos) << vertex;
    EXPECT_NE(vertex.find("qelU_gLight_ps2 = gLight_ps2;\n"), std::string::npos) << vertex;
    EXPECT_NE(vertex.find("gl_Position = gWorld[0];\n}\n"), std::string::npos) << "the vertex shader's own work stays";
}

TEST(FlatUniforms, WhatCannotMoveStaysAUniform)
{
    struct Case {
        const char* what;
        std::string vertex, pixel;
        int freeVaryings;
        bool moves;
        const char* staysUniform; // a declaration the pixel side keeps ("" for none)
    };
    const std::string relative = PixelText("uniform vec4 gBank_ps[8];\nuniform vec4 gTint_ps;\n",
                                       "r0 = gBank_ps[int(qel_TexCoord0.x)] + gBank_ps[2] * gTint_ps;\ngl_FragColor = r0;\n");
    const std::string shared = PixelText("uniform vec4 qelWindowFlip;\nuniform vec4 gTint_ps;\n", "gl_FragColor = qelWindowFlip * gTint_ps;\n");
    const std::string sharedVertex = "uniform vec4 qelWindowFlip;\n" + kVertexText;
    const std::string wide = PixelText("uniform vec4 gPair_ps[2];\nuniform vec4 gTint_ps;\n", "gl_FragColor = gPair_ps[0] + gPair_ps[1] + gTint_ps;\n");
    const std::string past = PixelText("uniform vec4 gPair_ps[2];\n", "gl_FragColor = gPair_ps[2];\n");
    const Case cases[] = {
        {"an element read through an address register keeps the whole array", kVertexText, relative, 8, true, "uniform vec4 gBank_ps[8];\n"},
        {"a name the vertex side declares itself", sharedVertex, shared, 8, true, "uniform vec4 qelWindowFlip;\n"},
        {"a uniform that would overrun the free varyings", kVertexText, wide, 1, true, "uniform vec4 gPair_ps[2];\n"},
        {"no free varyings at all", kVertexText, wide, 0, false, ""},
        {"an element past the declared ones", kVertexText, past, 8, false, ""},
        {"bindable uniforms", kVertexText, "#extension GL_EXT_bindable_uniform : require\n" + wide, 8, false, ""},
        {"a pixel side without constants", kVertexText, PixelText("", "gl_FragColor = qel_TexCoord0;\n"), 8, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string vertex = "untouched", pixel = "untouched";
        EXPECT_EQ(QEL::MoveUniformsToFlatVaryings(c.vertex, c.pixel, c.freeVaryings, &vertex, &pixel), c.moves);
        if (!c.moves) {
            EXPECT_EQ(vertex, "untouched");
            EXPECT_EQ(pixel, "untouched");
            continue;
        }
        EXPECT_EQ(Occurrences(pixel, c.staysUniform), 1u) << pixel;
        EXPECT_EQ(Occurrences(pixel, "uniform vec4 gTint_ps;"), 0u) << "the rest still moves: " << pixel;
        EXPECT_LE(Occurrences(pixel, "flat varying"), size_t(c.freeVaryings)) << pixel;
    }
    // The relative read and the constant element of the kept array read the uniform as before.
    std::string vertex, pixel;
    ASSERT_TRUE(QEL::MoveUniformsToFlatVaryings(kVertexText, relative, 8, &vertex, &pixel));
    EXPECT_NE(pixel.find("r0 = gBank_ps[int(qel_TexCoord0.x)] + gBank_ps[2] * qelU_gTint_ps;\n"), std::string::npos) << pixel;
    EXPECT_EQ(vertex.find("gBank_ps"), std::string::npos) << vertex;
}
