// The fixed-function state dump on an off-screen context, read from
// standard output.
#include "platform/extras/debugtext/FixedFunctionDump.h"

#include "tests/support/OffscreenGL.h"

#include <gtest/gtest.h>

namespace MacStandIn {
// Declared here by hand, so the signature has to match the definition for the test to link.
void LoadGLEntryPoints(); // the platform layer's GL table, which the dump calls through
}

namespace {

// GoogleTest builds a new fixture for each test, so every test starts from a new 16 by 16 context
// in GL's default state and nothing one test sets reaches the next.
class FixedFunctionDump : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed assertion here ends SetUp and keeps the test body from running, so no GL call
        // is made without a context.
        std::string error;
        ASSERT_TRUE(gl.Create(16, 16, &error)) << error;
        MacStandIn::LoadGLEntryPoints();
    }

    // With null the dump prints GL's own modelview matrix, as the first test shows; otherwise it
    // prints the sixteen floats passed in.
    std::string Dump(const float* modelView = nullptr)
    {
        ::testing::internal::CaptureStdout();
        QEL::DumpFixedFunctionState(modelView);
        return ::testing::internal::GetCapturedStdout();
    }

    qo_test::OffscreenGL gl;
};

const char* const kIdentityRows = "        1.0    0.0    0.0    0.0\n        0.0    1.0    0.0    0.0\n"
                                  "        0.0    0.0    1.0    0.0\n        0.0    0.0    0.0    1.0\n";

// The whole output is compared, so this also proves what is absent: a disabled stage ends after
// its bound texture, and blending, alpha test and lighting print no section when off.
TEST_F(FixedFunctionDump, StagesWithTexturingOffPrintTheirFirstTwoLines)
{
    glActiveTexture(GL_TEXTURE0);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_LIGHTING);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    EXPECT_EQ(Dump(), std::string("Stage[0]---------------\n   Enabled: 0\n   Bound Texture: 0\n"
                                  "Stage[1]---------------\n   Enabled: 0\n   Bound Texture: 0\n"
                                  "ModelView matrix:\n") + kIdentityRows + "Projection matrix:\n" + kIdentityRows);
}

TEST_F(FixedFunctionDump, EnabledStatesListTheirValuesByName)
{
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, texture);
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_MODULATE);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_RGB, GL_CONSTANT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glEnable(GL_TEXTURE_GEN_T);
    // Unit 0 is made active again with its texturing still off, so the two stages print different
    // states and the last check has a known unit to find.
    glActiveTexture(GL_TEXTURE0);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(GL_GEQUAL, 0.5f);
    glEnable(GL_LIGHTING);
    // The dump prints four consecutive floats to a row, so the translation 1, 2, 3 shows up as the
    // last row. GL's own modelview is still the identity, so the 2.0 can only come from this
    // argument.
    const float modelView[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 1, 2, 3, 1};
    const std::string dump = Dump(modelView);
    const char* expected[] = {
        "Stage[0]---------------\n   Enabled: 0\n   Bound Texture: 0\nStage[1]---------------\n   Enabled: 1\n",
        "   Texture Env Mode: 0x8570 (GL_COMBINE)\n   Color Combine Op: 0x2100 (GL_MODULATE)\n",
        "   Color Arg 1: 0x8576 (GL_CONSTANT)\n",
        "   Const color: 0.000000 0.000000 0.000000 0.000000\n",
        "   Texture Mag Filter: 0x2600 (GL_NEAREST)\n",
        "   Texture Wrap S: 0x812F (GL_CLAMP_TO_EDGE)\n",
        "   GL_TEXTURE_GEN_T enabled\n   Texture matrix:\n",
        "Blending Enabled--------\n   Source: 0x0302 (GL_SRC_ALPHA)\n   Dest:  0x0303 (GL_ONE_MINUS_SRC_ALPHA)\n",
        "Alpha Test Enabled--------\n   Ref: 0.500000\n   Function: GL_GEQUAL\n",
        "ModelView matrix:\n        2.0    0.0    0.0    0.0\n",
        "        1.0    2.0    3.0    1.0\nProjection matrix:\n",
        "Lighting Enabled--------\n   Ambient: 0.200000 0.200000 0.200000 1.000000\n",
    };
    // Each part is searched for from the end of the match before it, so the parts must come in
    // this order while other lines may stand between them.
    size_t at = 0;
    for (const char* part : expected) {
        const size_t found = dump.find(part, at);
        ASSERT_NE(found, std::string::npos) << part << "\n---\n" << dump;
        at = found + std::string(part).size();
    }
    // Printing stage 1 needs unit 1 selected, so this checks that the dump puts the caller's
    // active unit back.
    GLint active = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    EXPECT_EQ(active, GL_TEXTURE0);
    glDeleteTextures(1, &texture);
}

} // namespace
