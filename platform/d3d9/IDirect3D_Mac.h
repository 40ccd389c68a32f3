// The Direct3D object: the adapters of the machine's displays, their modes
// and format answers, one capability record per adapter derived from the
// GL probe, and device creation. Everything is computed at construction.
#pragma once

#include "platform/d3d9/AdapterTable.h"
#include "platform/d3d9/d3d9.h"

#include <vector>

class IDirect3D_Mac : public IUnknown_Mac, public IDirect3D9 {
public:
    IDirect3D_Mac();
    ~IDirect3D_Mac() override;

    HRESULT QueryInterface(REFIID interfaceId, void** object) override;
    QEL_IUNKNOWN_MAC_FORWARD

    HRESULT RegisterSoftwareDevice(void* initializeFunction) override; // D3D_OK, nothing done
    UINT GetAdapterCount() override;
    HRESULT GetAdapterIdentifier(UINT adapter, DWORD flags, D3DADAPTER_IDENTIFIER9* identifier) override;
    UINT GetAdapterModeCount(UINT adapter, D3DFORMAT format) override;
    HRESULT EnumAdapterModes(UINT adapter, D3DFORMAT format, UINT mode, D3DDISPLAYMODE* displayMode) override;
    HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) override;
    HRESULT CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, D3DFORMAT backBufferFormat,
                            BOOL windowed) override;
    HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                              D3DRESOURCETYPE resourceType, D3DFORMAT checkFormat) override;
    HRESULT CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE type, D3DFORMAT surfaceFormat, BOOL windowed,
                                       D3DMULTISAMPLE_TYPE samples, DWORD* qualityLevels) override;
    HRESULT CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, D3DFORMAT targetFormat,
                                   D3DFORMAT depthFormat) override;
    HRESULT CheckDeviceFormatConversion(UINT adapter, D3DDEVTYPE type, D3DFORMAT source, D3DFORMAT target) override; // D3D_OK
    HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps) override;
    HMONITOR GetAdapterMonitor(UINT adapter) override; // the display id; 0 out of range
    HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behaviorFlags,
                         D3DPRESENT_PARAMETERS* presentationParameters, IDirect3DDevice9** device) override;

    const QELAdapterRecord* Adapter(UINT adapter) const; // null out of range

private:
    void FillDeviceCaps(UINT adapter, D3DCAPS9* caps);
    void FillShaderCaps(UINT adapter, D3DCAPS9* caps);

    QELAdapterTable mTable{};
    std::vector<D3DCAPS9> mCaps;
};
