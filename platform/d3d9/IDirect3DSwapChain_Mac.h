// The device's one swap chain, its implicit one: a handle for callers that
// ask the device for it. It reports the present parameters; presenting is
// the device's own Present.
#pragma once

#include "platform/d3d9/DeviceDependent.h"

class IDirect3DSwapChain_Mac : public IUnknown_Mac, public IDirect3DSwapChain9, public IDirect3DDeviceDependent_QEL {
public:
    explicit IDirect3DSwapChain_Mac(IDirect3DDevice_Mac* device);
    ~IDirect3DSwapChain_Mac() override; // the device forgets it when it is the device's swap chain

    HRESULT QueryInterface(REFIID interfaceId, void** object) override;
    QEL_IUNKNOWN_MAC_FORWARD
    HRESULT Present(const RECT*, const RECT*, HWND, const RGNDATA*, DWORD) override { return D3D_OK; } // the device presents
    HRESULT GetFrontBufferData(IDirect3DSurface9*) override { return D3D_OK; }                           // copies nothing
    HRESULT GetBackBuffer(UINT, D3DBACKBUFFER_TYPE, IDirect3DSurface9**) override { return D3D_OK; }    // provides nothing
    HRESULT GetRasterStatus(D3DRASTER_STATUS*) override { return D3D_OK; }
    HRESULT GetDisplayMode(D3DDISPLAYMODE*) override { return D3D_OK; }
    HRESULT GetDevice(IDirect3DDevice9** device) override { return IDirect3DDeviceDependent_QEL::GetDevice(device); }
    HRESULT GetPresentParameters(D3DPRESENT_PARAMETERS* parameters) override;
};
