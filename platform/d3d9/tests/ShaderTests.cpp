// Shader objects on a device: creation and its refusals, comment blocks up
// to the longest a token can announce, variants, the
// constant registers, program binding before a draw with ARB programs and
// with linked GLSL programs (read back from the drawable), the linked-program
// cache, the ARB binding cache with its register-range upload, and the
// readers of input declarations and attribute pragmas.
#include "platform/d3d9/IDirect3DDevice_Mac.h"
#include "platform/d3d9/IDirect3DPixelShader_Mac.h"
#include "platform/d3d9/IDirect3DVertexShader_Mac.h"
#include "platform/d3d9/ProgramBinding.h"
#include "platform/d3d9/tests/D3D9TestSupport.h"
#include "platform/shell/RendererSettings.h"
#include "tests/support/ShaderAssembler.h"

#include <OpenGL/gl.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using d3d9_test::Direct3DTest;

namespace {

using Pixel = std::array<uint8_t, 4>;

// Position and texture coordinate 0 through; the coordinate scaled by "Scale".
constexpr const char* kVertexRows = R"(vs_2_0
dcl_position v0
dcl_texcoord0 v1
mov oPos, v0
mul oT0, v1, c0)";

// The coordinate times "Tint" plus "Bias".
constexpr const char* kPixelRows = R"(ps_2_0
dcl t0
mov r0, t0
mul r0, r0, c2
add r0, r0, c3
mov oC0, r0)";

// With commentBytes, a "NOTE" comment block of that many bytes follows the
// constant table, filled with end tokens so that a reader which stops short
// of the comment's end loses the rest of the shader.
std::vector<uint32_t> Assemble(const char* rows, const std::vector<std::pair<std::string, uint16_t>>& constants,
                               size_t commentBytes = 0)
{
    // The constants go in before the comment, so the table is the first block after the version
    // token and the comment the second; the byte-order test relies on that order to find the
    // comment.
    qo_test::ShaderAssembler assembler;
    for (const auto& [name, reg] : constants)
        assembler.AddFloatConstant(name, reg);
    if (commentBytes != 0) {
        // Bytes FF FF 00 00 in each group of four make the little-endian word 0x0000FFFF, the
        // token that ends a shader. commentBytes has to be a multiple of four for the block to
        // hold whole words, as the sizes used below are.
        std::vector<uint8_t> endTokens(commentBytes);
        for (size_t i = 0; i < commentBytes; ++i)
            endTokens[i] = i % 4 < 2 ? 0xFF : 0x00;
        assembler.AddComment(qo_test::MakeFourCC('N', 'O', 'T', 'E'), endTokens);
    }
    std::vector<uint32_t> tokens;
    std::string error;
    // EXPECT rather than ASSERT, because a fatal assertion can only return from a function without
    // a result. After a failure the caller still goes on with whatever is in tokens.
    EXPECT_TRUE(assembler.Assemble(rows, &tokens, &error)) << error;
    return tokens;
}

// Reverses the bytes of each word, so 0xFFFE0200, the vs_2_0 version token, becomes 0x0002FEFF.
// The vector comes in by value, which leaves the caller's copy in native order for the next run.
std::vector<uint32_t> Swapped(std::vector<uint32_t> tokens)
{
    for (uint32_t& token : tokens)
        token = __builtin_bswap32(token);
    return tokens;
}

// Compares all four channels, alpha included, and the tolerance itself still passes: with 2, a
// channel of 126 matches 128 and 125 does not. The bytes are promoted to int before the
// subtraction, so a negative difference does not wrap.
bool Near(const Pixel& a, const Pixel& b, int tolerance)
{
    for (int i = 0; i < 4; ++i)
        if (std::abs(a[i] - b[i]) > tolerance)
            return false;
    return true;
}

// For failure messages. std::to_string takes the promoted integers, so the channels print as
// numbers and not as characters.
std::string Text(const Pixel& p)
{
    return "(" + std::to_string(p[0]) + ", " + std::to_string(p[1]) + ", " + std::to_string(p[2]) + ", " + std::to_string(p[3]) + ")";
}

// Fixture whose tests open their device themselves, since the shader language has to be chosen
// before the device is made. A test that runs several configurations opens and releases one device
// for each; mMac is valid only while mDevice is not null.
class ShaderTest : public Direct3DTest {
protected:
    // Releases the device before the base class tears down what it set up. This also covers tests
    // that leave early through an ASSERT and those that do not release the device themselves;
    // after an explicit ReleaseDevice it finds null and does nothing.
    void TearDown() override
    {
        ReleaseDevice();
        Direct3DTest::TearDown();
    }
    // Opens a device for one language, true for GLSL and false for ARB programs. The pointer to an
    // earlier device is simply overwritten, so ReleaseDevice has to come before a second call in
    // the same test.
    void OpenDevice(bool glsl)
    {
        // Set before MakeDevice, so the device and the shaders created on it start with this
        // language.
        QEL::SetGenerateGLSLDefault(glsl);
        mDevice = MakeDevice();
        ASSERT_NE(mDevice, nullptr);
        mMac = static_cast<IDirect3DDevice_Mac*>(mDevice);
        // With culling off the winding of the test triangles does not matter, and with depth
        // testing off the depth buffer cannot hide them. The draws below clear only the colour
        // target and count on this.
        mDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        mDevice->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    }
    // Unbinds both shaders and expects the last reference to go, so an object that still holds the
    // device shows up here as a nonzero count. A test must release its own shaders, textures and
    // declarations first.
    void ReleaseDevice()
    {
        if (mDevice) {
            mDevice->SetVertexShader(nullptr);
            mDevice->SetPixelShader(nullptr);
            EXPECT_EQ(mDevice->Release(), 0u);
            // The null makes a second call, such as the one from TearDown, do nothing.
            mDevice = nullptr;
        }
    }
    // Creates a shader from tokens and hands the caller its one reference. If creation fails, the
    // expectation is recorded and the result stays null unless the call wrote something else,
    // which is why most callers assert on it before binding.
    IDirect3DVertexShader9* VertexShader(const std::vector<uint32_t>& tokens)
    {
        IDirect3DVertexShader9* shader = nullptr;
        EXPECT_EQ(mDevice->CreateVertexShader(reinterpret_cast<const DWORD*>(tokens.data()), &shader), D3D_OK);
        return shader;
    }
    IDirect3DPixelShader9* PixelShader(const std::vector<uint32_t>& tokens)
    {
        IDirect3DPixelShader9* shader = nullptr;
        EXPECT_EQ(mDevice->CreatePixelShader(reinterpret_cast<const DWORD*>(tokens.data()), &shader), D3D_OK);
        return shader;
    }
    // Binds the programs, then draws a triangle over the whole target with the
    // texture coordinate on the vertex shader's texcoord0 input: the least
    // drawing a shader pair needs.
    Pixel DrawAndRead(const float texCoord[4])
    {
        // Wipes the colour left by the draw before. Tests that draw twice would otherwise be able
        // to pass on the old pixel when the second draw puts nothing on the target.
        mDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
        // The triangle goes straight to GL and not through a device draw call, so the programs and
        // their constants have to be brought up to date by hand. This must happen before glBegin,
        // since GL allows few calls between glBegin and glEnd.
        mMac->BindPrograms();
        // Stays -1 when no vertex shader is bound or when it declares no texcoord0; then no
        // attribute is sent. Usage 5 is D3DDECLUSAGE_TEXCOORD, and index is the generic attribute
        // the input was given.
        int location = -1;
        if (IDirect3DVertexShader_Mac* vs = mMac->CurrentVertexShader())
            for (const ShaderAttribBinding& b : vs->AttributeBindings())
                if (b.usage == 5 && b.usageIndex == 0)
                    location = b.index;
        // One triangle larger than the view: its long edge runs from (-1, 3) to (3, -1) along x +
        // y = 2 and just touches the corner (1, 1), so the whole clip square is inside and no seam
        // crosses it.
        static constexpr float kBig[3][2] = {{-1, -1}, {-1, 3}, {3, -1}};
        glBegin(GL_TRIANGLES);
        for (const auto& p : kBig) {
            // The attribute has to precede glVertex4f, which emits the vertex with the values
            // current at that moment. All three vertices carry the same coordinate, so
            // interpolation leaves it constant and any covered pixel shows the same colour.
            if (location >= 0)
                glVertexAttrib4fARB(GLuint(location), texCoord[0], texCoord[1], texCoord[2], texCoord[3]);
            glVertex4f(p[0], p[1], 0.5f, 1.0f);
        }
        glEnd();
        return ReadPixel(32, 32, 64);
    }

    // The reference the fixture owns; null means no device is open.
    IDirect3DDevice9* mDevice = nullptr;
    // The same object as mDevice under its concrete type, for what the interface does not offer.
    // It holds no reference of its own.
    IDirect3DDevice_Mac* mMac = nullptr;
};

// The standard inputs for kVertexRows and kPixelRows, computed as coordinate * scale * tint +
// bias. Red is 0.5 * 1 * 0.5 + 0 = 0.25, green 0.25 * 2 * 1 + 0 = 0.5, blue 1 * 0.5 * 1 + 0.25 =
// 0.75 and alpha 1; times 255 and rounded, that is kExpected.
const float kTexCoord[4] = {0.5f, 0.25f, 1.0f, 1.0f};
const float kScale[4] = {1.0f, 2.0f, 0.5f, 1.0f};
const float kTint[4] = {0.5f, 1.0f, 1.0f, 1.0f};
const float kBias[4] = {0.0f, 0.0f, 0.25f, 0.0f};
const Pixel kExpected = {64, 128, 191, 255}; // (0.25, 0.5, 0.75, 1)

} // namespace

// Sixteen runs: four comment sizes, two languages and two byte orders, each on a device of its
// own. The expected pixels are the same in all of them, so neither the comment, the language nor
// the byte order may change the result.
TEST_F(ShaderTest, AShaderPairWithConstantTablesDrawsTheSamePixelsInEitherByteOrderAndEitherLanguageWithCommentsOfAnyLength)
{
    // A comment token keeps its length in words in fifteen bits, the code
    // word included: 40,000 bytes take 10,001 words, 131,064 bytes the most
    // there can be (32,767).
    for (const size_t commentBytes : {size_t(0), size_t(8), size_t(40000), size_t(131064)}) {
        // The table names have to sit on the registers the rows use: c0 in the vertex shader, c2
        // and c3 in the pixel shader. The constants are later set by those register numbers.
        const std::vector<uint32_t> vs = Assemble(kVertexRows, {{"Scale", 0}}, commentBytes);
        const std::vector<uint32_t> ps = Assemble(kPixelRows, {{"Tint", 2}, {"Bias", 3}}, commentBytes);
        if (commentBytes != 0) {
            // Checks that the input is what the test means it to be. ps[0] is the version and
            // ps[1] the table's comment token, whose upper half is its length in words; a table of
            // 20 words would put the next comment token at index 2 + 20 = 22. Its own length
            // counts the code word too, so 8 bytes give 1 + 2 = 3.
            ASSERT_EQ(ps[2 + (ps[1] >> 16)], qo_test::CommentToken(uint32_t(1 + commentBytes / 4)));
        }
        for (const bool glsl : {true, false}) {
            for (const bool swapped : {false, true}) {
                SCOPED_TRACE(std::to_string(commentBytes) + " bytes of comment, " + (glsl ? "GLSL" : "ARB") +
                             (swapped ? ", byte-swapped" : ""));
                OpenDevice(glsl);
                IDirect3DVertexShader9* vertex = VertexShader(swapped ? Swapped(vs) : vs);
                IDirect3DPixelShader9* pixel = PixelShader(swapped ? Swapped(ps) : ps);
                ASSERT_NE(vertex, nullptr);
                ASSERT_NE(pixel, nullptr);
                EXPECT_EQ(static_cast<IDirect3DVertexShader_Mac*>(vertex)->IsGLSL(), glsl);
                EXPECT_EQ(static_cast<IDirect3DPixelShader_Mac*>(pixel)->VariantCount(), 0u); // made at the first draw
                mDevice->SetVertexShader(vertex);
                mDevice->SetPixelShader(pixel);
                mDevice->SetVertexShaderConstantF(0, kScale, 1);
                mDevice->SetPixelShaderConstantF(2, kTint, 1);
                mDevice->SetPixelShaderConstantF(3, kBias, 1);
                const Pixel got = DrawAndRead(kTexCoord);
                EXPECT_TRUE(Near(got, kExpected, 2)) << Text(got);
                EXPECT_EQ(static_cast<IDirect3DPixelShader_Mac*>(pixel)->VariantCount(), 1u);

                // A changed constant reaches the next draw.
                const float tint[4] = {1.0f, 0.0f, 1.0f, 1.0f};
                // Only c2 changes and c3 keeps the bias. Red becomes 0.5 * 1 = 0.5, or 128, green
                // 0.5 * 0 = 0, and blue stays at 0.75, or 191.
                mDevice->SetPixelShaderConstantF(2, tint, 1);
                const Pixel again = DrawAndRead(kTexCoord);
                EXPECT_TRUE(Near(again, Pixel{128, 0, 191, 255}, 2)) << Text(again);
                // Still one: a new constant value is uploaded to the existing variant and does not
                // make another.
                EXPECT_EQ(static_cast<IDirect3DPixelShader_Mac*>(pixel)->VariantCount(), 1u);

                IDirect3DPixelShader9* current = nullptr;
                EXPECT_EQ(mDevice->GetPixelShader(&current), D3D_OK);
                EXPECT_EQ(current, pixel);
                // GetPixelShader adds a reference for the caller. Without this Release the pixel
                // shader's count could not reach 0 below.
                current->Release();
                // Releasing the current shaders leaves the device without them; a
                // GLSL vertex shader holds the pixel shader it is linked with.
                EXPECT_EQ(vertex->Release(), 0u);
                // The vertex shader has to be released first. On the GLSL path it still counts a
                // reference to this pixel shader until then, and this call would not return 0.
                EXPECT_EQ(pixel->Release(), 0u);
                EXPECT_EQ(mMac->CurrentPixelShader(), nullptr);
                EXPECT_EQ(mMac->CurrentVertexShader(), nullptr);
                // For the ARB runs this shows that losing the current pixel shader also switches
                // off the GL fragment program, so a later fixed-function draw is not run through a
                // program that is gone.
                EXPECT_FALSE(glIsEnabled(GL_FRAGMENT_PROGRAM_ARB));
                ReleaseDevice();
            }
        }
    }
}

TEST_F(ShaderTest, SwitchingBetweenPixelShadersLinksEachPairOnceAndPurgesWithTheShader)
{
    // GLSL only, since the cache under test holds linked pairs of a vertex and a pixel shader.
    OpenDevice(true);
    const std::vector<uint32_t> vs = Assemble(kVertexRows, {{"Scale", 0}});
    const std::vector<uint32_t> ps = Assemble(kPixelRows, {{"Tint", 2}, {"Bias", 3}});
    // Returns c4 unchanged, whatever the coordinate. It reads none of the registers of the first
    // pixel shader, so the constants of both can be set once and stay in place.
    const std::vector<uint32_t> ps2 = Assemble("ps_2_0\n dcl t0\n mov r0, c4\n mov oC0, r0", {{"Flat", 4}});
    IDirect3DVertexShader9* a = VertexShader(vs);
    IDirect3DPixelShader9* p1 = PixelShader(ps);
    IDirect3DPixelShader9* p2 = PixelShader(ps2);
    // All constants are set before the first draw and not again. When a step switches back to a
    // shader, its program must still show these values.
    mDevice->SetVertexShaderConstantF(0, kScale, 1);
    mDevice->SetPixelShaderConstantF(2, kTint, 1);
    mDevice->SetPixelShaderConstantF(3, kBias, 1);
    const float flat[4] = {1.0f, 1.0f, 0.0f, 1.0f};
    mDevice->SetPixelShaderConstantF(4, flat, 1);
    mDevice->SetVertexShader(a);

    // One draw of the switching sequence. Both pairs are drawn twice, so the first two steps link
    // and the last two must be served from the cache.
    struct Step {
        IDirect3DPixelShader9* pixel;
        Pixel expected;
        // Three for the first draw: the vertex shader object, the pixel shader object and the
        // program. The second pair shares the vertex shader object and adds two; a pair seen
        // before adds none.
        int newObjects; // GL program and shader objects
    };
    const Pixel yellow = {255, 255, 0, 255};
    // Taken after the shaders are created but before anything is drawn. The last check of the test
    // compares with this count again, so the draws must not leave any GL object behind.
    const std::int64_t start = MacStandIn::LiveGLObjectCount();
    std::int64_t live = start;
    for (const Step& step : {Step{p1, kExpected, 3}, Step{p2, yellow, 2}, Step{p1, kExpected, 0}, Step{p2, yellow, 0}}) {
        mDevice->SetPixelShader(step.pixel);
        const Pixel got = DrawAndRead(kTexCoord);
        EXPECT_TRUE(Near(got, step.expected, 2)) << Text(got);
        const std::int64_t now = MacStandIn::LiveGLObjectCount();
        // A new pair adds its program and the variants drawn for the first time.
        EXPECT_EQ(now - live, step.newObjects);
        live = now;
    }
    EXPECT_EQ(mMac->LinkedProgramCount(), 2u);

    // P1 goes: its cached program with A goes too, A's current program stays.
    EXPECT_EQ(p1->Release(), 0u);
    EXPECT_EQ(mMac->LinkedProgramCount(), 1u);
    EXPECT_EQ(MacStandIn::LiveGLObjectCount(), live - 2); // the pair's program and P1's shader object
    // Drawn without touching any state since P1 was released, so it depends on the program in use
    // having survived the purge.
    const Pixel still = DrawAndRead(kTexCoord);
    EXPECT_TRUE(Near(still, yellow, 2)) << Text(still);

    // A pixel shader drawn without a GLSL vertex shader links a program of its own.
    mDevice->SetVertexShader(nullptr);
    // No drawing is needed here; binding alone decides which program is used and links it if
    // necessary.
    mMac->BindPrograms();
    EXPECT_NE(static_cast<IDirect3DPixelShader_Mac*>(p2)->Program(), 0u);
    EXPECT_EQ(static_cast<IDirect3DPixelShader_Mac*>(p2)->AttachedVertex(), 0u);
    EXPECT_EQ(mMac->CurrentGLSLProgram(), static_cast<IDirect3DPixelShader_Mac*>(p2)->Program());

    // Unbound before the releases, so the counts below concern only the test's own references and
    // the one the vertex shader holds on the pixel shader. That is also why the vertex shader goes
    // first.
    mDevice->SetPixelShader(nullptr);
    EXPECT_EQ(a->Release(), 0u); // gives back the pixel shader it was linked with
    EXPECT_EQ(p2->Release(), 0u);
    EXPECT_EQ(MacStandIn::LiveGLObjectCount(), start); // every program and shader object is gone
}

TEST_F(ShaderTest, CreationRefusesWhatItCannotTranslate)
{
    OpenDevice(false);
    // A non-null marker that is not a real object. The check after the call can then tell that a
    // refused creation writes null, and not merely that it leaves the pointer alone.
    IDirect3DPixelShader9* pixel = reinterpret_cast<IDirect3DPixelShader9*>(1);
    EXPECT_EQ(mDevice->CreatePixelShader(nullptr, &pixel), D3DERR_INVALIDCALL);
    EXPECT_EQ(pixel, nullptr);
    // Shader assembly source is not a token stream and has to be refused, even though it names a
    // valid shader version in text.
    EXPECT_EQ(mDevice->CreatePixelShader(reinterpret_cast<const DWORD*>("ps_2_0\nmov oC0, c0\n"), &pixel), D3DERR_INVALIDCALL);
    // The upper half of a version token is 0xFFFE or 0xFFFF, so 0x12345678 starts no shader. The
    // end token behind it keeps the array well formed for a reader that goes on.
    const DWORD notAShader[] = {0x12345678, 0x0000FFFF};
    EXPECT_EQ(mDevice->CreatePixelShader(notAShader, &pixel), D3DERR_INVALIDCALL);
    IDirect3DVertexShader9* vertex = nullptr;
    EXPECT_EQ(mDevice->CreateVertexShader(notAShader, &vertex), D3DERR_INVALIDCALL);
    EXPECT_EQ(mDevice->CreateVertexShader(reinterpret_cast<const DWORD*>("vs_2_0\n"), &vertex), D3DERR_INVALIDCALL);
    // Counted right before the refused call, so the comparison after it shows whether the attempt
    // left an object registered with the device.
    const size_t dependents = mMac->DependentCount();
    EXPECT_EQ(mDevice->CreatePixelShader(notAShader, &pixel), D3DERR_INVALIDCALL);
    EXPECT_EQ(mMac->DependentCount(), dependents); // nothing left behind

    // ARB program text loads as it stands.
    const char* arb = "!!ARBfp1.0\nMOV result.color, program.local[0];\nEND\n";
    ASSERT_EQ(mDevice->CreatePixelShader(reinterpret_cast<const DWORD*>(arb), &pixel), D3D_OK);
    // The header is that of a valid fragment program, but the instruction writes to a name that is
    // no result binding and reads an undeclared operand. The refusal therefore has to come from
    // loading the program and not from looking at its start.
    const char* broken = "!!ARBfp1.0\nMOV result.colour, nothing;\nEND\n";
    IDirect3DPixelShader9* bad = nullptr;
    EXPECT_EQ(mDevice->CreatePixelShader(reinterpret_cast<const DWORD*>(broken), &bad), D3DERR_INVALIDCALL);
    EXPECT_EQ(bad, nullptr);

    // An arbitrary preset: GetFunction answers D3D_OK here but leaves the size as it was, so a
    // caller cannot take the size from this call.
    UINT size = 77;
    EXPECT_EQ(pixel->GetFunction(nullptr, &size), D3D_OK);
    EXPECT_EQ(size, 77u);
    void* object = nullptr;
    EXPECT_EQ(pixel->QueryInterface(IID_IDirect3DVertexShader9, &object), E_NOINTERFACE);
    EXPECT_EQ(pixel->QueryInterface(IID_IDirect3DPixelShader9, &object), S_OK);
    // The successful QueryInterface added a reference and the refused one did not. Giving this one
    // back lets the final Release reach 0.
    static_cast<IUnknown*>(object)->Release();
    EXPECT_EQ(pixel->Release(), 0u);
}

// Shaders an ARB program cannot express are refused on that path with
// D3DERR_INVALIDCALL and no object handed out, and made on the GLSL path.
TEST_F(ShaderTest, ShadersTheARBPathCannotExpressAreRefusedWithoutAnObject)
{
    // Each text is assembled and offered to both paths. Its first letter also selects the call, so
    // a new row has to start with "ps" or "vs".
    const struct {
        const char* name;
        const char* text;
    } rows[] = {
        {"a branch on a bool register no defb gives", "ps_3_0\ndef c0, 1, 0, 0, 1\nmov oC0, c0\nif b0\nmov oC0, c0.yxzw\nendif"},
        {"a loop whose count no defi gives", "vs_2_0\ndcl_position v0\nmov r0, v0\nloop aL, i0\nadd r0, r0, c0\nendloop\nmov oPos, r0"},
        {"explicit-level sampling in a pixel shader",
         "ps_3_0\ndcl_2d s0\ndef c0, 0.5, 0.5, 0, 0\ntexldl r0, c0, s0\nmov oC0, r0"},
    };
    // The same tokens go through ARB first and GLSL second. Success on GLSL shows that the ARB
    // refusal is due to the language and not to a malformed shader.
    for (const bool glsl : {false, true}) {
        OpenDevice(glsl);
        for (const auto& row : rows) {
            SCOPED_TRACE(std::string(glsl ? "GLSL: " : "ARB: ") + row.name);
            const std::vector<uint32_t> code = qo_test::AssembleShader(row.text);
            ASSERT_FALSE(code.empty());
            const DWORD* function = reinterpret_cast<const DWORD*>(code.data());
            const size_t dependents = mMac->DependentCount();
            // Holds the result of either create call as the common base, so one set of checks
            // serves both shader kinds.
            IUnknown* made = nullptr;
            HRESULT result;
            if (row.text[0] == 'p') {
                // Again a non-null marker, so that the null expected after a refusal must have
                // been written by the call. It is not used as an object.
                auto* shader = reinterpret_cast<IDirect3DPixelShader9*>(1);
                result = mDevice->CreatePixelShader(function, &shader);
                made = shader;
            } else {
                auto* shader = reinterpret_cast<IDirect3DVertexShader9*>(1);
                result = mDevice->CreateVertexShader(function, &shader);
                made = shader;
            }
            if (glsl) {
                EXPECT_EQ(result, D3D_OK);
                ASSERT_NE(made, nullptr);
                EXPECT_EQ(made->Release(), 0u);
            } else {
                EXPECT_EQ(result, D3DERR_INVALIDCALL);
                EXPECT_EQ(made, nullptr);
                EXPECT_EQ(mMac->DependentCount(), dependents); // nothing left behind
            }
        }
        ReleaseDevice();
    }
}

TEST_F(ShaderTest, ConstantSettersCutAtTheLimitsAndGettersGiveBackWhatWasSet)
{
    OpenDevice(true);
    D3DCAPS9 caps{};
    mDevice->GetDeviceCaps(&caps);
    // Taken from the device caps, since the cut depends on the number of registers this device
    // reports. The assertion below keeps limit - 2 from wrapping and leaves room for the range
    // that crosses the end.
    const UINT limit = caps.MaxVertexShaderConst;
    ASSERT_GT(limit, 2u);
    std::vector<float> values(12);
    // Gives 1 to 12, three registers of four floats, so a value read back tells which register and
    // component it came from.
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = float(i + 1);
    std::vector<float> got(12, -1.0f);

    EXPECT_EQ(mDevice->SetVertexShaderConstantF(limit, values.data(), 1), D3D_OK); // nothing copied
    // Starting two registers before the end, only 1 to 8 fit and 9 to 12 are dropped. The getter
    // is asked for three registers as well and still answers D3D_OK: got[7] is the last component
    // that was stored, and got[8] must not be the 9 that was cut.
    EXPECT_EQ(mDevice->SetVertexShaderConstantF(limit - 2, values.data(), 3), D3D_OK); // two registers
    EXPECT_EQ(mDevice->GetVertexShaderConstantF(limit - 2, got.data(), 3), D3D_OK);
    EXPECT_EQ(got[0], 1.0f);
    EXPECT_EQ(got[7], 8.0f);
    EXPECT_NE(got[8], 9.0f);

    EXPECT_EQ(mDevice->SetPixelShaderConstantF(5, values.data(), 2), D3D_OK);
    EXPECT_EQ(mDevice->GetPixelShaderConstantF(5, got.data(), 2), D3D_OK);
    EXPECT_EQ(got[4], 5.0f);

    const int ints[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    int intsGot[8] = {};
    EXPECT_EQ(mDevice->SetPixelShaderConstantI(15, ints, 2), D3D_OK); // cut to one register
    EXPECT_EQ(mDevice->GetPixelShaderConstantI(15, intsGot, 1), D3D_OK);
    // The last component of i15, which shows that the one register left after the cut was copied
    // whole.
    EXPECT_EQ(intsGot[3], 4);
    // Changes the default while the device is open. The integer setter follows it at once: it
    // still returns D3D_OK but stores nothing, so the getter gives the earlier 1 and not 9.
    QEL::SetGenerateGLSLDefault(false);
    const int other[4] = {9, 9, 9, 9};
    EXPECT_EQ(mDevice->SetPixelShaderConstantI(15, other, 1), D3D_OK); // ignored without GLSL
    EXPECT_EQ(mDevice->GetPixelShaderConstantI(15, intsGot, 1), D3D_OK);
    EXPECT_EQ(intsGot[0], 1);

    const BOOL flags[2] = {TRUE, FALSE};
    // Starts as the opposite of what is set, so a getter that writes nothing cannot pass. The
    // default is still off at this point, and unlike the integers above these vertex shader flags
    // are stored all the same.
    BOOL flagsGot[2] = {FALSE, TRUE};
    EXPECT_EQ(mDevice->SetVertexShaderConstantB(3, flags, 2), D3D_OK);
    EXPECT_EQ(mDevice->GetVertexShaderConstantB(3, flagsGot, 2), D3D_OK);
    EXPECT_EQ(flagsGot[0], TRUE);
    EXPECT_EQ(flagsGot[1], FALSE);
}

// Works on the state cache and GL directly, without a shader object, so the binding and the upload
// are tested apart from translation.
TEST_F(ShaderTest, ARBProgramsAreBoundOnceAndReceiveTheirRegisterRangesCutToTheFile)
{
    OpenDevice(false);
    QEL::GLStateCache& cache = mMac->StateCache();
    const char* text = "!!ARBfp1.0\nPARAM c[3] = { program.local[0..2] };\nADD result.color, c[0], c[2];\nEND\n";
    GLuint program = 0;
    glGenProgramsARB(1, &program);
    // Has to come before glProgramStringARB, which loads its text into whichever program is bound
    // to the target. It also records the name in the cache, which the second bind below relies on.
    QEL::BindARBFragmentProgram(&cache, program);
    glProgramStringARB(GL_FRAGMENT_PROGRAM_ARB, GL_PROGRAM_FORMAT_ASCII_ARB, GLsizei(std::strlen(text)), text);
    // Read after the program is loaded, so the only thing that could raise the count before the
    // comparison is the repeated bind.
    const std::uint64_t calls = MacStandIn::GLCallCount();
    QEL::BindARBFragmentProgram(&cache, program);
    EXPECT_EQ(MacStandIn::GLCallCount(), calls); // bound already: no GL call

    // Row 1 holds 9s and belongs to no range; finding one of them in local parameter 1 would mean
    // that the gap between the ranges was uploaded too.
    float registers[4][4] = {{0.25f, 0, 0, 1}, {9, 9, 9, 9}, {0, 0.5f, 0, 0}, {7, 7, 7, 7}};
    // [0, 1) and [2, 5): the second is cut to the four registers there are.
    const std::vector<QELRegisterRange> ranges = {{2, 5}, {0, 1}};
    // Both ways of uploading must leave the same values in the program.
    for (const bool batched : {false, true}) {
        float cleared[4] = {};
        // Resets the parameters before each pass. Without it the second pass would find the values
        // of the first and could not fail.
        for (GLuint r = 0; r < 3; ++r)
            glProgramLocalParameter4fvARB(GL_FRAGMENT_PROGRAM_ARB, r, cleared);
        EXPECT_EQ(QEL::UploadRegisterRanges(GL_FRAGMENT_PROGRAM_ARB, ranges, registers, 3, batched), 2u);
        GLfloat back[4] = {};
        glGetProgramLocalParameterfvARB(GL_FRAGMENT_PROGRAM_ARB, 2, back);
        EXPECT_EQ(back[1], 0.5f);
        glGetProgramLocalParameterfvARB(GL_FRAGMENT_PROGRAM_ARB, 1, back);
        EXPECT_EQ(back[0], 0.0f); // not in a range
    }

    // Deleting the bound program clears the cache, so a new one under the name is bound again.
    QEL::DeleteARBFragmentProgram(&cache, program);
    EXPECT_EQ(cache.Shadow().fragmentProgram, 0u);
}

// A plain TEST, since these readers work on memory alone and need no device or GL context.
TEST(ShaderDeclarations, InputsOutputsAndPragmasAreReadWithinTheirBytes)
{
    const std::vector<uint32_t> vs = qo_test::AssembleShader(
        "vs_3_0\n dcl_position v0\n dcl_texcoord3 v7\n dcl_position o0\n def c0, 1, 2, 3, 4\n mov o0, v0");
    ASSERT_FALSE(vs.empty());
    std::vector<ShaderAttribBinding> inputs, outputs;
    // The length goes in as bytes, and a walk that reaches the end token returns the bytes it
    // covered, here the whole shader. On the way it has to step over the def, whose four floats
    // are data and not instructions.
    EXPECT_EQ(QEL::ParseShaderDeclarations(vs.data(), vs.size() * 4, &inputs, &outputs), vs.size() * 4);
    ASSERT_EQ(inputs.size(), 2u);
    // The inputs are in the order of their declarations, so [1] is texcoord3 on v7. The
    // declaration of o0 has the position usage too, but goes to the outputs.
    EXPECT_EQ(inputs[1].usage, 5);
    EXPECT_EQ(inputs[1].usageIndex, 3);
    EXPECT_EQ(inputs[1].index, 7);
    EXPECT_EQ(outputs.size(), 1u);
    // Cut short, the walk stops at the end of the bytes.
    inputs.clear();
    EXPECT_EQ(QEL::ParseShaderDeclarations(vs.data(), 12, &inputs, nullptr), 0u);
    // The comment announces 1000 words while a single token follows. The length has to be checked
    // against the bytes there are before it is skipped; the result is 0, as for the shader cut to
    // 12 bytes, which are three tokens and too few for the version and a whole dcl.
    std::vector<uint32_t> comment = {0xFFFE0200, qo_test::CommentToken(1000), 0x0000FFFF};
    EXPECT_EQ(QEL::ParseShaderDeclarations(comment.data(), comment.size() * 4, &inputs, nullptr), 0u);
    const std::vector<uint32_t> ps = qo_test::AssembleShader("ps_2_0\n dcl t0\n mov oC0, t0");
    // For this pixel shader the result is 4, the size of the version token alone: its dcl t0 is
    // not read as a vertex input.
    EXPECT_EQ(QEL::ParseShaderDeclarations(ps.data(), ps.size() * 4, &inputs, nullptr), 4u);

    std::set<ShaderAttribBinding> bindings;
    QEL::ParseARBAttributePragmas("!!ARBvp1.0\n#pragma dcl_texcoord3 v7\n#pragma dcl_position0 0\n#pragma dcl_bogus1 v2\nEND\n",
                                  &bindings);
    // Two of the three: "bogus" is no known usage and its line is dropped. The register may be
    // written with or without the v, as "v7" and "0" show.
    ASSERT_EQ(bindings.size(), 2u);
    // The set sorts position, usage 0, before texcoord, usage 5, although the text gives them the
    // other way round.
    EXPECT_EQ(bindings.begin()->usage, 0);
    EXPECT_EQ(bindings.rbegin()->usage, 5);
    EXPECT_EQ(bindings.rbegin()->usageIndex, 3);
    EXPECT_EQ(bindings.rbegin()->index, 7);
}

// Unlike DrawAndRead, this goes through DrawPrimitiveUP, so the device itself has to bind the
// programs and match each element of the declaration to a shader input by usage and index.
TEST_F(ShaderTest, DrawCallsFeedTheVertexShaderInputsFromTheDeclaration)
{
    const std::vector<uint32_t> vs = Assemble(kVertexRows, {{"Scale", 0}});
    const std::vector<uint32_t> ps = Assemble(kPixelRows, {{"Tint", 2}, {"Bias", 3}});
    // The layout has to agree with elements below: three floats take 12 bytes, so the coordinate
    // starts at offset 12, and the stride passed to the draw is sizeof(Vertex), 28.
    struct Vertex {
        float x, y, z;
        float u[4];
    };
    const Vertex triangle[3] = {
        {-1, -1, 0.5f, {0.5f, 0.25f, 1, 1}}, {-1, 3, 0.5f, {0.5f, 0.25f, 1, 1}}, {3, -1, 0.5f, {0.5f, 0.25f, 1, 1}}};
    const D3DVERTEXELEMENT9 elements[] = {
        {0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
        {0, 12, D3DDECLTYPE_FLOAT4, 0, D3DDECLUSAGE_TEXCOORD, 0},
        {0xFF, 0, D3DDECLTYPE_UNUSED, 0, 0, 0},
    };
    for (const bool glsl : {true, false}) {
        SCOPED_TRACE(glsl ? "GLSL" : "ARB");
        OpenDevice(glsl);
        IDirect3DVertexDeclaration9* declaration = nullptr;
        ASSERT_EQ(mDevice->CreateVertexDeclaration(elements, &declaration), D3D_OK);
        IDirect3DVertexShader9* vertex = VertexShader(vs);
        IDirect3DPixelShader9* pixel = PixelShader(ps);
        mDevice->SetVertexDeclaration(declaration);
        mDevice->SetVertexShader(vertex);
        mDevice->SetPixelShader(pixel);
        mDevice->SetVertexShaderConstantF(0, kScale, 1);
        mDevice->SetPixelShaderConstantF(2, kTint, 1);
        mDevice->SetPixelShaderConstantF(3, kBias, 1);
        // The second draw repeats the first with no state change in between, so it covers the case
        // where programs and inputs are already set up.
        for (int draw = 0; draw < 2; ++draw) {
            mDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
            ASSERT_EQ(mDevice->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, triangle, sizeof(Vertex)), D3D_OK);
            const Pixel got = ReadPixel(32, 32, 64);
            EXPECT_TRUE(Near(got, kExpected, 2)) << Text(got);
        }

        // Pre-transformed vertices draw with the fixed pipeline and leave the shader bound.
        struct Rhw {
            float x, y, z, rhw;
            D3DCOLOR colour;
        };
        // The long edge runs from (128, 0) to (0, 128), so the pixel read at (10, 10) lies well
        // inside. The colour is opaque green in ARGB order.
        const Rhw screen[3] = {{0, 0, 0.5f, 1, 0xFF00FF00}, {128, 0, 0.5f, 1, 0xFF00FF00}, {0, 128, 0.5f, 1, 0xFF00FF00}};
        // Without a pixel shader the diffuse colour reaches the target directly. The vertex shader
        // stays set on purpose, to show that this draw passes it by.
        mDevice->SetPixelShader(nullptr);
        mDevice->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
        mDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
        ASSERT_EQ(mDevice->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, screen, sizeof(Rhw)), D3D_OK);
        const Pixel green = ReadPixel(10, 10, 64);
        EXPECT_TRUE(Near(green, Pixel{0, 255, 0, 255}, 2)) << Text(green);
        EXPECT_EQ(mMac->CurrentVertexShader(), static_cast<IDirect3DVertexShader_Mac*>(vertex));

        mDevice->SetVertexDeclaration(nullptr);
        EXPECT_EQ(declaration->Release(), 0u);
        mDevice->SetVertexShader(nullptr);
        EXPECT_EQ(vertex->Release(), 0u);
        EXPECT_EQ(pixel->Release(), 0u);
        ReleaseDevice();
    }
}

TEST_F(ShaderTest, ShadersWithoutConstantTablesReadTheRegistersTheApplicationSetsInEitherLanguage)
{
    // No constant table: the registers are the ones Set*ShaderConstantF
    // fills. The vertex shader reads a register past the first 96, and one
    // through the address register whose value a def gives (the def wins
    // over what the application set there).
    const char* vertexRows = R"(vs_2_0
def c20, 0, 0, 0.25, 0
def c1, 1, 1, 1, 1
dcl_position v0
dcl_texcoord0 v1
mov oPos, v0
mul r0, v1, c0
mova a0.x, c1.x
add r0, r0, c[a0.x + 19]
add oT0, r0, c100)";
    const char* pixelRows = R"(ps_2_0
dcl t0
mul r0, t0, c2
add r0, r0, c3
mov oC0, r0)";
    // With no constants given, no names are available to the translation and the registers have to
    // be addressed by number.
    const std::vector<uint32_t> vs = Assemble(vertexRows, {});
    const std::vector<uint32_t> ps = Assemble(pixelRows, {});
    const float zero[4] = {0, 0, 0, 0};
    // Meant for c20, which the shader defines itself. Were it to win over the def, blue would go
    // far past 1 and show as 255 where 128 is expected.
    const float junk[4] = {9, 9, 9, 9};
    const float texCoord[4] = {0.5f, 0.25f, 0.5f, 1.0f};
    for (const bool glsl : {true, false}) {
        SCOPED_TRACE(glsl ? "GLSL" : "ARB");
        OpenDevice(glsl);
        IDirect3DVertexShader9* vertex = VertexShader(vs);
        IDirect3DPixelShader9* pixel = PixelShader(ps);
        ASSERT_NE(vertex, nullptr);
        ASSERT_NE(pixel, nullptr);
        mDevice->SetVertexShader(vertex);
        mDevice->SetPixelShader(pixel);
        mDevice->SetVertexShaderConstantF(0, kScale, 1);
        // c1.x is 1, so the shader's c[a0.x + 19] reads register 1 + 19 = 20, this one. The def
        // has to hold for the indexed read as well as for a direct one.
        mDevice->SetVertexShaderConstantF(20, junk, 1);
        mDevice->SetVertexShaderConstantF(100, zero, 1);
        mDevice->SetPixelShaderConstantF(2, kTint, 1);
        mDevice->SetPixelShaderConstantF(3, zero, 1);
        // (0.5, 0.5, 0.25, 1) + c20 (0, 0, 0.25, 0) -> tint -> (0.25, 0.5, 0.5, 1)
        const Pixel got = DrawAndRead(texCoord);
        EXPECT_TRUE(Near(got, Pixel{64, 128, 128, 255}, 2)) << Text(got);
        // c100 and the pixel shader's c3 reach the next draw.
        const float lift[4] = {0, 0, 0.5f, 0};
        // Blue is now 0.5 * 0.5 + 0.25 + 0.5 = 1 after the vertex shader and 1.25 with the bias,
        // which the target clamps to 255. With the old value in c100 it would be 0.75, or 191.
        mDevice->SetVertexShaderConstantF(100, lift, 1);
        mDevice->SetPixelShaderConstantF(3, kBias, 1);
        const Pixel again = DrawAndRead(texCoord);
        EXPECT_TRUE(Near(again, Pixel{64, 128, 255, 255}, 2)) << Text(again);
        EXPECT_EQ(vertex->Release(), 0u);
        EXPECT_EQ(pixel->Release(), 0u);
        ReleaseDevice();
    }
}

TEST_F(ShaderTest, RegistersChangedBetweenDrawsReachTheTranslatedShaderWhereverTheyFallInItsArrays)
{
    // The upload sends the changed elements of a uniform array together:
    // two registers of one array changed at once (an unchanged one between
    // them), then a register of another stretch alone, each draw after the
    // one before. Once through the register file, once through a constant
    // table whose array covers the first two registers.
    const char* vertexRows = R"(vs_2_0
dcl_position v0
mov oPos, v0
mov r0, c3
add r0, r0, c5
add oT0, r0, c40)";
    const char* pixelRows = R"(ps_2_0
dcl t0
mov oC0, t0)";
    // The registers set before one draw and the pixel that must follow. Registers a step does not
    // list keep their values from the steps before, so the order of the steps matters.
    struct Step {
        std::vector<std::pair<UINT, std::array<float, 4>>> registers;
        Pixel expected;
    };
    // The pixel is c3 + c5 + c40. Step 1 gives (0.5, 0, 0) + (0, 0.25, 0) + (0, 0, 0.25), or (128,
    // 64, 64), where c40 is still that of step 0. Nothing reads c4; its 1s would brighten every
    // channel if an element were uploaded one place off.
    const Step steps[] = {
        {{{3, {0.25f, 0, 0, 0}}, {4, {1, 1, 1, 1}}, {5, {0, 0.5f, 0, 0}}, {40, {0, 0, 0.25f, 1}}}, {64, 128, 64, 255}},
        {{{3, {0.5f, 0, 0, 0}}, {5, {0, 0.25f, 0, 0}}}, {128, 64, 64, 255}},
        {{{40, {0, 0, 0.75f, 1}}}, {128, 64, 191, 255}},
        {{{4, {0, 0, 0, 0}}, {5, {0, 0.75f, 0, 0}}}, {128, 191, 191, 255}},
    };
    for (const bool table : {false, true}) {
        SCOPED_TRACE(table ? "constant table" : "register file");
        // GLSL only, because the uniform arrays under test belong to that path.
        OpenDevice(true);
        qo_test::ShaderAssembler assembler;
        if (table) {
            // An array over c3 to c5, so the changes to c3 and c5 fall into one uniform with the
            // unused c4 between them. "Far" at c40 becomes a separate uniform. Without the table
            // the same registers are reached through the register file.
            qo_test::CtabConstant weights;
            weights.name = "Weights";
            weights.registerIndex = 3;
            weights.registerCount = 3;
            weights.elements = 3;
            assembler.AddConstant(weights);
            assembler.AddFloatConstant("Far", 40);
        }
        std::vector<uint32_t> vs;
        std::string error;
        ASSERT_TRUE(assembler.Assemble(vertexRows, &vs, &error)) << error;
        IDirect3DVertexShader9* vertex = VertexShader(vs);
        IDirect3DPixelShader9* pixel = PixelShader(Assemble(pixelRows, {}));
        ASSERT_NE(vertex, nullptr);
        ASSERT_NE(pixel, nullptr);
        mDevice->SetVertexShader(vertex);
        mDevice->SetPixelShader(pixel);
        // The shaders stay bound throughout, so each draw builds on what the earlier uploads left
        // in the program.
        for (size_t i = 0; i < std::size(steps); ++i) {
            SCOPED_TRACE("step " + std::to_string(i));
            for (const auto& [reg, value] : steps[i].registers)
                mDevice->SetVertexShaderConstantF(reg, value.data(), 1);
            const Pixel got = DrawAndRead(kTexCoord);
            EXPECT_TRUE(Near(got, steps[i].expected, 2)) << Text(got);
        }
        mDevice->SetVertexShader(nullptr);
        mDevice->SetPixelShader(nullptr);
        EXPECT_EQ(vertex->Release(), 0u);
        EXPECT_EQ(pixel->Release(), 0u);
        ReleaseDevice();
    }
}

TEST_F(ShaderTest, ShadersWithTheirOwnGLSLReceiveTheirConstantsByNameEvenInArrays)
{
    // A shader whose "GLSL" comment holds its source: the table's constants
    // reach the uniforms of their names, each array element its own, however
    // GL numbered them. Unused-looking uniforms come first so that no
    // location can equal a register index by chance.
    struct Row {
        const char* name;
        bool pixel;
        const char* source;
        std::vector<qo_test::CtabConstant> constants;
    };
    // Describes a vec4 array with one register for each element; a single vector is an array of
    // one.
    auto array = [](const char* name, uint16_t reg, uint16_t elements) {
        qo_test::CtabConstant c;
        c.name = name;
        c.registerIndex = reg;
        c.registerCount = elements;
        c.elements = elements;
        return c;
    };
    // Describes a mat4 array with four registers for each element, one for each column. From c8
    // with two elements, Frames[0] takes c8 to c11 and Frames[1] c12 to c15.
    auto matrices = [](const char* name, uint16_t reg, uint16_t elements) {
        qo_test::CtabConstant c;
        c.name = name;
        c.registerIndex = reg;
        c.registerCount = uint16_t(4 * elements);
        c.parameterClass = 3; // matrix columns
        c.rows = 4;
        c.elements = elements;
        return c;
    };
    const Row rows[] = {
        {"pixel shader, vector array", true,
         "uniform vec4 Pad; uniform vec4 Colours[3];\n"
         "void main() { gl_FragColor = Colours[2] + Colours[0] * Pad.x; }\n",
         {array("Pad", 0, 1), array("Colours", 4, 3)}},
        {"vertex shader, matrix array", false,
         "uniform vec4 Pad; uniform mat4 Frames[2];\n"
         "void main() { gl_Position = gl_Vertex; gl_FrontColor = Frames[1][3] + Frames[0][0] * Pad.x; }\n",
         {array("Pad", 0, 1), matrices("Frames", 8, 2)}},
    };
    // The value for Pad, which multiplies the first array element in both sources. That element is
    // thus referenced but adds nothing, and only the element under test gives the colour.
    const float zero[4] = {0, 0, 0, 0};
    const float wrong[4] = {1, 0, 1, 1};
    const float right[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        OpenDevice(true);
        qo_test::ShaderAssembler assembler;
        for (const qo_test::CtabConstant& c : row.constants)
            assembler.AddConstant(c);
        const std::string text = row.source;
        std::vector<uint8_t> source(text.begin(), text.end());
        // Pads with zeros to whole words and leaves at least one zero behind the text: 5 bytes
        // become 8, and 8 become 12 rather than staying 8. The source can then be read as a
        // terminated string.
        source.resize((source.size() + 4) & ~size_t{3}, 0);
        assembler.AddComment(qo_test::MakeFourCC('G', 'L', 'S', 'L'), source);
        std::vector<uint32_t> tokens;
        std::string error;
        // The rows only make the token stream a valid shader of the right kind. If the pixel
        // shader's rows were translated in place of its GLSL source, it would show c0, which is
        // zero here, and the check would fail.
        ASSERT_TRUE(assembler.Assemble(row.pixel ? "ps_2_0\nmov oC0, c0" : "vs_2_0\ndcl_position v0\nmov oPos, v0", &tokens, &error))
            << error;
        // Exactly one of the two is made. The other stays null, and setting it below leaves that
        // stage without a shader.
        IDirect3DPixelShader9* pixel = row.pixel ? PixelShader(tokens) : nullptr;
        IDirect3DVertexShader9* vertex = row.pixel ? nullptr : VertexShader(tokens);
        ASSERT_TRUE(pixel || vertex);
        mDevice->SetPixelShader(pixel);
        mDevice->SetVertexShader(vertex);
        // Every register but the one the shader should show holds the wrong colour.
        for (UINT reg = 0; reg < 16; ++reg) {
            // c0 is Pad and has to be zero for the reason above. The remaining registers get (1,
            // 0, 1, 1), which differs from the expected colour in red, green and blue, so an
            // element taken from a neighbouring register is noticed.
            const float* value = reg == 0 ? zero : wrong;
            if (row.pixel)
                mDevice->SetPixelShaderConstantF(reg, value, 1);
            else
                mDevice->SetVertexShaderConstantF(reg, value, 1);
        }
        // Colours[2] is c6; column 3 of Frames[1] is c12 + 3.
        if (row.pixel)
            mDevice->SetPixelShaderConstantF(6, right, 1);
        else
            mDevice->SetVertexShaderConstantF(15, right, 1);
        const Pixel got = DrawAndRead(kTexCoord);
        EXPECT_TRUE(Near(got, Pixel{64, 128, 191, 255}, 2)) << Text(got);
        mDevice->SetPixelShader(nullptr);
        mDevice->SetVertexShader(nullptr);
        if (pixel) {
            EXPECT_EQ(pixel->Release(), 0u);
        }
        if (vertex) {
            EXPECT_EQ(vertex->Release(), 0u);
        }
        ReleaseDevice();
    }
}

// The same shader is drawn with b2 off and on and nothing else changed. The branch adds c1 to
// blue, 0.25 + 0.5 = 0.75, so 64 turns into 191 while the other channels stay.
TEST_F(ShaderTest, ABranchOnABoolRegisterFollowsWhatTheApplicationSets)
{
    const char* vertexRows = R"(vs_2_0
def c1, 0, 0, 0.5, 0
dcl_position v0
dcl_texcoord0 v1
mov oPos, v0
mov r0, v1
if b2
add r0, r0, c1
endif
mov oT0, r0)";
    const std::vector<uint32_t> vs = Assemble(vertexRows, {});
    const std::vector<uint32_t> ps = Assemble("ps_2_0\ndcl t0\nmov oC0, t0", {});
    const float texCoord[4] = {0.25f, 0.5f, 0.25f, 1.0f};
    OpenDevice(true);
    IDirect3DVertexShader9* vertex = VertexShader(vs);
    IDirect3DPixelShader9* pixel = PixelShader(ps);
    ASSERT_NE(vertex, nullptr);
    ASSERT_NE(pixel, nullptr);
    mDevice->SetVertexShader(vertex);
    mDevice->SetPixelShader(pixel);
    const BOOL off = FALSE, on = TRUE;
    mDevice->SetVertexShaderConstantB(2, &off, 1);
    const Pixel without = DrawAndRead(texCoord);
    EXPECT_TRUE(Near(without, Pixel{64, 128, 64, 255}, 2)) << Text(without);
    // Only the flag changes between the draws, so the program already in use has to pick up the
    // new value.
    mDevice->SetVertexShaderConstantB(2, &on, 1);
    const Pixel with = DrawAndRead(texCoord);
    EXPECT_TRUE(Near(with, Pixel{64, 128, 191, 255}, 2)) << Text(with);
    EXPECT_EQ(vertex->Release(), 0u);
    EXPECT_EQ(pixel->Release(), 0u);
    // The first device has to go before OpenDevice replaces the pointer; the second one is left to
    // TearDown.
    ReleaseDevice();

    // ARB programs cannot branch on a register the application sets.
    OpenDevice(false);
    IDirect3DVertexShader9* refused = nullptr;
    EXPECT_EQ(mDevice->CreateVertexShader(reinterpret_cast<const DWORD*>(vs.data()), &refused), D3DERR_INVALIDCALL);
    EXPECT_EQ(refused, nullptr);
}

TEST_F(ShaderTest, APs1xTexOfAProjectedStageDividesByTheLastCoordinateInEitherLanguage)
{
    // A 2x2 texture: the left column black, the right column white. Each
    // coordinate reads the other column when divided otherwise than the
    // stage's flags say.
    const std::vector<uint32_t> vs = Assemble("vs_1_1\ndcl_position v0\ndcl_texcoord0 v1\nmov oPos, v0\nmov oT0, v1", {});
    // The texture's columns meet at u = 0.5. Case 0 divides by the fourth coordinate, 1.5 / 2 =
    // 0.75, white; by the third it would be 1.5 / 9 = 0.17, black. Case 1 divides by the third,
    // 0.5 / 2 = 0.25, black. Case 2 gives 1.5 / 2 = 0.75, white, against 1.5 / 9 by the fourth.
    // Case 3 must not divide: 0.75 is white, 0.75 / 4 = 0.19 black.
    struct Case {
        DWORD transform;
        float texCoord[4];
        Pixel expected;
    } cases[] = {
        {D3DTTFF_COUNT4 | D3DTTFF_PROJECTED, {1.5f, 0.5f, 9.0f, 2.0f}, {255, 255, 255, 255}},
        {D3DTTFF_COUNT3 | D3DTTFF_PROJECTED, {0.5f, 0.5f, 2.0f, 1.0f}, {0, 0, 0, 255}},
        {D3DTTFF_COUNT3 | D3DTTFF_PROJECTED, {1.5f, 0.5f, 2.0f, 9.0f}, {255, 255, 255, 255}},
        {D3DTTFF_DISABLE, {0.75f, 0.25f, 9.0f, 4.0f}, {255, 255, 255, 255}},
    };
    const std::pair<bool, const char*> variants[] = {{true, "ps_1_1"}, {true, "ps_1_3"}, {false, "ps_1_1"}, {false, "ps_1_3"}};
    for (const auto& [glsl, version] : variants) {
        SCOPED_TRACE(std::string(glsl ? "GLSL " : "ARB ") + version);
        // The temporary string lives until the end of this statement, long enough for Assemble to
        // read it through the pointer.
        const std::vector<uint32_t> ps = Assemble((std::string(version) + "\ntex t0\nmov r0, t0").c_str(), {});
        OpenDevice(glsl);
        IDirect3DTexture9* texture = nullptr;
        ASSERT_EQ(mDevice->CreateTexture(2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
        D3DLOCKED_RECT locked {};
        ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
        for (int y = 0; y < 2; ++y) {
            // Rows are found by Pitch, since a locked row may be longer than its two texels.
            uint32_t* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch);
            row[0] = 0xFF000000u;
            row[1] = 0xFFFFFFFFu;
        }
        ASSERT_EQ(texture->UnlockRect(0), D3D_OK);
        mDevice->SetTexture(0, texture);
        // Point filtering returns a single texel, so the result is plain black or white and not a
        // blend of the two columns.
        mDevice->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
        mDevice->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
        IDirect3DVertexShader9* vertex = VertexShader(vs);
        IDirect3DPixelShader9* pixel = PixelShader(ps);
        ASSERT_NE(vertex, nullptr);
        ASSERT_NE(pixel, nullptr);
        mDevice->SetVertexShader(vertex);
        mDevice->SetPixelShader(pixel);
        for (const Case& c : cases) {
            // Shaders and texture stay bound; the stage flags alone decide how the next draw
            // treats the coordinate.
            mDevice->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, c.transform);
            const Pixel got = DrawAndRead(c.texCoord);
            EXPECT_TRUE(Near(got, c.expected, 2)) << c.transform << ": " << Text(got);
        }
        // A bound texture is referenced by the device. Unbinding it first lets the Release below
        // return 0.
        mDevice->SetTexture(0, nullptr);
        EXPECT_EQ(vertex->Release(), 0u);
        EXPECT_EQ(pixel->Release(), 0u);
        EXPECT_EQ(texture->Release(), 0u);
        ReleaseDevice();
    }
}

// Draws through the device, as the vertex sampler's texture has to be set up along with the vertex
// input that holds the coordinate.
TEST_F(ShaderTest, AVs30TexldlReadsTheFloatTextureOfItsVertexSamplerBesideThePixelSamplersOwn)
{
    // A 2 x 1 float texture on vertex sampler 0; each row's coordinate picks
    // one texel, which the vertex shader hands on as the colour. A texture on
    // pixel sampler 0 of another colour must not take the vertex sampler's place.
    const std::vector<uint32_t> vs = Assemble(
        "vs_3_0\ndcl_position v0\ndcl_texcoord0 v1\ndcl_2d s0\ndcl_position o0\ndcl_texcoord0 o1\n"
        "texldl o1, v1, s0\nmov o0, v0", {});
    const std::vector<uint32_t> ps = Assemble("ps_3_0\ndcl_texcoord0 v0\nmov oC0, v0", {});
    struct Vertex {
        float x, y, z;
        float uv[4];
    };
    const D3DVERTEXELEMENT9 elements[] = {
        {0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
        {0, 12, D3DDECLTYPE_FLOAT4, 0, D3DDECLUSAGE_TEXCOORD, 0},
        {0xFF, 0, D3DDECLTYPE_UNUSED, 0, 0, 0},
    };
    // In a texture two texels wide, 0.25 and 0.75 are the centres of the first and second texel.
    // The expected colours are the two groups of four in values, scaled to bytes.
    const struct Case {
        float u;
        Pixel expected;
    } cases[] = {{0.25f, {64, 128, 191, 255}}, {0.75f, {255, 0, 64, 255}}};

    OpenDevice(true);
    IDirect3DTexture9* texels = nullptr;
    ASSERT_EQ(mDevice->CreateTexture(2, 1, 1, 0, D3DFMT_A32B32G32R32F, D3DPOOL_MANAGED, &texels, nullptr), D3D_OK);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(texels->LockRect(0, &locked, nullptr, 0), D3D_OK);
    const float values[8] = {0.25f, 0.5f, 0.75f, 1.0f, 1.0f, 0.0f, 0.25f, 1.0f};
    // The texture has a single row, so both texels can be copied in one go without regard to
    // Pitch.
    std::memcpy(locked.pBits, values, sizeof values);
    ASSERT_EQ(texels->UnlockRect(0), D3D_OK);
    // Goes to pixel sampler 0. If the vertex shader read this texture by mistake, both cases would
    // come out white, which neither expects.
    IDirect3DTexture9* white = nullptr;
    ASSERT_EQ(mDevice->CreateTexture(1, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &white, nullptr), D3D_OK);
    ASSERT_EQ(white->LockRect(0, &locked, nullptr, 0), D3D_OK);
    *static_cast<uint32_t*>(locked.pBits) = 0xFFFFFFFFu;
    ASSERT_EQ(white->UnlockRect(0), D3D_OK);

    IDirect3DVertexDeclaration9* declaration = nullptr;
    ASSERT_EQ(mDevice->CreateVertexDeclaration(elements, &declaration), D3D_OK);
    IDirect3DVertexShader9* vertex = VertexShader(vs);
    IDirect3DPixelShader9* pixel = PixelShader(ps);
    ASSERT_NE(vertex, nullptr);
    ASSERT_NE(pixel, nullptr);
    mDevice->SetVertexDeclaration(declaration);
    mDevice->SetVertexShader(vertex);
    mDevice->SetPixelShader(pixel);
    mDevice->SetTexture(0, white);
    mDevice->SetTexture(D3DVERTEXTEXTURESAMPLER0, texels);
    // The vertex sampler has its own sampler states. Point filtering makes each lookup return one
    // texel unblended.
    for (const DWORD state : {D3DSAMP_MINFILTER, D3DSAMP_MAGFILTER})
        mDevice->SetSamplerState(D3DVERTEXTEXTURESAMPLER0, static_cast<D3DSAMPLERSTATETYPE>(state), D3DTEXF_POINT);
    for (const Case& c : cases) {
        // texldl takes the mip level from the fourth coordinate; 0 selects the top level, the only
        // one this texture has.
        const Vertex triangle[3] = {{-1, -1, 0.5f, {c.u, 0.5f, 0, 0}}, {-1, 3, 0.5f, {c.u, 0.5f, 0, 0}}, {3, -1, 0.5f, {c.u, 0.5f, 0, 0}}};
        mDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
        ASSERT_EQ(mDevice->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, triangle, sizeof(Vertex)), D3D_OK);
        const Pixel got = ReadPixel(32, 32, 64);
        EXPECT_TRUE(Near(got, c.expected, 2)) << c.u << ": " << Text(got);
    }

    // Everything is unbound before the counts are checked, so a nonzero result would mean a
    // reference kept by something other than the current bindings.
    mDevice->SetTexture(0, nullptr);
    mDevice->SetTexture(D3DVERTEXTEXTURESAMPLER0, nullptr);
    mDevice->SetVertexDeclaration(nullptr);
    mDevice->SetVertexShader(nullptr);
    mDevice->SetPixelShader(nullptr);
    EXPECT_EQ(declaration->Release(), 0u);
    EXPECT_EQ(vertex->Release(), 0u);
    EXPECT_EQ(pixel->Release(), 0u);
    EXPECT_EQ(texels->Release(), 0u);
    EXPECT_EQ(white->Release(), 0u);
    ReleaseDevice();
}
