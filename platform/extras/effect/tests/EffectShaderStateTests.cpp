// Shader states on a recording device: the shaders a state creates, the
// constants it binds to parameters and sends, the shader an array selector
// picks, and the preshader outputs it uploads.
#include "platform/extras/effect/tests/EffectTestSupport.h"

#include "platform/extras/effect/EffectShaderState.h"
#include "platform/shell/Preferences.h"
#include "platform/shaders/ShaderSettings.h"

#include <CoreFoundation/CFNumber.h>

#include <filesystem>
#include <unistd.h>

using namespace effect_test;
using namespace qo_test;

namespace {

// A failed assembly is recorded as a test failure with the assembler's message, but the function
// still returns, so the calling test runs on with whatever tokens there are.
std::vector<uint8_t> Assembled(ShaderAssembler& assembler, const char* text)
{
    std::vector<uint32_t> tokens;
    std::string error;
    EXPECT_TRUE(assembler.Assemble(text, &tokens, &error)) << error;
    return TokenBytes(tokens);
}

// A preshader that writes the literal into output register `reg`.
std::vector<uint8_t> Preshader(uint32_t reg, double literal)
{
    FxExpression e;
    e.literals = std::vector<double>{literal};
    // The range claims the single register `reg`, and the destination offset below counts
    // components, four to a register: register 5 starts at component 20.
    e.outputRange = std::pair<uint32_t, uint32_t>(reg, 1);
    e.instructions = std::vector<FxInstruction>{{0x10000001u, {{1, 0}}, {4, 4 * reg}}};
    return BuildExpression(e);
}

// Operation 146 makes a vertex shader state and any other number a pixel shader one; the tests
// here pass 146 or 147. The record decides where the shader comes from: bytes held in the state,
// or an expression that selects an array element.
FxState ShaderState(uint32_t operation, FxValueRecord record)
{
    FxState state;
    state.operation = operation;
    state.type = FxObjectType(operation == 146 ? kVertexShader : kPixelShader);
    state.value = {0};
    state.record = std::move(record);
    return state;
}

// The state becomes state 0 of the single pass, which is where ShaderOf looks. The last test also
// finds the technique and pass names in the shader dump's file name.
FxEffect OnePass(std::vector<FxParameter> parameters, FxState state)
{
    FxEffect fx;
    fx.parameters = std::move(parameters);
    fx.techniques = {{"Tech", {}, {{"Pass0", {}, {std::move(state)}}}}};
    return fx;
}

QELFXShaderState* ShaderOf(QEL::FXEffectData& effect)
{
    return dynamic_cast<QELFXShaderState*>(effect.Techniques()[0]->passes[0]->State(0));
}

// The uploads the tests expect follow the constant table added to the assembler, not the registers
// this text reads: a matrix array placed at c10 is sent although no instruction uses it.
const char* kVertexText = "vs_2_0\n dcl_position v0\n add r0, v0, c0\n add oPos, r0, c3";

} // namespace

TEST_F(EffectDeviceTest, AVertexShaderIsSetAndEachBoundConstantSentWithItsRegisters)
{
    ShaderAssembler a;
    a.AddFloatConstant("A", 0);
    a.AddFloatConstant("B", 3);
    std::unique_ptr<QEL::FXEffectData> effect =
        Load(OnePass({FxParam(FxVector(kFloat, "A", 4), FloatWords({1, 2, 3, 4})), FxParam(FxVector(kFloat, "B", 4), FloatWords({5, 6, 7, 8}))},
                     ShaderState(146, FxBytesRecord(0, Assembled(a, kVertexText)))));
    QELFXShaderState* state = ShaderOf(*effect);
    ASSERT_EQ(state->Blobs().size(), 1u);
    ASSERT_NE(state->Blobs()[0]->vertexShader, nullptr);
    EXPECT_EQ(state->Apply(), S_OK);
    EXPECT_EQ(mDevice->CallsOf({"SetVertexShader", "SetVertexShaderConstantF"}),
              (Calls{"SetVertexShader(ptr)", "SetVertexShaderConstantF(0, ptr, 1)", "SetVertexShaderConstantF(3, ptr, 1)"}));
    // The recorded calls show pointers as ptr, so the values sent are read back from the device:
    // B's 5 to 8 must be in c3.
    float b[4] = {};
    ASSERT_EQ(mDevice->GetVertexShaderConstantF(3, b, 1), D3D_OK);
    EXPECT_EQ(b[0], 5.0f);
    EXPECT_EQ(b[3], 8.0f);
    IDirect3DVertexShader9* current = nullptr;
    ASSERT_EQ(mDevice->GetVertexShader(&current), D3D_OK);
    EXPECT_EQ(current, state->Blobs()[0]->vertexShader);
    current->Release();
}

TEST_F(EffectDeviceTest, AnIntegerPicksOneOfAnArrayOfPixelShaders)
{
    FxEffect fx;
    for (uint32_t i = 0; i < 3; ++i) {
        ShaderAssembler a;
        // Shader i uploads 10 + i to c5, so the value found there tells which shader's preshader
        // ran.
        a.AddComment(qo_test::MakeFourCC('P', 'R', 'E', 'S'), Preshader(5, 10.0 + i));
        const std::string text = "ps_2_0\n def c0, " + std::to_string(i) + ", 0, 0, 1\n mov oC0, c0";
        fx.objects.push_back({i, Assembled(a, text.c_str())});
    }
    FxExpression pick;
    CtabConstant index;
    index.name = "Pick", index.parameterClass = 0, index.parameterType = kInt, index.columns = 1;
    pick.constants = {index};
    // Reads the first component of the constant Pick and writes it to output 0, which becomes the
    // array index.
    pick.instructions = std::vector<FxInstruction>{{0x10000001u, {{2, 0}}, {4, 0}}};
    FxEffect described = OnePass({FxParam(FxObjectType(kPixelShader, "Shaders", 3), {0, 1, 2}), FxParam(FxScalar(kInt, "Pick"), {1})},
                                 ShaderState(147, FxSelectorRecord("Shaders", pick)));
    // OnePass builds an effect without objects, so the three shaders, whose ids 0 to 2 the Shaders
    // parameter lists, are copied in here.
    described.objects = fx.objects;
    std::unique_ptr<QEL::FXEffectData> effect = Load(described);
    QELFXShaderState* state = ShaderOf(*effect);
    ASSERT_EQ(state->Blobs().size(), 3u);
    EXPECT_STREQ(state->Blobs()[2]->name, "Shaders");

    // Pick starts at 1, so the second shader is bound and its preshader sends 10 + 1 = 11.
    EXPECT_EQ(state->Apply(), S_OK);
    IDirect3DPixelShader9* current = nullptr;
    ASSERT_EQ(mDevice->GetPixelShader(&current), D3D_OK);
    EXPECT_EQ(current, state->Blobs()[1]->pixelShader);
    if (current)
        current->Release();
    EXPECT_EQ(mDevice->CallsOf({"SetPixelShaderConstantF"}), Calls{"SetPixelShaderConstantF(5, ptr, 1)"});
    float uploaded[4] = {};
    ASSERT_EQ(mDevice->GetPixelShaderConstantF(5, uploaded, 1), D3D_OK);
    EXPECT_EQ(uploaded[0], 11.0f);

    // The valid indices are 0 to 2, so 3 lies just past the array. Apply still succeeds, but binds
    // a null shader and sends no preshader output.
    const INT three = 3;
    ASSERT_EQ(Parameter(*effect, "Pick")->SetValue(&three, 4), S_OK);
    mDevice->ClearCalls();
    EXPECT_EQ(state->Apply(), S_OK);
    EXPECT_EQ(mDevice->CallsOf({"SetPixelShader", "SetPixelShaderConstantF"}), Calls{"SetPixelShader(null)"});
}

// Two 4x4 matrices hold 32 floats and take four registers apiece from c10. A register count of 8
// covers both, while 6 leaves 6 - 4 = 2 registers for the second, so its upload is shortened
// rather than left out.
TEST_F(EffectDeviceTest, ColumnMatrixArraysAreSentInChunksOfTheirColumns)
{
    std::vector<uint32_t> words;
    for (int i = 0; i < 32; ++i)
        words.push_back(FloatWord(float(i)));
    struct Row {
        uint16_t registerCount;
        Calls expected;
    };
    for (const Row& row : {Row{8, {"SetVertexShaderConstantF(10, ptr, 4)", "SetVertexShaderConstantF(14, ptr, 4)"}},
                           Row{6, {"SetVertexShaderConstantF(10, ptr, 4)", "SetVertexShaderConstantF(14, ptr, 2)"}}}) {
        SCOPED_TRACE(row.registerCount);
        ShaderAssembler a;
        CtabConstant mats;
        mats.name = "Mats", mats.registerIndex = 10, mats.registerCount = row.registerCount, mats.parameterClass = 3, mats.rows = 4,
        mats.columns = 4, mats.elements = 2;
        a.AddConstant(mats);
        std::unique_ptr<QEL::FXEffectData> effect =
            Load(OnePass({FxParam(FxMatrix(3, "Mats", 4, 4, 2), words)}, ShaderState(146, FxBytesRecord(0, Assembled(a, kVertexText)))));
        EXPECT_EQ(ShaderOf(*effect)->Apply(), S_OK);
        EXPECT_EQ(mDevice->CallsOf({"SetVertexShaderConstantF"}), row.expected);
        float second[4] = {};
        ASSERT_EQ(mDevice->GetVertexShaderConstantF(14, second, 1), D3D_OK);
        EXPECT_EQ(second[0], 16.0f); // the second matrix's first stored column
        EXPECT_EQ(second[3], 19.0f);
    }
}

TEST_F(EffectDeviceTest, ASamplerConstantAppliesItsParametersStatesToItsRegister)
{
    ShaderAssembler a;
    a.AddSampler("Samp", 2);
    FxParameter sampler = FxParam(FxObjectType(kSampler2D, "Samp"), {});
    // The one state has operation 170 and value 2. It reaches the device as sampler state 6 with
    // value 2, on sampler 2 because the shader's table puts Samp there.
    sampler.samplerStates = {{FxDwordState(170, 0, 2)}};
    std::unique_ptr<QEL::FXEffectData> effect =
        Load(OnePass({sampler}, ShaderState(147, FxBytesRecord(0, Assembled(a, "ps_2_0\n dcl t0\n dcl_2d s2\n texld r0, t0, s2\n mov oC0, r0")))));
    EXPECT_EQ(ShaderOf(*effect)->Apply(), S_OK);
    EXPECT_EQ(mDevice->CallsOf({"SetPixelShader", "SetSamplerState"}), (Calls{"SetPixelShader(ptr)", "SetSamplerState(2, 6, 2)"}));
}

TEST_F(EffectDeviceTest, AConstantWithoutItsParameterLastSetsTheShaderButFails)
{
    ShaderAssembler a;
    a.AddFloatConstant("A", 0);
    // Nope has no parameter, which loading accepts. Apply sets the shader and sends A before it
    // reports the failure, so the device keeps the partial result.
    a.AddFloatConstant("Nope", 3);
    std::unique_ptr<QEL::FXEffectData> effect =
        Load(OnePass({FxParam(FxVector(kFloat, "A", 4), FloatWords({1, 2, 3, 4}))}, ShaderState(146, FxBytesRecord(0, Assembled(a, kVertexText)))));
    EXPECT_EQ(ShaderOf(*effect)->Apply(), D3DERR_INVALIDCALL);
    EXPECT_EQ(mDevice->CallsOf({"SetVertexShader", "SetVertexShaderConstantF"}), (Calls{"SetVertexShader(ptr)", "SetVertexShaderConstantF(0, ptr, 1)"}));
}

TEST_F(EffectDeviceTest, WithAStateManagerOnlyThePreshaderOutputsGoToTheDevice)
{
    ShaderAssembler a;
    a.AddFloatConstant("A", 0);
    a.AddComment(qo_test::MakeFourCC('P', 'R', 'E', 'S'), Preshader(7, 3.0));
    std::unique_ptr<QEL::FXEffectData> effect =
        Load(OnePass({FxParam(FxVector(kFloat, "A", 4), FloatWords({1, 2, 3, 4}))}, ShaderState(146, FxBytesRecord(0, Assembled(a, kVertexText)))),
             true);
    ASSERT_EQ(ShaderOf(*effect)->Blobs().size(), 1u);
    EXPECT_EQ(ShaderOf(*effect)->Blobs()[0]->creation, S_OK);
    EXPECT_EQ(ShaderOf(*effect)->Apply(), S_OK);
    EXPECT_EQ(mManager->Calls(), (Calls{"SetVertexShader(ptr)", "SetVertexShaderConstantF(0, ptr, 1)"}));
    // The whole call list is compared, so a shader or constant call that bypassed the manager
    // would show up here too. Load has already cleared both recorders.
    EXPECT_EQ(mDevice->Calls(), Calls{"SetVertexShaderConstantF(7, ptr, 1)"});
}

// The translation context names the effect and its technique and pass while
// the shader is made (the device's shader dump is named after it), and is
// empty again afterwards.
TEST_F(EffectDeviceTest, TheTranslationContextNamesTheEffectOnlyWhileTheShaderIsMade)
{
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("qo-effect-dump-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::filesystem::path before = std::filesystem::current_path();
    // The dump is written relative to the working directory, hence the move into the new folder.
    std::filesystem::current_path(folder);
    CFStringRef key = CFSTR("QELDebugDumpShaderBinaries");
    QEL::SetPrefValue(key, kCFBooleanTrue);

    ShaderAssembler a;
    std::unique_ptr<QEL::FXEffectData> effect = Load(OnePass({}, ShaderState(146, FxBytesRecord(0, Assembled(a, kVertexText)))));
    // The preference and the working directory are put back before the checks, so a failed check
    // cannot leave either of them changed.
    QEL::SetPrefValue(key, nullptr);
    std::filesystem::current_path(before);

    EXPECT_EQ(QEL::GetPendingShaderName(), nullptr);
    EXPECT_EQ(QEL::GetPendingShaderDescription(), nullptr);
    const std::string dump = QEL::ShaderDumpFileName("test.fx.Technique: Tech, Pass: Pass0.vso");
    EXPECT_TRUE(std::filesystem::exists(folder / dump)) << dump;
    std::filesystem::remove_all(folder);
}
