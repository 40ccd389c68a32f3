// Object values and pass states on a recording device: strings, textures
// and samplers of object parameters, and what each state hands to the device
// or to the effect's state manager.
#include "platform/extras/effect/tests/EffectTestSupport.h"

#include "platform/extras/effect/EffectObjects.h"
#include "platform/extras/effect/EffectStates.h"

#include <bit>
#include <cstring>

using namespace effect_test;
using namespace qo_test;

namespace {

// Wraps the states in one technique with one pass, which the tests reach as
// Techniques()[0]->passes[0]. States keep their order, so State(i) of the pass is entry i of the
// list.
FxEffect PassEffect(std::vector<FxState> states, std::vector<FxParameter> parameters = {})
{
    FxEffect fx;
    fx.parameters = std::move(parameters);
    fx.techniques = {{"Tech", {}, {{"Pass0", {}, std::move(states)}}}};
    return fx;
}

// Replaces the state's value record with one that names a parameter. The state then takes its
// value from that parameter when applied, and the constant it was built with no longer counts.
FxState Named(FxState state, const std::string& parameter)
{
    state.record = FxNameRecord(parameter);
    return state;
}

} // namespace

// ---- Object values.

TEST(EffectObjects, StringLengthsAreExactOrTheWholeText)
{
    // Text refers to object 3, which exists, and Absent to object 9, which does not.
    FxEffect fx;
    fx.objects = {{3, TextBytes("abc")}};
    fx.parameters = {FxParam(FxObjectType(kString, "Text"), {3}), FxParam(FxObjectType(kString, "Absent"), {9})};
    std::unique_ptr<QEL::FXEffectData> effect = LoadEffect(fx);
    D3DXPARAMETER_Mac* text = Parameter(*effect, "Text");
    struct Row {
        UINT length;
        HRESULT expected;
    };
    // A read needs the exact length without the terminator, or 0xFFFFFFFF for the whole text; both
    // a shorter and a longer length are refused.
    for (const Row& row : {Row{3, S_OK}, Row{0xFFFFFFFFu, S_OK}, Row{4, D3DERR_INVALIDCALL}, Row{2, D3DERR_INVALIDCALL}}) {
        // Filled with x so that the comparison also proves a terminator is written. A length of 3
        // therefore touches four bytes of the caller's buffer.
        char buffer[8] = "xxxxxxx";
        EXPECT_EQ(text->GetValue(buffer, row.length), row.expected) << row.length;
        EXPECT_STREQ(buffer, row.expected == S_OK ? "abc" : "xxxxxxx") << row.length;
    }
    // A length shorter than the source stores just that many characters, and 2 then becomes the
    // exact length for reading.
    EXPECT_EQ(text->SetValue("abc", 2), S_OK);
    char buffer[8] = {};
    EXPECT_EQ(text->GetValue(buffer, 2), S_OK);
    EXPECT_STREQ(buffer, "ab");
    // Setting null returns an error and still leaves the string null, as the next calls show:
    // GetValue has no text to copy and fails, while GetString succeeds and hands out a null
    // pointer.
    EXPECT_EQ(text->SetValue(nullptr, 0xFFFFFFFFu), D3DERR_INVALIDCALL);
    EXPECT_EQ(text->GetValue(buffer, 0xFFFFFFFFu), D3DERR_INVALIDCALL);
    LPCSTR none = "unset";
    EXPECT_EQ(text->GetString(&none, 0), S_OK);
    EXPECT_EQ(none, nullptr);
    // A string whose object record is missing starts null.
    EXPECT_EQ(Parameter(*effect, "Absent")->GetValue(buffer, 0xFFFFFFFFu), D3DERR_INVALIDCALL);
}

TEST(EffectObjects, ASamplerElementBuildsItsStatesAfterTheEarlierBlocks)
{
    // Two sampler elements with blocks of different lengths and no operation in common, so states
    // taken from the wrong block can be told apart.
    FxParameter sampler = FxParam(FxObjectType(kSampler2D, "Samplers", 2), {});
    sampler.samplerStates = {{FxDwordState(165, 0, 1), FxDwordState(166, 0, 2), FxDwordState(167, 0, 3)},
                             {FxDwordState(170, 0, 2), FxDwordState(171, 0, 3)}};
    FxEffect fx;
    fx.parameters = {sampler};
    std::unique_ptr<QEL::FXEffectData> effect = LoadEffect(fx);
    D3DXPARAMETER_Mac* p = Parameter(*effect, "Samplers");
    ASSERT_EQ(p->Objects().size(), 2u);
    auto* first = dynamic_cast<QELFXSampler*>(p->Object(0));
    auto* second = dynamic_cast<QELFXSampler*>(p->Object(1));
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->States().size(), 3u);
    ASSERT_EQ(second->States().size(), 2u);
    // The second element has to skip the three states of the first block; starting at the
    // beginning would give 165 here.
    EXPECT_EQ(second->States()[0]->Operation(), 170u);
    EXPECT_EQ(second->States()[1]->Operation(), 171u);
    EXPECT_EQ(second->States()[1]->Value32(), 3u);
}

TEST_F(EffectDeviceTest, ATextureStartsEmptyAndHoldsOneReferenceHoweverOftenItIsSet)
{
    FxEffect fx;
    // The object's data is plain bytes, and a texture parameter does not turn them into a texture:
    // it starts null until SetTexture is called.
    fx.objects = {{0, TextBytes("not a texture")}};
    fx.parameters = {FxParam(FxObjectType(kTexture2D, "Base"), {0})};
    std::unique_ptr<QEL::FXEffectData> effect = Load(fx);
    D3DXPARAMETER_Mac* base = Parameter(*effect, "Base");
    // A made-up non-null pointer, never followed, which shows that GetTexture writes the null.
    IDirect3DBaseTexture9* got = reinterpret_cast<IDirect3DBaseTexture9*>(1);
    EXPECT_EQ(base->GetTexture(&got, 0), S_OK);
    EXPECT_EQ(got, nullptr);

    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(mDevice->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    // Setting the same texture twice must not add a second reference. If the old one were not
    // given up, the count below would be 4.
    EXPECT_EQ(base->SetTexture(texture, 0), S_OK);
    EXPECT_EQ(base->SetTexture(texture, 0), S_OK);
    EXPECT_EQ(texture->AddRef(), 3u); // ours, the effect's, and this one
    texture->Release();
    EXPECT_EQ(base->GetTexture(&got, 0), S_OK);
    EXPECT_EQ(got, texture);
    EXPECT_EQ(base->SetTexture(nullptr, 0), S_OK);
    // Reaches zero only if setting null gave up the effect's reference and GetTexture left none of
    // its own behind.
    EXPECT_EQ(texture->Release(), 0u);
}

// ---- Pass states.

TEST_F(EffectDeviceTest, EachStateReachesTheDeviceAsItsTypeSays)
{
    // The expected list holds the recorded device calls in order. The result is what Apply returns
    // for the whole pass, S_OK unless a row says otherwise.
    struct Row {
        const char* name;
        std::vector<FxState> states;
        Calls expected;
        HRESULT result = S_OK;
    };
    // The last argument is the index, 2, which selects world matrix 256 + 2 = 258. The type and
    // value are then replaced to make the state a full 4 x 4 matrix.
    FxState world = FxFloatState(125, {0}, 2);
    world.type = FxMatrix(2, {}, 4, 4);
    world.value = FloatWords({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
    // Colors are clamped to 0..1, scaled by 255 and cut down. {1, 0.5, 0, 1} gives 0xFFFF7F00,
    // which is 4294934272, and {2, -1, 0.5, 1} gives 0xFFFF007F, which is 4294901887. A float has
    // 24 significant bits, so 2^28 + 1 = 268435457 becomes 268435456. In the row for sampler 20,
    // the texture call still follows a state that set nothing, so one such state does not end the
    // pass.
    const std::vector<Row> rows = {
        {"CULLMODE 3", {FxRenderState(8, 3)}, {"SetRenderState(22, 3)"}},
        {"FOGCOLOR packs clamped components as ARGB", {FxFloatState(16, {1, 0.5f, 0, 1}), FxFloatState(16, {2, -1, 0.5f, 1})},
         {"SetRenderState(34, 4294934272)", "SetRenderState(34, 4294901887)"}},
        {"FOGSTART passes the bits of 0.25", {FxFloatState(18, {0.25f})}, {"SetRenderState(36, " + std::to_string(std::bit_cast<uint32_t>(0.25f)) + ")"}},
        {"a DWORD of 2^28 + 1 comes back at float precision", {FxRenderState(27, (1u << 28) + 1)}, {"SetRenderState(57, 268435456)"}},
        {"operations 76 and 77 have no render state", {FxRenderState(76, 1), FxRenderState(77, 1)}, {}, D3DERR_INVALIDCALL},
        {"a sampler beyond the device's 16 sets nothing, but its texture still goes to SetTexture (which refuses it)",
         {FxDwordState(165, 20, 3), FxDwordState(164, 20, 0)}, {"SetTexture(20, null)"}, D3DERR_INVALIDCALL}, // the device's own answer
        {"a world matrix with index 2 is transform 258", {world}, {"SetTransform(258, ptr)"}},
        {"texture-stage and light-enable states", {FxDwordState(103, 1, 4), FxDwordState(145, 3, 1), FxDwordState(140, 3, 1)},
         {"SetTextureStageState(1, 1, 4)", "LightEnable(3, 1)"}},
        {"a sampler state of a pass", {FxDwordState(170, 5, 2)}, {"SetSamplerState(5, 6, 2)"}},
        {"sampler 256 of a pass is refused", {FxDwordState(170, 256, 2)}, {}, D3DERR_INVALIDCALL},
        {"an unknown operation is refused", {FxRenderState(150, 1)}, {}, D3DERR_INVALIDCALL},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::unique_ptr<QEL::FXEffectData> effect = Load(PassEffect(row.states));
        ASSERT_EQ(effect->Techniques().size(), 1u);
        QELFXPass* pass = effect->Techniques()[0]->passes[0];
        EXPECT_EQ(pass->Apply(), row.result);
        // Compares just these six calls, so others the device records do not matter. In the row
        // with operation 140, that state must succeed without making one of the six.
        EXPECT_EQ(mDevice->CallsOf({"SetRenderState", "SetTexture", "SetSamplerState", "SetTransform", "SetTextureStageState", "LightEnable"}),
                  row.expected);
    }
}

TEST_F(EffectDeviceTest, ATransformReachesTheDeviceTransposed)
{
    FxState world = FxFloatState(125, {0}, 0);
    world.type = FxMatrix(3, {}, 4, 4); // column class: the stored words arrive in row order
    world.value = FloatWords({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
    std::unique_ptr<QEL::FXEffectData> effect = Load(PassEffect({world}));
    ASSERT_EQ(effect->Techniques()[0]->passes[0]->Apply(), S_OK);
    // The recorded call shows a matrix argument just as ptr, so the content has to be read back
    // from the device.
    D3DMATRIX m{};
    ASSERT_EQ(mDevice->GetTransform(D3DTS_WORLD, &m), D3D_OK);
    // Word i lands in row i / 4, column i % 4: word 6 holds 7 and arrives at row 1, column 2.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(m.m[i / 4][i % 4], float(i + 1)) << i;
}

TEST_F(EffectDeviceTest, WithAStateManagerTheDeviceReceivesNothing)
{
    // This transform state carries a single int instead of sixteen floats and still leads to a
    // SetTransform call.
    FxState world = FxFloatState(124, {0});
    world.type = FxScalar(kInt);
    world.value = {0};
    std::unique_ptr<QEL::FXEffectData> effect =
        Load(PassEffect({FxRenderState(8, 3), FxFloatState(18, {0.5f}), FxDwordState(103, 0, 4), FxDwordState(170, 1, 2), FxDwordState(164, 1, 0),
                         world, FxDwordState(145, 0, 1), FxFloatState(121, {2})}),
             true);
    EXPECT_EQ(effect->Techniques()[0]->passes[0]->Apply(), S_OK);
    // Looks at the whole call list without a filter, so no device call of any name may slip past
    // the manager. The manager's eight calls follow the order of the eight states.
    EXPECT_EQ(mDevice->Calls(), Calls{});
    EXPECT_EQ(mManager->Calls(), (Calls{"SetRenderState(22, 3)", "SetRenderState(36, " + std::to_string(std::bit_cast<uint32_t>(0.5f)) + ")",
                                        "SetTextureStageState(0, 1, 4)", "SetSamplerState(1, 6, 2)", "SetTexture(1, null)", "SetTransform(2, ptr)",
                                        "LightEnable(0, 1)", "SetNPatchMode(2)"}));
}

TEST_F(EffectDeviceTest, NamedParametersFeedStatesAndOnlyChangedOnesApplyAgain)
{
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(mDevice->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    // The states are built with zeros, so the 2, 7 and 0.75 expected below can come only from the
    // named parameters. Cull is state 0 and Base is state 3, which the usage check relies on.
    std::unique_ptr<QEL::FXEffectData> effect =
        Load(PassEffect({Named(FxRenderState(8, 0), "Cull"), Named(FxRenderState(27, 0), "Ref"), Named(FxFloatState(18, {0}), "Start"),
                         Named(FxDwordState(164, 2, 0), "Base")},
                        {FxParam(FxScalar(kInt, "Cull"), {2}), FxParam(FxScalar(kInt, "Ref"), {7}), FxParam(FxScalar(kFloat, "Start"), FloatWords({0.75f})),
                         FxParam(FxObjectType(kTexture2D, "Base"), {0})}));
    QELFXPass* pass = effect->Techniques()[0]->passes[0];
    ASSERT_EQ(Parameter(*effect, "Base")->SetTexture(texture, 0), S_OK);
    EXPECT_EQ(pass->Apply(), S_OK);
    EXPECT_EQ(mDevice->CallsOf({"SetRenderState", "SetTexture"}),
              (Calls{"SetRenderState(22, 2)", "SetRenderState(57, 7)", "SetRenderState(36, " + std::to_string(std::bit_cast<uint32_t>(0.75f)) + ")",
                     "SetTexture(2, ptr)"}));
    // Clears the changed flags of the parameters behind the states. Without it ApplyIfChanged
    // would also repeat states whose parameters were changed earlier, such as Base by SetTexture.
    pass->ClearChanged();
    mDevice->ClearCalls();

    const INT three = 3;
    // Marks Cull alone as changed, so one of the four states is applied again.
    ASSERT_EQ(Parameter(*effect, "Cull")->SetValue(&three, 4), S_OK);
    EXPECT_EQ(pass->ApplyIfChanged(), S_OK);
    EXPECT_EQ(mDevice->CallsOf({"SetRenderState", "SetTexture"}), Calls{"SetRenderState(22, 3)"});
    pass->ClearChanged();
    EXPECT_FALSE(Parameter(*effect, "Cull")->Changed());
    mDevice->ClearCalls();
    EXPECT_EQ(pass->ApplyIfChanged(), S_OK);
    EXPECT_EQ(mDevice->CallsOf({"SetRenderState", "SetTexture"}), Calls{});

    // MarkUsed adds the parameter a state reads to the map: states 0 and 3 enter Cull and Base.
    QELFXUsageMap used;
    pass->State(0)->MarkUsed(used);
    pass->State(3)->MarkUsed(used);
    EXPECT_EQ(used.size(), 2u);
    EXPECT_EQ(used.count(Parameter(*effect, "Cull")), 1u);
    // The device and the effect each hold a reference to the texture. Both have to let go before
    // our own Release can reach zero.
    mDevice->SetTexture(2, nullptr);
    effect.reset();
    EXPECT_EQ(texture->Release(), 0u);
}

TEST_F(EffectDeviceTest, ASamplerObjectAppliesItsStatesToTheAssignedSampler)
{
    FxParameter sampler = FxParam(FxObjectType(kSampler2D, "Linear"), {});
    // The sampler's own states all carry index 0, while the state that assigns the sampler carries
    // 3.
    sampler.samplerStates = {{FxDwordState(169, 0, 2), FxDwordState(170, 0, 2), Named(FxDwordState(164, 0, 0), "Base")}};
    FxState assign = Named(FxRenderState(178, 0), "Linear");
    assign.index = 3;
    std::unique_ptr<QEL::FXEffectData> effect =
        Load(PassEffect({assign, FxRenderState(178, 0)}, {sampler, FxParam(FxObjectType(kTexture2D, "Base"), {0})}));
    QELFXPass* pass = effect->Techniques()[0]->passes[0];
    // The sampler object's own states read their value records too.
    EXPECT_EQ(pass->State(0)->Apply(), S_OK);
    // The index of the assigning state takes the place of the inner ones, so all three calls go to
    // sampler 3. Base was never set, so its texture arrives as null.
    EXPECT_EQ(mDevice->CallsOf({"SetSamplerState", "SetTexture"}), (Calls{"SetSamplerState(3, 5, 2)", "SetSamplerState(3, 6, 2)", "SetTexture(3, null)"}));
    EXPECT_EQ(pass->State(1)->Apply(), D3DERR_INVALIDCALL); // no parameter named
    EXPECT_TRUE(pass->State(0)->IsSupported());
}
