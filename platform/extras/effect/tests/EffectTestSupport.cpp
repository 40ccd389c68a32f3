/*
 * Loads effects from written descriptions and gives device tests recorders to check them against.
 * LoadEffect turns a description into bytes and loads these under the fixed name test.fx; the
 * fixture's Load does the same on its recording device, then sets the limits and clears both
 * recorders, so a test sees just the calls made afterwards. SetUp has to succeed first, since Load
 * uses both recorders without a check.
 */
#include "platform/extras/effect/tests/EffectTestSupport.h"

namespace effect_test {

std::unique_ptr<QEL::FXEffectData> LoadEffect(const qo_test::FxEffect& description, IDirect3DDevice9* device,
                                              ID3DXEffectStateManager* manager, QEL::FXHandleRegistry* pool)
{
    auto effect = std::make_unique<QEL::FXEffectData>(device, manager, pool);
    const std::vector<uint8_t> bytes = qo_test::WriteEffect(description);
    EXPECT_EQ(effect->Load(bytes.data(), bytes.size(), "test.fx"), S_OK);
    return effect;
}

D3DXPARAMETER_Mac* Parameter(const QEL::FXEffectData& effect, const char* name)
{
    D3DXPARAMETER_Mac* parameter = effect.GetParameterByName(name);
    EXPECT_NE(parameter, nullptr) << name;
    return parameter;
}

void EffectDeviceTest::SetUp()
{
    Direct3DTest::SetUp();
    IDirect3DDevice9* device = MakeDevice();
    ASSERT_NE(device, nullptr);
    mDevice = new d3d9_test::RecordingDevice(device);
    mManager = new d3d9_test::RecordingStateManager;
}

void EffectDeviceTest::TearDown()
{
    // SetUp returns early without a device, which leaves both pointers null.
    if (mManager)
        mManager->Release();
    if (mDevice) {
        // Whatever a test left bound is unbound first, so the device does not hold on to it while
        // it is released.
        mDevice->SetVertexShader(nullptr);
        mDevice->SetPixelShader(nullptr);
        for (DWORD s = 0; s < 16; ++s)
            mDevice->SetTexture(s, nullptr);
        mDevice->Release();
    }
    Direct3DTest::TearDown();
}

std::unique_ptr<QEL::FXEffectData> EffectDeviceTest::Load(const qo_test::FxEffect& description, bool withStateManager)
{
    auto effect = LoadEffect(description, mDevice, withStateManager ? mManager : nullptr);
    effect->SetDeviceLimits(8, 16);
    mDevice->ClearCalls();
    mManager->ClearCalls();
    return effect;
}

} // namespace effect_test
