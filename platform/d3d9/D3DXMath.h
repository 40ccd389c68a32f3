// The plain D3DX helpers the layer and the game call: matrix products,
// transposes, inverses and the left-handed perspective projection, conversion of
// floats to 16-bit floats, and the D3DX byte buffer object.
#pragma once

#include "platform/d3d9/d3d9types.h"
#include "platform/win32/ComBase.h"
#include "platform/win32/WinTypes.h"

#include <cstdint>

// Rows multiply from the left (row vectors), as D3DMATRIX.
struct D3DXMATRIX : public D3DMATRIX {};

struct D3DXVECTOR2 {
    float x, y;
};

struct D3DXVECTOR4 {
    float x, y, z, w;
};

struct D3DXFLOAT16 {
    uint16_t value;
};

D3DXMATRIX* D3DXMatrixMultiply(D3DXMATRIX* pOut, const D3DXMATRIX* pM1, const D3DXMATRIX* pM2); // pOut may be either input
D3DXMATRIX* D3DXMatrixTranspose(D3DXMATRIX* pOut, const D3DXMATRIX* pM);                       // pOut may be pM
// The general 4 x 4 inverse; nullptr (pOut untouched) for a singular matrix.
// pDeterminant, when given, takes the determinant either way; pOut may be pM.
D3DXMATRIX* D3DXMatrixInverse(D3DXMATRIX* pOut, float* pDeterminant, const D3DXMATRIX* pM);
D3DXMATRIX* D3DXMatrixPerspectiveFovLH(D3DXMATRIX* pOut, float fovy, float aspect, float zn, float zf);
// n floats to half floats, rounded to nearest even; overflow gives infinity
// and NaN stays NaN.
D3DXFLOAT16* D3DXFloat32To16Array(D3DXFLOAT16* pOut, const float* pIn, UINT n);

extern const IID IID_ID3DXBuffer;

struct ID3DXBuffer : public IUnknown {
    virtual LPVOID STDMETHODCALLTYPE GetBufferPointer() = 0;
    virtual DWORD STDMETHODCALLTYPE GetBufferSize() = 0;

protected:
    ~ID3DXBuffer() = default;
};
typedef ID3DXBuffer* LPD3DXBUFFER;

// A buffer owning a copy of its bytes (or nothing).
class ID3DXBuffer_Mac : public IUnknown_Mac, public ID3DXBuffer {
public:
    ID3DXBuffer_Mac() = default;
    ID3DXBuffer_Mac(const void* data, DWORD size); // copies the bytes
    ~ID3DXBuffer_Mac() override;

    // Replaces the contents with a copy of the bytes (none: empty).
    void Assign(const void* data, DWORD size);

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID interfaceId, void** object) override;
    QEL_IUNKNOWN_MAC_FORWARD

    LPVOID STDMETHODCALLTYPE GetBufferPointer() override { return mData; }
    DWORD STDMETHODCALLTYPE GetBufferSize() override { return mData ? mSize : 0; }

private:
    uint8_t* mData = nullptr;
    DWORD mSize = 0;
};
