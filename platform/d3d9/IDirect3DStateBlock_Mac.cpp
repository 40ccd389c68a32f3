#include "platform/d3d9/IDirect3DStateBlock_Mac.h"

#include "platform/d3d9/IDirect3DDevice_Mac.h"

const IID IID_IDirect3DStateBlock9 = {0xB07C4FE5, 0x310D, 0x4BA8, {0xA2, 0x3C, 0x4F, 0x0F, 0x20, 0x6F, 0x21, 0x8B}};

namespace {

struct StateValue {
    DWORD state;
    DWORD value;
};

// What the pixel reset block puts back, in this order. The values are the
// 32-bit state values as passed: FOGEND and FOGDENSITY take the integer 1.
constexpr StateValue kPixelRenderStates[] = {
    {27, 0}, {25, 8}, {24, 0}, {15, 0}, {139, 0}, {176, 0}, {193, 0xFFFFFFFF}, {171, 1}, {209, 1}, {186, 1}, {187, 1},
    {188, 1}, {189, 8}, {168, 15}, {190, 15}, {191, 15}, {192, 15}, {22, 3}, {195, 0}, {20, 1}, {208, 1}, {26, 0},
    {36, 0}, {37, 1}, {38, 1}, {16, 1}, {137, 1}, {142, 1}, {174, 0}, {174, 0}, {206, 0}, {29, 0}, {19, 2}, {207, 2},
    {194, 0}, {52, 0}, {53, 1}, {54, 1}, {55, 1}, {56, 1}, {57, 0}, {58, 0xFFFFFFFF}, {59, 0xFFFFFFFF},
    {60, 0xFFFFFFFF}, {185, 0}, {128, 0}, {129, 0}, {130, 0}, {131, 0}, {132, 0}, {133, 0}, {134, 0}, {135, 0},
    {198, 0}, {199, 0}, {200, 0}, {201, 0}, {202, 0}, {203, 0}, {204, 0}, {205, 0}, {7, 0}, {23, 4}, {14, 1},
    {148, 0}, {147, 0}, {145, 1}, {146, 2},
};

struct StageValue {
    DWORD stage, type, value;
};

constexpr StageValue kPixelStageStates[] = {
    {0, D3DTSS_COLOROP, 1}, {0, D3DTSS_COLORARG1, 2}, {0, D3DTSS_COLORARG2, 1}, {0, D3DTSS_ALPHAOP, 1},
    {0, D3DTSS_ALPHAARG1, 2}, {0, D3DTSS_ALPHAARG2, 1}, {1, D3DTSS_COLOROP, 1}, {1, D3DTSS_ALPHAOP, 1},
};

// Sampler 0: ADDRESSU … ELEMENTINDEX in type order.
constexpr DWORD kPixelSamplerStates[] = {1, 1, 1, 0, 1, 1, 0, 0, 0, 1, 0, 0};

} // namespace

IDirect3DStateBlock_Mac::IDirect3DStateBlock_Mac(IDirect3DDevice_Mac* device, std::unique_ptr<QEL::StateChangeList> recorded)
    : IDirect3DDeviceDependent_QEL(device), mContent(Content::Recorded), mRecorded(std::move(recorded))
{
}

IDirect3DStateBlock_Mac::IDirect3DStateBlock_Mac(IDirect3DDevice_Mac* device, Content reset)
    : IDirect3DDeviceDependent_QEL(device), mContent(reset)
{
}

IDirect3DStateBlock_Mac::~IDirect3DStateBlock_Mac() = default;

HRESULT IDirect3DStateBlock_Mac::QueryInterface(REFIID interfaceId, void** object)
{
    return QEL::QueryOwnInterface(static_cast<IDirect3DStateBlock9*>(this), IID_IDirect3DStateBlock9, interfaceId, object);
}

HRESULT IDirect3DStateBlock_Mac::Capture()
{
    if (mContent == Content::Recorded)
        QEL::CaptureStateChanges(Device(), mRecorded.get());
    return D3D_OK;
}

HRESULT IDirect3DStateBlock_Mac::Apply()
{
    IDirect3DDevice_Mac* device = Device();
    if (!device)
        return D3D_OK;
    switch (mContent) {
    case Content::Recorded: QEL::ApplyStateChanges(device, mRecorded.get()); break;
    case Content::VertexReset: {
        D3DMATRIX identity{};
        for (int i = 0; i < 4; ++i)
            identity.m[i][i] = 1;
        device->SetTransform(D3DTS_WORLD, &identity);
        device->SetTransform(D3DTS_VIEW, &identity);
        const D3DPRESENT_PARAMETERS& p = device->PresentParameters();
        const D3DVIEWPORT9 viewport{0, 0, p.BackBufferWidth, p.BackBufferHeight, 0.0f, 1.0f};
        device->SetViewport(&viewport);
        device->LoadScreenSpaceProjection();
        break;
    }
    case Content::PixelReset: ApplyPixelReset(device); break;
    }
    return D3D_OK;
}

void IDirect3DStateBlock_Mac::ApplyPixelReset(IDirect3DDevice_Mac* device)
{
    for (const StateValue& s : kPixelRenderStates)
        device->SetRenderState(static_cast<D3DRENDERSTATETYPE>(s.state), s.value);
    for (const StageValue& s : kPixelStageStates)
        device->SetTextureStageState(s.stage, static_cast<D3DTEXTURESTAGESTATETYPE>(s.type), s.value);
    for (DWORD type = 0; type < sizeof kPixelSamplerStates / sizeof kPixelSamplerStates[0]; ++type)
        device->SetSamplerState(0, static_cast<D3DSAMPLERSTATETYPE>(D3DSAMP_ADDRESSU + type), kPixelSamplerStates[type]);
}
