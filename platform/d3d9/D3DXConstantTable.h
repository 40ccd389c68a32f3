// The D3DX constant table: a read-only view of the "CTAB" comment block that
// the shader compiler stores in Direct3D 9 shader bytecode. Descriptions and
// handles work as published; every setter does nothing.
#pragma once

#include "platform/d3d9/d3d9types.h"
#include "platform/win32/ComBase.h"
#include "platform/win32/WinTypes.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Describes the constants of a compiled Direct3D 9 shader through a COM-style interface, its
// reference-counted implementation and two free functions that create it. A creator hands over
// bytecode, Init takes the constant-table block from it, and callers then ask for descriptions and
// handles, passing each handle back in later queries. Init has to succeed before the queries have
// a table to answer from, because a newly constructed object holds an empty block and a constant
// count of zero. The value setters share the interface but neither read nor change that state.
struct IDirect3DDevice9;
typedef IDirect3DDevice9* LPDIRECT3DDEVICE9;
struct D3DXVECTOR4;
struct D3DXMATRIX;

// A constant handle: 0xFFFF0000 | element << 8 | index; null is 0.
typedef const char* D3DXHANDLE;

// The last enumerator of this and the two enums below is there for its size: 0x7FFFFFFF needs 31
// value bits, so the type cannot be stored in 8 or 16 bits.
enum D3DXREGISTER_SET { D3DXRS_BOOL = 0, D3DXRS_INT4 = 1, D3DXRS_FLOAT4 = 2, D3DXRS_SAMPLER = 3, D3DXRS_FORCE_DWORD = 0x7FFFFFFF };

enum D3DXPARAMETER_CLASS {
    D3DXPC_SCALAR = 0,
    D3DXPC_VECTOR = 1,
    D3DXPC_MATRIX_ROWS = 2,
    D3DXPC_MATRIX_COLUMNS = 3,
    D3DXPC_OBJECT = 4,
    D3DXPC_STRUCT = 5,
    D3DXPC_FORCE_DWORD = 0x7FFFFFFF
};

// Textures and samplers list their shapes in the same order, five apart: D3DXPT_TEXTURE2D is 7 and
// D3DXPT_SAMPLER2D is 12. Compiled shaders carry these numbers, so existing entries must keep
// their values.
enum D3DXPARAMETER_TYPE {
    D3DXPT_VOID = 0,
    D3DXPT_BOOL = 1,
    D3DXPT_INT = 2,
    D3DXPT_FLOAT = 3,
    D3DXPT_STRING = 4,
    D3DXPT_TEXTURE = 5,
    D3DXPT_TEXTURE1D = 6,
    D3DXPT_TEXTURE2D = 7,
    D3DXPT_TEXTURE3D = 8,
    D3DXPT_TEXTURECUBE = 9,
    D3DXPT_SAMPLER = 10,
    D3DXPT_SAMPLER1D = 11,
    D3DXPT_SAMPLER2D = 12,
    D3DXPT_SAMPLER3D = 13,
    D3DXPT_SAMPLERCUBE = 14,
    D3DXPT_PIXELSHADER = 15,
    D3DXPT_VERTEXSHADER = 16,
    D3DXPT_PIXELFRAGMENT = 17,
    D3DXPT_VERTEXFRAGMENT = 18,
    D3DXPT_FORCE_DWORD = 0x7FFFFFFF
};

struct D3DXCONSTANTTABLE_DESC {
    LPCSTR Creator;
    DWORD Version;
    UINT Constants;
};

// Name and DefaultValue are bare pointers and own nothing. Copying a description copies the two
// addresses, not the text or the default data, so a copy is usable only while the storage behind
// them lives.
struct D3DXCONSTANT_DESC {
    LPCSTR Name;
    D3DXREGISTER_SET RegisterSet;
    UINT RegisterIndex;
    UINT RegisterCount;
    D3DXPARAMETER_CLASS Class;
    D3DXPARAMETER_TYPE Type;
    UINT Rows;
    UINT Columns;
    UINT Elements;
    UINT StructMembers;
    UINT Bytes;
    LPCVOID DefaultValue;
};

// Only declared here; exactly one source file may define it, or the link fails.
extern const IID IID_ID3DXConstantTable;

// The order of these virtual functions fixes their vtable slots. Inserting, removing or reordering
// one makes callers built against the old order reach the wrong function, so the header and all
// its users must be rebuilt together.
struct ID3DXConstantTable : IUnknown {
    virtual LPVOID STDMETHODCALLTYPE GetBufferPointer() = 0;
    virtual DWORD STDMETHODCALLTYPE GetBufferSize() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDesc(D3DXCONSTANTTABLE_DESC* pDesc) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetConstantDesc(D3DXHANDLE hConstant, D3DXCONSTANT_DESC* pDesc, UINT* pCount) = 0;
    virtual UINT STDMETHODCALLTYPE GetSamplerIndex(D3DXHANDLE hConstant) = 0;
    virtual D3DXHANDLE STDMETHODCALLTYPE GetConstant(D3DXHANDLE hConstant, UINT Index) = 0;
    virtual D3DXHANDLE STDMETHODCALLTYPE GetConstantByName(D3DXHANDLE hConstant, LPCSTR pName) = 0;
    virtual D3DXHANDLE STDMETHODCALLTYPE GetConstantElement(D3DXHANDLE hConstant, UINT Index) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetDefaults(LPDIRECT3DDEVICE9 pDevice) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetValue(LPDIRECT3DDEVICE9 pDevice, D3DXHANDLE hConstant, LPCVOID pData, UINT Bytes) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetBool(LPDIRECT3DDEVICE9 pDevice, D3DXHANDLE hConstant, BOOL b) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetBoolArray(LPDIRECT3DDEVICE9 pDevice, D3DXHANDLE hConstant, const BOOL* pb, UINT Count) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetInt(LPDIRECT3DDEVICE9 pDevice, D3DXHANDLE hConstant, INT n) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetIntArray(LPDIRECT3DDEVICE9 pDevice, D3DXHANDLE hConstant, const INT* pn, UINT Count) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetFloat(LPDIRECT3DDEVICE9 pDevice, D3DXHANDLE hConstant, FLOAT f) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetFloatArray(LPDIRECT3DDEVICE9 pDevice, D3DXHANDLE hConstant, const FLOAT* pf, UINT Count) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetVector(LPDIRECT3DDEVICE9 pDevice, D3DXHANDLE hConstant, const D3DXVECTOR4* pVector) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetVectorArray(LPDIRECT3DDEVICE9 pDevice, D3DXHANDLE hConstant, const D3DXVECTOR4* pVector, UINT Count) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetMatrix(LPDIRECT3DDEVICE9 pDevice, D3DXHANDLE hConstant, const D3DXMATRIX* pMatrix) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetMatrixArray(LPDIRECT3DDEVICE9 pDevice, D3DXHANDLE hConstant, const D3DXMATRIX* pMatrix, UINT Count) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetMatrixPointerArray(LPDIRECT3DDEVICE9 pDevice, D3DXHANDLE hConstant, const D3DXMATRIX** ppMatrix, UINT Count) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetMatrixTranspose(LPDIRECT3DDEVICE9 pDevice, D3DXHANDLE hConstant, const D3DXMATRIX* pMatrix) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetMatrixTransposeArray(LPDIRECT3DDEVICE9 pDevice, D3DXHANDLE hConstant, const D3DXMATRIX* pMatrix, UINT Count) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetMatrixTransposePointerArray(LPDIRECT3DDEVICE9 pDevice, D3DXHANDLE hConstant, const D3DXMATRIX** ppMatrix, UINT Count) = 0;

protected:
    // Protected and not virtual: code holding an interface pointer cannot delete through it, and
    // gives up its reference with Release instead.
    ~ID3DXConstantTable() = default;
};
typedef ID3DXConstantTable* LPD3DXCONSTANTTABLE;

// With two base classes, a pointer to the object and a pointer to its ID3DXConstantTable part can
// hold different addresses. Convert between them with implicit conversion or static_cast, never by
// reinterpreting the pointer.
class ID3DXConstantTable_Mac : public IUnknown_Mac, public ID3DXConstantTable {
public:
    // Builds the table from at most tokenCount tokens of bytecode (SIZE_MAX:
    // up to the end token). D3DERR_NOTFOUND without a CTAB comment;
    // D3DERR_INVALIDCALL when an offset, a count or a name of the table
    // reaches outside its block.
    HRESULT Init(const DWORD* function, size_t tokenCount = SIZE_MAX);

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID interfaceId, void** object) override;
    QEL_IUNKNOWN_MAC_FORWARD

    LPVOID STDMETHODCALLTYPE GetBufferPointer() override { return nullptr; }
    // Agrees with the null pointer from GetBufferPointer: a caller that copies size bytes from the
    // buffer copies none.
    DWORD STDMETHODCALLTYPE GetBufferSize() override { return 0; }
    HRESULT STDMETHODCALLTYPE GetDesc(D3DXCONSTANTTABLE_DESC* pDesc) override;
    HRESULT STDMETHODCALLTYPE GetConstantDesc(D3DXHANDLE hConstant, D3DXCONSTANT_DESC* pDesc, UINT* pCount) override;
    UINT STDMETHODCALLTYPE GetSamplerIndex(D3DXHANDLE hConstant) override;
    D3DXHANDLE STDMETHODCALLTYPE GetConstant(D3DXHANDLE hConstant, UINT Index) override;
    D3DXHANDLE STDMETHODCALLTYPE GetConstantByName(D3DXHANDLE hConstant, LPCSTR pName) override;
    D3DXHANDLE STDMETHODCALLTYPE GetConstantElement(D3DXHANDLE hConstant, UINT Index) override;
    // This and the setters below leave their parameters unnamed because they use none of them. A
    // null device, a stale handle or a wrong count therefore still gives S_OK, and callers that
    // test the result carry on. Success here is no sign that a register was written.
    HRESULT STDMETHODCALLTYPE SetDefaults(LPDIRECT3DDEVICE9) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetValue(LPDIRECT3DDEVICE9, D3DXHANDLE, LPCVOID, UINT) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetBool(LPDIRECT3DDEVICE9, D3DXHANDLE, BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetBoolArray(LPDIRECT3DDEVICE9, D3DXHANDLE, const BOOL*, UINT) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetInt(LPDIRECT3DDEVICE9, D3DXHANDLE, INT) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetIntArray(LPDIRECT3DDEVICE9, D3DXHANDLE, const INT*, UINT) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetFloat(LPDIRECT3DDEVICE9, D3DXHANDLE, FLOAT) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetFloatArray(LPDIRECT3DDEVICE9, D3DXHANDLE, const FLOAT*, UINT) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetVector(LPDIRECT3DDEVICE9, D3DXHANDLE, const D3DXVECTOR4*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetVectorArray(LPDIRECT3DDEVICE9, D3DXHANDLE, const D3DXVECTOR4*, UINT) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetMatrix(LPDIRECT3DDEVICE9, D3DXHANDLE, const D3DXMATRIX*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetMatrixArray(LPDIRECT3DDEVICE9, D3DXHANDLE, const D3DXMATRIX*, UINT) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetMatrixPointerArray(LPDIRECT3DDEVICE9, D3DXHANDLE, const D3DXMATRIX**, UINT) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetMatrixTranspose(LPDIRECT3DDEVICE9, D3DXHANDLE, const D3DXMATRIX*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetMatrixTransposeArray(LPDIRECT3DDEVICE9, D3DXHANDLE, const D3DXMATRIX*, UINT) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetMatrixTransposePointerArray(LPDIRECT3DDEVICE9, D3DXHANDLE, const D3DXMATRIX**, UINT) override { return S_OK; }

private:
    // Reverses the handle layout given above, with the results passed out through the two
    // pointers. By that layout 0xFFFF0203 stands for element 2 of index 3; each of the two numbers
    // has eight bits, so neither can go past 255.
    bool Lookup(D3DXHANDLE handle, UINT* index, UINT* element) const;

    // The bytes stay at one address until the vector is reassigned or grown, so a pointer into
    // them holds only as long as the block is left alone.
    std::vector<uint8_t> block_; // the comment's contents after its code; empty: no table
    // Starts as an empty literal, not null, so it can be read as a terminated string even before
    // Init.
    LPCSTR creator_ = "";
    DWORD version_ = 0;
    UINT constantCount_ = 0;
    std::vector<D3DXCONSTANT_DESC> constants_;
};

// A new table from the shader's CTAB comment, or the failure code and null.
// The published entry trusts the bytecode to end with its end token.
HRESULT D3DXGetShaderConstantTable(const DWORD* pFunction, LPD3DXCONSTANTTABLE* ppConstantTable);

namespace QEL {
// The same within at most tokenCount tokens.
HRESULT GetShaderConstantTable(const DWORD* tokens, size_t tokenCount, LPD3DXCONSTANTTABLE* table);
} // namespace QEL
