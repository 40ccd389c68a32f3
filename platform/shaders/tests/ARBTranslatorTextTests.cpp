// The program text the ARB translator writes, checked where the lines
// themselves are the contract (declarations, parameter numbering, the
// settings record, messages) or where Mesa cannot load the program (NV
// options, checked with an injected capability record).
#include "TranslateHelpers.h"

#include <cstring>

namespace {

using shader_tests::Contains;
using shader_tests::Translate;
using shader_tests::TranslateTokens;

// A refused translation records a failure with the translator's messages and answers an empty
// string, so the calling test goes on. Searches for expected text then fail as well, while checks
// that some text is absent pass on the empty string and prove nothing by themselves.
std::string Program(const shader_tests::Translation& t)
{
    EXPECT_TRUE(t.program.has_value()) << t.errors;
    return t.program.value_or("");
}

// The size check has to come first: the subtraction is unsigned, so a tail longer than the text
// would wrap to a huge position and compare would throw.
bool EndsWith(const std::string& text, const std::string& tail)
{
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

TEST(ARBProgramLayout, DeclarationsFollowRegisterUse)
{
    // r3 is written before r0, yet the TEMP line lists them by number, and r1 and r2 get no
    // declaration because nothing uses them.
    const std::string vs = Program(Translate("vs_1_1\ndcl_position v0\nmov r3, v0\nmov r0, r3\nmov oPos, r0"));
    EXPECT_NE(vs.find("!!ARBvp1.0\n"), std::string::npos);
    EXPECT_NE(vs.find("TEMP r0, r3;\n"), std::string::npos) << vs;
    EXPECT_NE(vs.find("#pragma dcl_position0 0\n"), std::string::npos);
    EXPECT_NE(vs.find("ATTRIB v0 = vertex.attrib[0];\n"), std::string::npos);
    // The position is written to a temporary and leaves through the pixel offset.
    EXPECT_NE(vs.find("TEMP oPos;\nPARAM qelPixelOffset = program.env[0];\nPARAM qelPixelScale = program.env[1];\n"), std::string::npos) << vs;
    // The offset's x and y are multiplied by oPos.w so that they survive the perspective divide as
    // a constant shift. Depth leaves as z + offset.z * z + offset.w * w. With offset z 1 and w -1,
    // for example, that is 2z - w, which takes z = 0 to -w and z = w to w. With both parameters
    // zero the position passes through unchanged.
    EXPECT_TRUE(EndsWith(vs, "MAD qelDepthFold.xy, oPos, qelPixelScale, oPos;\nMAD result.position.xy, qelPixelOffset, oPos.w, qelDepthFold;\n"
                          "MUL qelDepthFold.x, qelPixelOffset.w, oPos.w;\n"
                          "MAD qelDepthFold.x, qelPixelOffset.z, oPos.z, qelDepthFold.x;\nADD result.position.z, oPos.z, qelDepthFold.x;\n"
                          "MOV result.position.w, oPos.w;\nEND\n")) << vs;

    // Pixel shader 1.x leaves its colour in r0, so the program ends with a saturating copy to the
    // result. From 2.0 on the shader writes oC0 itself, and no copy may follow it.
    EXPECT_TRUE(EndsWith(Program(Translate("ps_1_1\nmov r0, v0")), "MOV_SAT result.color, r0;\nEND\n"));
    const std::string ps20 = Program(Translate("ps_2_0\nmov oC0, v0"));
    EXPECT_TRUE(EndsWith(ps20, "MOV oC0, v0;\nEND\n")) << ps20;
    EXPECT_NE(ps20.find("ATTRIB v0 = fragment.color.primary;\n"), std::string::npos);

    // cTXC.zzzw reads as (0, 0, 0, 1) from the constant (1, -1, 0, 1). Under the mask .zw it
    // therefore gives z the 0 and w the 1, leaving the x and y the shader wrote alone.
    const std::string partial = Program(Translate("vs_2_0\ndcl_position v0\nmov oPos, v0\nmov oT0.xy, v0"));
    EXPECT_NE(partial.find("OUTPUT oT0 = result.texcoord[0];\n"), std::string::npos) << partial;
    // The unwritten z and w take 0 and 1, and the sets never written (0, 0, 0, 1).
    EXPECT_NE(partial.find("MOV oT0.zw, cTXC.zzzw;\nMOV result.texcoord[1], cTXC.zzzw;\n"), std::string::npos) << partial;
    // Filling runs through the last set, 7, and stands ahead of the position code that closes the
    // program.
    EXPECT_NE(partial.find("MOV result.texcoord[7], cTXC.zzzw;\nMAD qelDepthFold.xy"), std::string::npos) << partial;
    EXPECT_NE(partial.find("PARAM cTXC = { 1.0, -1.0, 0.0, 1.0 };\n"), std::string::npos);

    const std::string colour = Program(Translate("vs_2_0\ndcl_position v0\ndcl_color0 v1\nmov oPos, v0\nmov oD0, v1"));
    EXPECT_NE(colour.find("ATTRIB v1 = vertex.attrib[1];\n"), std::string::npos) << colour;
    EXPECT_EQ(colour.find("zyxw"), std::string::npos);
    EXPECT_NE(colour.find("#pragma dcl_color0 1\n"), std::string::npos);
}

TEST(ARBProgramLayout, ConstantArrayAndExtraParameters)
{
    // The array runs from c0 to the highest register read, so c10 gives it 11 entries even though
    // c0 to c2 are never used.
    const shader_tests::Translation t = Translate("vs_2_0\ndcl_position v0\nadd r0, c3, c10\nmov oPos, r0");
    EXPECT_TRUE(Contains(t.program, "PARAM c[11] = { program.local[0..10] };\n")) << t.program.value_or(t.errors);
    // An assertion and not an expectation, because the next line indexes the vector and must not
    // run on an empty one.
    ASSERT_EQ(t.settings.ranges.size(), 1u);
    // The range is the first register read and one past the last. c3 and c10 share a single range
    // that also spans the unread c4 to c9.
    EXPECT_EQ(t.settings.ranges[0], (QELRegisterRange{3, 11}));

    // Sampler 1 comes in as type 2, a rectangle texture, and this wins over the shader's dcl_2d.
    // The key handed back must still say 2.
    const uint64_t rectOnOne = QEL::SetSamplerType(1, 2, QEL::AllSamplerTypesMask());
    const shader_tests::Translation ps = Translate("ps_2_0\ndcl t0\ndcl_2d s1\ntexld r0, t0, s1\nadd r0, r0, c3\nadd oC0, r0, c10",
        kQELFlagScaleRectangles, rectOnOne);
    // The texture size takes the first parameter after the constant array: c0 to c10 fill 0 to 10,
    // so it lands on 11. The settings must report the same index, and mask 2 is the bit of sampler
    // 1.
    EXPECT_TRUE(Contains(ps.program, "PARAM texDims1 = program.local[11];\n")) << ps.program.value_or(ps.errors);
    EXPECT_EQ(ps.settings.fragmentTexSizeMask, 2u);
    EXPECT_EQ(ps.settings.texSizeParameter[1], 11u);
    EXPECT_EQ(QEL::GetSamplerType(1, ps.key), 2);
    EXPECT_EQ(ps.settings.fragmentAccessedSamplers, QEL::SamplerTypeMask(1));

    // Reading vPos adds a parameter of its own. The program text and the settings record have to
    // name the same index, or the value would be loaded into a parameter the program does not
    // read.
    const shader_tests::Translation flip = Translate("ps_3_0\ndcl vPos.xy\nmov oC0, vPos");
    EXPECT_TRUE(Contains(flip.program, "PARAM qelWindowFlip = program.local[64];\n")) << flip.program.value_or(flip.errors);
    EXPECT_EQ(flip.settings.usesWindowFlip, 1u);
    EXPECT_EQ(flip.settings.windowFlipParameter, 64u);

    // A register given by def becomes a named parameter holding its values. As no other constant
    // is read here, the array must be missing altogether.
    const std::string def = Program(Translate("ps_2_0\ndef c5, 1, 2, 3, 4\nmov oC0, c5"));
    EXPECT_NE(def.find("PARAM c5 = { 1.000000, 2.000000, 3.000000, 4.000000 };\n"), std::string::npos) << def;
    EXPECT_NE(def.find("MOV oC0, c5;\n"), std::string::npos);
    EXPECT_EQ(def.find("PARAM c["), std::string::npos);

    // Calls the translator directly to pass a name and a description. The null test matters
    // because a std::string cannot be built from null, and the text is freed only after it has
    // been copied.
    const std::string named = [] {
        const std::vector<uint32_t> tokens = shader_tests::Assemble("ps_2_0\nmov oC0, v0");
        const shader_tests::ScopedGLSL arb(false);
        char* text = QEL::TranslateShader(tokens.data(), tokens.size() * 4, 0, nullptr, nullptr, "water", "Technique: t, Pass: p");
        std::string s = text ? text : "";
        std::free(text);
        return s;
    }();
    EXPECT_NE(named.find("# water\n# Technique: t, Pass: p\n"), std::string::npos) << named;
}

// Each row checks how one Direct3D operand or result form is spelled out in ARB instructions,
// including the temporaries it goes through and the order of the steps.
TEST(ARBOperands, ModifiersShiftsAndSaturation)
{
    // Saturation belongs to the last step: with mul_x2_sat a product of 0.75 doubles to 1.5 and
    // clamps to 1, whereas clamping before the scale would let 1.5 through. Vertex programs
    // without the NV option have no _SAT, so a clamp to 0 and 1 is built from MAX and MIN on cTXC.
    // The reciprocal is capped at 65535 so that dividing by zero does not spread an infinity.
    const struct {
        // ARB's CMP picks its second operand when the first is below zero, while Direct3D's cmp
        // picks it at zero or above, hence the swapped last operands. For cnd the test is 0.5 -
        // r0.a: an alpha of 0.75 gives -0.25 and selects v0, and exactly 0.5 gives 0 and selects
        // v1.
        const char* rows;
        // A run of adjacent lines that must appear somewhere in the program. An instruction
        // inserted between them fails the row even if the result would be the same.
        const char* expected;
    } cases[] = {
        {"ps_2_0\nmul_x2 r0, r1, r2\nmov oC0, r0", "MUL r0, r1, r2;\nMUL r0, r0, 2.0;\n"},
        {"ps_2_0\nmul_x2_sat r0, r1, r2\nmov oC0, r0", "MUL r0, r1, r2;\nMUL_SAT r0, r0, 2.0;\n"},
        {"ps_2_0\nadd_d4 r0.xy, r1, r2\nmov oC0, r0", "ADD r0.xy, r1, r2;\nMUL r0.xy, r0, 0.25;\n"},
        {"ps_2_0\nadd r0, -r1_bias, r2\nmov oC0, r0", "ADD rTemp1, -r1, 0.5;\nADD r0, rTemp1, r2;\n"},
        {"ps_2_0\nmad r0, r1_x2, r2_bx2, r3\nmov oC0, r0", "ADD rTemp1, r1, r1;\nMAD rTemp2, r2, 2.0, -1.0;\nMAD r0, rTemp1, rTemp2, r3;\n"},
        {"ps_2_0\nmov r0, -r1_abs.wzyx\nmov oC0, r0", "ABS rTemp1, r1;\nMOV rTemp1, -rTemp1;\nMOV r0, rTemp1.wzyx;\n"},
        {"vs_2_0\nrcp r0, r1.w\nmov oPos, r0", "RCP r0, r1.w;\nMIN r0, r0, 65535.0;\n"},
        {"vs_2_0\nrcp r0.xy, r1\nmov oPos, r0", "RCP r0.xy, r1.x;\nMIN r0.xy, r0, 65535.0;\n"},
        {"vs_2_0\nadd_sat r0, r1, r2\nmov oPos, r0", "ADD rSAT, r1, r2;\nMAX rSAT, rSAT, cTXC.z;\nMIN r0, rSAT, cTXC.w;\n"},
        {"vs_2_0\ndcl_position v0\nm4x3 r0.xyz, v0, c10\nmov oPos, r0",
            "DP4 r0.x, v0, c[10];\nDP4 r0.y, v0, c[11];\nDP4 r0.z, v0, c[12];\n"},
        {"vs_1_1\nmov a0.x, r1.y\nmov oPos, c[a0.x + 7]", "ARL a0.x, r1.y;\nMOV oPos, c[a0.x + 7];\n"},
        {"ps_2_0\ncmp r0, r1, r2, r3\nmov oC0, r0", "CMP r0, r1, r3, r2;\n"},
        {"ps_2_0\nsincos r0.xy, r1.z, c0, c1\nmov oC0, r0", "SCS r0.xy, r1.z;\n"},
        {"ps_1_1\ncnd r0, r0.a, v0, v1", "ADD rCND, -r0.a, 0.5;\nCMP r0, rCND, v0, v1;\n"},
    };
    for (const auto& c : cases) {
        const shader_tests::Translation t = Translate(c.rows);
        EXPECT_TRUE(Contains(t.program, c.expected)) << c.rows << "\n" << t.program.value_or(t.errors);
    }
}

TEST(ARBOperands, RelativeAddressRebasesFarOffsets)
{
    // An ARB address offset reaches only 63, so the offsets 100 and 120 cannot be written as they
    // stand. The third read, with offset 10, then checks the way back to the plain address.
    const std::string vs = Program(Translate(
        "vs_2_0\ndcl_position v0\nmova a0.x, v0.x\nmov r0, c[a0.x + 100]\nadd r0, r0, c[a0.x + 120]\nadd r0, r0, c[a0.x + 10]\nmov oPos, r0"));
    // ARL rounds down while mova rounds to nearest, so 0.5 is added first: 2.6 becomes 3.1 and
    // loads 3. The sum stays in rAddr as a float, from which a0 can be loaded again.
    EXPECT_NE(vs.find("ADD rAddr.x, v0.x, 0.5;\n"), std::string::npos) << vs;
    // The base moves up by 100 and the offset becomes 0.
    EXPECT_NE(vs.find("ADD rAddrPlus, rAddr, 100;\nARL a0.x, rAddrPlus.x;\nMOV r0, c[a0.x + 0];\n"), std::string::npos) << vs;
    // 120 is 20 past the moved base, so a0 is used again without another load.
    EXPECT_NE(vs.find("ADD r0, r0, c[a0.x + 20];\n"), std::string::npos) << vs;
    // Offset 10 would be -90 from the moved base, out of reach, so a0 is first reloaded from the
    // unmoved address.
    EXPECT_NE(vs.find("ARL a0.x, rAddr.x;\nADD r0, r0, c[a0.x + 10];\n"), std::string::npos) << vs;
    EXPECT_NE(vs.find("ADDRESS a0;\n"), std::string::npos);
}

TEST(ARBOperands, DefinedRegistersStandInTheArrayThatAnAddressReads)
{
    // The address is known only when the program runs: with a0.x = 2, c[a0.x + 1] is c3 and has to
    // read (1, 2, 3, 4). Were the def values kept only in parameters of their own, that read would
    // find a program.local value instead.
    const std::string vs = Program(Translate("vs_2_0\ndcl_position v0\ndef c3, 1, 2, 3, 4\ndef c5, 5, 6, 7, 8\nmova a0.x, v0.x\n"
                                             "mov r0, c[a0.x + 1]\nadd r0, r0, c6\nadd r0, r0, c3\nmov oPos, r0"));
    EXPECT_NE(vs.find("PARAM c[7] = { program.local[0..2], { 1.000000, 2.000000, 3.000000, 4.000000 }, program.local[4], "
                      "{ 5.000000, 6.000000, 7.000000, 8.000000 }, program.local[6] };\n"),
        std::string::npos) << vs;
    // A direct read of a defined register still goes by its own name and does not index the array.
    EXPECT_NE(vs.find("ADD r0, r0, c3;\n"), std::string::npos) << vs;
    // Without an address register the def'd registers keep their own parameters.
    const std::string plain = Program(Translate("vs_2_0\ndef c3, 1, 2, 3, 4\nadd r0, c3, c6\nmov oPos, r0"));
    // Entry 3 of the array is plain program.local[3] here. That does no harm, since without an
    // address register the only way to c3 is by name.
    EXPECT_NE(plain.find("PARAM c[7] = { program.local[0..6] };\n"), std::string::npos) << plain;
}

TEST(ARBOperands, LoopsRunAsCopiesOfTheirBodyWithAKnownCounter)
{
    // i0 gives count 2, start 4 and step 3, so aL is 4 and then 7, and c1[aL] becomes c[5] and
    // c[8]. The copies follow each other directly, with no loop instruction left.
    const std::string ps = Program(Translate("ps_3_0\ndefi i0, 2, 4, 3, 0\ndef c0, 0, 0, 0, 0\nmov r0, c0\nloop aL, i0\nadd r0, r0, c1[aL]\nendloop\nmov oC0, r0"));
    EXPECT_NE(ps.find("ADD r0, r0, c[5];\nADD r0, r0, c[8];\nMOV oC0, r0;\n"), std::string::npos) << ps;
    // A count of zero makes no copies at all, so the body's read of c1 must not show up anywhere.
    const std::string none = Program(Translate("vs_2_0\ndefi i0, 0, 0, 0, 0\nrep i0\nmov r0, c1\nendrep\nmov oPos, c2"));
    EXPECT_EQ(none.find("c[1]"), std::string::npos) << none;
    EXPECT_NE(none.find("MOV oPos, c[2];\n"), std::string::npos) << none;
}

TEST(ARBProgramLayout, ADepthValueLinksThroughItsOwnTextureCoordinateSet)
{
    // The set is chosen by usage and not by register number: the value leaves the vertex stage in
    // o1 and enters the pixel stage in v0, yet both must name set 3 or the stages would not link.
    const std::string vs = Program(Translate("vs_3_0\ndcl_position v0\ndcl_position o0\ndcl_depth o1\nmov o0, v0\nmov o1, v0.z"));
    EXPECT_NE(vs.find("OUTPUT o1 = result.texcoord[3]; # depth0\n"), std::string::npos) << vs;
    const std::string ps = Program(Translate("ps_3_0\ndcl_depth v0\nmov oC0, v0"));
    EXPECT_NE(ps.find("ATTRIB v0 = fragment.texcoord[3]; # depth0\n"), std::string::npos) << ps;
}

TEST(ARBOperands, NVOptionsWithInjectedCaps)
{
    QELTranslatorCaps caps;
    caps.nvVertexProgram3 = true;
    caps.nvFragmentProgram2 = true;
    const shader_tests::ScopedCaps scoped(caps);

    // With the NV option the instruction saturates by itself, so the rSAT temporary and its
    // clamping lines must be gone.
    const std::string sat = Program(Translate("vs_2_0\nadd_sat r0, r1, r2\nmov oPos, r0"));
    EXPECT_NE(sat.find("OPTION NV_vertex_program3;\n"), std::string::npos) << sat;
    EXPECT_NE(sat.find("ADD_SAT r0, r1, r2;\n"), std::string::npos);
    EXPECT_EQ(sat.find("rSAT"), std::string::npos);

    const std::string branch = Program(Translate("ps_2_0\nif_gt r0.x, c0.y\nmov r1, c1\nelse\nmov r1, c2\nendif\nmov oC0, r1"));
    EXPECT_NE(branch.find("OPTION NV_fragment_program2;\n"), std::string::npos) << branch;
    // The comparison is a subtraction that sets the condition code, and IF tests its sign: 0.75
    // against 0.5 leaves 0.25, which is greater than zero and takes the first branch.
    EXPECT_NE(branch.find("SUBC rIFC, r0.x, c[0].y;\nIF GT.x;\n"), std::string::npos) << branch;
    EXPECT_NE(branch.find("ELSE;\n"), std::string::npos);
    EXPECT_NE(branch.find("ENDIF;\n"), std::string::npos);

    const std::string face = Program(Translate("ps_3_0\ndcl vFace\nmov oC0, vFace"));
    EXPECT_NE(face.find("ATTRIB vFaceGL = fragment.facing;\n"), std::string::npos) << face;
    EXPECT_NE(face.find("MOV vFace, vFaceGL.x;\n"), std::string::npos);

    const shader_tests::Translation fetch = Translate(
        "vs_3_0\ndcl_position v0\ndcl_position o0\ndcl_2d s0\ndcl_cube s2\ntexldl r1, v0, s2\nmov o0, r1", 12);
    EXPECT_TRUE(Contains(fetch.program, "TXL r1, v0, texture[13], CUBE; # s2\n")) << fetch.program.value_or(fetch.errors);
    // Bits 0 and 2 are set, for s0 and s2. s0 is only declared and never sampled, so the mask
    // follows declarations.
    EXPECT_EQ(fetch.settings.vertexSamplerMask, 5u);

    // The capability copy also sets the constant limit: the maximum less 15.
    caps.fpMaxLocalParams = 40;
    // Changing the local record has no effect until it is handed over again, hence a second scope
    // inside the first. The limit becomes 40 - 15 = 25, so c24 is the last register accepted and
    // c25 is refused.
    const shader_tests::ScopedCaps small(caps);
    EXPECT_TRUE(Contains(Translate("ps_2_0\nmov oC0, c24").program, "c[24]"));
    const shader_tests::Translation over = Translate("ps_2_0\nmov oC0, c25");
    EXPECT_FALSE(over.program);
    EXPECT_NE(over.errors.find("c[25] exceeds sMaxSupportedConst (25)"), std::string::npos) << over.errors;
}

TEST(ARBTextures, LookupsAndCoordinateFixups)
{
    // Flag 0x80 turns y over. cTXC.wyww is (1, -1, 1, 1) and cTXC.zwzz is (0, 1, 0, 0), so y =
    // 0.25 becomes 0.75. A projected lookup adds w instead of 1, because the divide comes later: y
    // = 1 and w = 4 give 3, and 3/4 is 1 - 1/4. A cube direction is only negated, having no 0 to 1
    // range to mirror in.
    const struct {
        const char* rows;
        // With kQELFlagScaleRectangles the coordinate is multiplied by the texture's size, since
        // rectangle textures are addressed in texels and not from 0 to 1.
        QELTranslateFlags flags;
        // The sampler types going in. The full mask leaves a sampler unresolved, so the shader's
        // dcl decides, or 2D without one. Type 5 compares depth: the sampled value is tested
        // against the coordinate's z with SGE, giving 1 where the sample is at least z. For
        // texldp, z is divided by w before that test.
        uint64_t key;
        const char* expected;
    } cases[] = {
        {"ps_2_0\ndcl t0\ntexld r0, t0, s1\nmov oC0, r0", 0, QEL::AllSamplerTypesMask(), "TEX r0, T0, texture[1], 2D;\n"},
        {"ps_2_0\ndcl t0\ndcl_cube s1\ntexld r0, t0, s1\nmov oC0, r0", 0, QEL::AllSamplerTypesMask(), "TEX r0, T0, texture[1], CUBE;\n"},
        {"ps_2_0\ndcl t0\ntexld r0, t0, s1\nmov oC0, r0", 0x80, QEL::AllSamplerTypesMask(),
            "MAD TXC1, T0, cTXC.wyww, cTXC.zwzz;\nTEX r0, TXC1, texture[1], 2D;\n"},
        {"ps_2_0\ndcl t0\ntexldp r0, t0, s1\nmov oC0, r0", 0x80, QEL::AllSamplerTypesMask(),
            "MUL TXC1, T0, cTXC.wyww;\nADD TXC1.y, TXC1, TXC1.w;\nTXP r0, TXC1, texture[1], 2D;\n"},
        {"ps_2_0\ndcl t0\ndcl_cube s1\ntexld r0, t0, s1\nmov oC0, r0", 0x80, QEL::AllSamplerTypesMask(),
            "MUL TXC1, T0, cTXC.wyww;\nTEX r0, TXC1, texture[1], CUBE;\n"},
        {"ps_2_0\ndcl t0\ntexld r0, t0, s1\nmov oC0, r0", kQELFlagScaleRectangles, QEL::SetSamplerType(1, 2, 0),
            "MUL TXC1, T0, texDims1;\nTEX r0, TXC1, texture[1], RECT;\n"},
        {"ps_2_0\ndcl t0\ntexldb r0, t0, s0\nmov oC0, r0", 0, QEL::SetSamplerType(0, 5, 0),
            "TXB rSHD, T0, texture[0], 2D;\nMOV rSHD.w, T0.z;\nSGE r0, rSHD.x, rSHD.w;\n"},
        {"ps_2_0\ndcl t0\ntexldp r0, t0, s0\nmov oC0, r0", 0, QEL::SetSamplerType(0, 5, 0),
            "RCP rSHD.w, T0.w;\nMUL rSHD.xyz, T0, rSHD.w;\nMOV rSHD.w, rSHD.z;\nTEX rSHD.x, rSHD, texture[0], 2D;\nSGE r0, rSHD.x, rSHD.w;\n"},
        {"ps_1_4\ntexld r2, t1.xyzz\nmov r0, r2", 0, QEL::AllSamplerTypesMask(), "TEX r2, T1, texture[2], 2D;\n"},
        {"ps_1_1\ntex t0\nmov r0, t0", 0, QEL::AllSamplerTypesMask(), "TEX t0, T0, texture[0], 2D;\n"},
        {"ps_1_1\ntexcoord t1\nmov r0, t1", 0, QEL::AllSamplerTypesMask(), "MOV_SAT t1, T1;\n"},
        {"ps_1_1\ntex t0\ntexm3x2pad t1, t0\ntexm3x2tex t2, t0\nmov r0, t2", 0, QEL::AllSamplerTypesMask(),
            "DP3 rPad.x, T1, t0;\nDP3 rPad.y, T2, t0;\nTEX t2, rPad, texture[2], 2D;\n"},
        {"ps_1_1\ntex t0\ntexm3x3pad t1, t0\ntexm3x3pad t2, t0\ntexm3x3tex t3, t0\nmov r0, t3", 0, QEL::AllSamplerTypesMask(),
            "DP3 rPad.z, T3, t0;\nTEX t3, rPad, texture[3], CUBE;\n"},
    };
    for (const auto& c : cases) {
        const shader_tests::Translation t = Translate(c.rows, c.flags, c.key);
        EXPECT_TRUE(Contains(t.program, c.expected)) << c.rows << "\n" << t.program.value_or(t.errors);
    }
    const shader_tests::Translation unresolved = Translate("ps_2_0\ndcl t0\ntexld r0, t0, s1\nmov oC0, r0", 0, QEL::AllSamplerTypesMask());
    // The key went in with every sampler open and comes back with sampler 1 resolved to type 1 and
    // the rest 0, as the shader reads no other.
    EXPECT_EQ(unresolved.key, QEL::SetSamplerType(1, 1, 0));
    EXPECT_EQ(unresolved.settings.fragmentAccessedSamplers, QEL::SamplerTypeMask(1));
}

// One refused shader. The message has to occur in the error text but need not be all of it,
// because a translation can collect several.
struct ErrorRow {
    const char* name;
    std::vector<uint32_t> tokens;
    const char* message;
};

// Covers broken token streams, unsupported versions and instructions, and shaders that exceed what
// an ARB program can express. A refusal must give null, its message, and untouched outputs.
TEST(ARBTranslatorErrors, RefusedShadersReturnNullWithTheirMessage)
{
    using shader_tests::Assemble;
    std::vector<uint32_t> mismatch = Assemble("ps_2_0\nmov r0, v0\nmov oC0, r0");
    // Element 0 is the version, so this is the first mov. Bits 24 to 27 of an instruction token
    // state its parameter count.
    mismatch[1] = (mismatch[1] & 0x00FFFFFF) | (3u << 24); // says 3 parameters, has 2
    std::vector<uint32_t> cut = Assemble("vs_2_0\ndcl_position v0\nmov oPos, v0");
    // The last two tokens are the end token and the mov's source, so the mov keeps its destination
    // only.
    cut.resize(cut.size() - 2); // ends inside the mov
    std::vector<uint32_t> noEnd = Assemble("vs_2_0\ndcl_position v0\nmov oPos, v0");
    // Here the final mov is complete and just the end token is missing, which must give a
    // different message from the cut above.
    noEnd.pop_back();
    // Some rows depend on numbers. The nested rep loops ask for 255 * 255 = 65025 copies, far over
    // 1024. The comment token claims 32767 tokens where one follows. normal0 travels in texture
    // coordinate set 7, so a shader that also writes texcoord7 needs the same set twice.
    const ErrorRow rows[] = {
        {"ps_3_1", Assemble("ps_3_1\nmov oC0, v0"), "ps_3_1 not supported for ARB\n"},
        {"vs_4_0", Assemble("vs_4_0\nmov oPos, v0"), "vs_4_0 not supported for ARB\n"},
        {"unknown opcode", {0xFFFF0200, 0x0000002D, 0x0000FFFF}, "Unknown opcode: 0000002d\n"},
        {"texldd", Assemble("ps_2_0\ndcl t0\ntexldd r0, t0, s0, t0, t0\nmov oC0, r0"), "Unimplemented opcode 'texldd'\n"},
        {"length mismatch", mismatch, "Shader instruction length mismatch\n"},
        {"not a shader", {0x12345678, 0x0000FFFF}, "Binary data starts with 0x12345678, not a recognizable version opcode\n"},
        {"cut short", cut, "Shader instruction runs past the end of the shader\n"},
        {"no end token", noEnd, "Shader ends without its end token\n"},
        {"lying comment", {0xFFFF0200, qo_test::CommentToken(0x7FFF), 0x0000FFFF}, "Comment of 32767 tokens runs past the end of the shader\n"},
        {"second endif", Assemble("ps_2_0\nif_gt r0.x, c0.y\nendif\nendif\nmov oC0, r0"), "Encountered D3DSIO_ENDIF with no matching IF\n"},
        {"unpaired texm3x3tex", Assemble("ps_1_1\ntex t0\ntexm3x3tex t3, t0\nmov r0, t3"), "D3DSIO_TEXM3x3TEX must be preceded by D3DSIO_TEXM3x3PAD\n"},
        {"texm3x2tex on t3", Assemble("ps_1_1\ntex t0\ntexm3x2pad t1, t0\ntexm3x2tex t3, t0\nmov r0, t3"), "illegal usage in tex3x2xxx\n"},
        {"sampler 16", Assemble("ps_2_0\ndcl t0\ntexld r0, t0, s16\nmov oC0, r0"), "Pixel shader accessing stage 16, which exceeds MAX_SAMPLERS\n"},
        {"vertex fetch", Assemble("vs_3_0\ndcl_position v0\ndcl_position o0\ndcl_2d s0\ntexldl r0, v0, s0\nmov o0, r0"), "Sampling from VS not possible!\n"},
        {"pixel texldl", Assemble("ps_3_0\ndcl_texcoord0 v0\ndcl_2d s0\ntexldl r0, v0, s0\nmov oC0, r0"),
            "texldl: ARB fragment programs have no explicit-level sampling\n"},
        {"loops past the instruction limit", Assemble("vs_2_0\ndefi i0, 255, 0, 0, 0\nrep i0\nrep i0\nmov r0, c0\nendrep\nendrep\nmov oPos, r0"),
            "Unrolled loops exceed 1024 copies of their bodies: more than an ARB program can hold, since it cannot loop\n"},
        {"a NaN constant", Assemble("ps_2_0\ndef c0, nan, 0, 0, 1\nmov oC0, c0"), "def c0 holds a NaN: an ARB program has no way to write one\n"},
        {"loop without a defi count", Assemble("vs_2_0\nrep i0\nendrep\nmov oPos, r0"), "Loop count is not given by defi: ARB programs cannot loop\n"},
        {"texture coordinate 7 beside a normal", Assemble("vs_3_0\ndcl_position o0\ndcl_normal o1\ndcl_texcoord7 o2\nmov o0, c0\nmov o1, c0\nmov o2, c0"),
            "Texture coordinate 7 also carries a value of another usage\n"},
        {"blend weight between the stages", Assemble("ps_3_0\ndcl_blendweight v0\nmov oC0, v0"), "DCL: Unsupported input 'blendweight0'\n"},
        {"derivative", Assemble("ps_2_x\ndsx r0, v0\nmov oC0, r0"), "Unimplemented opcode 'dsx'\n"},
        {"loop without its end", Assemble("vs_2_0\ndefi i0, 2, 0, 0, 0\nrep i0\nmov oPos, r0"), "Loop without its end\n"},
        {"predicated add", Assemble("ps_2_x\ndef c0, 1, 2, 3, 4\nsetp_gt p0, c0, c0.y\n(p0) add r0, c0, c0\nmov oC0, r0"),
            "Predicated instructions are not supported: ARB programs have no predicate register\n"},
        {"setp", Assemble("ps_2_x\ndef c0, 1, 2, 3, 4\nsetp_gt p0, c0, c0.y\nmov oC0, c0"), "Unimplemented opcode 'setp'\n"},
        {"if on the predicate", Assemble("vs_2_x\nif p0.x\nendif\nmov oPos, c0"), "Branch on the predicate register: ARB programs have no predicate register\n"},
        {"callnz on the predicate", Assemble("vs_2_x\ncallnz l0, !p0.y\nmov oPos, c0\nret\nlabel l0\nret"),
            "Branch on the predicate register: ARB programs have no predicate register\n"},
        {"breakp", Assemble("vs_2_x\ndefi i0, 2, 0, 0, 0\nrep i0\nbreakp p0.x\nendrep\nmov oPos, c0"), "Unimplemented opcode 'breakp'\n"},
    };
    const shader_tests::ScopedGLSL arb(false);
    for (const ErrorRow& row : rows) {
        QELShaderSettings settings;
        // 77 here and 12345 in the key are marker values: finding them unchanged after the call
        // shows that a refused shader writes neither the settings nor the key.
        settings.writesFog = 77;
        QELSamplerTypeKey key = 12345;
        char* text = QEL::TranslateShader(row.tokens.data(), row.tokens.size() * 4, 0, &key, &settings, nullptr, nullptr);
        EXPECT_EQ(text, nullptr) << row.name << "\n" << (text ? text : "");
        // Null on the expected path, where free does nothing. It matters only if a row is
        // translated against expectation.
        std::free(text);
        const std::string errors = QEL::GetShaderTranslationErrorText();
        EXPECT_NE(errors.find(row.message), std::string::npos) << row.name << ": " << errors;
        EXPECT_EQ(settings.writesFog, 77u) << row.name;
        EXPECT_EQ(key, 12345u) << row.name;
    }
    EXPECT_EQ(QEL::TranslateShader(nullptr, 16, 0, nullptr, nullptr, nullptr, nullptr), nullptr);
    // An exact match, unlike the rows above: it also shows that messages from the preceding
    // translation have been cleared.
    EXPECT_STREQ(QEL::GetShaderTranslationErrorText(), "No binary\n");
    // The array holds one whole token, but the length passed is 2 bytes, which is what must be
    // refused.
    const uint32_t twoBytes[] = {0xFFFF0200};
    EXPECT_EQ(QEL::TranslateShader(twoBytes, 2, 0, nullptr, nullptr, nullptr, nullptr), nullptr);
    EXPECT_NE(std::string(QEL::GetShaderTranslationErrorText()).find("not a whole number of tokens"), std::string::npos);
    // A mismatch goes on at the stated length and collects later messages too.
    EXPECT_TRUE(Translate("ps_3_0\nmov oC0, v0").program.has_value());
}

TEST(ARBTranslator, SwappedByteOrderTranslatesLikeTheNativeStream)
{
    const std::vector<uint32_t> native = shader_tests::Assemble(
        "vs_2_0\ndcl_position v0\ndcl_texcoord0 v1\ndef c4, 0.5, 1, 2, 3\nmad r0, v0, c0, c4\nmov oPos, r0\nmov oT0.xy, v1");
    std::vector<uint32_t> swapped;
    // Each token is reversed on its own and the order of the tokens stays, as in a stream stored
    // with the other byte order.
    for (uint32_t t : native)
        swapped.push_back(__builtin_bswap32(t));
    swapped.push_back(0xDEADBEEF); // bytes after the end token are not read
    const shader_tests::Translation a = TranslateTokens(native), b = TranslateTokens(swapped);
    // Asserted first because two refused translations hold no program and would compare equal.
    ASSERT_TRUE(a.program.has_value()) << a.errors;
    EXPECT_EQ(a.program, b.program) << b.errors;
}

} // namespace
