// Fragment operations written as program text.
#include "platform/extras/debugtext/FragmentOpText.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <gtest/gtest.h>

namespace {

constexpr uint32_t kMark = QEL::kFragmentOpMark;
// The enumerants are consecutive, so Reg(2) is the mark plus GL_REG_0_ATI plus 2 and prints as
// "r2".
constexpr uint32_t Reg(int i) { return kMark + GL_REG_0_ATI + uint32_t(i); }
constexpr uint32_t Con(int i) { return kMark + GL_CON_0_ATI + uint32_t(i); }
constexpr uint32_t Op(uint32_t op) { return kMark + op; }

TEST(FragmentOpText, OperationsAppendTheirLines)
{
    QEL::FragmentOpText text;
    text.SelectProgram(3);
    // The destination mask 0 prints as ".rgb", while a replicate of 0 prints nothing. The primary
    // colour is passed without the mark.
    text.ColorFragmentOp1(Op(GL_MOV_ATI), Reg(2), 0, 0, GL_PRIMARY_COLOR_ARB, 0, 0);
    EXPECT_EQ(text.ProgramText(3), "    MOV r2.rgb, color0;\n");
    EXPECT_TRUE(text.OperationWritten());

    // Modifier bits add up: 0x41 is 0x01 and 0x40, giving ".2x.sat", and 0x36 is 0x02, 0x04, 0x10
    // and 0x20, giving ".4x.8x.quarter.eighth". Arguments an operation does not take are left out
    // of the line.
    const struct {
        const char* line;
        void (*write)(QEL::FragmentOpText&);
    } cases[] = {
        {"    ADD r0.r.2x.sat, t1.a.neg, c3;\n",
            [](QEL::FragmentOpText& t) { t.ColorFragmentOp2(Op(GL_ADD_ATI), Reg(0), GL_RED, 0x41, GL_TEXTURE1, GL_ALPHA, 0x4, Con(3), 0, 0); }},
        {"    MAD r5.rg.half, r1, color1.rgba, 1.comp;\n",
            [](QEL::FragmentOpText& t) {
                // The same bit reads differently by place: 0x8 is ".half" on a destination but
                // ".bias" on an argument.
                t.ColorFragmentOp3(Op(GL_MAD_ATI), Reg(5), 3, 0x8, Reg(1), 0, 0, kMark + GL_SECONDARY_INTERPOLATOR_ATI, GL_RGBA, 0, GL_ONE, 0, 0x2);
            }},
        {"    MOV r1.b, 0.neg.2x.bias.comp;\n", // a move through the two- and three-argument forms
            [](QEL::FragmentOpText& t) { t.ColorFragmentOp3(Op(GL_MOV_ATI), Reg(1), GL_BLUE, 0, GL_ZERO, 0, 0xF, Reg(2), 0, 0, Reg(3), 0, 0); }},
        {"    DOT3 r4.rgb.4x.8x.quarter.eighth, r0.g, r1.b;\n", // a two-argument operation through the three-argument form
            [](QEL::FragmentOpText& t) { t.ColorFragmentOp3(Op(GL_DOT3_ATI), Reg(4), 0, 0x36, Reg(0), GL_GREEN, 0, Reg(1), GL_BLUE, 0, Reg(9), 0, 0); }},
    };
    // A new writer for each case keeps its text free of the lines of the cases before.
    for (const auto& c : cases) {
        QEL::FragmentOpText t;
        c.write(t);
        EXPECT_EQ(t.ProgramText(0), c.line);
    }
}

TEST(FragmentOpText, ConstantsAreMarkedAndBadOperandsReported)
{
    QEL::FragmentOpText text;
    EXPECT_FALSE(text.AnyConstantUsed());
    // Asking for the text of a constant is enough to mark it as used; no operation has to be
    // written.
    EXPECT_EQ(text.OperandText(Con(6)), "c6");
    EXPECT_TRUE(text.ConstantUsed(6));
    EXPECT_FALSE(text.ConstantUsed(5));
    EXPECT_TRUE(text.AnyConstantUsed());
    ::testing::internal::CaptureStderr();
    // Constants run from 0 to 7 and texture units from 0 to 31, so 8 and 32 are the first values
    // past each range.
    EXPECT_EQ(text.OperandText(Con(8)), "");
    EXPECT_EQ(text.OperandText(GL_TEXTURE0 + 32), "");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "makeArgStr: bad arg value\nmakeArgStr: bad arg value\n");
    EXPECT_EQ(text.OperandText(GL_TEXTURE0 + 31), "t31");
    EXPECT_EQ(text.OperandText(Reg(5)), "r5");
}

TEST(FragmentOpText, AnInvalidOperationIsReportedAndItsLineStillAppended)
{
    QEL::FragmentOpText text;
    ::testing::internal::CaptureStderr();
    // ADD needs two arguments, so the one-argument form refuses it. The line keeps its indent and
    // the space after the missing name.
    text.ColorFragmentOp1(Op(GL_ADD_ATI), Reg(1), 0, 0, Reg(0), 0, 0);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "glColorFragmentOp1ATI invalid op;\n");
    EXPECT_EQ(text.ProgramText(0), "     r1.rgb, r0;\n");

    // Here the first operation is an invalid one in the two-argument form, and the expected text
    // opens with a line break, unlike the one-argument line above.
    QEL::FragmentOpText fresh;
    ::testing::internal::CaptureStderr();
    fresh.ColorFragmentOp2(Op(GL_MAD_ATI), Reg(1), 0, 0, Reg(0), 0, 0, Reg(2), 0, 0);
    fresh.ColorFragmentOp2(Op(GL_MAD_ATI), Reg(1), 0, 0, Reg(0), 0, 0, Reg(2), 0, 0);
    fresh.ColorFragmentOp3(Op(GL_MOV_ATI + 100), Reg(1), 0, 0, Reg(0), 0, 0, Reg(2), 0, 0, Reg(3), 0, 0);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "glColorFragmentOp2ATI invalid op;glColorFragmentOp2ATI invalid op;glColorFragmentOp3ATI invalid op;");
    // Only the first operation of a program starts on a new line.
    EXPECT_EQ(fresh.ProgramText(0), "\n     r1.rgb, r0, r2;\n     r1.rgb, r0, r2;\n     r1.rgb, r0, r2, r3;\n");
}

TEST(FragmentOpText, AProgramsTextStopsAtItsBuffer)
{
    QEL::FragmentOpText text;
    // One line is 24 characters, so 170 whole lines take 4080 of the 4095 available and the 171st
    // is cut after 15.
    for (int i = 0; i < 400; ++i)
        text.ColorFragmentOp1(Op(GL_MOV_ATI), Reg(2), 0, 0, GL_PRIMARY_COLOR_ARB, 0, 0);
    EXPECT_EQ(text.ProgramText(0).size(), QEL::FragmentOpText::kProgramTextSize - 1);
    // The limit belongs to each program, so a full program 0 leaves program 1 empty and writable.
    text.SelectProgram(1);
    text.ColorFragmentOp1(Op(GL_MOV_ATI), Reg(0), GL_ALPHA, 0, Reg(1), 0, 0);
    EXPECT_EQ(text.ProgramText(1), "    MOV r0.a, r1;\n");
}

} // namespace
