// The objects behind the D3DXHANDLE values of a compiled effect: one per
// parameter, annotation and array element. A handle reads its type and
// initial value from the effect's data area when it is built and keeps its
// own copy of the value; the accessors are the parameter methods of the
// effect interfaces (SetValue, GetFloat, SetMatrix and the rest).
//
// Every index, count and word range a caller passes is checked against the
// handle's Elements and Bytes (or its object count); a call outside them
// answers D3DERR_INVALIDCALL and writes nothing. A handle whose type or value
// cannot be read from the effect data stays empty (no rows, columns,
// elements or bytes) and so refuses every value access.
#pragma once

#include "platform/d3d9/D3DXConstantTable.h"
#include "platform/d3d9/D3DXMath.h"
#include "platform/d3d9/d3d9.h"

#include <cstdint>
#include <vector>

// GetDesc copies this structure out, but the two strings in it remain the property of the handle
// and are valid only as long as the handle lives.
struct D3DXPARAMETER_DESC {
    LPCSTR Name;
    LPCSTR Semantic;
    D3DXPARAMETER_CLASS Class;
    D3DXPARAMETER_TYPE Type;
    // For a struct this is 1. Together with Columns it gives the number of components in one
    // element.
    UINT Rows;
    // For a struct this is the sum of the components of all members, nested ones and their arrays
    // included.
    UINT Columns;
    // 0 for a parameter that is not an array, which the accessors distinguish from an array of
    // one.
    UINT Elements;
    UINT Annotations;
    // Counts the direct members only; those of nested structs show up in Columns but not here.
    UINT StructMembers;
    // 0 for an ordinary parameter, and exactly that value makes the destructor remove the handle
    // from the effect's registry.
    DWORD Flags;
    // Size of the value with all its elements: a float4 array of 3 has 1 * 4 * 4 * 3 = 48. For
    // objects it is a nominal size, since they have no value storage.
    UINT Bytes;
};

#ifndef D3DX_PARAMETER_SHARED
#define D3DX_PARAMETER_SHARED 1
#define D3DX_PARAMETER_ANNOTATION 4
#endif

namespace QEL {
class FXEffectData;
}
class QELFXObject;
class D3DXPARAMETER_Mac;
class D3DXAnnotation_Mac;
class D3DXPARAMElement_Mac;

// The common interface of all handles: every value operation exists here and is refused by
// default, so a caller can use any handle without knowing its kind first.
class D3DXHANDLE_Mac {
public:
    // Reads nothing from the effect; both arguments are only stored, and decoding waits for Build.
    D3DXHANDLE_Mac(QEL::FXEffectData* effect, uint32_t record) : mEffect(effect), mRecord(record) {}
    virtual ~D3DXHANDLE_Mac();
    // A copy would delete the same annotations a second time, and the registries identify a handle
    // by its address.
    D3DXHANDLE_Mac(const D3DXHANDLE_Mac&) = delete;
    D3DXHANDLE_Mac& operator=(const D3DXHANDLE_Mac&) = delete;

    // Tells parameters from other handles without a cast; annotations and array elements answer as
    // parameters too.
    virtual D3DXPARAMETER_Mac* AsParameter() { return nullptr; }
    virtual void* AsOther() { return nullptr; }
    virtual LPCSTR GetName() { return nullptr; }
    virtual D3DXAnnotation_Mac* GetAnnotation(UINT index);          // null when index >= count
    virtual D3DXAnnotation_Mac* GetAnnotationByName(LPCSTR name);   // unnamed annotations are skipped
    virtual HRESULT SetValue(LPCVOID data, UINT bytes);
    virtual HRESULT GetValue(LPVOID data, UINT bytes);
    virtual HRESULT GetDesc(D3DXPARAMETER_DESC* desc);
    virtual HRESULT Unsupported10();
    virtual HRESULT Unsupported11();
    virtual HRESULT NoOperation() { return S_OK; }
    virtual HRESULT GetString(LPCSTR* out, UINT index);
    virtual HRESULT GetInt(INT* out);
    virtual HRESULT GetBool(BOOL* out);
    virtual HRESULT GetFloat(FLOAT* out, UINT index);
    virtual HRESULT SetFloatArray(const FLOAT* values, UINT count, UINT element);
    virtual HRESULT GetFloatArray(FLOAT* out, UINT count, UINT element);
    virtual HRESULT SetVector(const D3DXVECTOR4* vector, UINT element);
    virtual HRESULT GetVector(D3DXVECTOR4* vector, UINT element);
    virtual HRESULT SetVectorArray(const D3DXVECTOR4* vectors, UINT count, UINT element);
    virtual HRESULT GetVectorArray(D3DXVECTOR4* vectors, UINT count, UINT element);
    virtual HRESULT SetMatrix(const D3DXMATRIX* matrix, UINT element);
    virtual HRESULT GetMatrix(D3DXMATRIX* matrix, UINT element);
    virtual HRESULT SetMatrixArray(const D3DXMATRIX* matrices, UINT count, UINT element);
    virtual HRESULT GetMatrixArray(D3DXMATRIX* matrices, UINT count, UINT element);
    virtual HRESULT SetMatrixPointerArray(const D3DXMATRIX** pointers, UINT count, UINT element);
    virtual HRESULT GetMatrixPointerArray(D3DXMATRIX** pointers, UINT count, UINT element);
    virtual HRESULT SetMatrixTranspose(const D3DXMATRIX* matrix, UINT element);
    virtual HRESULT GetMatrixTranspose(D3DXMATRIX* matrix, UINT element);
    virtual HRESULT SetMatrixTransposeArray(const D3DXMATRIX* matrices, UINT count, UINT element);
    virtual HRESULT GetMatrixTransposeArray(D3DXMATRIX* matrices, UINT count, UINT element);
    virtual HRESULT SetMatrixTransposePointerArray(const D3DXMATRIX** pointers, UINT count, UINT element);
    virtual HRESULT GetMatrixTransposePointerArray(D3DXMATRIX** pointers, UINT count, UINT element);
    virtual HRESULT SetTexture(IDirect3DBaseTexture9* texture, UINT index);
    virtual HRESULT GetTexture(IDirect3DBaseTexture9** out, UINT index);
    virtual HRESULT Unsupported37();

    QEL::FXEffectData* Effect() const { return mEffect; }
    uint32_t Record() const { return mRecord; } // offset of the record in the effect's data area
    UINT AnnotationCount() const { return static_cast<UINT>(mAnnotations.size()); }

protected:
    // Not owned. It may be null, in which case Build leaves the handle empty and the destructor
    // skips the registry.
    QEL::FXEffectData* mEffect;
    uint32_t mRecord;
    std::vector<D3DXAnnotation_Mac*> mAnnotations; // owned, in file order
};

// A handle with a value. Creating it takes two steps, constructor and then Build, since a virtual
// Build called from the base constructor would not reach the override of a derived class.
class D3DXPARAMETER_Mac : public D3DXHANDLE_Mac {
public:
    // annotation: the record is a 2-word annotation record.
    D3DXPARAMETER_Mac(QEL::FXEffectData* effect, uint32_t record, bool annotation);
    ~D3DXPARAMETER_Mac() override;

    D3DXPARAMETER_Mac* AsParameter() override { return this; }
    // Null until Build has read the type, and afterwards for a parameter without a name.
    LPCSTR GetName() override { return mDesc.Name; }
    HRESULT SetValue(LPCVOID data, UINT bytes) override;
    HRESULT GetValue(LPVOID data, UINT bytes) override;
    HRESULT GetDesc(D3DXPARAMETER_DESC* desc) override;
    HRESULT GetString(LPCSTR* out, UINT index) override;
    HRESULT GetInt(INT* out) override;
    HRESULT GetBool(BOOL* out) override;
    // The index is the element of a scalar float array; use 0 for a single float.
    HRESULT GetFloat(FLOAT* out, UINT index) override;
    // Writing begins at the given element and may continue across the ones after it, up to the end
    // of the storage.
    HRESULT SetFloatArray(const FLOAT* values, UINT count, UINT element) override;
    HRESULT GetFloatArray(FLOAT* out, UINT count, UINT element) override;
    HRESULT SetVector(const D3DXVECTOR4* vector, UINT element) override;
    // Converts int and bool components to float, unlike GetInt, GetBool and GetFloat, which insist
    // on the exact type.
    HRESULT GetVector(D3DXVECTOR4* vector, UINT element) override;
    HRESULT SetVectorArray(const D3DXVECTOR4* vectors, UINT count, UINT element) override;
    HRESULT GetVectorArray(D3DXVECTOR4* vectors, UINT count, UINT element) override;
    HRESULT SetMatrix(const D3DXMATRIX* matrix, UINT element) override;
    HRESULT GetMatrix(D3DXMATRIX* matrix, UINT element) override;
    HRESULT SetMatrixArray(const D3DXMATRIX* matrices, UINT count, UINT element) override;
    HRESULT GetMatrixArray(D3DXMATRIX* matrices, UINT count, UINT element) override;
    HRESULT SetMatrixPointerArray(const D3DXMATRIX** pointers, UINT count, UINT element) override;
    HRESULT GetMatrixPointerArray(D3DXMATRIX** pointers, UINT count, UINT element) override;
    HRESULT SetMatrixTranspose(const D3DXMATRIX* matrix, UINT element) override;
    HRESULT GetMatrixTranspose(D3DXMATRIX* matrix, UINT element) override;
    HRESULT SetMatrixTransposeArray(const D3DXMATRIX* matrices, UINT count, UINT element) override;
    HRESULT GetMatrixTransposeArray(D3DXMATRIX* matrices, UINT count, UINT element) override;
    HRESULT SetMatrixTransposePointerArray(const D3DXMATRIX** pointers, UINT count, UINT element) override;
    HRESULT GetMatrixTransposePointerArray(D3DXMATRIX** pointers, UINT count, UINT element) override;
    HRESULT SetTexture(IDirect3DBaseTexture9* texture, UINT index) override;
    HRESULT GetTexture(IDirect3DBaseTexture9** out, UINT index) override;
    virtual void Build(); // once; a second call does nothing

    // A reference to the live description: all zeros before Build, filled in place by it.
    const D3DXPARAMETER_DESC& Desc() const { return mDesc; }
    // Stays true until SetChanged resets it; reading or using the value does not clear it.
    bool Changed() const { return mChanged; }
    void SetChanged(bool changed) { mChanged = changed; }
    const std::vector<QELFXObject*>& Objects() const { return mObjects; }
    // Null both for a bad index and for a parameter that is not of the object class, so one test
    // covers both.
    QELFXObject* Object(UINT index) const { return index < mObjects.size() ? mObjects[index] : nullptr; }
    // Null for every index if the parameter is not an array. The element belongs to this parameter
    // and must not be deleted by the caller.
    D3DXPARAMElement_Mac* Element(UINT index) const { return index < mElements.size() ? mElements[index] : nullptr; }
    const uint8_t* Storage() const { return mStorage.empty() ? nullptr : mStorage.data(); }

protected:
    // The words [first, first + count) of the value storage; null outside it.
    uint32_t* Words(uint64_t first, uint64_t count);
    // Does not raise the changed flag; each public setter has to do so itself.
    HRESULT SetMatrixAt(const D3DXMATRIX* matrix, UINT element, bool transpose);
    HRESULT GetMatrixAt(D3DXMATRIX* matrix, UINT element, bool transpose);
    HRESULT VectorAt(D3DXVECTOR4* vector, uint64_t firstWord); // the Columns components there, zeros after them
    bool IsFloatMatrix() const;
    // Defined in the source file, so it can be instantiated only from there.
    template <class Matrix> HRESULT EachMatrix(Matrix* matrices, const Matrix* const* pointers, UINT count, bool set, bool transpose);

    // Zeroed at construction, so that a handle that was never built has null strings, no flags and
    // no size.
    D3DXPARAMETER_DESC mDesc{};
    std::vector<uint8_t> mStorage; // Bytes bytes; empty for objects and Bytes 0
    bool mChanged = false;
    std::vector<QELFXObject*> mObjects;           // owned, one per element, object class only
    std::vector<D3DXPARAMElement_Mac*> mElements; // owned, one per element
    // Means that Build was entered, not that it succeeded.
    bool mBuilt = false;

private:
    // Selects the record layout Build expects: two words if true, otherwise four words followed by
    // annotation records.
    bool mIsAnnotation;
};

// Differs from a parameter only in the constructor argument, which sets the annotation flag and
// the short record layout. The parameter that owns it also builds it.
class D3DXAnnotation_Mac : public D3DXPARAMETER_Mac {
public:
    D3DXAnnotation_Mac(QEL::FXEffectData* effect, uint32_t record) : D3DXPARAMETER_Mac(effect, record, true) {}
    ~D3DXAnnotation_Mac() override = default;
};

// An element of an array parameter: the value operations reach the parent
// with this element's index.
class D3DXPARAMElement_Mac : public D3DXPARAMETER_Mac {
public:
    // An element has no record of its own and passes offset 0; because its Build is empty, nothing
    // is ever read from there.
    D3DXPARAMElement_Mac(QEL::FXEffectData* effect, D3DXPARAMETER_Mac* parent, UINT index)
        : D3DXPARAMETER_Mac(effect, 0, false), mParent(parent), mIndex(index) {}
    ~D3DXPARAMElement_Mac() override = default;

    // The raw-value calls of the parent take no index, so they could not be directed at a single
    // element and are refused here.
    HRESULT SetValue(LPCVOID, UINT) override { return D3DERR_INVALIDCALL; }
    HRESULT GetValue(LPVOID, UINT) override { return D3DERR_INVALIDCALL; }
    // The caller's own index is ignored throughout these overrides, because the element already
    // stands for one position in the parent.
    HRESULT GetString(LPCSTR* out, UINT) override { return mParent->GetString(out, mIndex); }
    HRESULT GetInt(INT* out) override { return mParent->GetInt(out); }
    HRESULT GetBool(BOOL* out) override { return mParent->GetBool(out); }
    // Works because the parent's index counts single floats and a scalar element is one float
    // wide.
    HRESULT GetFloat(FLOAT* out, UINT) override { return mParent->GetFloat(out, mIndex); }
    // The parent turns the index into a starting word: element 2 of a float4 array starts at word
    // 8.
    HRESULT SetFloatArray(const FLOAT* values, UINT count, UINT) override { return mParent->SetFloatArray(values, count, mIndex); }
    HRESULT GetFloatArray(FLOAT* out, UINT count, UINT) override { return mParent->GetFloatArray(out, count, mIndex); }
    HRESULT SetVector(const D3DXVECTOR4* vector, UINT) override { return mParent->SetVector(vector, mIndex); }
    HRESULT GetVector(D3DXVECTOR4* vector, UINT) override { return mParent->GetVector(vector, mIndex); }
    HRESULT SetVectorArray(const D3DXVECTOR4* vectors, UINT count, UINT) override { return mParent->SetVectorArray(vectors, count, mIndex); }
    HRESULT GetVectorArray(D3DXVECTOR4* vectors, UINT count, UINT) override { return mParent->GetVectorArray(vectors, count, mIndex); }
    // The write happens in the parent, so the parent's changed flag is raised and this element's
    // own flag is not.
    HRESULT SetMatrix(const D3DXMATRIX* matrix, UINT) override { return mParent->SetMatrix(matrix, mIndex); }
    HRESULT GetMatrix(D3DXMATRIX* matrix, UINT) override { return mParent->GetMatrix(matrix, mIndex); }
    HRESULT SetMatrixArray(const D3DXMATRIX* m, UINT count, UINT) override { return mParent->SetMatrixArray(m, count, mIndex); }
    HRESULT GetMatrixArray(D3DXMATRIX* m, UINT count, UINT) override { return mParent->GetMatrixArray(m, count, mIndex); }
    HRESULT SetMatrixPointerArray(const D3DXMATRIX** p, UINT count, UINT) override { return mParent->SetMatrixPointerArray(p, count, mIndex); }
    HRESULT GetMatrixPointerArray(D3DXMATRIX** p, UINT count, UINT) override { return mParent->GetMatrixPointerArray(p, count, mIndex); }
    HRESULT SetMatrixTranspose(const D3DXMATRIX* matrix, UINT) override { return mParent->SetMatrixTranspose(matrix, mIndex); }
    HRESULT GetMatrixTranspose(D3DXMATRIX* matrix, UINT) override { return mParent->GetMatrixTranspose(matrix, mIndex); }
    HRESULT SetMatrixTransposeArray(const D3DXMATRIX* m, UINT count, UINT) override { return mParent->SetMatrixTransposeArray(m, count, mIndex); }
    HRESULT GetMatrixTransposeArray(D3DXMATRIX* m, UINT count, UINT) override { return mParent->GetMatrixTransposeArray(m, count, mIndex); }
    HRESULT SetMatrixTransposePointerArray(const D3DXMATRIX** p, UINT count, UINT) override { return mParent->SetMatrixTransposePointerArray(p, count, mIndex); }
    HRESULT GetMatrixTransposePointerArray(D3DXMATRIX** p, UINT count, UINT) override { return mParent->GetMatrixTransposePointerArray(p, count, mIndex); }
    // Each element of an object array has its own object in the parent, selected by this index.
    HRESULT SetTexture(IDirect3DBaseTexture9* texture, UINT) override { return mParent->SetTexture(texture, mIndex); }
    HRESULT GetTexture(IDirect3DBaseTexture9** out, UINT) override { return mParent->GetTexture(out, mIndex); }
    void Build() override {} // an element is never built: its own description stays zero

    D3DXPARAMETER_Mac* Parent() const { return mParent; }
    UINT Index() const { return mIndex; }

private:
    // Not owned. The parent deletes its elements in its destructor, so the pointer is valid for
    // the element's whole life.
    D3DXPARAMETER_Mac* mParent;
    // Assigned by the parent's Build, counting from 0 to Elements - 1, and not changed later.
    UINT mIndex;
};
