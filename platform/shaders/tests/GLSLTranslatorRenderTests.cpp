// Translated GLSL compiled, linked and bound the way the Direct3D layer binds
// a linked program (attributes, uniform map, vertex and pixel samplers,
// window flip), then drawn into a float target. The shared fixtures must give
// the ARB path's pixels; the shader model 3 fixtures, which only GLSL runs
// here, the hand-computed values.
#include "RenderFixtures.h"

#include "platform/shaders/GLSLBinding.h"
#include "platform/shaders/GLSLTranslator.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>
#include <set>

namespace MacStandIn {
void LoadGLEntryPoints(); // the platform layer's GL table, which the binding calls go through
} // namespace MacStandIn

namespace {

using namespace shader_tests;
using qo_test::Float4;
using qo_test::Same;

// Feeds a pixel shader that has no vertex shader of its own from the quad's
// position, texture coordinates and colours.
const char* const kPassThroughVS =
    "vs_2_0\ndcl_position v0\ndcl_texcoord0 v1\ndcl_texcoord1 v2\ndcl_texcoord2 v3\ndcl_texcoord3 v4\ndcl_texcoord4 v5\n"
    "mov oPos, v0\nmov oT0, v1\nmov oD0, v2\nmov oD1, v3\nmov oT1, v4\nmov oT2, v5";
const char* const kPassThroughPS = "ps_2_0\ndcl t0\nmov oC0, t0";

struct Table {
    ID3DXConstantTable* table = nullptr;
    ~Table()
    {
        if (table)
            table->Release();
    }
};

// A stage's bytecode: its rows with a constant-table entry for every
// register the fixture sets that no entry of the table covers yet.
struct Stage {
    std::vector<uint32_t> tokens;
    Table table;
    Translation translation;
    GLuint shader = 0;
};

class GLSLRender : public RenderFixture {
protected:
    void SetUp() override
    {
        RenderFixture::SetUp();
        MacStandIn::LoadGLEntryPoints();
    }

    void TearDown() override
    {
        glUseProgram(0);
        for (GLuint object : shaders)
            glDeleteShader(object);
        for (GLuint program : programs)
            glDeleteProgram(program);
    }

    static std::vector<uint32_t> AssembleStage(const std::string& rows, const FloatConstants& table, const std::vector<std::pair<int, Float4>>& constants,
        const std::vector<std::pair<std::string, int>>& samplers = {})
    {
        qo_test::ShaderAssembler assembler;
        std::set<int> covered;
        for (const auto& [first, count] : table) {
            assembler.AddFloatConstant("k" + std::to_string(first), first, count);
            for (int r = first; r < first + count; ++r)
                covered.insert(r);
        }
        for (const auto& [reg, value] : constants)
            if (!covered.count(reg))
                assembler.AddFloatConstant("k" + std::to_string(reg), uint16_t(reg));
        for (const auto& [name, index] : samplers)
            assembler.AddSampler(name, uint16_t(index));
        std::vector<uint32_t> tokens;
        std::string error;
        EXPECT_TRUE(assembler.Assemble(rows, &tokens, &error)) << error << "\n" << rows;
        return tokens;
    }

    GLuint Compile(GLenum kind, const std::string& text, std::string* log)
    {
        const GLuint object = glCreateShader(kind);
        shaders.push_back(object);
        const char* source = text.c_str();
        glShaderSource(object, 1, &source, nullptr);
        glCompileShader(object);
        GLint status = 0;
        glGetShaderiv(object, GL_COMPILE_STATUS, &status);
        if (!status) {
            *log = InfoLog(object, glGetShaderInfoLog);
            return 0;
        }
        return object;
    }

    static std::string InfoLog(GLuint object, void (*get)(GLuint, GLsizei, GLsizei*, GLchar*))
    {
        char buffer[4096] = {};
        get(object, sizeof buffer, nullptr, buffer);
        return buffer;
    }

    // Links the two stages; 0 with a failure added when the link fails.
    GLuint LinkPair(GLuint vertexShader, GLuint fragmentShader, const std::string& texts)
    {
        const GLuint program = glCreateProgram();
        programs.push_back(program);
        glAttachShader(program, vertexShader);
        glAttachShader(program, fragmentShader);
        glLinkProgram(program);
        GLint linked = 0;
        glGetProgramiv(program, GL_LINK_STATUS, &linked);
        if (!linked) {
            ADD_FAILURE() << "link: " << InfoLog(program, glGetProgramInfoLog) << "\n" << texts;
            return 0;
        }
        return program;
    }

    // Translates, compiles and links; 0 with a failure added when a stage is
    // refused or does not compile.
    bool Build(Stage* stage, const std::string& rows, GLenum kind, QELTranslateFlags flags, QELSamplerTypeKey key)
    {
        stage->translation = TranslateTokens(stage->tokens, flags, key, true);
        if (!stage->translation.program) {
            ADD_FAILURE() << "refused: " << stage->translation.errors << "\n" << rows;
            return false;
        }
        std::string log;
        stage->shader = Compile(kind, *stage->translation.program, &log);
        EXPECT_NE(stage->shader, 0u) << log << "\n" << *stage->translation.program << "\n" << stage->translation.errors;
        if (stage->shader)
            QEL::GetShaderConstantTable(stage->tokens.data(), stage->tokens.size(), &stage->table.table); // none without a CTAB
        return stage->shader != 0;
    }

    // The vertex shader's declared inputs, as the shader object keeps them.
    static std::vector<ShaderAttribBinding> DeclaredInputs(const std::vector<uint32_t>& tokens)
    {
        std::vector<ShaderAttribBinding> inputs;
        for (size_t i = 1; i + 2 < tokens.size(); ++i) {
            if (tokens[i] & 0x80000000u)
                continue; // a parameter
            if ((tokens[i] & 0xFFFF) == 0xFFFE) {
                i += (tokens[i] >> 16) & 0x7FFF;
            } else if ((tokens[i] & 0xFFFF) == 31 && QEL::RegisterType(tokens[i + 2]) == 1) {
                inputs.push_back({int(tokens[i + 1] & 0xF), int((tokens[i + 1] >> 16) & 0xF), QEL::RegisterNumber(tokens[i + 2])});
                i += 2;
            }
        }
        return inputs;
    }

    // The same draw as RenderARB through GLSL. Vertex textures of the setup
    // name their vertex sampler as their unit.
    Float4 RenderGLSL(const DrawSetup& s, int x = 1, int y = 1, const std::vector<std::pair<std::string, int>>& vsSamplers = {},
        const std::vector<std::pair<std::string, int>>& psSamplers = {}, const std::vector<Texture>& vertexTextures = {})
    {
        const bool ownVS = !s.vs.empty();
        const std::string vsRows = ownVS ? s.vs : kPassThroughVS;
        const std::string psRows = s.ps.empty() ? kPassThroughPS : s.ps;
        const bool pixelConstants = !s.ps.empty() && !s.vertexConstants;
        const std::vector<std::pair<int, Float4>> none;
        Stage vs, ps;
        vs.tokens = AssembleStage(vsRows, ownVS ? s.table : FloatConstants {}, pixelConstants ? none : s.constants, vsSamplers);
        ps.tokens = AssembleStage(psRows, {}, pixelConstants ? s.constants : none, psSamplers);
        if (!Build(&vs, vsRows, GL_VERTEX_SHADER, ownVS ? s.vsFlags : 0, s.vsKey) || !Build(&ps, psRows, GL_FRAGMENT_SHADER, s.psFlags, s.psKey))
            return {};
        const GLuint program = LinkPair(vs.shader, ps.shader, *vs.translation.program + "\n" + *ps.translation.program);
        if (!program)
            return {};

        // The binding sequence of a linked pair.
        const std::vector<ShaderAttribBinding> inputs = DeclaredInputs(vs.tokens);
        std::set<ShaderAttribBinding> bindings;
        QEL::BindGLSLAttributes(program, inputs, &bindings);
        UniformMap uniforms;
        QEL::RebuildGLSLUniformMap(program, vs.table.table, &uniforms, false);
        int vertexUnits[4] = {-1, -1, -1, -1};
        if (vs.translation.settings.vertexSamplerMask) {
            glUseProgram(program);
            QEL::BindGLSLSamplers(program, vs.table.table, ps.table.table, vertexUnits);
        }
        QEL::MapGLSLUniforms(program, ps.table.table, &uniforms, true);
        glUseProgram(program);
        QEL::BindGLSLPixelSamplers(program, ps.table.table);
        QEL::SetGLSLWindowFlip(program, uint32_t(gl.Height()));

        // The device's upload before the draw.
        for (auto& [name, mapping] : uniforms) {
            if (mapping.pixelShader != pixelConstants)
                continue;
            for (const auto& [reg, value] : s.constants) {
                if (uint32_t(reg) != mapping.registerNumber)
                    continue;
                if (mapping.registerSet == 1) {
                    const GLint v[4] = {GLint(value.x), GLint(value.y), GLint(value.z), GLint(value.w)};
                    glUniform4iv(mapping.location, 1, v);
                } else {
                    glUniform4fv(mapping.location, 1, &value.x);
                }
                mapping.pending = false;
            }
        }
        for (const auto& [stage, b] : s.bump) {
            EXPECT_TRUE(ps.translation.settings.bumpStageMask & (1u << stage));
            glUniform4f(glGetUniformLocation(program, ("bumpEnvMat" + std::to_string(stage)).c_str()), b[0], b[1], b[2], b[3]);
            glUniform4f(glGetUniformLocation(program, ("bumpEnvLum" + std::to_string(stage)).c_str()), b[4], b[5], 0, 0);
        }
        const uint32_t sizeMask = ps.translation.settings.fragmentTexSizeMask | vs.translation.settings.vertexTexSizeMask;
        for (int i = 0; i < 16; ++i) {
            if (!(sizeMask & (1u << i)))
                continue;
            Float4 size {1, 1, 1, 1};
            for (const Texture& tex : s.textures)
                if (tex.unit == i && tex.target == GL_TEXTURE_RECTANGLE)
                    size = {float(tex.width), float(tex.height), 1, 1};
            glUniform4fv(glGetUniformLocation(program, ("texDims" + std::to_string(i)).c_str()), 1, &size.x);
        }

        // Vertex inputs reach the attribute locations the program reports.
        std::map<int, qo_test::Corners> byRegister = s.quad.attributes;
        if (!ownVS) {
            byRegister[1] = s.quad.texCoords.count(0) ? s.quad.texCoords.at(0) : qo_test::Corners {};
            byRegister[2] = s.quad.color;
            byRegister[3] = s.quad.secondaryColor;
            byRegister[4] = s.quad.texCoords.count(1) ? s.quad.texCoords.at(1) : qo_test::Corners {};
            byRegister[5] = s.quad.texCoords.count(2) ? s.quad.texCoords.at(2) : qo_test::Corners {};
        }
        qo_test::Quad quad;
        quad.position = s.quad.attributes.count(0) ? s.quad.attributes.at(0) : s.quad.position;
        for (const ShaderAttribBinding& binding : bindings) {
            for (const ShaderAttribBinding& input : inputs)
                if (input.usage == binding.usage && input.usageIndex == binding.usageIndex && byRegister.count(input.index))
                    quad.attributes[binding.index] = byRegister.at(input.index);
        }
        EXPECT_EQ(quad.attributes.count(0), 0u) << "a generic attribute took location 0";

        for (const Texture& tex : s.textures)
            gl.BindTexture(tex.unit, tex.target, tex.id);
        for (const Texture& tex : vertexTextures) {
            EXPECT_GE(vertexUnits[tex.unit], 0);
            gl.BindTexture(vertexUnits[tex.unit], tex.target, tex.id);
        }
        gl.Clear({-9, -9, -9, -9});
        gl.Draw(quad);
        glUseProgram(0);
        for (const Texture& tex : s.textures)
            gl.BindTexture(tex.unit, tex.target, 0);
        for (const Texture& tex : vertexTextures)
            if (vertexUnits[tex.unit] >= 0)
                gl.BindTexture(vertexUnits[tex.unit], tex.target, 0);
        EXPECT_EQ(gl.TakeGLError(), "");
        return gl.ReadPixel(x, y);
    }

    // Every fixture GLSL accepts draws the ARB path's pixels and the expected
    // colour; the ones it refuses are named.
    void CompareWithARB(const std::vector<Row>& rows, const std::set<std::string>& refused)
    {
        for (const Row& row : rows) {
            if (refused.count(row.name)) {
                const std::string rowsText = row.setup.vs.empty() ? row.setup.ps : row.setup.vs;
                const Translation t = TranslateGLSL(rowsText);
                EXPECT_TRUE(Contains(t.program, "QEL_VUROR_COMPILE_ERROR")) << row.name;
                continue;
            }
            const Float4 arb = RenderARB(row.setup);
            const Float4 glsl = RenderGLSL(row.setup);
            EXPECT_TRUE(qo_test::NearlyEqual(glsl, arb, row.tolerance))
                << row.name << ": GLSL " << qo_test::ToString(glsl) << ", ARB " << qo_test::ToString(arb);
            Check(row, glsl);
        }
    }

    std::vector<GLuint> shaders;
    std::vector<GLuint> programs;
};

TEST_F(GLSLRender, PixelShaderArithmeticMatchesTheARBPath)
{
    CompareWithARB(PixelShaderArithmeticRows(), {});
}

TEST_F(GLSLRender, VertexShaderArithmeticAndAddressingMatchTheARBPath)
{
    CompareWithARB(VertexShaderRows(), {});
}

TEST_F(GLSLRender, AQuadTransformedByM4x4CoversThePixelsTheMatrixPutsItOn)
{
    // Scaled by half and moved to the upper left quarter of the 4 x 4 target.
    DrawSetup s;
    s.vs = "vs_2_0\ndcl_position v0\ndcl_texcoord0 v1\nm4x4 oPos, v0, c0\nmov oT0, v1";
    s.constants = {{0, {0.5f, 0, 0, -0.5f}}, {1, {0, 0.5f, 0, 0.5f}}, {2, {0, 0, 1, 0}}, {3, {0, 0, 0, 1}}};
    s.table = {{0, 4}};
    s.vertexConstants = true;
    s.quad.attributes[0] = s.quad.position;
    s.quad.attributes[1] = Same({0.25f, 0.5f, 0.75f, 1});
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            const bool covered = x < 2 && y >= 2; // rows count upwards
            const Float4 expected = covered ? Float4 {0.25f, 0.5f, 0.75f, 1} : Float4 {-9, -9, -9, -9};
            const Float4 glsl = RenderGLSL(s, x, y);
            EXPECT_TRUE(qo_test::NearlyEqual(glsl, expected, 1e-6f)) << x << ", " << y << ": " << qo_test::ToString(glsl);
            EXPECT_TRUE(qo_test::NearlyEqual(RenderARB(s, x, y), expected, 1e-6f)) << x << ", " << y;
        }
    }
}

TEST_F(GLSLRender, TextureLookupsMatchTheARBPath)
{
    CompareWithARB(TextureLookupRows(), {});
}

TEST_F(GLSLRender, WindowPositionGivesThePixelsIntegerCoordinatesFromTheTop)
{
    DrawSetup s;
    s.ps = "ps_3_0\ndcl vPos.xy\nmov oC0, vPos";
    const Float4 arb = RenderARB(s, 1, 0);
    const Float4 glsl = RenderGLSL(s, 1, 0);
    EXPECT_FLOAT_EQ(glsl.x, 1.0f);
    EXPECT_FLOAT_EQ(glsl.y, 3.0f);
    EXPECT_TRUE(qo_test::NearlyEqual(glsl, arb, 0)) << qo_test::ToString(glsl) << " " << qo_test::ToString(arb);
}

TEST_F(GLSLRender, ShaderModel3)
{
    qo_test::Quad quad;
    quad.attributes[0] = quad.position;
    quad.attributes[1] = Same({0.1f, 0.2f, 0.3f, 0.4f});
    const std::vector<std::pair<int, Float4>> k = {{0, {0.05f, 0.1f, 0.15f, 0.2f}}, {1, {0.25f, 0.125f, 0.0625f, 0.5f}}, {2, {0.3f, 0, 0, 0}}};
    const Row rows[] = {
        {"vs_3_0 to ps_3_0: texture coordinate, colours and fog",
            DrawSetup()
                .VS("vs_3_0\ndcl_position v0\ndcl_texcoord0 v1\ndcl_position o0\ndcl_texcoord2 o1\ndcl_color0 o2\ndcl_color1 o3\ndcl_fog o4\n"
                    "mov o0, v0\nmov o1, v1\nmov o2, c0\nmov o3, c1\nmov o4.x, c2.x")
                .PS("ps_3_0\ndcl_texcoord2 v0\ndcl_color0 v1\ndcl_color1 v2\ndcl_fog v3\nadd r0, v0, v1\nadd r0, r0, v2\nadd r0.w, r0.w, v3.x\nmov oC0, r0")
                .Table({{0, 3}})
                .Constants(k)
                .VertexConstants()
                .With(quad),
            // texcoord + colour 0 + colour 1; w also gets the fog value.
            {0.4f, 0.425f, 0.5125f, 1.4f}},
        {"vs_3_0 output of a render-target stage flips y; unwritten z and w read 0 and 1",
            DrawSetup().VS("vs_3_0\ndcl_position v0\ndcl_texcoord0 v1\ndcl_position o0\ndcl_texcoord0 o3.xy\nmov o0, v0\nmov o3.xy, v1").VSFlags(0x40).With(quad),
            {0.1f, 0.8f, 0, 1}},
        {"ps_3_0 if/else/endif, rep/endrep and defi",
            DrawSetup().PS("ps_3_0\ndefi i0, 3, 0, 1, 0\ndefi i1, 2, 0, 1, 0\ndef c0, 0.25, 0.5, 0, 1\ndef c1, 0, 0, 0, 0\nmov r0, c1\n"
                           "rep i0\nadd r0.x, r0.x, c0.x\nendrep\n"
                           "rep i1\nrep i1\nadd r0.y, r0.y, c0.x\nendrep\nendrep\n"
                           "if_gt r0.x, c0.y\nmov r0.z, c0.w\nelse\nmov r0.z, c0.z\nendif\n"
                           "if_lt r0.x, c0.y\nmov r0.w, c0.z\nelse\nmov r0.w, c0.y\nendif\nmov oC0, r0"),
            {0.75f, 1, 1, 0.5f}},
        {"ps_3_0 texkill keeps what is not killed",
            DrawSetup().PS("ps_3_0\ndcl_texcoord0 v0\ndef c0, 1, 2, 3, 4\ntexkill v0\nmov oC0, c0").With(WithTexCoord({0.5f, 0, 0.25f, 0})),
            {1, 2, 3, 4}},
        {"ps_3_0 texkill of a negative w leaves the target",
            DrawSetup().PS("ps_3_0\ndcl_texcoord0 v0\ndef c0, 1, 2, 3, 4\ntexkill v0\nmov oC0, c0").With(WithTexCoord({0.5f, 0, 0.25f, -1})),
            {-9, -9, -9, -9}},
        {"ps_2_0 texkill of a negative coordinate leaves the target",
            DrawSetup().PS("ps_2_0\ndcl t0\ndef c0, 1, 2, 3, 4\ntexkill t0\nmov oC0, c0").With(WithTexCoord({0.5f, -0.25f, 0, 1})),
            {-9, -9, -9, -9}},
        {"ps_3_0 texldl with the texture-lod lookups",
            DrawSetup().PS("ps_3_0\ndcl_texcoord0 v0\ndcl_2d s0\ntexldl r0, v0, s0\nmov oC0, r0").Textures({{0, GL_TEXTURE_2D, texture2D, 2, 2}}).With(WithTexCoord({0.75f, 0.25f, 0, 0})),
            {0, 1, 0, 1}},
    };
    for (const Row& row : rows)
        Check(row, RenderGLSL(row.setup));
}

TEST_F(GLSLRender, FacingSignFollowsTheWindingAndTheSwitches)
{
    DrawSetup front;
    front.ps = "ps_3_0\ndcl vFace\ndef c0, 0.25, 0.75, 0, 1\nif_gt vFace, c0.z\nmov r0, c0.x\nelse\nmov r0, c0.y\nendif\nmov oC0, r0";
    DrawSetup back = front;
    back.quad.position = {{{-1, -1, 0, 1}, {-1, 1, 0, 1}, {1, 1, 0, 1}, {1, -1, 0, 1}}};
    EXPECT_EQ(RenderGLSL(front).x, 0.25f);
    EXPECT_EQ(RenderGLSL(back).x, 0.75f);
    const bool fix = QEL::SetGLSLFacingFix(true);
    EXPECT_EQ(RenderGLSL(front).x, 0.75f);
    QEL::SetGLSLFacingFix(fix);
    const bool avoid = QEL::SetGLSLAvoidFacing(true);
    EXPECT_EQ(RenderGLSL(front).x, 0.75f);
    QEL::SetGLSLAvoidFacing(avoid);
}

TEST_F(GLSLRender, VertexTextureFetchAndNamedSamplersReadTheirUnits)
{
    // The pixel shader's named sampler s1 reads unit 1; the vertex sampler s0
    // gets the highest free unit.
    DrawSetup s;
    s.vs = "vs_3_0\ndcl_position v0\ndcl_texcoord0 v1\ndcl_position o0\ndcl_texcoord0 o1\ndcl_2d s0\ntexldl o1, v1, s0\nmov o0, v0";
    s.ps = "ps_3_0\ndcl_texcoord0 v0\ndcl_2d s1\ntexld r0, c0, s1\nadd oC0, r0, v0";
    s.constants = {{0, {0.25f, 0.75f, 0, 1}}};
    s.quad.attributes[0] = s.quad.position;
    s.quad.attributes[1] = Same({0.75f, 0.25f, 0, 0});
    s.textures = {{1, GL_TEXTURE_2D, texture2D, 2, 2}};
    // green from the vertex fetch, blue from the pixel lookup.
    const Float4 p = RenderGLSL(s, 1, 1, {{"HeightMap", 0}}, {{"Diffuse", 1}}, {{0, GL_TEXTURE_2D, texture2D, 2, 2}});
    EXPECT_TRUE(qo_test::NearlyEqual(p, {0, 1, 1, 2}, 1e-5f)) << qo_test::ToString(p);
}

// Links a translated pair whose stages have the given constant tables.
class GLSLBinding : public GLSLRender {
protected:
    GLuint Link(Stage* vs, const std::string& vsRows, Stage* ps, const std::string& psRows)
    {
        if (!Build(vs, vsRows, GL_VERTEX_SHADER, 0, QEL::AllSamplerTypesMask()) || !Build(ps, psRows, GL_FRAGMENT_SHADER, 0, QEL::AllSamplerTypesMask()))
            return 0;
        return LinkPair(vs->shader, ps->shader, *vs->translation.program + "\n" + *ps->translation.program);
    }

    static std::vector<uint32_t> WithConstants(const std::string& rows, const std::vector<qo_test::CtabConstant>& constants)
    {
        qo_test::ShaderAssembler assembler;
        for (const qo_test::CtabConstant& c : constants)
            assembler.AddConstant(c);
        std::vector<uint32_t> tokens;
        std::string error;
        EXPECT_TRUE(assembler.Assemble(rows, &tokens, &error)) << error;
        return tokens;
    }
};

TEST_F(GLSLBinding, ArrayElementsAreFoundByTheirNames)
{
    qo_test::CtabConstant bones;
    bones.name = "Bones";
    bones.registerIndex = 10;
    bones.registerCount = 60;
    bones.parameterClass = 3; // matrix columns: 20 float4x3, 3 registers each
    bones.rows = 4;
    bones.columns = 3;
    bones.elements = 20;
    Stage vs, ps;
    const std::string vsRows = "vs_2_0\ndcl_position v0\ndcl_texcoord0 v1\nmova a0.x, v1.x\nmov oT0, c[a0.x + 10]\nmov oPos, v0";
    vs.tokens = WithConstants(vsRows, {bones});
    ps.tokens = qo_test::AssembleShader(kPassThroughPS);
    const GLuint program = Link(&vs, vsRows, &ps, kPassThroughPS);
    ASSERT_NE(program, 0u);
    UniformMap map;
    map["stale"] = UniformMapping();
    QEL::RebuildGLSLUniformMap(program, vs.table.table, &map, false);
    ASSERT_EQ(map.size(), 60u);
    for (int k = 0; k < 60; ++k) {
        const std::string name = k == 0 ? "Bones" : "Bones[" + std::to_string(k) + "]";
        ASSERT_EQ(map.count(name), 1u) << name;
        const UniformMapping& m = map.at(name);
        EXPECT_EQ(m.registerNumber, uint32_t(10 + k));
        EXPECT_EQ(m.registerSet, 2);
        EXPECT_EQ(m.location, glGetUniformLocation(program, name.c_str()));
        EXPECT_FALSE(m.pixelShader);
        EXPECT_TRUE(m.pending);
    }
}

TEST(UniformMapSendOrder, RunsHoldConsecutiveElementsOfOneArrayOnConsecutiveRegistersOfOneStageAndKind)
{
    struct Entry {
        const char* name;
        uint32_t reg;
        int set;
        bool pixel;
    };
    // Lexical order puts "vs_c[10]" before "vs_c[2]"; the runs follow the element numbers.
    const Entry entries[] = {
        {"vs_c[0]", 0, 2, false},   {"vs_c[1]", 1, 2, false},  {"vs_c[2]", 2, 2, false},  {"vs_c[10]", 10, 2, false},
        {"vs_c[11]", 11, 2, false}, {"Bones", 20, 2, false},   {"Bones[1]", 21, 2, false}, {"Bones[2]", 23, 2, false},
        {"ps_c[0]", 0, 2, true},    {"ps_c[1]", 1, 2, true},   {"vs_i[0]", 0, 1, false},   {"vs_i[1]", 1, 1, false},
        {"Tint", 5, 2, true},       {"Odd[x]", 6, 2, false},   {"Odd[7]", 7, 2, false},
    };
    // Each run as its names, in send order.
    const std::set<std::vector<std::string>> expected = {
        {"vs_c[0]", "vs_c[1]", "vs_c[2]"}, {"vs_c[10]", "vs_c[11]"}, {"Bones", "Bones[1]"}, {"Bones[2]"},
        {"ps_c[0]", "ps_c[1]"},            {"vs_i[0]", "vs_i[1]"},   {"Tint"},              {"Odd[x]"},
        {"Odd[7]"},
    };
    UniformMap map;
    for (const Entry& e : entries) {
        UniformMapping& m = map[e.name];
        m.registerNumber = e.reg;
        m.registerSet = e.set;
        m.pixelShader = e.pixel;
    }
    const auto runs = [](UniformMap& m) {
        std::map<const UniformMapping*, std::string> names;
        for (auto& [name, mapping] : m)
            names[&mapping] = name;
        std::set<std::vector<std::string>> found;
        const auto& order = m.SendOrder();
        for (size_t i = 0; i < order.size(); i += std::max<size_t>(order[i].runLength, 1)) {
            EXPECT_NE(order[i].runLength, 0u) << names[order[i].mapping] << " starts no run";
            std::vector<std::string> run;
            for (size_t k = i; k < i + order[i].runLength && k < order.size(); ++k)
                run.push_back(names[order[k].mapping]);
            found.insert(run);
        }
        EXPECT_EQ(order.size(), m.size());
        return found;
    };
    EXPECT_EQ(runs(map), expected);
    // A copy makes its own order, of its own mappings; an insertion joins the run it continues.
    UniformMap copy = map;
    copy["vs_c[3]"].registerNumber = 3;
    copy["vs_c[3]"].registerSet = 2;
    std::set<std::vector<std::string>> grown = expected;
    grown.erase({"vs_c[0]", "vs_c[1]", "vs_c[2]"});
    grown.insert({"vs_c[0]", "vs_c[1]", "vs_c[2]", "vs_c[3]"});
    EXPECT_EQ(runs(copy), grown);
    EXPECT_EQ(runs(map), expected);
}

TEST_F(GLSLBinding, ANameBothStagesUseKeepsOneUniformPerStage)
{
    DrawSetup s;
    // Both constant tables name their constant "k0"; the vertex one is c0
    // through the table of the setup, the pixel one c0 through the constants.
    s.vs = "vs_2_0\ndcl_position v0\nmov oPos, v0\nmov oT0, c0";
    s.ps = "ps_2_0\ndcl t0\nadd oC0, t0, c0";
    s.table = {{0, 1}};
    s.constants = {{0, {0.5f, 0.25f, 0.125f, 1}}};
    // The vertex bank's c0 stays zero: the sum is the pixel value alone, which
    // a shared uniform set from both banks could not give.
    const Float4 p = RenderGLSL(s);
    EXPECT_TRUE(qo_test::NearlyEqual(p, {0.5f, 0.25f, 0.125f, 1}, 1e-6f)) << qo_test::ToString(p);

    Stage vs, ps;
    vs.tokens = AssembleStage(s.vs, s.table, {});
    ps.tokens = AssembleStage(s.ps, {}, s.constants);
    const GLuint program = Link(&vs, s.vs, &ps, s.ps);
    ASSERT_NE(program, 0u);
    UniformMap map;
    QEL::RebuildGLSLUniformMap(program, vs.table.table, &map, false);
    QEL::MapGLSLUniforms(program, ps.table.table, &map, true);
    ASSERT_EQ(map.size(), 2u);
    EXPECT_FALSE(map.at("k0").pixelShader);
    EXPECT_TRUE(map.at("k0_ps").pixelShader);
    EXPECT_NE(map.at("k0").location, map.at("k0_ps").location);
}

TEST_F(GLSLBinding, VertexSamplersTakeTheHighestFreeUnits)
{
    const std::string vsRows = "vs_3_0\ndcl_position v0\ndcl_position o0\ndcl_texcoord0 o1\ndcl_2d s0\ndcl_2d s1\ntexldl r0, v0, s0\ntexldl r1, v0, s1\nadd o1, r0, r1\nmov o0, v0";
    const std::string psRows = "ps_3_0\ndcl_texcoord0 v0\ndcl_2d s0\ndcl_2d s2\ntexld r0, v0, s0\ntexld r1, v0, s2\nadd r0, r0, r1\nadd oC0, r0, v0";
    Stage vs, ps;
    vs.tokens = AssembleStage(vsRows, {}, {}, {{"Base", 0}, {"Detail", 1}}); // "Base" names a sampler of each stage
    ps.tokens = AssembleStage(psRows, {}, {}, {{"Base", 0}, {"Glow", 2}});
    const GLuint program = Link(&vs, vsRows, &ps, psRows);
    ASSERT_NE(program, 0u);
    glUseProgram(program);
    int units[4];
    QEL::BindGLSLSamplers(program, vs.table.table, ps.table.table, units);
    EXPECT_EQ(units[0], 15);
    EXPECT_EQ(units[1], 14);
    EXPECT_EQ(units[2], -1);
    EXPECT_EQ(units[3], -1);
    QEL::BindGLSLPixelSamplers(program, ps.table.table);
    auto unitOf = [&](const char* name) {
        GLint value = -1;
        glGetUniformiv(program, glGetUniformLocation(program, name), &value);
        return value;
    };
    EXPECT_EQ(unitOf("Base_s0"), 15);
    EXPECT_EQ(unitOf("Detail_s1"), 14);
    EXPECT_EQ(unitOf("Base_ps_s0"), 0);
    EXPECT_EQ(unitOf("Glow_ps_s2"), 2);

    // A pixel table that names all sixteen samplers leaves no unit.
    std::vector<std::pair<std::string, int>> all;
    for (int i = 0; i < 16; ++i)
        all.emplace_back("S" + std::to_string(i), i);
    Stage full;
    full.tokens = AssembleStage(psRows, {}, {}, all);
    Table fullTable;
    ASSERT_EQ(QEL::GetShaderConstantTable(full.tokens.data(), full.tokens.size(), &fullTable.table), S_OK);
    QEL::BindGLSLSamplers(program, vs.table.table, fullTable.table, units);
    EXPECT_EQ(units[0], -1);
    EXPECT_EQ(units[1], -1);
    glUseProgram(0);
}

TEST_F(GLSLBinding, AttributesWindowFlipAndBuffers)
{
    const std::string vsRows = "vs_2_0\ndcl_position v0\ndcl_color0 v3\ndcl_normal v5\nmov oPos, v0\nadd oT0, v3, v5";
    Stage vs, ps;
    vs.tokens = AssembleStage(vsRows, {}, {});
    ps.tokens = qo_test::AssembleShader(kPassThroughPS);
    const GLuint program = Link(&vs, vsRows, &ps, kPassThroughPS);
    ASSERT_NE(program, 0u);
    std::set<ShaderAttribBinding> bindings = {{7, 7, 7}};
    QEL::BindGLSLAttributes(program, {{0, 0, 0}, {10, 0, 3}, {3, 0, 5}}, &bindings);
    ASSERT_EQ(bindings.size(), 2u); // gl_Vertex has no generic location
    EXPECT_EQ(bindings.begin()->usage, 3);
    EXPECT_EQ(bindings.begin()->index, glGetAttribLocation(program, "v5"));
    EXPECT_EQ(std::next(bindings.begin())->usage, 10);
    EXPECT_EQ(std::next(bindings.begin())->index, glGetAttribLocation(program, "v3"));

    // No vPos: no window flip and nothing set; no bindable uniforms here.
    glUseProgram(program);
    QEL::SetGLSLWindowFlip(program, 480);
    glUseProgram(0);
    EXPECT_EQ(gl.TakeGLError(), "");
    uint32_t vertexBuffer = 1, pixelBuffer = 1;
    QEL::CreateGLSLUniformBuffers(&vertexBuffer, &pixelBuffer);
    EXPECT_EQ(vertexBuffer, 0u);
    EXPECT_EQ(pixelBuffer, 0u);
}

// Instructions and registers both paths run, drawn by each path that can
// express them here (ARB programs have no branches, derivatives or generic
// varyings; their loops run as copies of the body).
TEST_F(GLSLRender, InstructionsAndRegistersDrawTheirDirect3DValuesOnBothPaths)
{
    qo_test::Quad quad;
    quad.attributes[0] = quad.position;
    quad.attributes[1] = Same({0.1f, 0.2f, 0.4f, 1});
    const char* const passPS = "ps_2_0\ndcl t0\nmov oC0, t0";
    // Stage 0 reads green (0, 1, 0, 1), the perturbation; stage 1 starts on red.
    const Texture plain{0, GL_TEXTURE_2D, texture2D, 2, 2};
    const Texture plainOn1{1, GL_TEXTURE_2D, texture2D, 2, 2};
    qo_test::Quad bumpQuad;
    bumpQuad.texCoords[0] = Same({0.75f, 0.25f, 0, 1});
    bumpQuad.texCoords[1] = Same({0.25f, 0.25f, 0, 1});
    // A depth texture holding 0.6: the device stores Direct3D's z as it is.
    const Texture depthMap{0, GL_TEXTURE_2D, gl.MakeDepthTexture2D(2, 2, {0.6f, 0.6f, 0.6f, 0.6f}), 2, 2};
    const QELSamplerTypeKey depthKey = QEL::SetSamplerType(0, 5, QEL::AllSamplerTypesMask());
    const char* const depthRows = "ps_2_0\ndcl t0\ndcl_2d s0\ntexld r0, t0, s0\nmov oC0, r0";
    const Texture plainOn2{2, GL_TEXTURE_2D, texture2D, 2, 2};
    qo_test::Quad projectedBumpQuad = bumpQuad;
    projectedBumpQuad.texCoords[1] = Same({0.75f, 0.6f, 0, 3});
    qo_test::Quad chainQuad = bumpQuad;
    chainQuad.texCoords[2] = Same({0.25f, 0.75f, 0, 1});
    qo_test::Quad bumpQuad2 = bumpQuad;
    bumpQuad2.texCoords[1] = Same({1.5f, 0.5f, 2, 9});
    struct PathRow {
        Row row;
        bool arb = true;
        bool glsl = true;
    };
    const PathRow rows[] = {
        {{"ps_1_1 cnd picks the second source where r0.a is above one half",
             DrawSetup().PS("ps_1_1\ndef c0, 0.1, 0.2, 0.3, 0.7\ndef c1, 0.1, 0.2, 0.3, 0.4\ndef c2, 0.5, 0.6, 0.7, 0.8\nmov r0, c0\ncnd r0, r0.a, c1, c2"), {0.1f, 0.2f, 0.3f, 0.4f}}},
        {{"ps_1_1 cnd picks the third source at or below one half",
             DrawSetup().PS("ps_1_1\ndef c0, 0.1, 0.2, 0.3, 0.5\ndef c1, 0.1, 0.2, 0.3, 0.4\ndef c2, 0.5, 0.6, 0.7, 0.8\nmov r0, c0\ncnd r0, r0.a, c1, c2"), {0.5f, 0.6f, 0.7f, 0.8f}}},
        {{"ps_1_1 cnd co-issued on the alpha pipe compares r0.a with one half",
             DrawSetup().PS("ps_1_1\ndef c0, 0.1, 0.2, 0.3, 0.7\ndef c1, 0.4, 0.5, 0.6, 0.8\ndef c2, -0.4, -0.5, -0.6, -0.8\nmov r0, c0\n"
                            "mov r0.rgb, c0\n+cnd r0.a, r0.a, c1, c2"),
             {0.1f, 0.2f, 0.3f, 0.8f}}},
        {{"ps_1_1 cnd co-issued on the colour pipe reads r0.a from before the pair",
             DrawSetup().PS("ps_1_1\ndef c0, 0.1, 0.2, 0.3, 0.7\ndef c1, 0.4, 0.5, 0.6, 0.8\ndef c2, -0.4, -0.5, -0.6, 0.2\nmov r0, c0\n"
                            "mov r0.a, c2\n+cnd r0.rgb, r0.a, c1, c2"),
             {0.4f, 0.5f, 0.6f, 0.2f}}},
        {{"ps_2_0 a one-component write takes that component of the source",
             DrawSetup().PS("ps_2_0\ndef c0, 0.1, 0.2, 0.3, 0.4\ndef c1, 0, 0, 0, 0\nmov r0, c1\nmov r0.w, c0\nmov r0.y, c0\ncmp r0.z, c1, c0, c1\nmov oC0, r0"),
             {0, 0.2f, 0.3f, 0.4f}}},
        {{"ps_2_0 complement source", DrawSetup().PS("ps_2_0\ndef c0, 0.25, 1, -1, 0\nmov r0, 1-c0\nmov oC0, r0"), {0.75f, 0, 2, 1}}},
        {{"vs_2_0 oFog reaches the pixel shader's fog input",
             DrawSetup().VS("vs_2_0\ndcl_position v0\ndef c0, 0, 0.375, 0, 0\nmov oPos, v0\nmov oFog, c0.y").PS("ps_3_0\ndcl_fog v0\nmov oC0, v0.x").With(quad),
             {0.375f, 0.375f, 0.375f, 0.375f}}},
        {{"vs_2_0 sgn with its scratch registers",
             DrawSetup().VS("vs_2_0\ndcl_position v0\ndef c0, -2, 0, 3, -0.5\nmov oPos, v0\nsgn r0, c0, r1, r2\nmov oT0, r0").PS(passPS).With(quad), {-1, 0, 1, -1}}},
        {{"vs_2_0 lit, dst and crs",
             DrawSetup().VS("vs_2_0\ndcl_position v0\ndef c0, 0.5, 0.25, 0, 2\ndef c1, 9, 2, 3, 9\ndef c2, 9, 4, 9, 5\ndef c3, 1, 0, 0, 0\ndef c4, 0, 1, 0, 0\n"
                            "mov oPos, v0\nlit r0, c0\ndst r1, c1, c2\ncrs r2.xyz, c3, c4\nmov r0.w, r2.z\nadd r0.x, r0.x, r1.y\nmov oT0, r0").PS(passPS).With(quad),
             {9, 0.5f, 0.0625f, 1}}},
        {{"vs_2_0 rep with a defi count",
             DrawSetup().VS("vs_2_0\ndcl_position v0\ndefi i0, 3, 0, 0, 0\ndef c0, 0.25, 0.5, 1, 0\ndef c1, 0, 0, 0, 0\nmov oPos, v0\nmov r0, c1\n"
                            "rep i0\nadd r0, r0, c0\nendrep\nmov oT0, r0").PS(passPS).With(quad),
             {0.75f, 1.5f, 3, 0}}},
        {{"ps_3_0 loop addresses constants through aL, with a rep nested inside",
             DrawSetup().PS("ps_3_0\ndefi i0, 3, 1, 2, 0\ndefi i1, 2, 0, 0, 0\ndef c0, 0, 0, 0, 0\ndef c1, 1, 0, 0, 0\ndef c2, 9, 9, 9, 9\n"
                            "def c3, 0, 1, 0, 0\ndef c4, 9, 9, 9, 9\ndef c5, 0, 0, 1, 0\ndef c6, 0.5, 0, 0, 0\nmov r0, c0\n"
                            "loop aL, i0\nadd r0, r0, c0[aL]\nrep i1\nadd r0.w, r0.w, c6.x\nendrep\nendloop\nmov oC0, r0"),
             {1, 1, 1, 3}}},
        {{"ps_3_0 break_ge leaves the loop", DrawSetup().PS("ps_3_0\ndefi i0, 10, 0, 1, 0\ndef c0, 1, 0, 0, 3\ndef c1, 0, 0, 0, 0\nmov r0, c1\n"
                                                         "loop aL, i0\nbreak_ge r0.x, c0.w\nadd r0, r0, c0\nendloop\nmov oC0, r0"),
             {3, 0, 0, 9}}, false},
        {{"ps_3_0 nested if", DrawSetup().PS("ps_3_0\ndef c0, 1, 2, 0, 0\nmov r0, c0.z\nif_gt c0.y, c0.x\nif_lt c0.y, c0.x\nmov r0.x, c0.x\nelse\nmov r0.y, c0.y\nendif\nmov r0.w, c0.x\nendif\nmov oC0, r0"),
             {0, 2, 0, 1}}, false},
        {{"ps_3_0 texldd samples with the gradients given",
             DrawSetup().PS("ps_3_0\ndcl_texcoord0 v0\ndcl_2d s0\ndef c0, 0, 0, 0, 0\ntexldd r0, v0, s0, c0, c0\nmov oC0, r0").Textures({plain}).With(WithTexCoord({0.75f, 0.25f, 0, 1})),
             {0, 1, 0, 1}}, false},
        {{"ps_3_0 dsx and dsy of the window position", DrawSetup().PS("ps_3_0\ndcl vPos.xy\ndsx r0, vPos\ndsy r1, vPos\nmov r0.zw, r1.xxxy\nmov oC0, r0"),
             {1, 0, 0, 1}}, false},
        {{"vs_3_0 normal and tangent outputs reach the pixel shader by usage",
             DrawSetup().VS("vs_3_0\ndcl_position v0\ndcl_texcoord0 v1\ndcl_position o0\ndcl_tangent2 o1\ndcl_normal o3\ndef c0, 1, 2, 3, 4\nmov o0, v0\nmov o3, v1\nmov o1, c0")
                 .PS("ps_3_0\ndef c0, 1, 0, 0, 0\ndcl_normal v2\ndcl_tangent2 v0\nmad oC0, v0, c0.x, v2").With(quad),
             {1.1f, 2.2f, 3.4f, 5}}, false},
        {{"vs_3_0 normal, tangent, binormal and position1 outputs reach the pixel shader by usage",
             DrawSetup().VS("vs_3_0\ndcl_position v0\ndcl_texcoord0 v1\ndcl_position o0\ndcl_tangent o1\ndcl_normal o3\ndcl_binormal o4\ndcl_position1 o5\n"
                            "dcl_texcoord0 o6\ndef c0, 1, 2, 3, 4\nmov o0, v0\nmov o3, v1\nmov o1, c0\nmov o4, c0.x\nmov o5, c0.y\nmov o6, c0.z")
                 .PS("ps_3_0\ndcl_normal v2\ndcl_tangent v0\ndcl_binormal v3\ndcl_position1 v4\ndcl_texcoord0 v5\nadd r0, v0, v2\nadd r0, r0, v3\nadd r0, r0, v4\nadd oC0, r0, v5")
                 .With(quad),
             {7.1f, 8.2f, 9.4f, 11}}},
        {{"ps_1_1 texbem offsets the coordinate by the matrix times the perturbation",
             DrawSetup().PS("ps_1_1\ntex t0\ntexbem t1, t0\nmov r0, t1").Textures({plain, plainOn1}).Bump(1, {0, 0, 0.5f, 0, 0, 0}).With(bumpQuad), {0, 1, 0, 1}}},
        {{"ps_1_1 texbem with a zero matrix reads the coordinate as it stands",
             DrawSetup().PS("ps_1_1\ntex t0\ntexbem t1, t0\nmov r0, t1").Textures({plain, plainOn1}).Bump(1, {0, 0, 0, 0, 0, 0}).With(bumpQuad), {1, 0, 0, 1}}},
        {{"ps_1_1 texbeml scales by the perturbation's blue",
             DrawSetup().PS("ps_1_1\ntex t0\ntexbeml t1, t0\nmov r0, t1").Textures({plain, plainOn1}).Bump(1, {0, 0, 0.5f, 0, 0.5f, 0.25f}).With(bumpQuad),
             {0, 0.25f, 0, 0.25f}}},
        // The stage's coordinate reaches the shader divided, and is offset
        // there: (0.75, 0.6) / 3 + (0.5·1, 0) = (0.75, 0.2), green. Dividing
        // the offset coordinate, (0.75 + 0.5, 0.6) / 3, reads red.
        {{"ps_1_1 texbem of a projected stage offsets the divided coordinate",
             DrawSetup().PS("ps_1_1\ntex t0\ntexbem t1, t0\nmov r0, t1").PSFlags(kQELFlagProjectedStage << 1).Textures({plain, plainOn1})
                 .Bump(1, {0, 0, 0.5f, 0, 0, 0}).With(projectedBumpQuad),
             {0, 1, 0, 1}}},
        // t1 reads red, unperturbed; stage 2 moves right by t1's red onto white
        // (t0's green would leave it on blue).
        {{"ps_1_1 texbem after texbem is perturbed by the first one's result",
             DrawSetup().PS("ps_1_1\ntex t0\ntexbem t1, t0\ntexbem t2, t1\nmov r0, t2").Textures({plain, plainOn1, plainOn2})
                 .Bump(1, {0, 0, 0, 0, 0, 0}).Bump(2, {0.5f, 0, 0, 0, 0, 0}).With(chainQuad),
             {1, 1, 1, 1}}},
        {{"ps_1_1 tex of a projected stage divides by w",
             DrawSetup().PS("ps_1_1\ntex t0\nmov r0, t0").PSFlags(kQELFlagProjectedStage).Textures({plain}).With(WithTexCoord({1.5f, 0.5f, 7, 2})), {0, 1, 0, 1}}},
        {{"ps_1_3 tex of a stage projected by its third coordinate divides by z",
             DrawSetup().PS("ps_1_3\ntex t0\ntex t1\nmov r0, t1").PSFlags((kQELFlagProjectedStage | kQELFlagProjectedByZ) << 1).Textures({plain, plainOn1})
                 .With(bumpQuad2), {0, 1, 0, 1}}},
        {{"ps_2_0 texld of a depth texture in front of the stored depth gives 1",
             DrawSetup().PS(depthRows).PSKey(depthKey).Textures({depthMap}).With(WithTexCoord({0.5f, 0.5f, 0.5f, 1})), {1, 1, 1, 1}}},
        {{"ps_2_0 texld of a depth texture behind the stored depth gives 0",
             DrawSetup().PS(depthRows).PSKey(depthKey).Textures({depthMap}).With(WithTexCoord({0.5f, 0.5f, 0.7f, 1})), {0, 0, 0, 0}}},
        {{"ps_2_0 texldp of a depth texture compares z / w",
             DrawSetup().PS("ps_2_0\ndcl t0\ndcl_2d s0\ntexldp r0, t0, s0\nmov oC0, r0").PSKey(depthKey).Textures({depthMap}).With(WithTexCoord({1, 1, 1.0f, 2})),
             {1, 1, 1, 1}}},
        {{"ps_2_0 texldp of a depth texture behind",
             DrawSetup().PS("ps_2_0\ndcl t0\ndcl_2d s0\ntexldp r0, t0, s0\nmov oC0, r0").PSKey(depthKey).Textures({depthMap}).With(WithTexCoord({1, 1, 1.4f, 2})),
             {0, 0, 0, 0}}},
        {{"vs_2_0 call, callnz and if on defb registers",
             DrawSetup().VS("vs_2_0\ndcl_position v0\ndefb b0, true\ndefb b1, false\ndef c0, 1, 0, 0, 0\ndef c1, 0, 1, 0, 0\ndef c2, 0, 0, 0, 0\n"
                            "mov oPos, v0\nmov r0, c2\ncall l0\ncallnz l1, b1\ncallnz l1, !b1\nif b0\nadd r0.z, r0.z, c0.x\nelse\nadd r0.z, r0.z, c1.y\nendif\n"
                            "if !b0\nadd r0.w, r0.w, c0.x\nendif\nmov oT0, r0\nret\nlabel l0\nadd r0, r0, c0\nret\nlabel l1\nadd r0, r0, c1\nret")
                 .PS(passPS).With(quad),
             {1, 1, 1, 0}}},
        {{"ps_1_4 bem offsets by the stage's bump-environment matrix",
             DrawSetup().PS("ps_1_4\ndef c0, 0.25, 0.5, 0, 1\ndef c1, 0.5, 0.25, 0, 0\nmov r0, c0\nbem r0.xy, c0, c1").Bump(0, {0.5f, 0.25f, 1, 0.125f, 0, 0}),
             // x = 0.25 + 0.5·0.5 + 1·0.25, y = 0.5 + 0.25·0.5 + 0.125·0.25
             {0.75f, 0.65625f, 0, 1}}},
        {{"ps_3_0 setp_gt and a predicated add write where the predicate holds",
             DrawSetup().PS("ps_3_0\ndef c0, 1, 2, 3, 4\ndef c1, 2, 2, 2, 2\ndef c2, 10, 10, 10, 10\nmov r0, c0\nsetp_gt p0, c0, c1.x\n(p0) add r0, r0, c2\nmov oC0, r0"),
             {1, 2, 13, 14}}, false},
        {{"ps_3_0 a negated, swizzled predicate picks each written component's test",
             DrawSetup().PS("ps_3_0\ndef c0, 1, 2, 3, 4\ndef c1, 2, 2, 2, 2\ndef c2, 10, 10, 10, 10\nmov r0, c0\nsetp_lt p0, c0, c1.x\n(!p0.yxwz) mov r0.xyz, c2\nmov oC0, r0"),
             {10, 2, 10, 4}}, false},
        {{"ps_3_0 if p0.x and if !p0.x",
             DrawSetup().PS("ps_3_0\ndef c0, 1, 2, 3, 4\ndef c1, 2, 2, 2, 2\ndef c2, 10, 10, 10, 10\nmov r0, c0\nsetp_eq p0.x, c0.x, c1.x\nsetp_eq p0.y, c1.x, c1.y\n"
                            "if p0.x\nmov r0.x, c2.x\nendif\nif !p0.x\nmov r0.y, c2.y\nendif\nif p0.y\nmov r0.z, c2.z\nendif\nmov oC0, r0"),
             {1, 10, 10, 4}}, false},
        {{"ps_3_0 breakp leaves the loop once setp_ge holds",
             DrawSetup().PS("ps_3_0\ndefi i0, 10, 0, 1, 0\ndef c0, 1, 0, 0, 1\ndef c1, 3, 0, 0, 0\ndef c2, 0, 0, 0, 0\nmov r0, c2\n"
                            "loop aL, i0\nsetp_ge p0.x, r0.x, c1.x\nbreakp p0.x\nadd r0, r0, c0\nendloop\nmov oC0, r0"),
             {3, 0, 0, 3}}, false},
        {{"vs_2_x callnz on a predicate component, plain and negated",
             DrawSetup().VS("vs_2_x\ndcl_position v0\ndef c0, 1, 0, 0, 0\ndef c1, 0, 0, 0, 0\ndef c2, 0, 1, 0, 0\nmov oPos, v0\nmov r0, c1\nsetp_gt p0, c0, c1\n"
                            "callnz l0, p0.x\ncallnz l1, p0.y\ncallnz l1, !p0.z\nmov oT0, r0\nret\nlabel l0\nadd r0, r0, c0\nret\nlabel l1\nadd r0, r0, c2\nret")
                 .PS(passPS).With(quad),
             {1, 1, 0, 0}}, false},
        {{"ps_3_0 a predicated texkill kills where a tested component whose predicate holds is negative",
             DrawSetup().PS("ps_3_0\ndcl_texcoord0 v0\ndef c0, 1, 2, 3, 4\ndef c1, 0, 1, 0, 0\nsetp_gt p0, c1, c1.x\n(p0) texkill v0\nmov oC0, c0")
                 .With(WithTexCoord({0.5f, -0.25f, 0.25f, 1})),
             {-9, -9, -9, -9}}, false},
        {{"ps_3_0 a predicated texkill keeps a pixel whose negative components have a false predicate",
             DrawSetup().PS("ps_3_0\ndcl_texcoord0 v0\ndef c0, 1, 2, 3, 4\ndef c1, 0, 1, 0, 0\nsetp_gt p0, c1, c1.x\n(!p0) texkill v0\nmov oC0, c0")
                 .With(WithTexCoord({0.5f, -0.25f, 0.25f, 1})),
             {1, 2, 3, 4}}, false},
        {{"ps_2_0 texkill of a negative w kills", DrawSetup().PS("ps_2_0\ndcl t0\ndef c0, 1, 2, 3, 4\ntexkill t0\nmov oC0, c0").With(WithTexCoord({0.5f, 0, 0.25f, -1})), {-9, -9, -9, -9}}},
        {{"ps_1_4 texkill ignores w", DrawSetup().PS("ps_1_4\ndef c0, 0.25, 0.5, 0.75, 1\ntexcrd r1, t0\ntexkill r1\nmov r0, c0").With(WithTexCoord({0.5f, 0, 0.25f, -1})), {0.25f, 0.5f, 0.75f, 1}}},
        // The colour a ps 1.x shader leaves is clamped to [0, 1] as well: c · 0.25 + 0.5 shows [-1, 1].
        {{"ps_1_1 def constants read clamped to [-1, 1]", DrawSetup().PS("ps_1_1\ndef c0, 2, -3, 0.5, 1.5\ndef c1, 0.25, 0.25, 0.25, 0.25\ndef c2, 0.5, 0.5, 0.5, 0.5\nmad r0, c0, c1, c2"),
             {0.75f, 0.25f, 0.625f, 0.75f}}},
        {{"ps_1_4 constants the application sets read clamped, negated after clamping",
             DrawSetup().PS("ps_1_4\nmad r0, -c3, c4, c5").Constants({{3, {4, -0.25f, -7, 0.75f}}, {4, {0.25f, 0.25f, 0.25f, 0.25f}}, {5, {0.5f, 0.5f, 0.5f, 0.5f}}}),
             {0.25f, 0.5625f, 0.75f, 0.3125f}}},
        {{"ps_1_1 colour leaves clamped to [0, 1]", DrawSetup().PS("ps_1_1\ndef c0, 0.5, 0.5, 0.5, 0.5\nadd_x4 r0, c0, c0\nsub r0.a, -c0, c0"), {1, 1, 1, 0}}},
        {{"ps_2_0 colour leaves unclamped", DrawSetup().PS("ps_2_0\ndef c0, 0.5, 0.5, 0.5, 0.5\nadd r0, c0, c0\nadd r0, r0, r0\nsub r0.w, -c0, c0\nmov oC0, r0"), {2, 2, 2, -1}}},
        {{"ps_2_0 constants are not clamped", DrawSetup().PS("ps_2_0\ndef c0, 2, -3, 0.5, 1.5\nmov oC0, c0"), {2, -3, 0.5f, 1.5f}}},
        // def values read as the IEEE values they are.
        {{"ps_2_0 def of infinities: rcp gives zero, the sign survives",
             DrawSetup().PS("ps_2_0\ndef c0, inf, -inf, 1, 2\nrcp r0.x, c0.x\nrcp r0.y, c0.y\nmin r0.z, c0.x, c0.z\nmax r0.w, c0.y, c0.w\nmov oC0, r0"), {0, 0, 1, 2}}},
        {{"ps_2_0 def of a tiny value keeps it", DrawSetup().PS("ps_2_0\ndef c0, 1e-7, 3e-9, 1e7, 0\nmul r0.x, c0.x, c0.z\nmul r0.y, c0.y, c0.z\nmov r0.zw, c0.w\nmov oC0, r0"),
             {1, 0.03f, 0, 0}, 1e-5f}},
        {{"vs_2_0 def of an infinity: rcp gives zero", DrawSetup().VS("vs_2_0\ndcl_position v0\ndef c0, -inf, 0.5, 0, 1\nmov oPos, v0\nrcp r0.x, c0.x\nmov r0.yzw, c0.yyw\nmov oT0, r0").PS(passPS).With(quad),
             {0, 0.5f, 1, 1}}},
        {{"ps_2_0 def of a NaN: cmp takes its third source", DrawSetup().PS("ps_2_0\ndef c0, nan, 0, 0.25, 0.75\ncmp r0, c0.x, c0.z, c0.w\nmov oC0, r0"),
             {0.75f, 0.75f, 0.75f, 0.75f}}, false},
        {{"ps_3_0 loop counted from the integer limit runs its turns",
             DrawSetup().PS("ps_3_0\ndefi i0, 3, 2147483647, 2147483647, 0\ndef c0, 0, 0, 0, 0\ndef c1, 0.25, 0.5, 0, 1\nmov r0, c0\nloop aL, i0\nadd r0, r0, c1\nendloop\nmov oC0, r0"),
             {0.75f, 1.5f, 0, 3}}},
        {{"ps_1_1 texkill ignores w", DrawSetup().PS("ps_1_1\ndef c0, 0.25, 0.5, 0.75, 1\ntexkill t0\nmov r0, c0").With(WithTexCoord({0.5f, 0, 0.25f, -1})), {0.25f, 0.5f, 0.75f, 1}}},
        {{"ps_1_1 texkill of a negative z kills", DrawSetup().PS("ps_1_1\ndef c0, 0.25, 0.5, 0.75, 1\ntexkill t0\nmov r0, c0").With(WithTexCoord({0.5f, 0, -0.25f, 1})), {-9, -9, -9, -9}}},
    };
    for (const PathRow& path : rows) {
        if (path.arb) {
            SCOPED_TRACE("ARB");
            Check(path.row, RenderARB(path.row.setup));
        }
        if (path.glsl) {
            SCOPED_TRACE("GLSL");
            Check(path.row, RenderGLSL(path.row.setup));
        }
    }
}

// The ps 1.x texture-matrix and register-read instructions: the source
// texture on stage 0 holds the vector the rows of texture coordinates 1-3
// multiply.
TEST_F(GLSLRender, TextureMatrixInstructionsSampleWithTheComputedCoordinate)
{
    const char* const vs = "vs_2_0\ndcl_position v0\ndcl_texcoord0 v1\ndcl_texcoord1 v2\ndcl_texcoord2 v3\ndcl_texcoord3 v4\n"
                           "mov oPos, v0\nmov oT0, v1\nmov oT1, v2\nmov oT2, v3\nmov oT3, v4";
    const struct {
        const char* name;
        const char* ps;
        Float4 source;
        std::vector<Float4> rows;
        Texture looked;
        Float4 expected;
        bool arb;
    } cases[] = {
        // t0 = (0.75, 0.25, 0); the rows pick x and y, a 2D lookup.
        {"ps_1_1 texm3x2tex", "ps_1_1\ntex t0\ntexm3x2pad t1, t0\ntexm3x2tex t2, t0\nmov r0, t2", {0.75f, 0.25f, 0, 1},
            {{1, 0, 0, 1}, {0, 1, 0, 1}}, {2, GL_TEXTURE_2D, texture2D, 2, 2}, {0, 1, 0, 1}, true},
        // t0 = (0.2, 0.1, 0.9); the rows swap x and z: the +x face of the cube.
        {"ps_1_2 texm3x3tex", "ps_1_2\ntex t0\ntexm3x3pad t1, t0\ntexm3x3pad t2, t0\ntexm3x3tex t3, t0\nmov r0, t3", {0.2f, 0.1f, 0.9f, 1},
            {{0, 0, 1, 1}, {0, 1, 0, 1}, {1, 0, 0, 1}}, {3, GL_TEXTURE_CUBE_MAP, cube, 1, 1}, {0.1f, 0, 0, 1}, true},
        {"ps_1_3 texm3x3 gives the product", "ps_1_3\ntex t0\ntexm3x3pad t1, t0\ntexm3x3pad t2, t0\ntexm3x3 t3, t0\nmov r0, t3", {0.2f, 0.1f, 0.9f, 1},
            {{0, 0, 1, 1}, {0, 1, 0, 1}, {1, 0, 0, 1}}, {3, GL_TEXTURE_CUBE_MAP, cube, 1, 1}, {0.9f, 0.1f, 0.2f, 1}, true},
        // The eye (0, 0, 1) in the rows' w, reflected about the normal (1, 0, 0) of the product: (-0, 0, -1), the -z face.
        {"ps_1_1 texm3x3vspec", "ps_1_1\ntex t0\ntexm3x3pad t1, t0\ntexm3x3pad t2, t0\ntexm3x3vspec t3, t0\nmov r0, t3", {0, 0, 1, 1},
            {{0, 0, 1, 0}, {0, 1, 0, 0}, {1, 0, 0, 1}}, {3, GL_TEXTURE_CUBE_MAP, cube, 1, 1}, {0.6f, 0, 0, 1}, true},
        // texreg2ar reads (a, r) of t0 = (0.25, 0, 0, 0.75): the top-right texel.
        {"ps_1_1 texreg2ar", "ps_1_1\ntex t0\ntexreg2ar t1, t0\nmov r0, t1", {0.25f, 0, 0, 0.75f}, {{0, 0, 0, 1}}, {1, GL_TEXTURE_2D, texture2D, 2, 2},
            {0, 1, 0, 1}, false},
        {"ps_1_2 texdp3", "ps_1_2\ntex t0\ntexdp3 t1, t0\nmov r0, t1", {0.25f, 0.5f, 0.75f, 1}, {{0.4f, 0.2f, 0.2f, 1}}, {1, GL_TEXTURE_2D, texture2D, 2, 2},
            {0.35f, 0.35f, 0.35f, 0.35f}, false},
    };
    for (const auto& c : cases) {
        qo_test::Quad quad;
        quad.attributes[0] = quad.position;
        quad.attributes[1] = Same({0.5f, 0.5f, 0, 1});
        for (size_t i = 0; i < c.rows.size(); ++i)
            quad.attributes[int(i + 2)] = Same(c.rows[i]);
        const DrawSetup s = DrawSetup().VS(vs).PS(c.ps).Textures({{0, GL_TEXTURE_2D, gl.MakeTexture2D(1, 1, {c.source}), 1, 1}, c.looked}).With(quad);
        if (c.arb) {
            SCOPED_TRACE("ARB");
            Check({c.name, s, c.expected}, RenderARB(s));
        }
        SCOPED_TRACE("GLSL");
        Check({c.name, s, c.expected}, RenderGLSL(s));
    }
}

TEST_F(GLSLRender, UntranslatedInstructionFailsToCompile)
{
    const Translation t = TranslateGLSL("vs_2_x\ndcl_position v0\ndsx r0, v0\nmov oPos, v0");
    ASSERT_TRUE(t.program.has_value());
    EXPECT_NE(t.errors.find("Unimplemented opcode 'dsx'"), std::string::npos);
    std::string log;
    EXPECT_EQ(Compile(GL_VERTEX_SHADER, *t.program, &log), 0u);
    EXPECT_NE(log, "");
}

} // namespace
