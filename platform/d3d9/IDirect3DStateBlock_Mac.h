// State blocks: a recorded list of state changes (BeginStateBlock …
// EndStateBlock) that Apply replays and Capture refreshes from the device,
// or one of the two reset blocks CreateStateBlock makes, whose Apply puts a
// fixed set of vertex or pixel states back to fixed values.
#pragma once

#include "platform/d3d9/DeviceDependent.h"
#include "platform/d3d9/StateChangeRecords.h"
#include "platform/d3d9/d3d9.h"

#include <memory>

class IDirect3DStateBlock_Mac : public IUnknown_Mac, public IDirect3DStateBlock9, public IDirect3DDeviceDependent_QEL {
public:
    enum class Content { Recorded, VertexReset, PixelReset };

    IDirect3DStateBlock_Mac(IDirect3DDevice_Mac* device, std::unique_ptr<QEL::StateChangeList> recorded);
    IDirect3DStateBlock_Mac(IDirect3DDevice_Mac* device, Content reset);
    ~IDirect3DStateBlock_Mac() override;

    HRESULT QueryInterface(REFIID interfaceId, void** object) override;
    QEL_IUNKNOWN_MAC_FORWARD

    HRESULT GetDevice(IDirect3DDevice9** device) override { return IDirect3DDeviceDependent_QEL::GetDevice(device); }
    HRESULT Capture() override; // a reset block has nothing to capture
    HRESULT Apply() override;   // always D3D_OK: a refused record does not stop the rest

    Content Kind() const { return mContent; }
    const QEL::StateChangeList* Recorded() const { return mRecorded.get(); }

private:
    void ApplyPixelReset(IDirect3DDevice_Mac* device);

    Content mContent;
    std::unique_ptr<QEL::StateChangeList> mRecorded;
};
