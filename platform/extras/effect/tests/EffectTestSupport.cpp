#include "platform/extras/effect/tests/EffectTestSupport.h"

#include "platform/shell/GameDisplay.h"
#include "platform/shell/RendererSettings.h"
#include "platform/win32/WindowMac.h"
#include "tests/support/PreferencesFolder.h"

namespace effect_test {

namespace {

const auto* const gEffectPrefs = d3d9_test::AddPreferencesFolder("qo-effect-tests");

LRESULT EffectTestWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(window, message, wParam, lParam);
}

} // namespace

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
    QEL::gRendererAuxBufferCount = 0;
    QEL::gRendererHardwareOnly = false;
    mSurfaceMode = QEL::SetSurfaceMode(3);
    mStorageMode = QEL::SetTextureStorageMode(2);
    mGLSLBefore = QEL::SetGenerateGLSLDefault(true);
    GameDisplay::ResetState();
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = EffectTestWindowProc;
    windowClass.lpszClassName = "QELEffectTestWindow";
    RegisterClassA(&windowClass);
    mWindow = CreateWindowExA(0, "QELEffectTestWindow", "Effect", WS_OVERLAPPEDWINDOW, 0, 0, 64, 64, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(mWindow, nullptr);
    mD3D = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(mD3D, nullptr);
    D3DPRESENT_PARAMETERS parameters{};
    parameters.BackBufferWidth = parameters.BackBufferHeight = 64;
    parameters.BackBufferFormat = D3DFMT_A8R8G8B8;
    parameters.BackBufferCount = 1;
    parameters.SwapEffect = D3DSWAPEFFECT_DISCARD;
    parameters.Windowed = TRUE;
    parameters.EnableAutoDepthStencil = TRUE;
    parameters.AutoDepthStencilFormat = D3DFMT_D24S8;
    parameters.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    IDirect3DDevice9* device = nullptr;
    ASSERT_EQ(mD3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, mWindow, D3DCREATE_HARDWARE_VERTEXPROCESSING, &parameters, &device), D3D_OK);
    mDevice = new d3d9_test::RecordingDevice(device);
    mManager = new d3d9_test::RecordingStateManager;
}

void EffectDeviceTest::TearDown()
{
    if (mManager)
        mManager->Release();
    if (mDevice) {
        mDevice->SetVertexShader(nullptr);
        mDevice->SetPixelShader(nullptr);
        for (DWORD s = 0; s < 16; ++s)
            mDevice->SetTexture(s, nullptr);
        mDevice->Release();
    }
    if (mD3D)
        mD3D->Release();
    GameDisplay::SwitchMode(GameDisplay::kModeNone);
    GameDisplay::ResetState();
    QEL::ResetWindowsForTest();
    QEL::gRendererAuxBufferCount = 1;
    QEL::gRendererHardwareOnly = true;
    QEL::SetSurfaceMode(1);
    QEL::SetSurfaceMode(mSurfaceMode);
    QEL::SetTextureStorageMode(mStorageMode);
    QEL::SetGenerateGLSLDefault(mGLSLBefore);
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
