// The GLSL text the translator writes: names, declarations, expressions,
// fix-ups, the settings record and key it fills, and its failures.
#include "TranslateHelpers.h"

#include "platform/shell/RendererSettings.h"
#include "platform/shaders/GLSLOptions.h"
#include "platform/shaders/GLSLTranslator.h"

#include <cstring>
#include <functional>

namespace {

using namespace shader_tests;

// Sets one of the process-wide switches for a scope.
class ScopedOption {
public:
    // The setter must return the value it replaces, because that result is what the destructor
    // puts back. Scopes that nest over one switch therefore unwind correctly, the innermost first.
    ScopedOption(bool (*setter)(bool), bool on) : setter_(setter), previous_(setter(on)) {}
    ~ScopedOption() { setter_(previous_); }
    // A copy would call the setter again when it died and could put back an old value while
    // another scope still relies on the switch.
    ScopedOption(const ScopedOption&) = delete;
    ScopedOption& operator=(const ScopedOption&) = delete;

private:
    bool (*setter_)(bool);
    bool previous_;
};

// Assembles rows with constant-table entries, samplers or comment blocks that fill adds by hand.
// fill runs before Assemble so that its entries are in the assembler when the tokens are made. The
// check is EXPECT because gtest's ASSERT macros need a function that returns void; after a failed
// assembly the caller gets whatever tokens there are.
std::vector<uint32_t> WithTable(const std::string& rows, const std::function<void(qo_test::ShaderAssembler&)>& fill)
{
    qo_test::ShaderAssembler assembler;
    fill(assembler);
    std::vector<uint32_t> tokens;
    std::string error;
    EXPECT_TRUE(assembler.Assemble(rows, &tokens, &error)) << error;
    return tokens;
}

// One shader and what its translation must hold. Rows are filled by position, so a row that sets
// flags or key must also spell out absent and errors, as in {}, "", flip1. New fields belong at
// the end, or existing rows would shift their values into the wrong member.
struct TextRow {
    const char* name;
    std::vector<uint32_t> tokens;
    std::vector<std::string> present;
    std::vector<std::string> absent = {};
    // The whole error text, not a part of it. Left empty, it requires that the translation report
    // nothing.
    std::string errors = "";
    QELTranslateFlags flags = 0;
    QELSamplerTypeKey key = QEL::AllSamplerTypesMask();
};

// Translates each row and compares fragments rather than whole programs, so a change to unrelated
// text leaves a row passing. A row that names errors must still yield a program: this helper is
// for errors that leave text behind, while refusals are checked separately in Failures.
void CheckRows(const std::vector<TextRow>& rows)
{
    for (const TextRow& row : rows) {
        const Translation t = TranslateTokens(row.tokens, row.flags, row.key, true);
        // ASSERT rather than EXPECT, since the checks below dereference the program. It leaves
        // this helper only: the remaining rows are skipped, but the calling test carries on after
        // CheckRows.
        ASSERT_TRUE(t.program.has_value()) << row.name << ": " << t.errors;
        for (const std::string& part : row.present)
            EXPECT_NE(t.program->find(part), std::string::npos) << row.name << ": no\n" << part << "\nin\n" << *t.program;
        for (const std::string& part : row.absent)
            EXPECT_EQ(t.program->find(part), std::string::npos) << row.name << ": unexpected\n" << part << "\nin\n" << *t.program;
        EXPECT_EQ(t.errors, row.errors) << row.name;
        // The marker that stops the GLSL from compiling must be there exactly when errors were
        // reported, so a clean row also proves that the marker is absent.
        EXPECT_EQ(Contains(t.program, "QEL_VUROR_COMPILE_ERROR"), !row.errors.empty()) << row.name;
    }
}

// Counts matches at every start position, overlapping ones included, because the search resumes
// one character after the last hit: "aa" is found twice in "aaa".
size_t Count(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

TEST(GLSLText, ConstantsAndTheirDeclarations)
{
    // In these rows a pair such as {2, 4} makes a table entry named k2 that covers four registers
    // from c2. Number formats matter too: 0.0000001 would print as zero with six decimals, so it
    // takes an exponent, and the lowest int is written as a subtraction because 2147483648 does
    // not fit a signed literal. For an address of 1.5, mova rounds to 2 while the vs 1.1 mov
    // floors to 1.
    CheckRows({
        {"def runs merge into one array filled at the top of main", Assemble("ps_2_0\ndef c4, 1, 2, 3, 4\ndef c6, 7, 8, 9, 10\ndef c5, 4, 5, 6, 7\nadd r0, c4, c5\nadd oC0, r0, c6"),
            {"vec4 c4[3];\n", "c4[0] = vec4(1.000000, 2.000000, 3.000000, 4.000000);\nc4[1] = vec4(4.000000, 5.000000, 6.000000, 7.000000);\nc4[2] = vec4(7.000000, 8.000000, 9.000000, 10.000000);\n",
                "r0 = c4[0] + c4[1];\n", "gl_FragColor = r0 + c4[2];\n"}},
        {"a single def is a constant", Assemble("ps_2_0\ndef c7, 0.5, -1, 2, 0.0000001\nmov oC0, c7"),
            {"const vec4 c7 = vec4(0.500000, -1.000000, 2.000000, 1.00000001e-07);\n", "gl_FragColor = c7;\n"}},
        {"defi", Assemble("vs_2_0\ndefi i0, 3, 0, 1, 0\nrep i0\nendrep\nmov oPos, c0", {{0, 1}}), {"const ivec4 i0 = ivec4(3, 0, 1, 0);\n", "int rep0 = i0.x;\n"}},
        {"defi values far past a float's 24 bits stay exact", Assemble("vs_2_0\ndefi i1, 2147483647, -2147483648, 16777217, -16777217\nrep i1\nendrep\nmov oPos, c0", {{0, 1}}),
            {"const ivec4 i1 = ivec4(2147483647, (-2147483647 - 1), 16777217, -16777217);\n"}},
        {"matrix rows become an array", Assemble("vs_2_0\nmov oPos, c2", {{0, 4}}), {"uniform vec4 k0[4];\n", "gl_Position = k0[2];\n"}},
        {"a scalar is a vec4 without brackets", WithTable("vs_2_0\nmov oPos, c9", [](qo_test::ShaderAssembler& a) {
             // Built field by field because the row needs a class and column count of its own. The
             // uniform must come out as a plain vec4, read without an index.
             qo_test::CtabConstant c;
             c.name = "Scale";
             c.registerIndex = 9;
             c.parameterClass = 0;
             c.columns = 1;
             a.AddConstant(c);
         }),
            {"uniform vec4 Scale;\n", "gl_Position = Scale;\n"}},
        {"pixel-shader uniforms carry their stage; '$' names are GLSL names", WithTable("ps_2_0\nadd oC0, c0, c1", [](qo_test::ShaderAssembler& a) {
             // GLSL identifiers cannot contain '$', so it turns into an underscore, and the stage
             // suffix is added after that: "$Shade" ends as _Shade_ps.
             a.AddFloatConstant("Tint", 0);
             a.AddFloatConstant("$Shade", 1);
         }),
            {"uniform vec4 Tint_ps;\n", "uniform vec4 _Shade_ps;\n", "gl_FragColor = Tint_ps + _Shade_ps;\n"}},
        {"relative addressing into an array starting below", Assemble("vs_2_0\ndcl_texcoord0 v0\nmova a0.x, v0.x\nmov oPos, c[a0.x + 5]", {{2, 4}}),
            {"a0.x = floor(v0.x + 0.5);\n", "gl_Position = k2[3 + int(a0.x)];\n"}},
        {"vs 1.1 address register takes the floor", Assemble("vs_1_1\ndcl_texcoord0 v0\nmov a0.x, v0.x\nmov oPos, c[a0.x + 2]", {{2, 4}}),
            {"a0.x = floor(v0.x);\n", "gl_Position = k2[int(a0.x)];\n"}},
    });
}

// With constant indices an array is as long as the highest register read plus one: c7 gives
// vs_c[8] and i3 gives ps_i[4]. A relative read can land anywhere, so the array then takes its
// full size, 256 for vertex and 224 for pixel shaders, and goes through a helper that returns
// def'd values for their registers and zero outside the range.
TEST(GLSLText, RegistersNoConstantNamesLiveInOneArrayPerStageAndKind)
{
    // The subroutine row expects the body of label l2 in place of the callnz, inside the if, not
    // as a GLSL function. In the loop row i0 supplies the pass count in x, the start of aL in y
    // and its step in z; the step is added at the end of the body, after the reads that use aL.
    CheckRows({
        {"vertex floats", Assemble("vs_2_0\ndcl_position v0\nadd r0, v0, c7\nmov oPos, r0"), {"uniform vec4 vs_c[8];\n", "r0 = gl_Vertex + vs_c[7];\n"}},
        {"pixel floats beside a table entry", Assemble("ps_2_0\nadd r0, c0, c3\nmov oC0, r0", {{0, 1}}), {"uniform vec4 k0_ps;\n", "uniform vec4 ps_c[4];\n", "r0 = k0_ps + ps_c[3];\n"}},
        {"relative reads reach every register and give def'd values",
            Assemble("vs_2_0\ndcl_position v0\ndef c4, 1, 2, 3, 4\nmova a0.x, v0.x\nmov r0, c[a0.x + 2]\nmov oPos, r0"),
            {"uniform vec4 vs_c[256];\n", "vec4 vs_c_at(in int i)\n{\nif (i == 4) return c4;\nreturn i >= 0 && i < 256 ? vs_c[i] : vec4(0);\n}\n",
                "r0 = vs_c_at(2 + int(a0.x));\n"}},
        {"integer registers", Assemble("ps_3_0\ndef c0, 1, 1, 1, 1\nmov r0, c0\nrep i3\nadd r0, r0, r0\nendrep\nmov oC0, r0"),
            {"uniform ivec4 ps_i[4];\n", "int rep0 = ps_i[3].x;\n"}},
        {"bool registers and subroutines",
            Assemble("vs_2_0\ndcl_position v0\ndefb b1, true\nmov r0, v0\ncallnz l2, !b3\nif b1\nadd r0, r0, r0\nendif\nmov oPos, r0\nret\nlabel l2\nmul r0, r0, c0\nret"),
            {"const bool b1 = true;\n", "uniform bool vs_b[4];\n", "if (!vs_b[3]) {\n\tr0 = r0 * vs_c[0];\n}\n", "if (b1) {\n\tr0 = r0 + r0;\n}\n"}},
        {"loop counter addresses the array", Assemble("ps_3_0\nmov r0, c1\nloop aL, i0\nadd r0, r0, c2[aL]\nendloop\nmov oC0, r0"),
            {"uniform vec4 ps_c[224];\n", "int loop0 = (ps_i[0]).x;\nvec4 aL0 = vec4(float((ps_i[0]).y));\nwhile (loop0-- > 0) {\n",
                "\tr0 = r0 + ps_c_at(2 + int(aL0.x));\n", "\taL0 += vec4(float((ps_i[0]).z));\n}\n}\n"}},
    });
}

TEST(GLSLText, NamedSamplersAndBindableUniforms)
{
    // A named sampler carries the table name, the stage and the register, giving DiffuseMap_ps_s3;
    // without a table entry the name is built from stage and register alone.
    const std::vector<uint32_t> named = WithTable("ps_2_0\ndcl t0\ndcl_2d s3\ntexld r0, t0, s3\nmov oC0, r0", [](qo_test::ShaderAssembler& a) { a.AddSampler("DiffuseMap", 3); });
    CheckRows({{"named sampler", named, {"uniform sampler2D DiffuseMap_ps_s3;\n", "r0 = texture2D(DiffuseMap_ps_s3, vec2(qel_TexCoord0));\n"}},
        {"unnamed sampler", Assemble("ps_2_0\ndcl t0\ntexld r0, t0, s2\nmov oC0, r0"), {"uniform sampler2D ps_samp2;\n"}}});

    // Declared after the rows above so that they run with the switch as it was; it stays on to the
    // end of the test. With it on, the table entry for c0 to c3 gives no uniform of its own, and
    // reads go to one array of full size even though c17 is the highest register used. The def of
    // c3 still wins over the array.
    const ScopedOption bindable(QEL::SetGLSLBindableUniforms, true);
    CheckRows({{"bindable uniforms", Assemble("vs_2_0\ndef c3, 1, 1, 1, 1\nadd oPos, c17, c3", {{0, 4}}),
        {"#extension GL_EXT_bindable_uniform : require\n", "bindable uniform vec4 vs_c[256];\n", "const vec4 c3 = vec4(", "gl_Position = vs_c[17] + c3;\n"},
        {"k0"}}});
}

// These rows pin how a write mask shapes the right-hand side. The short swizzle .yx repeats its
// last letter to yxxx, and vec2 then keeps the first two. A scalar result is widened with vec4 for
// a full write and left bare for a single component.
TEST(GLSLText, OperandsAndInstructions)
{
    // Order inside an expression counts: a product of 0.7 under _x2_sat doubles to 1.4 and then
    // clamps to 1.0, whereas clamping first would leave 1.4. When w is written, nrm scales it by
    // the length of xyz: (3, 0, 4, 10) has length 5, so w becomes 2. Writing oC1 moves oC0 to
    // gl_FragData[0], as GLSL forbids assigning both gl_FragColor and gl_FragData; oC5 goes to a
    // plain variable and leaves gl_FragColor in use.
    CheckRows({
        {"masks and collapse", Assemble("ps_2_0\nmov r0.y, r1.x\nmov r0.xz, r1\nmov r0.xy, r1.yx\nmov oC0, r0"),
            {"r0.y = r1.x;\n", "r0.xz = (r1).xz;\n", "r0.xy = vec2(r1.yxxx);\n"}},
        {"scalar instructions", Assemble("vs_2_0\ndcl_texcoord0 v1\nrcp r0, v1.x\nrcp r0.z, v1.x\ndp3 r1.x, r0, v1\nrsq r1.yw, v1.y\nmov oPos, r0"),
            {"r0 = vec4(1.0 / v1.x);\n", "r0.z = 1.0 / v1.x;\n", "r1.x = dot(vec3(r0), vec3(v1));\n", "r1.yw = (vec4(inversesqrt(abs(v1.y)))).yw;\n"}},
        {"saturate once, shift before saturate", Assemble("ps_1_1\nadd_sat r0, v0, v1\nmul_x2_sat r1, v0, v1\nadd_sat r0, r0, r1"),
            {"r0 = imod_sat(gl_Color + gl_SecondaryColor);\n", "r1 = imod_sat(imod_x2(gl_Color * gl_SecondaryColor));\n", "gl_FragColor = clamp(r0, 0.0, 1.0);\n"}},
        {"source modifiers", Assemble("ps_1_1\nadd r0, -v0_bias, -v1_bx2"), {"r0 = (-(gl_Color - 0.5)) + (-(gl_SecondaryColor * 2.0 - 1.0));\n"}},
        {"extra colour outputs and depth", Assemble("ps_2_0\nmov oC1, r0\nmov oDepth, r0.z\nmov oC0, r0"),
            {"gl_FragData[1] = r0;\n", "gl_FragData[0] = r0;\n", "gl_FragDepth = clamp(float(r0.z), 0.0, 1.0);\n"}},
        {"colours past the fourth have no draw buffer", Assemble("ps_3_0\nmov oC5, r0\nmov oC0, r0"),
            {"vec4 qelIgnoreFragData5;\n", "qelIgnoreFragData5 = r0;\n", "gl_FragColor = r0;\n"}},
        {"cmp with a single component uses the float overload", Assemble("ps_2_0\ncmp r0.x, r1, r2, r3\ncmp r0.yzw, r1, r2, r3\nmov oC0, r0"),
            {"r0.x = cmp(r1.x, r2.x, r3.x);\n", "r0.yzw = (cmp(r1, r2, r3)).yzw;\n", "float cmp(in float src0"}},
        {"nrm widens when w is written", Assemble("ps_2_0\nnrm r0.xyz, r1\nnrm r2, r1\nmov oC0, r0"),
            {"r0.xyz = vec3(normalize(vec3(r1)));\n", "r2 = (r1 * inversesqrt(dot(vec3(r1), vec3(r1))));\n"}},
        {"sincos", Assemble("vs_2_0\nsincos r0.xy, r1.x, c1, c2\nsincos r0.y, r1.x, c1, c2\nmov oPos, r0", {{1, 2}}),
            {"#define sincos(a) vec2(cos(a), sin(a))\n", "r0.xy = vec2(sincos(r1.x));\n", "r0.y = sin(r1.x);\n"}},
        {"nested loops indent their bodies", Assemble("vs_2_0\ndefi i0, 2, 0, 0, 0\nrep i0\nrep i0\nadd r0, r0, r1\nendrep\nendrep\nrep i0\nendrep\nmov oPos, r0"),
            {"{\nint rep0 = i0.x;\nwhile (rep0-- > 0) {\n{\nint rep1 = i0.x;\nwhile (rep1-- > 0) {\n\t\tr0 = r0 + r1;\n}\n}\n}\n}\n"}},
        {"if and else", Assemble("ps_2_0\nif_ge r0.x, r1.y\nmov r2, r0\nelse\nmov r2, r1\nendif\nmov oC0, r2"),
            {"if (r0.x >= r1.y) {\n\tr2 = r0;\n}\nelse\n{\n\tr2 = r1;\n}\n"}},
    });
    // Switched on only after the rows above, which expect the unguarded forms. The reciprocal is
    // capped at 65535, and normalize gets a tiny x added so that a zero vector still has a length
    // to divide by.
    const ScopedOption dbz(QEL::SetGLSLPreventDBZ, true);
    CheckRows({{"divide-by-zero guards", Assemble("ps_2_0\nrcp r0.x, r1.x\nnrm r0.yz, r1\nmov oC0, r0"),
        {"r0.x = min(1.0 / r1.x, 65535.0);\n", "normalize(vec3(r1) + vec3(1.0e-8, 0.0, 0.0))"}}});
}

// A predicated write is done in full and then undone by component. For (!p0.zyxw) on r0.xw, x
// follows p0.z and w follows p0.w, so a true p0.z makes the predicate false and restores r0.x from
// the copy taken before. No restore for y may appear, since the mask never wrote it.
TEST(GLSLText, PredicateRegisterIsABoolVectorThatSetpWritesAndPredicatesRead)
{
    // The predicated texkill must expand into one test per component instead of calling the
    // texkill helper, which has no place for a predicate. The swizzle picks the predicate, not the
    // tested value: with wzyx, r1.x is paired with p0.w.
    CheckRows({
        {"setp with a mask compares the masked components", Assemble("ps_2_x\nsetp_le p0.yz, r1, c0\nmov oC0, r0"),
            {"bvec4 p0 = bvec4(false);\n", "p0.yz = lessThanEqual(r1, ps_c[0]).yz;\n"}},
        {"setp of all four", Assemble("ps_2_x\nsetp_ne p0, r1, -r2\nmov oC0, r0"), {"p0 = notEqual(r1, (-(r2)));\n"}},
        {"a predicated write puts back the components whose predicate is false", Assemble("ps_2_x\n(!p0.zyxw) add r0.xw, r1, r2\nmov oC0, r0"),
            {"vec4 qelKeep = r0;\n", "r0.xw = (r1 + r2).xw;\n", "if (!(!p0.z)) r0.x = qelKeep.x;\n", "if (!(!p0.w)) r0.w = qelKeep.w;\n"}, {"r0.y = qelKeep"}},
        {"a predicated texkill tests the components whose predicate holds", Assemble("ps_2_x\n(!p0.wzyx) texkill r1\nmov oC0, r0"),
            {"if ((!p0.w && r1.x < 0.0) || (!p0.z && r1.y < 0.0) || (!p0.y && r1.z < 0.0) || (!p0.x && r1.w < 0.0)) discard;\n"}, {"texkill(r1)"}},
        {"if, breakp and callnz read one component", Assemble("vs_2_x\ndefi i0, 2, 0, 0, 0\nif !p0.y\nrep i0\nbreakp p0.w\nendrep\nendif\ncallnz l0, p0.z\nmov oPos, r0\nret\nlabel l0\nret"),
            {"if (!p0.y) {\n", "if (p0.w) break;\n", "if (p0.z) {\n"}},
    });
}

// The shader uses texkill first, then saturate, then cmp, yet the helpers are expected as cmp,
// texkill, imod_sat. So their order does not follow first use, and a second use of texkill or
// saturate must not repeat the text.
TEST(GLSLText, SupportTextsAppearOnceInTableOrder)
{
    const Translation t = TranslateGLSL("ps_2_0\ndcl t0\ntexkill t0\nadd_sat r0, r1, r2\nmul_sat r0, r0, r0\ncmp r1, r0, r1, r2\ntexkill r1\nmov oC0, r0");
    ASSERT_TRUE(t.program);
    EXPECT_EQ(Count(*t.program, "#define imod_sat"), 1u);
    EXPECT_EQ(Count(*t.program, "void texkill"), 1u);
    // If the cmp helper were missing, find would give npos, the largest size_t, and this
    // comparison would fail too. The two counts above already prove that the other helpers exist.
    EXPECT_LT(t.program->find("vec4 cmp("), t.program->find("void texkill"));
    EXPECT_LT(t.program->find("void texkill"), t.program->find("#define imod_sat"));
    EXPECT_NE(t.program->find("texkill(qel_TexCoord0);\n"), std::string::npos);
}

// GLSL links varyings by name, so both stages must build the same name from usage and index
// whatever register carries them: normal is o3 in the vertex row and v0 in the pixel row, and both
// give qel_normal0. Usages with a built-in counterpart, such as color1 or position 0, go there
// instead.
TEST(GLSLText, VaryingsAttributesAndSpecialInputs)
{
    // Outputs left unwritten are filled with (0, 0, 0, 1): after a write to o5.xy only zw is
    // filled, while whole unwritten sets get the full default. vPos is scaled by the x and y of
    // qelWindowFlip and offset by its z and w; with a y scale of -1 and an offset of 600, a
    // gl_FragCoord.y of 0.5 gives floor(599.5) = 599.
    CheckRows({
        {"vertex inputs", Assemble("vs_2_0\ndcl_position v0\ndcl_color0 v3\ndcl_blendweight v4\ndcl_normal v5\nadd r0, v3, v4\nadd oPos, v0, v5"),
            {"// v0 = gl_Vertex;\nattribute vec4 v3; // color0\nattribute vec4 v4; // blendweight0\nattribute vec4 v5; // normal0\n",
                "gl_Position = gl_Vertex + v5;\n"},
            {"_bgra", "zyxw"}},
        {"vs 3.0 outputs", Assemble("vs_3_0\ndcl_position o0\ndcl_texcoord3 o5\ndcl_color1 o2\ndcl_fog o1\nmov o0, c0\nmov o5.xy, c0\nmov o2, c0\nmov o1.x, c0.x", {{0, 1}}),
            {"varying vec4 qel_TexCoord3;\n", "vec4 qel_FogFragCoord = vec4(0.0);\n", "gl_Position = k0;\n", "qel_TexCoord3.xy = vec2(k0);\n", "gl_FrontSecondaryColor = k0;\n",
                "qel_FogFragCoord.x = k0.x;\n", "gl_FogFragCoord = qel_FogFragCoord.x;\n", "qel_TexCoord3.zw = vec4(0.0, 0.0, 0.0, 1.0).zw;\n", "qel_TexCoord0 = vec4(0.0, 0.0, 0.0, 1.0);\n",
                "varying vec4 qel_TexCoord15;\n"}},
        {"ps 3.0 inputs", Assemble("ps_3_0\ndcl_texcoord7 v1\ndcl_color1 v2\ndcl_fog v3\ndcl vPos.xy\nadd r0, v1, v2\nmad oC0, r0, v3.x, vPos"),
            {"uniform vec4 qelWindowFlip;\n", "varying vec4 qel_TexCoord7;\n", "vec4 qel_FogFragCoord = vec4(gl_FogFragCoord);\n",
                "vec4 vPos = floor(gl_FragCoord * qelWindowFlip.xyxx + qelWindowFlip.zwzz);\n", "r0 = qel_TexCoord7 + gl_SecondaryColor;\n"}},
        {"vs 3.0 outputs of other usages are varyings named after usage and index", Assemble("vs_3_0\ndcl_position o0\ndcl_normal o3\ndcl_tangent1 o4\ndcl_position1 o5\ndcl_color2 o6\ndcl_psize o7\n"
                                                                      "mov o0, c0\nmov o3, c0\nmov o4, c0\nmov o5, c0\nmov o6, c0\nmov o7, c0.x", {{0, 1}}),
            {"varying vec4 qel_normal0;\n", "varying vec4 qel_tangent1;\n", "varying vec4 qel_position1;\n", "varying vec4 qel_color2;\n",
                "qel_normal0 = k0;\n", "qel_tangent1 = k0;\n", "qel_position1 = k0;\n", "qel_color2 = k0;\n", "gl_PointSize = clamp(qel_PointSize.x, gl_Point.sizeMin, gl_Point.sizeMax);\n"}},
        {"ps 3.0 inputs of other usages read the same varyings", Assemble("ps_3_0\ndcl_normal v0\ndcl_blendweight2 v1\ndcl_color2 v2\ndcl_depth v3\nadd r0, v0, v1\nadd r0, r0, v2\nadd oC0, r0, v3"),
            {"varying vec4 qel_normal0;\n", "varying vec4 qel_blendweight2;\n", "varying vec4 qel_color2;\n", "varying vec4 qel_depth0;\n",
                "r0 = qel_normal0 + qel_blendweight2;\n"}},
        {"oFog of vs 2.0 hands its x to the fog coordinate", Assemble("vs_2_0\nmov oFog, c0.x\nmov oPos, c0", {{0, 1}}),
            {"vec4 qel_FogFragCoord = vec4(0.0);\n", "qel_FogFragCoord = k0.xxxx;\n", "gl_FogFragCoord = qel_FogFragCoord.x;\n"}},
        {"oPts of vs 1.1 sets the point size", Assemble("vs_1_1\nmov oPts, c0.x\nmov oPos, c0", {{0, 1}}),
            {"vec4 qel_PointSize = vec4(0.0);\n", "gl_PointSize = clamp(qel_PointSize.x, gl_Point.sizeMin, gl_Point.sizeMax);\n"}},
    });
    // With this switch on, the pixel shader takes fog from the w of the secondary colour instead
    // of gl_FogFragCoord.
    const ScopedOption fog(QEL::SetGLSLAvoidFogFragCoord, true);
    CheckRows({{"fog in the secondary colour", Assemble("ps_3_0\ndcl_fog v0\nmov oC0, v0"), {"vec4 qel_FogFragCoord = vec4(gl_SecondaryColor.w);\n"}}});
}

TEST(GLSLText, TextureLookupsAndFixUps)
{
    // Marks sampler 1 in the translate flags, which makes the rows below expect its y coordinate
    // to be turned over before the lookup.
    const QELTranslateFlags flip1 = QEL::SetSamplerUsedBit(1, 0, true);
    // Gives sampler 3 the type that the rectangle row expects as sampler2DRect and leaves the
    // other samplers at the all-types mask.
    const QELSamplerTypeKey rect3 = QEL::SetSamplerType(3, 2, QEL::AllSamplerTypesMask());
    // For a projective lookup the flip has to survive the divide by w: y = 0.5 and w = 2 give -0.5
    // + 2 = 1.5, then 0.75, which is 1 - 0.25. A cube direction is only negated in y. In the
    // vertex epilogue the marked set 0 passes through TXC0 and gets 1 - y, while the unmarked set
    // 1 is written straight to its varying. The ps 1.x rows take the sampler number from the
    // destination register.
    CheckRows({
        {"projective lookup of a flipped sampler", Assemble("ps_2_0\ndcl t0\ntexldp r0, t0, s1\nmov oC0, r0"),
            {"TXC1 = vec4(qel_TexCoord0) * vec4(1.0, -1.0, 1.0, 1.0);\nTXC1.y = TXC1.y + TXC1.w;\n", "r0 = texture2DProj(ps_samp1, TXC1);\n"}, {}, "", flip1},
        {"flipped cube direction", Assemble("ps_2_0\ndcl t0\ndcl_cube s1\ntexld r0, t0, s1\nmov oC0, r0"),
            {"TXC1.xyz = vec3(qel_TexCoord0) * vec3(1.0, -1.0, 1.0);\n", "r0 = textureCube(ps_samp1, vec3(TXC1));\n"}, {}, "", flip1},
        {"scaled rectangle", Assemble("ps_2_0\ndcl t0\ntexld r0, t0, s3\nmov oC0, r0"),
            {"uniform vec4 texDims3;\n", "uniform sampler2DRect ps_samp3;\n", "TXC3 = vec4(qel_TexCoord0) * texDims3;\n", "r0 = texture2DRect(ps_samp3, vec2(TXC3));\n"}, {}, "",
            kQELFlagScaleRectangles, rect3},
        {"bias", Assemble("ps_2_0\ndcl t0\ndcl_volume s0\ntexldb r0, t0, s0\nmov oC0, r0"), {"r0 = texture3D(ps_samp0, vec3(qel_TexCoord0), (qel_TexCoord0).w);\n"}},
        {"depth texture without hardware comparison", Assemble("ps_2_0\ndcl t0\ntexld r0, t0, s0\nmov oC0, r0"),
            {"uniform sampler2D ps_samp0;\n", "vec4 depthCompare(in float stored, in float z)", "r0 = depthCompare(texture2D(ps_samp0, vec2(qel_TexCoord0)).x, (qel_TexCoord0).z);\n"}, {}, "", 0,
            QEL::SetSamplerType(0, 5, QEL::AllSamplerTypesMask())},
        {"ps 1.1 tex and texcoord", Assemble("ps_1_1\ntex t0\ntexcoord t1\nadd r0, t0, t1"), {"t0 = texture2D(ps_samp0, vec2(qel_TexCoord0));\n", "t1 = clamp(qel_TexCoord1, 0.0, 1.0);\n"}},
        {"ps 1.4 texld and texcrd", Assemble("ps_1_4\ntexcrd r1.xyz, t2\ntexld r0, r1"), {"r1.xyz = vec3(qel_TexCoord2);\n", "r0 = texture2D(ps_samp0, vec2(r1));\n"}},
        {"vertex epilogue flips y and fills z and w", Assemble("vs_2_0\ndcl_texcoord0 v1\nmov oT0.xy, v1\nmov oT1, v1\nmov oPos, v1"),
            {"TXC0.xy = vec2(v1);\n", "qel_TexCoord0.xy = vec4(TXC0.x, 1.0 - TXC0.y, TXC0.z, TXC0.w).xy;\nqel_TexCoord0.zw = vec4(0.0, 0.0, 0.0, 1.0).zw;\n", "qel_TexCoord1 = v1;\n"},
            {"qel_TexCoord1 = TXC"}, "", QEL::SetSamplerUsedBit(0, 0, true)},
        {"vertex texture fetch", Assemble("vs_3_0\ndcl_texcoord0 v1\ndcl_position o0\ndcl_2d s2\ntexldl r0, v1, s2\nmov o0, r0"),
            {"uniform sampler2D vs_samp2;\n", "r0 = texture2DLod(vs_samp2, vec2(v1), (v1).w);\n"}},
    });
    {
        // With this switch on, the vertex fetch is replaced by the constant (0, 0, 0, 1), but
        // sampler s1 stays declared and recorded: bit 1 set gives a mask of 2. The block ends the
        // switch's scope before the shadow row below.
        const ScopedOption avoid(QEL::SetGLSLAvoidFacing, true);
        const Translation t = TranslateTokens(Assemble("vs_3_0\ndcl_texcoord0 v1\ndcl_position o0\ndcl_2d s1\ntexldl r0, v1, s1\nmov o0, r0"), 0, std::nullopt, true);
        EXPECT_TRUE(Contains(t.program, "r0 = vec4(0.0, 0.0, 0.0, 1.0);\n"));
        EXPECT_TRUE(Contains(t.program, "uniform sampler2D vs_samp1;\n"));
        EXPECT_EQ(t.settings.vertexSamplerMask, 2u);
    }
    // Saved and put back by hand. A failed ASSERT inside CheckRows returns only from that helper,
    // so the restore further down is still reached. The sampler type is the same as in the row
    // without hardware comparison; this switch alone turns depthCompare into shadow2D, whose third
    // coordinate is the depth to compare.
    const bool shadow = QEL::SetUseHardwareShadowMapping(true);
    CheckRows({{"depth texture with hardware comparison", Assemble("ps_2_0\ndcl t0\ntexld r0, t0, s0\nmov oC0, r0"),
        {"uniform sampler2DShadow ps_samp0;\n", "r0 = shadow2D(ps_samp0, vec3(qel_TexCoord0));\n"}, {"depthAdjust"}, "", 0,
        QEL::SetSamplerType(0, 5, QEL::AllSamplerTypesMask())}});
    QEL::SetUseHardwareShadowMapping(shadow);
}

TEST(GLSLText, SettingsAndKey)
{
    const QELSamplerTypeKey unresolved = QEL::AllSamplerTypesMask();
    // The key goes in with all types open for every sampler and comes back resolved: sampler 2
    // holds type 1 and the rest are zero, because the expected key is built up from 0.
    Translation t = TranslateTokens(Assemble("ps_2_0\ndcl t0\ntexld r0, t0, s2\nmov oC0, r0"), 0, unresolved, true);
    ASSERT_TRUE(t.program);
    EXPECT_EQ(t.key, QEL::SetSamplerType(2, 1, 0));
    EXPECT_EQ(t.settings.fragmentAccessedSamplers, QEL::SamplerTypeMask(2));
    EXPECT_EQ(t.settings.glslFlag, 1u);

    t = TranslateTokens(Assemble("ps_2_0\ndcl t0\ntexld r0, t0, s3\nmov oC0, r0"), kQELFlagScaleRectangles, QEL::SetSamplerType(3, 2, unresolved), true);
    // One bit per sampler register, so s3 gives 1 << 3 = 8.
    EXPECT_EQ(t.settings.fragmentTexSizeMask, 8u);
    EXPECT_EQ(t.settings.texSizeParameter[3], 0u);

    // This shader samples nothing. Sampler 2 is recorded because its flag is set and the shader
    // writes oT2, the coordinate set that the flag affects.
    t = TranslateTokens(Assemble("vs_2_0\ndcl_texcoord0 v1\nmov oT2, v1\nmov oPos, v1"), QEL::SetSamplerUsedBit(2, 0, true), unresolved, true);
    EXPECT_EQ(t.settings.vertexAccessedSamplers, QEL::SamplerTypeMask(2));
    EXPECT_EQ(t.settings.glslFlag, 0u);

    // Without a key pointer nothing is written back.
    const std::vector<uint32_t> tokens = Assemble("ps_2_0\ndcl t0\ntexld r0, t0, s0\nmov oC0, r0");
    // The size is in bytes, hence four per token. The two trailing strings become comment lines
    // ahead of the version line, in the order they are passed.
    char* text = QEL::TranslateShaderToGLSL(tokens.data(), tokens.size() * 4, 0, nullptr, nullptr, "water", "Technique: t");
    ASSERT_NE(text, nullptr);
    // The compared length is the full prefix: 9 characters for the first line, 16 for the second
    // and 22 for the version line, newlines included, make 47.
    EXPECT_EQ(std::strncmp(text, "// water\n// Technique: t\n// D3DPS_VERSION(2,0)\n", 47), 0) << text;
    // The caller owns the returned text and releases it with free, not delete.
    std::free(text);
}

// Compares whole programs, so a stray blank line or an unneeded declaration fails here even though
// the fragment checks elsewhere would not notice it.
TEST(GLSLText, EmptySectionsLeaveNoTrace)
{
    const Translation pixel = TranslateGLSL("ps_2_0\nmov oC0, c0", 0, std::nullopt, {{0, 1}});
    EXPECT_EQ(pixel.program, "// D3DPS_VERSION(2,0)\n\nuniform vec4 k0_ps;\n\nvoid main(void)\n{\ngl_FragColor = k0_ps;\n}\n");
    const Translation vertex = TranslateGLSL("vs_2_0\ndcl_position v0\ndcl_texcoord0 v1\nmov oPos, v0\nmov oT0, v1");
    // oT1 - oT7, never written, are declared and given their defaults.
    std::string declared = "varying vec4 qel_TexCoord0;\n", defaults;
    // Starts at 1 because the shader writes set 0, which needs a declaration but no default. A vs
    // 2.0 shader declares eight sets, against sixteen for vs 3.0.
    for (int set = 1; set < 8; ++set) {
        declared += "varying vec4 qel_TexCoord" + std::to_string(set) + ";\n";
        defaults += "qel_TexCoord" + std::to_string(set) + " = vec4(0.0, 0.0, 0.0, 1.0);\n";
    }
    // Colour defaults come before the body so that shader writes replace them, while unwritten
    // texture sets are filled after it. gl_ClipVertex is copied before the position is shifted, so
    // clipping sees the shader's own value. The xy offset is multiplied by w to cancel the later
    // divide: an offset of 0.01 at w = 2 adds 0.02, which is 0.01 again after it.
    EXPECT_EQ(vertex.program,
        "// D3DVS_VERSION(2,0)\n\nuniform vec4 qelPixelOffset[2];\n\n// v0 = gl_Vertex;\nattribute vec4 v1; // texcoord0\n\n" + declared + "\n"
        "void main(void)\n{\ngl_FrontColor = vec4(0.0, 0.0, 0.0, 1.0);\ngl_FrontSecondaryColor = vec4(0.0, 0.0, 0.0, 1.0);\n"
        "gl_Position = gl_Vertex;\nqel_TexCoord0 = v1;\n\n" + defaults +
        "gl_ClipVertex = gl_Position;\ngl_Position.xy += gl_Position.xy * qelPixelOffset[1].xy + qelPixelOffset[0].xy * gl_Position.w;\n"
              "gl_Position.z += qelPixelOffset[0].z * gl_Position.z + qelPixelOffset[0].w * gl_Position.w;\n}\n");
}

// Covers two kinds of failure. Refused binaries return null and change nothing of the caller's;
// the errors in the second half still return text, with a marker in it that keeps it from
// compiling.
TEST(GLSLText, Failures)
{
    struct Refused {
        const char* name;
        std::vector<uint32_t> tokens;
        std::string errors;
    };
    std::vector<uint32_t> swapped = Assemble("ps_2_0\nmov oC0, c0", {{0, 1}});
    // The ps_2_0 version token is 0xFFFF0200, and this is the same four bytes reversed. Changing
    // the first token is enough to trigger the message.
    swapped[0] = 0x0002FFFF;
    std::vector<uint32_t> unknown = Assemble("ps_2_0\nmov oC0, c0", {{0, 1}});
    // Inserted just before the end token, so the translator meets it as an instruction after a
    // valid mov.
    unknown.insert(unknown.end() - 1, 0x00000077u);
    const std::vector<uint32_t> noVersion = {0x12345678u, 0x0000FFFFu};
    std::vector<uint32_t> damaged = Assemble("ps_2_0\nmov oC0, c0", {{0, 1}});
    // Tokens 0 to 2 are the version, the comment header and the table's tag, so the table starts
    // at 3 and its fifth field is at 3 + 4. The value points far past the table's end.
    damaged[3 + 4] = 0x7FFFFFF0u; // the constant-table's record offset
    // The block holds eight zero bytes, so its presence is enough to refuse the shader.
    const std::vector<uint32_t> preshader = WithTable("ps_2_0\nmov oC0, c0", [](qo_test::ShaderAssembler& a) {
        a.AddFloatConstant("k0", 0);
        a.AddComment(qo_test::MakeFourCC('P', 'R', 'E', 'S'), std::vector<uint8_t>(8, 0));
    });
    std::vector<uint32_t> cut = Assemble("ps_2_0\nmov oC0, c0", {{0, 1}});
    // Drops the end token, so the stream stops right after the last instruction.
    cut.pop_back();
    // Used in the second list below: an entry in the bool set must not lend its name to float
    // register c0, which therefore still reads as ps_c[0].
    const std::vector<uint32_t> boolTable = WithTable("ps_2_0\nmov oC0, c0", [](qo_test::ShaderAssembler& a) {
        qo_test::CtabConstant b;
        b.name = "On";
        b.registerSet = qo_test::RegisterSet::Bool;
        a.AddConstant(b);
    });
    const Refused rows[] = {
        {"byte-swapped", swapped, "Not native byte order\n"},
        {"unknown opcode", unknown, "Unknown opcode: 00000077\n"},
        {"no version token", noVersion, "Binary data starts with 0x12345678, not a recognizable version opcode\n"},
        {"damaged constant table", damaged, "CTAB error\n"},
        {"preshader", preshader, "Preshader cannot be evaluated\n"},
        {"no end token", cut, "Shader ends without its end token\n"},
    };
    for (const Refused& row : rows) {
        // The key and writesFog start at arbitrary values that a translation would not leave by
        // chance, so finding them again shows that a refused shader wrote nothing back.
        QELSamplerTypeKey key = 12345;
        QELShaderSettings settings;
        settings.writesFog = 77;
        char* text = QEL::TranslateShaderToGLSL(row.tokens.data(), row.tokens.size() * 4, 0, &key, &settings, nullptr, nullptr);
        EXPECT_EQ(text, nullptr) << row.name;
        // Does nothing for the expected null and releases the text if a row wrongly succeeds.
        std::free(text);
        // An exact match also shows that messages from the previous row do not pile up in the
        // error text.
        EXPECT_EQ(QEL::GetShaderTranslationErrorText(), row.errors) << row.name;
        EXPECT_EQ(key, 12345u) << row.name;
        EXPECT_EQ(settings.writesFog, 77u) << row.name;
    }
    EXPECT_EQ(QEL::TranslateShaderToGLSL(nullptr, 4, 0, nullptr, nullptr, nullptr, nullptr), nullptr);
    EXPECT_STREQ(QEL::GetShaderTranslationErrorText(), "No binary\n");

    // Errors that leave text which fails to compile.
    std::vector<uint32_t> mismatch = Assemble("ps_2_0\nmov r0, c0\nmov oC0, r0", {{0, 1}});
    // Counting from the back skips the constant table, whose length varies: two movs of three
    // tokens each and the end token make seven.
    const size_t mov = mismatch.size() - 7; // the first mov: opcode, destination, source
    // Bits 24 to 27 of an instruction token hold its parameter count, so they are cleared and set
    // to 1. The leftover source names c0, whose low 16 bits are zero, which is the nop opcode; the
    // second mov is then translated as usual.
    mismatch[mov] = (mismatch[mov] & 0xF0FFFFFFu) | 0x01000000u; // says 1 parameter, has 2; its source then reads as a nop
    // An empty present list means that the row checks just the message and the marker. Translation
    // goes on after each of these errors, as the later writes to gl_Position, gl_FragColor and the
    // declared ps_samp16 show.
    CheckRows({
        {"unimplemented", Assemble("vs_2_x\ndcl_position v0\ndsx r0, v0\nmov oPos, v0"), {"\nQEL_VUROR_COMPILE_ERROR\n", "gl_Position = gl_Vertex;\n"}, {},
            "Unimplemented opcode 'dsx'\n"},
        {"breakp outside a loop", Assemble("ps_2_x\nbreakp p0.x\nmov oC0, r0"), {}, {}, "Encountered D3DSIO_BREAKP outside a loop\n"},
        {"predicate as a source", Assemble("ps_2_x\nmov r0, p0\nmov oC0, r0"), {}, {}, "The predicate register is read only by predicates, if, breakp and callnz\n"},
        {"length mismatch resumes at the stated end", mismatch, {"gl_FragColor = r0;\n"}, {}, "Shader instruction length mismatch\n"},
        {"a bool entry of the table names a bool register", boolTable, {"gl_FragColor = ps_c[0];\n"}},
        {"second endif", Assemble("ps_2_0\nif_gt r0.x, r1.x\nendif\nendif\nmov oC0, r0"), {}, {}, "Encountered D3DSIO_ENDIF with no matching IF\n"},
        {"endloop closing a rep", Assemble("vs_3_0\ndcl_position o0\ndefi i0, 2, 0, 1, 0\nrep i0\nendloop\nendrep\nmov o0, r0"), {}, {}, "Encountered D3DSIO_ENDLOOP with no matching LOOP\n"},
        {"break outside a loop", Assemble("ps_3_0\nbreak\nmov oC0, r0"), {}, {}, "Encountered D3DSIO_BREAK outside a loop\n"},
        {"endrep without rep", Assemble("vs_2_0\nendrep\nmov oPos, r0"), {}, {}, "Encountered D3DSIO_ENDREP with no matching REP\n"},
        {"sampler above 15", Assemble("ps_2_0\ndcl t0\ntexld r0, t0, s16\nmov oC0, r0"), {"uniform sampler2D ps_samp16;\n"}, {}, "Shader accessing sampler 16, which exceeds MAX_SAMPLERS\n"},
        {"vertex sampler above 3", Assemble("vs_3_0\ndcl_texcoord0 v1\ndcl_position o0\ntexldl r0, v1, s4\nmov o0, r0"), {}, {}, "Vertex shader accessing sampler 4, which exceeds 4 available\n"},
        {"pixel-shader output declaration", Assemble("ps_3_0\ndcl_texcoord0 o0\nmov oC0, r0"), {}, {}, "DCL: Unexpected output for pixel shader\n"},
    });
}

TEST(GLSLText, TranslateShaderHandsOverWhenGLSLIsOn)
{
    const std::vector<uint32_t> tokens = Assemble("ps_2_0\nmov oC0, c0", {{0, 1}});
    // Scoped, so the entry point shared with the other output language is switched back when the
    // test ends, also when an ASSERT leaves early.
    const ScopedGLSL glsl(true);
    ASSERT_TRUE(QEL::IsGLSLEnabled());
    char* text = QEL::TranslateShader(tokens.data(), tokens.size() * 4, 0, nullptr, nullptr, nullptr, nullptr);
    // Stops the test here because building a std::string from a null pointer is undefined.
    ASSERT_NE(text, nullptr);
    EXPECT_NE(std::string(text).find("gl_FragColor = k0_ps;"), std::string::npos) << text;
    std::free(text);
}

} // namespace
