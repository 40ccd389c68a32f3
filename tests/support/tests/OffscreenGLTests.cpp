// The harness itself: programs load or report their error, parameters and
// textures reach the quad, and the float target reads back unclamped values.
#include "tests/support/OffscreenGL.h"

#include <gtest/gtest.h>

namespace {

using qo_test::Float4;
using qo_test::OffscreenGL;

// Each test gets its own fixture object and so a new 4 by 4 target, with no programs or bindings
// left from another test.
class OffscreenGLTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        // A fatal failure in SetUp keeps the test body from running without a context.
        ASSERT_TRUE(gl.Create(4, 4, &error)) << error;
    }

    OffscreenGL gl;
};

TEST_F(OffscreenGLTest, FragmentProgramWritesUnclampedLocalParameter)
{
    std::string error;
    const GLuint fp = gl.LoadARBProgram(GL_FRAGMENT_PROGRAM_ARB,
        "!!ARBfp1.0\nPARAM c = program.local[3];\nMOV result.color, c;\nEND\n", &error);
    ASSERT_NE(fp, 0u) << error;
    gl.UseARBPrograms(0, fp);
    // 2.5, -1 and 7 lie outside 0 to 1, so a target that clamps would change them. Slot 3 matches
    // program.local[3] in the program.
    gl.SetLocalParameter(GL_FRAGMENT_PROGRAM_ARB, 3, {2.5f, -1.0f, 0.25f, 7.0f});
    gl.Draw({});
    for (const Float4& p : gl.ReadPixels())
        EXPECT_EQ(p, (Float4{2.5f, -1.0f, 0.25f, 7.0f})) << qo_test::ToString(p);
}

TEST_F(OffscreenGLTest, BadProgramReportsItsErrorPosition)
{
    std::string error;
    // The name "nothing" is never declared, so the program cannot load and the result is 0.
    EXPECT_EQ(gl.LoadARBProgram(GL_FRAGMENT_PROGRAM_ARB, "!!ARBfp1.0\nMOV result.color, nothing;\nEND\n", &error), 0u);
    EXPECT_NE(error.find("error at"), std::string::npos) << error;
    // A rejected program string raises a GL error, and the loader must have taken it so that later
    // checks start without one.
    EXPECT_EQ(gl.TakeGLError(), "");
}

TEST_F(OffscreenGLTest, VertexProgramReadsGenericAttributesPerCorner)
{
    std::string error;
    const GLuint vp = gl.LoadARBProgram(GL_VERTEX_PROGRAM_ARB,
        "!!ARBvp1.0\nMOV result.position, vertex.attrib[0];\nMOV result.color, vertex.attrib[3];\nEND\n", &error);
    ASSERT_NE(vp, 0u) << error;
    gl.UseARBPrograms(vp, 0);
    qo_test::Quad quad;
    // The program reads its position from attribute 0, so the quad's corners have to be copied
    // there.
    quad.attributes[0] = quad.position;
    quad.attributes[3] = qo_test::Same({0.5f, 0.25f, 0.125f, 1.0f});
    gl.Draw(quad);
    EXPECT_TRUE(qo_test::NearlyEqual(gl.ReadPixel(1, 2), {0.5f, 0.25f, 0.125f, 1.0f}, 1e-6f)) << qo_test::ToString(gl.ReadPixel(1, 2));
}

TEST_F(OffscreenGLTest, TexturesOfEveryKindSampleTheirTexels)
{
    std::string error;
    const Float4 red{1, 0, 0, 1}, green{0, 1, 0, 1}, blue{0, 0, 1, 1}, white{1, 1, 1, 1};
    // Coordinates hit texel centres. In 2D, (0.75, 0.25) is column 1, row 0: the second texel. The
    // rectangle takes texel units, so (0.5, 1.5) is column 0, row 1: the third. Depth 0.75 is the
    // second slice, and -Y is the fourth cube face.
    struct Case {
        const char* target;
        GLenum glTarget;
        GLuint texture;
        Float4 coordinate;
        Float4 expected;
    } cases[] = {
        {"2D", GL_TEXTURE_2D, gl.MakeTexture2D(2, 2, {red, green, blue, white}), {0.75f, 0.25f, 0, 1}, green},
        {"RECT", GL_TEXTURE_RECTANGLE, gl.MakeTextureRectangle(2, 2, {red, green, blue, white}), {0.5f, 1.5f, 0, 1}, blue},
        {"3D", GL_TEXTURE_3D, gl.MakeTexture3D(1, 1, 2, {red, white}), {0.5f, 0.5f, 0.75f, 1}, white},
        {"CUBE", GL_TEXTURE_CUBE_MAP,
            gl.MakeTextureCube(1, {{{red}, {green}, {blue}, {white}, {red}, {green}}}), {0, -1, 0, 1}, white},
    };
    for (const Case& c : cases) {
        const GLuint fp = gl.LoadARBProgram(GL_FRAGMENT_PROGRAM_ARB,
            std::string("!!ARBfp1.0\nTEX result.color, fragment.texcoord[2], texture[1], ") + c.target + ";\nEND\n", &error);
        ASSERT_NE(fp, 0u) << error;
        gl.UseARBPrograms(0, fp);
        gl.BindTexture(1, c.glTarget, c.texture);
        qo_test::Quad quad;
        quad.texCoords[2] = qo_test::Same(c.coordinate);
        // The last two cases both expect white, so without this a draw that did nothing could pass
        // on the pixels of the case before.
        gl.Clear({});
        gl.Draw(quad);
        EXPECT_EQ(gl.ReadPixel(3, 3), c.expected) << c.target << " " << qo_test::ToString(gl.ReadPixel(3, 3));
        gl.BindTexture(1, c.glTarget, 0);
    }
    EXPECT_EQ(gl.TakeGLError(), "");
}

} // namespace
