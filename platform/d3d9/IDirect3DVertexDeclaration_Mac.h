// Vertex declarations: a copy of the caller's element list. The stream
// buffers copy it when they derive their layout; it does no GL work.
#pragma once

#include "platform/d3d9/DeviceDependent.h"

#include <cstdint>
#include <vector>

class IDirect3DVertexDeclaration_Mac : public IUnknown_Mac, public IDirect3DVertexDeclaration9, public IDirect3DDeviceDependent_QEL {
public:
    explicit IDirect3DVertexDeclaration_Mac(IDirect3DDevice_Mac* device);
    ~IDirect3DVertexDeclaration_Mac() override; // leaves the device first when it is current there

    // Copies elements up to and including the end element.
    HRESULT Init(const D3DVERTEXELEMENT9* elements);

    HRESULT QueryInterface(REFIID interfaceId, void** object) override;
    QEL_IUNKNOWN_MAC_FORWARD
    HRESULT GetDevice(IDirect3DDevice9** device) override { return IDirect3DDeviceDependent_QEL::GetDevice(device); }
    HRESULT GetDeclaration(D3DVERTEXELEMENT9* elements, UINT* count) override;

    const std::vector<D3DVERTEXELEMENT9>& Elements() const { return mElements; }
    bool IsPretransformed() const { return mPretransformed; } // some element is POSITIONT
    // Bytes of one vertex as the last element ends it (elements in rising offset order).
    UINT VertexSize() const;
    // Unique to this declaration in the process: a declaration made after
    // another was released may take its address, never its serial.
    uint64_t Serial() const { return mSerial; }

private:
    const uint64_t mSerial;
    std::vector<D3DVERTEXELEMENT9> mElements;
    bool mPretransformed = false;
};
