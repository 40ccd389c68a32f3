// Damaged effects: every truncation of a written effect, and its offset and
// count words (and every word of a shader blob) replaced by values that point
// outside the data, are loaded, and every parameter and pass is read, written
// and applied. Nothing may read or write outside the data; under the address
// sanitizer this is the test that shows it.
#include "platform/extras/effect/tests/EffectTestSupport.h"

#include "platform/extras/effect/EffectObjects.h"
#include "platform/extras/effect/EffectShaderState.h"

#include <cstring>

using namespace effect_test;
using namespace qo_test;

namespace {

// Registers are spread so that uploads can be told apart: Tint at c0, World from c4 to c7, Columns
// from c10 to c15, the preshader's outputs at c20 and c21, and Linear on sampler 1.
std::vector<uint8_t> SweepShader()
{
    ShaderAssembler a;
    a.AddFloatConstant("Tint", 0);
    a.AddFloatConstant("World", 4, 4);
    a.AddSampler("Linear", 1);
    CtabConstant columns;
    // Two 4x4 matrices would fill eight registers; the count of 6 cuts the second to two, which
    // makes the shortened upload part of the sweep.
    columns.name = "Columns", columns.registerIndex = 10, columns.registerCount = 6, columns.parameterClass = kColumns, columns.rows = 4,
    columns.columns = 4, columns.elements = 2;
    a.AddConstant(columns);
    FxExpression pres;
    CtabConstant tint;
    tint.name = "Tint", tint.registerIndex = 0;
    pres.constants = {tint};
    pres.literals = std::vector<double>{2, 0.5};
    pres.outputRange = std::pair<uint32_t, uint32_t>(20, 2);
    // Operand table 1 holds the literals, 2 the constants and 4 the outputs, with outputs counted
    // in components: 80 is c20 and 84 is c21. The first instruction multiplies Tint by 2 into c20;
    // the second reads that back and adds 0.5 into c21, so their order matters.
    pres.instructions = std::vector<FxInstruction>{{0xA0500004u, {{1, 0}, {2, 0}}, {4, 80}}, {0xA0400004u, {{1, 1}, {4, 80}}, {4, 84}}};
    a.AddComment(qo_test::MakeFourCC('P', 'R', 'E', 'S'), BuildExpression(pres));
    std::vector<uint32_t> tokens;
    std::string error;
    EXPECT_TRUE(a.Assemble("vs_2_0\n dcl_position v0\n add r0, v0, c0\n add oPos, r0, c4", &tokens, &error)) << error;
    return TokenBytes(tokens);
}

// The sweeps reach just the code that this effect uses, so the description mixes structures,
// arrays, strings, textures, samplers and annotations with states fed by a name, an expression,
// stored bytes or a selector.
FxEffect SweepEffect(const std::vector<uint8_t>& shader)
{
    FxEffect fx;
    // Ids tie values to these objects: the strings refer to 0, the shader array to 1 and 2.
    fx.objects = {{0, TextBytes("label")}, {1, shader}, {2, shader}};
    FxParameter linear = FxParam(FxObjectType(kSampler2D, "Linear", 2), {});
    linear.samplerStates = {{FxDwordState(169, 0, 2), FxDwordState(170, 0, 2), FxDwordState(164, 0, 0)}, {FxDwordState(171, 0, 1)}};
    linear.samplerStates[0][2].record = FxNameRecord("Base");
    FxParameter tint = FxParam(FxVector(kFloat, "Tint", 4), FloatWords({1, 0.5f, 0.25f, 1}));
    tint.annotations = {{FxObjectType(kString, "Label"), {0}}, {FxScalar(kFloat), FloatWords({2})}};
    std::vector<uint32_t> columns;
    for (int i = 0; i < 32; ++i)
        columns.push_back(FloatWord(float(i)));
    fx.parameters = {
        tint,
        FxParam(FxMatrix(kRows, "World", 4, 4), FloatWords({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1})),
        FxParam(FxMatrix(kColumns, "Columns", 4, 4, 2), columns),
        FxParam(FxScalar(kInt, "Cull"), {3}),
        FxParam(FxScalar(kFloat, "Weights", 4), FloatWords({1, 2, 3, 4})),
        FxParam(FxStruct("Light", {FxVector(kFloat, {}, 3), FxStruct({}, {FxScalar(kFloat), FxObjectType(kTexture)}, 2)}), std::vector<uint32_t>(5, 0)),
        FxParam(FxObjectType(kTexture2D, "Base"), {7}),
        linear,
        FxParam(FxObjectType(kVertexShader, "Shaders", 2), {1, 2}),
        FxParam(FxScalar(kInt, "Pick"), {1}),
        FxParam(FxObjectType(kString, "Name"), {0}),
    };
    FxExpression fog;
    CtabConstant weights;
    weights.name = "Weights", weights.registerIndex = 3, weights.parameterClass = 0, weights.columns = 1, weights.registerCount = 2;
    fog.constants = {weights};
    fog.literals = std::vector<double>{0.5};
    // Weights sits at register 3, so its first component is 3 * 4 = 12 in the constant table. The
    // result lands in output 0, which feeds the state that carries this expression.
    fog.instructions = std::vector<FxInstruction>{{0x20500001u, {{2, 12}, {1, 0}}, {4, 0}}};
    FxExpression pick;
    CtabConstant index;
    index.name = "Pick", index.parameterClass = 0, index.parameterType = kInt, index.columns = 1;
    pick.constants = {index};
    pick.instructions = std::vector<FxInstruction>{{0x10000001u, {{2, 0}}, {4, 0}}};
    FxState cull = FxRenderState(8, 1);
    cull.record = FxNameRecord("Cull");
    FxState fogStart = FxFloatState(18, {0});
    fogStart.record = FxExpressionRecord(fog);
    FxState world = FxFloatState(125, {0}, 1);
    world.type = FxMatrix(kRows, {}, 4, 4);
    world.value = FloatWords({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    world.record = FxNameRecord("World");
    FxState sampler = FxRenderState(178, 0);
    // The pass puts Linear on sampler 2 and the shader uses the same parameter on sampler 1, so
    // its states are applied twice.
    sampler.index = 2;
    sampler.record = FxNameRecord("Linear");
    FxState vertex;
    vertex.operation = 146, vertex.type = FxObjectType(kVertexShader), vertex.value = {1}, vertex.record = FxBytesRecord(0, shader);
    // Three shader states cover three sources: bytes stored with the state, an element of Shaders
    // picked by an expression, and Shaders by name.
    FxState selected = vertex;
    selected.record = FxSelectorRecord("Shaders", pick);
    FxState named = vertex;
    named.record = FxNameRecord("Shaders");
    // The vertex shader state has to stay last in P0, because the blob sweep replaces the record
    // of states.back().
    fx.techniques = {{"Main",
                      {{FxScalar(kInt, "Order"), {1}}},
                      {{"P0", {{FxScalar(kFloat, "Weight"), FloatWords({1})}},
                        {cull, fogStart, FxFloatState(16, {1, 0.5f, 0, 1}), world, FxDwordState(103, 0, 4), FxDwordState(170, 3, 2), sampler,
                         FxFloatState(127, {1, 1, 1, 1}), FxDwordState(145, 0, 1), vertex}},
                       {"P1", {}, {selected, named, FxRenderState(76, 1), FxRenderState(200, 1)}}}}};
    return fx;
}

// Every accessor of a handle, with counts and indices around its own sizes.
void ExerciseHandle(D3DXPARAMETER_Mac* p)
{
    // Results are ignored throughout, since many of these calls do not suit the handle's type;
    // what counts is that none leaves its memory. The descriptor starts zeroed, so a GetDesc that
    // fills in nothing still gives usable sizes.
    D3DXPARAMETER_DESC desc{};
    p->GetDesc(&desc);
    const size_t elements = std::max<UINT>(desc.Elements, 1);
    LPCSTR own = nullptr;
    p->GetString(&own, 0);
    // The buffer holds the reported bytes or the string with its terminator, whichever is longer,
    // and 64 spare bytes. A 16 byte value gets 80, enough for the count of 16 + 32 = 48 below.
    // With the count 0xFFFFFFFF the handle itself has to stop at its own size.
    std::vector<uint8_t> value(std::max<size_t>(desc.Bytes, own ? std::strlen(own) + 1 : 0) + 64, 0);
    p->GetValue(value.data(), desc.Bytes + 32);
    p->GetValue(value.data(), 0xFFFFFFFFu);
    p->SetValue(value.data(), 0xFFFFFFFFu);
    float f[8] = {};
    INT n = 0;
    BOOL b = 0;
    LPCSTR text = nullptr;
    IDirect3DBaseTexture9* texture = nullptr;
    D3DXVECTOR4 v{};
    // Two places more than the elements, because the loop below runs two indices past the last. A
    // handle without elements counts as one, so there are at least three places and index 1
    // exists.
    std::vector<D3DXVECTOR4> vectors(elements + 2);
    std::vector<D3DXMATRIX> matrices(elements + 2);
    std::vector<const D3DXMATRIX*> pointers(elements + 2, &matrices[0]);
    std::vector<D3DXMATRIX*> out(elements + 2, &matrices[1]);
    p->GetInt(&n);
    p->GetBool(&b);
    for (UINT i = 0; i < elements + 2; ++i) {
        p->GetFloat(f, i);
        p->GetString(&text, i);
        p->GetTexture(&texture, i);
        p->SetFloatArray(f, 4, i);
        p->GetMatrix(&matrices[0], i);
        p->SetMatrix(&matrices[0], i);
    }
    // f has room for eight floats, so a longer array is read in part.
    p->GetFloatArray(f, std::min<UINT>(desc.Elements, 8), 0);
    p->GetVector(&v, 0);
    p->SetVector(&v, 0);
    p->GetVectorArray(vectors.data(), desc.Elements, 0);
    p->SetVectorArray(vectors.data(), desc.Elements, 0);
    p->GetMatrixArray(matrices.data(), desc.Elements, 0);
    p->SetMatrixArray(matrices.data(), desc.Elements, 0);
    p->GetMatrixTransposeArray(matrices.data(), desc.Elements, 0);
    p->SetMatrixTransposeArray(matrices.data(), desc.Elements, 0);
    p->GetMatrixPointerArray(out.data(), desc.Elements, 0);
    p->SetMatrixPointerArray(pointers.data(), desc.Elements, 0);
    p->GetMatrixTranspose(&matrices[0], 0);
    p->SetMatrixTranspose(&matrices[0], 0);
    for (UINT i = 0; i < desc.Elements; ++i)
        if (D3DXPARAMElement_Mac* element = p->Element(i)) {
            element->GetFloat(f, 0);
            element->GetMatrix(&matrices[0], 0);
            element->GetString(&text, 0);
        }
    for (UINT i = 0; i < p->AnnotationCount(); ++i)
        ExerciseHandle(p->GetAnnotation(i));
}

void ExerciseEffect(QEL::FXEffectData& effect)
{
    // Parameters are written before the passes run, so Apply works with the values ExerciseHandle
    // left behind.
    for (D3DXPARAMETER_Mac* p : effect.Parameters())
        ExerciseHandle(p);
    for (QELFXTechnique* technique : effect.Techniques()) {
        for (D3DXAnnotation_Mac* annotation : technique->annotations)
            ExerciseHandle(annotation);
        for (QELFXPass* pass : technique->passes) {
            QELFXUsageMap used;
            for (QELFXState* state : pass->States()) {
                state->IsSupported();
                state->MarkUsed(used);
            }
            pass->Apply();
            // Marking the parameters changed gives ApplyIfChanged something to send again after
            // the full Apply.
            for (D3DXPARAMETER_Mac* p : effect.Parameters())
                p->SetChanged(true);
            pass->ApplyIfChanged();
            pass->ClearChanged();
            for (D3DXAnnotation_Mac* annotation : pass->Annotations())
                ExerciseHandle(annotation);
        }
    }
}

} // namespace

TEST_F(EffectDeviceTest, DamagedEffectsLoadAndApplyWithinTheirData)
{
    const std::vector<uint8_t> shader = SweepShader();
    std::vector<size_t> structural;
    const std::vector<uint8_t> bytes = WriteEffect(SweepEffect(shader), &structural);
    {
        // The whole effect applies cleanly: the sweep starts from a good one.
        QEL::FXEffectData effect(mDevice);
        ASSERT_EQ(effect.Load(bytes.data(), bytes.size(), "sweep.fx"), S_OK);
        ASSERT_EQ(effect.Techniques().size(), 1u);
        QELFXPass* first = effect.Techniques()[0]->passes[0];
        EXPECT_EQ(first->Apply(), S_OK);
        auto* vertex = dynamic_cast<QELFXShaderState*>(first->VertexShaderState());
        ASSERT_TRUE(vertex && vertex->Blobs().size() == 1);
        EXPECT_NE(vertex->Blobs()[0]->vertexShader, nullptr);
        // Tint, World, Columns in two chunks, the preshader's two outputs.
        EXPECT_EQ(mDevice->CallsOf({"SetVertexShaderConstantF"}),
                  (Calls{"SetVertexShaderConstantF(0, ptr, 1)", "SetVertexShaderConstantF(4, ptr, 4)", "SetVertexShaderConstantF(10, ptr, 4)",
                         "SetVertexShaderConstantF(14, ptr, 2)", "SetVertexShaderConstantF(20, ptr, 2)"}));
        // The pass's own sampler state, the sampler object on sampler 2, and again on the shader's sampler 1.
        EXPECT_EQ(mDevice->CallsOf({"SetSamplerState"}),
                  (Calls{"SetSamplerState(3, 6, 2)", "SetSamplerState(2, 5, 2)", "SetSamplerState(2, 6, 2)", "SetSamplerState(1, 5, 2)",
                         "SetSamplerState(1, 6, 2)"}));
        // c20 and c21 are read in one go, so outputs[4] is the first component of c21. Tint.x is
        // 1, which gives 1 * 2 = 2 and 2 + 0.5 = 2.5.
        float outputs[8] = {};
        ASSERT_EQ(mDevice->GetVertexShaderConstantF(20, outputs, 2), D3D_OK);
        EXPECT_EQ(outputs[0], 2.0f);  // Tint.x * 2
        EXPECT_EQ(outputs[4], 2.5f);  // 0.5 + that
        ExerciseEffect(effect);
    }
    // Length 0 is included, where the data pointer may be null. Load's result is not checked:
    // whether it refuses a cut effect or accepts it, the effect must still be walkable.
    for (size_t length = 0; length < bytes.size(); ++length) {
        QEL::FXEffectData effect(mDevice);
        std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + length); // its own allocation, so reads past it are seen
        effect.Load(cut.data(), cut.size(), "sweep.fx");
        ExerciseEffect(effect);
    }
    const uint32_t size = uint32_t(bytes.size());
    for (size_t position : structural) {
        // Used as an offset, size points just past the data and size - 4 at its last word. The
        // largest values sit where 32-bit sums wrap or turn negative: 0xFFFFFFFF + 4 gives 3.
        for (uint32_t word : {0xFFFFFFFFu, 0x7FFFFFFFu, 0x80000000u, size, size - 4, 0x10000u}) {
            SCOPED_TRACE(testing::Message() << "word at " << position << " = " << word);
            std::vector<uint8_t> damaged = bytes;
            std::memcpy(damaged.data() + position, &word, 4);
            // The state manager takes part here, so damaged states also go out by that route,
            // which the truncated effects do not take.
            QEL::FXEffectData effect(mDevice, mManager);
            effect.Load(damaged.data(), damaged.size(), "sweep.fx");
            ExerciseEffect(effect);
        }
    }
    mManager->ClearCalls();
}

// Every word of a shader blob (its constant table's register indices and
// counts, its preshader's operands, its comment lengths) damaged in turn, and
// the blob cut at every word.
TEST_F(EffectDeviceTest, DamagedShaderBlobsCreateAndApplyWithinTheirBytes)
{
    const std::vector<uint8_t> shader = SweepShader();
    auto run = [&](const std::vector<uint8_t>& blob) {
        FxEffect fx = SweepEffect(shader);
        // This damages P0's own shader, while the shaders in the array stay whole. The effect is
        // written anew around the blob, so the damage is confined to the shader's bytes.
        fx.techniques[0].passes[0].states.back().record = FxBytesRecord(0, blob);
        const std::vector<uint8_t> bytes = WriteEffect(fx);
        QEL::FXEffectData effect(mDevice);
        effect.Load(bytes.data(), bytes.size(), "sweep.fx");
        ExerciseEffect(effect);
    };
    // The bound is inclusive: the first run has an empty blob and the last the whole one.
    for (size_t words = 0; words <= shader.size() / 4; ++words)
        run(std::vector<uint8_t>(shader.begin(), shader.begin() + 4 * words));
    for (size_t word = 0; word < shader.size() / 4; ++word)
        for (uint32_t value : {0xFFFFFFFFu, 0x00000800u, 0x7FFF0000u}) {
            std::vector<uint8_t> damaged = shader;
            std::memcpy(damaged.data() + 4 * word, &value, 4);
            run(damaged);
        }
}
