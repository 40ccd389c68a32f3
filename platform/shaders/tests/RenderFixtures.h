// Shaders drawn into a float target by both translators: the shared
// fixtures (each a shader in assembly rows, its inputs and the colour
// Direct3D 9 would compute for it, worked out by hand) and the ARB path's
// drawing, which the GLSL tests compare their pixels with.
#pragma once

#include "TranslateHelpers.h"

#include "tests/support/OffscreenGL.h"

#include <array>
#include <cmath>
#include <tuple>
#include <vector>

namespace shader_tests {


using qo_test::Float4;
using qo_test::Same;

// Describes draws as data and runs them through OpenGL ARB programs, giving back one pixel to
// compare with a colour worked out beforehand. A test takes rows from one of the three row
// builders, passes a row's setup to RenderARB and gives the pixel to Check. RenderARB translates
// the shader text, loads the programs, hands over the parameters that the translation settings ask
// for, draws the quad and reads the target. The GL context and the texture names live in the
// fixture, so SetUp has to succeed before anything is drawn and before the lookup rows are built.
struct Texture {
    int unit;
    GLenum target;
    GLuint id;
    int width, height;
};

// Built by chaining: each setter returns the object itself, so a row can start from a temporary
// DrawSetup(). The temporary ends with the full expression, so the chain's result has to be
// copied, as Row does, and not kept as a reference.
struct DrawSetup {
    std::string vs;          // empty: fixed-function vertex processing
    std::string ps;          // empty: a fragment program that writes texture coordinate 0
    QELTranslateFlags vsFlags = 0;
    QELTranslateFlags psFlags = 0;
    QELSamplerTypeKey vsKey = QEL::AllSamplerTypesMask();
    QELSamplerTypeKey psKey = QEL::AllSamplerTypesMask();
    std::vector<std::pair<int, Float4>> constants; // of whichever shader is translated (GLSL: the pixel shader's when both are)
    // RenderARB does not read this; it gives the constants to each program it translates.
    bool vertexConstants = false;                   // GLSL with both shaders: the constants are the vertex shader's
    // The rows write entries that match the constants beside them: {2, 4} goes with c2 to c5, and
    // {0, 5} with c0 to c4. Only the vertex translation receives the table.
    shader_tests::FloatConstants table;            // the vertex shader's constant table
    std::vector<Texture> textures;
    std::vector<std::pair<int, std::array<float, 6>>> bump; // stage: bump matrix 00, 01, 10, 11, luminance scale, offset
    qo_test::Quad quad;

    DrawSetup& VS(const std::string& rows) { vs = rows; return *this; }
    DrawSetup& PS(const std::string& rows) { ps = rows; return *this; }
    DrawSetup& VSFlags(QELTranslateFlags f) { vsFlags = f; return *this; }
    DrawSetup& PSFlags(QELTranslateFlags f) { psFlags = f; return *this; }
    DrawSetup& VSKey(QELSamplerTypeKey k) { vsKey = k; return *this; }
    DrawSetup& PSKey(QELSamplerTypeKey k) { psKey = k; return *this; }
    DrawSetup& Constants(const std::vector<std::pair<int, Float4>>& c) { constants = c; return *this; }
    DrawSetup& VertexConstants() { vertexConstants = true; return *this; }
    DrawSetup& Table(const shader_tests::FloatConstants& t) { table = t; return *this; }
    DrawSetup& Textures(const std::vector<Texture>& t) { textures = t; return *this; }
    // Appends, where the other setters replace, so several stages can be given by repeated calls.
    DrawSetup& Bump(int stage, const std::array<float, 6>& values) { bump.emplace_back(stage, values); return *this; }
    DrawSetup& With(const qo_test::Quad& q) { quad = q; return *this; }
};

struct Row {
    const char* name;
    DrawSetup setup;
    Float4 expected;
    // The default suits plain arithmetic. Rows with functions such as sincos, pow or logp pass a
    // wider one, from 1e-3 to 1e-2.
    float tolerance = 1e-5f;
};

// Uses EXPECT and not ASSERT, so a loop over the rows carries on after a mismatch and reports
// every row that differs; the name tells which one it was.
inline void Check(const Row& row, const Float4& actual)
{
    EXPECT_TRUE(qo_test::NearlyEqual(actual, row.expected, row.tolerance))
        << row.name << ": got " << qo_test::ToString(actual) << ", expected " << qo_test::ToString(row.expected);
}


// GoogleTest constructs a new fixture object for each test, so every test gets its own context and
// textures, while the rows drawn inside one test share them.
class RenderFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        // A fatal failure here returns from SetUp before any texture is made without a context,
        // and GoogleTest then skips the test body.
        ASSERT_TRUE(gl.Create(4, 4, &error)) << error;
        const Float4 red{1, 0, 0, 1}, green{0, 1, 0, 1}, blue{0, 0, 1, 1}, white{1, 1, 1, 1};
        // Direct3D's image: top row red, green; bottom row blue, white. An
        // ordinary texture keeps Direct3D's first row at t = 0; a render target
        // is stored bottom-up.
        texture2D = gl.MakeTexture2D(2, 2, {red, green, blue, white});
        // The same picture as texture2D with its two rows exchanged. Coordinate (0.75, 0.25)
        // therefore finds white here and green there, which lets a row tell whether y was flipped.
        renderTarget2D = gl.MakeTexture2D(2, 2, {blue, white, red, green});
        rectangle = gl.MakeTextureRectangle(2, 2, {red, green, blue, white});
        // Two slices with centres at r = 0.25 and r = 0.75; the volume row samples at 0.75 and
        // expects the second colour.
        volume = gl.MakeTexture3D(1, 1, 2, {red, {0.25f, 0.5f, 0.75f, 1}});
        // Each 1x1 face has its own red value, so the colour read names the face. Direction (-0.2,
        // 0.1, 1) is dominated by +Z, the fifth face in OpenGL's order, and gives 0.5.
        cube = gl.MakeTextureCube(1, {{{{0.1f, 0, 0, 1}}, {{0.2f, 0, 0, 1}}, {{0.3f, 0, 0, 1}}, {{0.4f, 0, 0, 1}}, {{0.5f, 0, 0, 1}}, {{0.6f, 0, 0, 1}}}});
    }

    // Translates to ARB programs, loads and draws; the colour of pixel (x, y).
    // Parameters are set the way the device sets them, from the settings records.
    Float4 RenderARB(const DrawSetup& s, int x = 1, int y = 1)
    {
        GLuint vp = 0, fp = 0;
        std::string error;
        // Collected during translation and applied only after the programs are made current,
        // because a local parameter belongs to the program bound to its target at the time of the
        // call.
        std::vector<std::tuple<GLenum, int, Float4>> parameters;
        if (!s.vs.empty()) {
            const shader_tests::Translation t = shader_tests::Translate(s.vs, s.vsFlags, s.vsKey, s.table);
            if (!t.program) {
                // A refused shader is recorded as a failure and yields a zero colour; the return
                // comes before any texture is bound or anything is drawn.
                ADD_FAILURE() << "vertex shader refused: " << t.errors << "\n" << s.vs;
                return {};
            }
            vp = gl.LoadARBProgram(GL_VERTEX_PROGRAM_ARB, *t.program, &error);
            // EXPECT is needed because GoogleTest's ASSERT macros work only in functions returning
            // void. The draw goes on after a failed load.
            EXPECT_NE(vp, 0u) << error << "\n" << *t.program;
            // When a setup has both shaders, the same list is set on both programs, under the
            // vertex target here and the fragment target below.
            for (const auto& [index, value] : s.constants)
                parameters.emplace_back(GL_VERTEX_PROGRAM_ARB, index, value);
            // Texture sizes reach the vertex program through the attenuation of the light with the
            // stage's number, as (width, height, 1), and not through local parameters. Only stages
            // in the mask are set, and a stage without a matching texture is left as it was.
            for (int l = 0; l < 8; ++l) {
                if (!(t.settings.vertexTexSizeMask & (1u << l)))
                    continue;
                for (const Texture& tex : s.textures)
                    if (tex.unit == l)
                        gl.SetLightAttenuation(l, float(tex.width), float(tex.height), 1);
            }
        }
        if (!s.ps.empty()) {
            const shader_tests::Translation t = shader_tests::Translate(s.ps, s.psFlags, s.psKey);
            if (!t.program) {
                ADD_FAILURE() << "pixel shader refused: " << t.errors << "\n" << s.ps;
                return {};
            }
            fp = gl.LoadARBProgram(GL_FRAGMENT_PROGRAM_ARB, *t.program, &error);
            EXPECT_NE(fp, 0u) << error << "\n" << *t.program;
            for (const auto& [index, value] : s.constants)
                parameters.emplace_back(GL_FRAGMENT_PROGRAM_ARB, index, value);
            // For the fragment program a size is an ordinary local parameter whose index comes
            // from the translation. It is read only for stages in the mask.
            for (int i = 0; i < 16; ++i) {
                if (!(t.settings.fragmentTexSizeMask & (1u << i)))
                    continue;
                for (const Texture& tex : s.textures)
                    if (tex.unit == i)
                        parameters.emplace_back(GL_FRAGMENT_PROGRAM_ARB, int(t.settings.texSizeParameter[i]),
                            Float4{float(tex.width), float(tex.height), 1, 1});
            }
            // The device's bump-environment parameters: (00, 10, scale, offset), (01, 11).
            for (const auto& [stage, b] : s.bump) {
                // A bump matrix for a stage that the translated shader does not use is ignored, so
                // its parameter index is never taken from the settings.
                if (!(t.settings.bumpStageMask & (1u << stage)))
                    continue;
                // The matrix is stored by rows but sent by columns: values {1, 2, 3, 4, 5, 6}
                // become (1, 3, 5, 6) in the first parameter and (2, 4, 0, 0) in the next one.
                parameters.emplace_back(GL_FRAGMENT_PROGRAM_ARB, int(t.settings.bumpParameter[stage]), Float4{b[0], b[2], b[4], b[5]});
                parameters.emplace_back(GL_FRAGMENT_PROGRAM_ARB, int(t.settings.bumpParameter[stage]) + 1, Float4{b[1], b[3], 0, 0});
            }
            // With the target that SetUp creates, the record is (1, -1, 0, 4).
            if (t.settings.usesWindowFlip)
                parameters.emplace_back(GL_FRAGMENT_PROGRAM_ARB, int(t.settings.windowFlipParameter), Float4{1, -1, 0, float(gl.Height())});
        } else {
            // Copies the coordinate straight to the target, so a vertex shader's oT0 can be read
            // back as a colour, including values outside 0 to 1 such as -0.85.
            fp = gl.LoadARBProgram(GL_FRAGMENT_PROGRAM_ARB, "!!ARBfp1.0\nMOV result.color, fragment.texcoord[0];\nEND\n", &error);
        }
        // An id of 0 binds the default texture. That is enough where only the size matters, as in
        // the vertex row that scales by 2 x 4.
        for (const Texture& tex : s.textures)
            gl.BindTexture(tex.unit, tex.target, tex.id);
        // Must come before the parameters below, which go to whichever program is current.
        gl.UseARBPrograms(vp, fp);
        for (const auto& [target, index, value] : parameters)
            gl.SetLocalParameter(target, index, value);
        // No row expects -9, so a pixel the quad failed to cover cannot pass for a result.
        gl.Clear({-9, -9, -9, -9});
        gl.Draw(s.quad);
        // Programs and textures are released so that the next row in the same test starts without
        // them.
        gl.UseARBPrograms(0, 0);
        for (const Texture& tex : s.textures)
            gl.BindTexture(tex.unit, tex.target, 0);
        // Checked once after the whole sequence, so an error raised by the loading, binding or
        // drawing above fails the row even if the colour is right.
        EXPECT_EQ(gl.TakeGLError(), "");
        return gl.ReadPixel(x, y);
    }

    // Gives every corner the same coordinate and colour. Interpolation then changes nothing, and
    // the expected colour holds at whichever covered pixel is read.
    static qo_test::Quad WithTexCoord(const Float4& t0, const Float4& colour = {1, 1, 1, 1})
    {
        qo_test::Quad quad;
        quad.texCoords[0] = Same(t0);
        quad.color = Same(colour);
        return quad;
    }

    // The fixtures: shaders with their inputs and the colour Direct3D 9 computes.
    std::vector<Row> PixelShaderArithmeticRows() const;
    std::vector<Row> VertexShaderRows() const;
    // Copies the texture names into the rows, so it has to be called after SetUp; before that they
    // are all 0.
    std::vector<Row> TextureLookupRows() const;

    qo_test::OffscreenGL gl;
    GLuint texture2D = 0, renderTarget2D = 0, rectangle = 0, volume = 0, cube = 0;
};

// These rows have no vertex shader, so the inputs are the quad's colour and texture coordinate. In
// the cmp and lrp row, cmp takes c1 where c0 >= 0, giving (0.9, 0.2, 0.3, 0.4); lrp at 0.5 gives
// 0.5 throughout, and the sum is (1.4, 0.7, 0.8, 0.9). The sincos row sets no values for c1 and
// c2, so its result must not depend on them.
inline std::vector<Row> RenderFixture::PixelShaderArithmeticRows() const
{
    // The quad colour for rows that read the colour register. The ps_3_0 row declares its own v0
    // as texture coordinate 0 and does not use this value.
    const Float4 v0{0.2f, 0.4f, 0.6f, 0.8f};
    return {
        {"ps_1_1 shift, masks, bias and sign modifiers",
            DrawSetup().PS("ps_1_1\ndef c0, 0.25, 0.5, 0.75, 0.5\nmul_x2 r0, v0, c0\nsub r0.xy, r0, c1_bias\nadd r0.z, r0, -c2_bx2").Constants({{1, {0.1f, 0.2f, 0.3f, 0.4f}}, {2, {0.5f, 0.5f, 0.75f, 0.5f}}}).With(WithTexCoord({}, v0)),
            // r0 = 2·v0·c0 = (0.1, 0.4, 0.9, 0.8); xy -= c1 - 0.5; z += -(2·0.75 - 1)
            {0.5f, 0.7f, 0.4f, 0.8f}},
        {"ps_1_3 texcoord clamps, mad with saturation",
            DrawSetup().PS("ps_1_3\ndef c0, 0.5, 0.25, 2, 1\ntexcoord t0\nmad_sat r0, t0, c0, v0").With(WithTexCoord({1.5f, 0.5f, -0.5f, 1}, {0.1f, 0.2f, 0.3f, 0.4f})),
            // t0 = sat(T0) = (1, 0.5, 0, 1); t0·c0 + v0 = (0.6, 0.325, 0.3, 1.4)
            {0.6f, 0.325f, 0.3f, 1}},
        {"ps_1_4 texcrd and cnd",
            DrawSetup().PS("ps_1_4\ndef c0, 0.3, 0.6, 0.2, 0.9\ntexcrd r1.xyz, t0\nmov r1.w, c0.w\ncnd r0, r1, c0, c1").Constants({{1, {0.1f, 0.2f, 0.3f, 0.4f}}}).With(WithTexCoord({0.7f, 0.2f, 0.4f, 1})),
            {0.3f, 0.2f, 0.3f, 0.9f}},
        {"ps_2_0 swizzle, write masks, abs and rcp",
            DrawSetup().PS("ps_2_0\ndef c0, -0.5, 0.25, 2, 4\nmov r0, c0.wzyx\nabs r0.y, c0.x\nrcp r0.z, c0.w\nmov oC0, r0"),
            {4, 0.5f, 0.25f, -0.5f}},
        {"ps_2_0 cmp and lrp",
            DrawSetup().PS("ps_2_0\ndef c0, -1, 0.5, 0, 2\ndef c1, 0.1, 0.2, 0.3, 0.4\ndef c2, 0.9, 0.8, 0.7, 0.6\n"
                   "cmp r0, c0, c1, c2\nlrp r1, c0.y, c1, c2\nadd oC0, r0, r1"),
            {1.4f, 0.7f, 0.8f, 0.9f}},
        {"ps_2_0 dp2add, saturation, divide by two, negated absolute value",
            DrawSetup().PS("ps_2_0\ndef c0, 0.5, 2, 3, 4\ndef c1, 2, 0.25, -1, 0\ndp2add r0, c0, c1, c0.z\nmul_sat r1, c0, c1\n"
                   "mul_d2 r2, c0, c0\nmov r3, r1\nmov r3.z, r0.x\nmov r3.w, r2.y\nadd r3.y, r3.y, -c1_abs.z\nmov oC0, r3"),
            {1, -0.5f, 4.5f, 2}},
        {"ps_2_0 nrm, pow, log, exp, frc",
            DrawSetup().PS("ps_2_0\ndef c0, 3, 0, 4, 0\ndef c1, 2, 3, 8, 2.75\nnrm r0, c0\npow r1.x, c1.x, c1.y\nlog r1.y, c1.z\n"
                   "exp r1.z, c1.y\nfrc r1.w, c1.w\nadd r1.x, r1.x, r0.z\nmov oC0, r1"),
            {8.8f, 3, 8, 0.75f}, 1e-3f},
        {"ps_2_0 sincos",
            DrawSetup().PS("ps_2_0\ndef c0, 1, 0, 0, 0\nmov r0, c0.y\nsincos r0.xy, c0.x, c1, c2\nmov oC0, r0"),
            {std::cos(1.0f), std::sin(1.0f), 0, 0}, 1e-3f},
        {"ps_2_0 constants from the local parameters",
            DrawSetup().PS("ps_2_0\nmad oC0, c3, c10, v0").Constants({{3, {1, 2, 3, 4}}, {10, {0.5f, 0.5f, 2, -1}}}).With(WithTexCoord({}, v0)),
            {0.7f, 1.4f, 6.6f, -3.2f}},
        {"ps_3_0 texture-coordinate input",
            DrawSetup().PS("ps_3_0\ndcl_texcoord0 v0\nmul oC0, v0, v0").With(WithTexCoord({3, -2, 0.5f, 1})),
            {9, 4, 0.25f, 1}},
    };
}

// No row here has a pixel shader, so the expected colour is what the shader leaves in oT0, passed
// on by RenderARB's small fragment program.
inline std::vector<Row> RenderFixture::VertexShaderRows() const
{
    qo_test::Quad quad;
    // Attribute 0 has to carry the real corner positions, since the shaders build oPos from v0;
    // the other attributes are the same at every corner.
    quad.attributes[0] = quad.position;
    quad.attributes[1] = Same({0.1f, 0.2f, 0.4f, 1});
    quad.attributes[2] = Same({0.1f, 0.2f, 0.3f, 0.4f});
    // Works on a copy, so the shared quad keeps its own attribute 1 for the other rows.
    auto withIndex = [&](float index) {
        qo_test::Quad q = quad;
        q.attributes[1] = Same({index, 0, 0, 1});
        return q;
    };
    // An identity matrix in c0 to c3 leaves the position as it is, and c4 scales the output: (0.1,
    // 0.2, 0.4, 1) becomes (0.2, 0.6, 0.2, 1).
    const std::vector<std::pair<int, Float4>> identityAnd = {
        {0, {1, 0, 0, 0}}, {1, {0, 1, 0, 0}}, {2, {0, 0, 1, 0}}, {3, {0, 0, 0, 1}}, {4, {2, 3, 0.5f, 1}}};
    // Each register holds its own number, so the output names the register read. For c[a0.x + 2],
    // index 1.6 floors to 1 and reads c3, or rounds to 2 and reads c4; 1.4 rounds to 1 and reads
    // c3.
    const std::vector<std::pair<int, Float4>> table = {{2, {2, 2, 2, 2}}, {3, {3, 3, 3, 3}}, {4, {4, 4, 4, 4}}, {5, {5, 5, 5, 5}}};
    const char* transform = "vs_1_1\ndcl_position v0\ndcl_texcoord0 v1\nm4x4 oPos, v0, c0\n";
    // Matrix rows for the matrix instructions; v1 = (0.1, 0.2, 0.4, 1) gives
    // the row dot products 5.7, 0.85, 0.3, 2, 1.7 over four components and
    // 1.7, 0.35, 0.3, 0, 0.7 over three.
    const std::vector<std::pair<int, Float4>> matrix = {
        {0, {1, 2, 3, 4}}, {1, {0.5f, 0.5f, 0.5f, 0.5f}}, {2, {-1, 0, 1, 0}}, {3, {0, 0, 0, 2}}, {4, {1, 1, 1, 1}}};
    // Passes the position through without a matrix, which leaves c0 to c4 free for the one under
    // test.
    const std::string matrixHead = "vs_2_0\ndcl_position v0\ndcl_texcoord0 v1\nmov oPos, v0\n";
    // The matrix rows check which registers are used: m4x4 from c1 takes c1 to c4 and gives (0.85,
    // 0.3, 2, 1.7). With a0.x = 1 the relative form reaches the same four rows, and the negated v1
    // turns every sign. The flipped stage expects y = 1 - 0.2 = 0.8, and the 2 x 4 rectangle stage
    // turns (0.1, 0.2) into (0.2, 0.8).
    return {
        {"vs_1_1 m4x4 and mul", DrawSetup().VS(std::string(transform) + "mul oT0, v1, c4").Constants(identityAnd).With(quad),
            {0.2f, 0.6f, 0.2f, 1}},
        {"vs_2_0 m4x4 takes four rows from consecutive registers",
            DrawSetup().VS(matrixHead + "m4x4 oT0, v1, c1").Constants(matrix).Table({{0, 5}}).With(quad), {0.85f, 0.3f, 2, 1.7f}},
        {"vs_2_0 m4x3 writes three components",
            DrawSetup().VS(matrixHead + "m4x3 r0.xyz, v1, c0\nmov r0.w, c3.w\nmov oT0, r0").Constants(matrix).Table({{0, 5}}).With(quad),
            {5.7f, 0.85f, 0.3f, 2}},
        {"vs_2_0 m3x4 ignores the fourth column",
            DrawSetup().VS(matrixHead + "m3x4 oT0, v1, c0").Constants(matrix).Table({{0, 5}}).With(quad), {1.7f, 0.35f, 0.3f, 0}},
        {"vs_2_0 m3x3 and m3x2",
            DrawSetup().VS(matrixHead + "m3x3 r0.xyz, v1, c1\nm3x2 r1.xy, v1, c0\nmov r0.w, r1.y\nmov oT0, r0").Constants(matrix).Table({{0, 5}}).With(quad),
            {0.35f, 0.3f, 0, 0.35f}},
        {"vs_2_0 m4x4 with a relatively addressed matrix",
            DrawSetup().VS(matrixHead + "def c10, 1, 0, 0, 0\nmova a0.x, c10.x\nm4x4 oT0, -v1, c[a0.x + 0]").Constants(matrix).Table({{0, 5}}).With(quad),
            {-0.85f, -0.3f, -2, -1.7f}},
        {"vs_1_1 address register floors", DrawSetup().VS("vs_1_1\ndcl_position v0\ndcl_texcoord0 v1\nmov oPos, v0\nmov a0.x, v1.x\nmov oT0, c[a0.x + 2]").Constants(table).Table({{2, 4}}).With(withIndex(1.6f)), {3, 3, 3, 3}},
        {"vs_2_0 mova rounds up", DrawSetup().VS("vs_2_0\ndcl_position v0\ndcl_texcoord0 v1\nmov oPos, v0\nmova a0.x, v1.x\nmov oT0, c[a0.x + 2]").Constants(table).Table({{2, 4}}).With(withIndex(1.6f)), {4, 4, 4, 4}},
        {"vs_2_0 mova rounds down", DrawSetup().VS("vs_2_0\ndcl_position v0\ndcl_texcoord0 v1\nmov oPos, v0\nmova a0.x, v1.x\nmov oT0, c[a0.x + 2]").Constants(table).Table({{2, 4}}).With(withIndex(1.4f)), {3, 3, 3, 3}},
        {"vs_2_0 sincos",
            DrawSetup().VS("vs_2_0\ndcl_position v0\ndef c0, 1, 2.5, 0, 1\nmov oPos, v0\nsincos r0.xy, c0.x, c1, c2\nsincos r1.xy, c0.y, c1, c2\n"
                   "mov r0.zw, r1.xxxy\nmov oT0, r0").With(quad),
            {std::cos(1.0f), std::sin(1.0f), std::cos(2.5f), std::sin(2.5f)}, 2e-3f},
        {"vs_2_0 saturation without the NV option",
            DrawSetup().VS("vs_2_0\ndcl_position v0\ndcl_texcoord0 v1\nmov oPos, v0\nadd_sat oT0, v1, c0").Constants({{0, {2, -0.7f, 0.2f, -0.5f}}}).With(quad),
            {1, 0, 0.6f, 0.5f}},
        {"vs_2_0 lrp, expp and logp",
            DrawSetup().VS("vs_2_0\ndcl_position v0\ndef c0, 0.25, 3, 8, 0\ndef c1, 1, 2, 3, 4\ndef c2, 5, 6, 7, 8\nmov oPos, v0\n"
                   "lrp r0, c0.x, c1, c2\nexpp r0.z, c0.y\nlogp r0.w, c0.z\nmov oT0, r0").With(quad),
            {4, 5, 8, 3}, 1e-2f},
        {"vs_2_0 colour input arrives as the attribute gives it", DrawSetup().VS("vs_2_0\ndcl_position v0\ndcl_color0 v2\nmov oPos, v0\nmov oT0, v2").With(quad),
            {0.1f, 0.2f, 0.3f, 0.4f}},
        {"vs_2_0 unwritten z and w read 0 and 1", DrawSetup().VS("vs_2_0\ndcl_position v0\ndcl_texcoord0 v1\nmov oPos, v0\nmov oT0.xy, v1.yx").With(quad),
            {0.2f, 0.1f, 0, 1}},
        {"vs_2_0 render-target stage flips y", DrawSetup().VS("vs_2_0\ndcl_position v0\ndcl_texcoord0 v1\nmov oPos, v0\nmov oT0, v1").VSFlags(0x40).With(quad), {0.1f, 0.8f, 0.4f, 1}},
        {"vs_2_0 rectangle stage scales by the texture size",
            DrawSetup().VS("vs_2_0\ndcl_position v0\ndcl_texcoord0 v1\nmov oPos, v0\nmov oT0, v1").VSFlags(kQELFlagScaleRectangles).VSKey(QEL::SetSamplerType(0, 2, 0)).Textures({{0, GL_TEXTURE_RECTANGLE, 0, 2, 4}}).With(quad),
            {0.2f, 0.8f, 0.4f, 1}},
    };
}

// Coordinates fall on texel centres: in a 2 x 2 image (0.75, 0.25) is (1.5, 0.5) in texels, the
// middle of the second column in the first row. Neighbouring texels therefore do not blend into
// the expected colour.
inline std::vector<Row> RenderFixture::TextureLookupRows() const
{
    const Float4 green{0, 1, 0, 1}, white{1, 1, 1, 1};
    const Texture plain{0, GL_TEXTURE_2D, texture2D, 2, 2};
    const Texture target{0, GL_TEXTURE_2D, renderTarget2D, 2, 2};
    const Texture rect{0, GL_TEXTURE_RECTANGLE, rectangle, 2, 2};
    const char* ps20 = "ps_2_0\ndcl t0\ndcl_2d s0\ntexld r0, t0, s0\nmov oC0, r0";
    // The flipped target turns t = 0.25 into 0.75 and finds green in its second stored row. The
    // projected row divides (1.5, 0.5) by w = 2 to reach the same place. A rectangle texture is
    // addressed in texels, so the row without the scaling flag passes (1.5, 0.5) directly.
    return {
        {"ps_2_0 2D", DrawSetup().PS(ps20).Textures({plain}).With(WithTexCoord({0.75f, 0.25f, 0, 1})), green},
        {"ps_2_0 2D, lower row", DrawSetup().PS(ps20).Textures({plain}).With(WithTexCoord({0.75f, 0.75f, 0, 1})), white},
        {"ps_2_0 render target flipped", DrawSetup().PS(ps20).PSFlags(0x40).Textures({target}).With(WithTexCoord({0.75f, 0.25f, 0, 1})), green},
        {"ps_2_0 render target without its flag reads the other row", DrawSetup().PS(ps20).Textures({target}).With(WithTexCoord({0.75f, 0.25f, 0, 1})), white},
        {"ps_2_0 projected render target",
            DrawSetup().PS("ps_2_0\ndcl t0\ndcl_2d s0\ntexldp r0, t0, s0\nmov oC0, r0").PSFlags(0x40).Textures({target}).With(WithTexCoord({1.5f, 0.5f, 0, 2})),
            green},
        {"ps_2_0 rectangle scaled", DrawSetup().PS(ps20).PSFlags(kQELFlagScaleRectangles).PSKey(QEL::SetSamplerType(0, 2, 0)).Textures({rect}).With(WithTexCoord({0.75f, 0.25f, 0, 1})), green},
        {"ps_2_0 rectangle in texels", DrawSetup().PS(ps20).PSKey(QEL::SetSamplerType(0, 2, 0)).Textures({rect}).With(WithTexCoord({1.5f, 0.5f, 0, 1})), green},
        {"ps_2_0 cube", DrawSetup().PS("ps_2_0\ndcl t0\ndcl_cube s0\ntexld r0, t0, s0\nmov oC0, r0").Textures({{0, GL_TEXTURE_CUBE_MAP, cube, 1, 1}}).With(WithTexCoord({-0.2f, 0.1f, 1, 1})), {0.5f, 0, 0, 1}},
        {"ps_2_0 volume", DrawSetup().PS("ps_2_0\ndcl t0\ndcl_volume s0\ntexld r0, t0, s0\nmov oC0, r0").Textures({{0, GL_TEXTURE_3D, volume, 1, 1}}).With(WithTexCoord({0.5f, 0.5f, 0.75f, 1})), {0.25f, 0.5f, 0.75f, 1}},
        {"ps_1_1 tex", DrawSetup().PS("ps_1_1\ntex t0\nmov r0, t0").Textures({plain}).With(WithTexCoord({0.75f, 0.25f, 0, 1})), green},
        {"ps_1_4 texld", DrawSetup().PS("ps_1_4\ntexld r0, t0").Textures({plain}).With(WithTexCoord({0.75f, 0.25f, 0, 1})), green},
    };
}

} // namespace shader_tests
