// Occlusion queries (D3DQUERYTYPE_OCCLUSION) over GL occlusion queries: the
// one query type the layer supports.
#pragma once

#include "platform/d3d9/DeviceDependent.h"
#include "platform/d3d9/d3d9.h"

class IDirect3DQuery9_Mac : public IUnknown_Mac, public IDirect3DQuery9, public IDirect3DDeviceDependent_QEL {
public:
    explicit IDirect3DQuery9_Mac(IDirect3DDevice_Mac* device);
    ~IDirect3DQuery9_Mac() override; // deletes the GL query

    // D3DERR_INVALIDCALL for a type other than occlusion or a renderer
    // without occlusion queries; otherwise makes the GL query.
    HRESULT Init(D3DQUERYTYPE type);

    HRESULT QueryInterface(REFIID interfaceId, void** object) override;
    QEL_IUNKNOWN_MAC_FORWARD

    HRESULT GetDevice(IDirect3DDevice9** device) override { return IDirect3DDeviceDependent_QEL::GetDevice(device); }
    D3DQUERYTYPE GetType() override { return mType; }
    DWORD GetDataSize() override { return mType == D3DQUERYTYPE_OCCLUSION ? 4 : 0; }
    // D3DISSUE_BEGIN or D3DISSUE_END. Begun while the device holds its
    // drawing, the query measures nothing and answers the count it measured
    // last, or the viewport's area before it has measured one (as if the
    // draws it counts were all seen, which is how a renderer starts out).
    HRESULT Issue(DWORD issueFlags) override;
    // Waits for the result: never S_FALSE.
    HRESULT GetData(void* data, DWORD size, DWORD getDataFlags) override;

    unsigned GLName() const { return mName; }

private:
    unsigned mName = 0;
    D3DQUERYTYPE mType = D3DQUERYTYPE_OCCLUSION;
    bool mHeld = false;       // begun while the drawing was held
    bool mMeasured = false;   // GL has answered at least once
    DWORD mLastCount = 0;
};
