/*
 * Answers interface queries for the device's swap chain and copies out the device's present
 * parameters, asking the device anew on each call.
 */
#include "platform/d3d9/IDirect3DSwapChain_Mac.h"

#include "platform/d3d9/IDirect3DDevice_Mac.h"

IDirect3DSwapChain_Mac::IDirect3DSwapChain_Mac(IDirect3DDevice_Mac* device) : IDirect3DDeviceDependent_QEL(device) {}

IDirect3DSwapChain_Mac::~IDirect3DSwapChain_Mac()
{
    // The device is told first, so it keeps no pointer to a deleted swap chain; a null Device()
    // leaves nobody to tell.
    if (IDirect3DDevice_Mac* device = Device())
        device->ForgetSwapChain(this);
}

HRESULT IDirect3DSwapChain_Mac::QueryInterface(REFIID interfaceId, void** object)
{
    return QEL::QueryOwnInterface(static_cast<IDirect3DSwapChain9*>(this), IID_IDirect3DSwapChain9, interfaceId, object);
}

HRESULT IDirect3DSwapChain_Mac::GetPresentParameters(D3DPRESENT_PARAMETERS* parameters)
{
    IDirect3DDevice_Mac* device = Device();
    if (!device || !parameters)
        return D3DERR_INVALIDCALL;
    *parameters = device->PresentParameters();
    return D3D_OK;
}
