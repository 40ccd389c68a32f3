// The DirectX file interfaces over a tree of data objects read from a .x file:
// the objects (one class per template the reader knows), references to
// objects found by name, and the enumeration of a file's top-level objects.
// There is no IDirectXFile object: an XFileDocument made from a file's bytes
// runs the binary reader (XFileReader.h) and hands out the enumeration.
#pragma once

#include "platform/win32/ComBase.h"
#include "platform/win32/WinTypes.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr HRESULT DXFILE_OK = 0;
constexpr HRESULT DXFILEERR_BADVALUE = HRESULT(0x88760353u);
constexpr HRESULT DXFILEERR_NOTFOUND = HRESULT(0x88760357u);
constexpr HRESULT DXFILEERR_INTERNALERROR = HRESULT(0x88760366u);
constexpr HRESULT DXFILEERR_NOMOREOBJECTS = HRESULT(0x88760367u);

extern const IID IID_IDirectXFileData;
extern const IID IID_IDirectXFileDataReference;
extern const IID IID_IDirectXFileObject;
extern const IID IID_IDirectXFileEnumObject;

struct IDirectXFileData;

struct IDirectXFileObject : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetName(LPSTR name, LPDWORD size) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetId(GUID* id) = 0;

protected:
    ~IDirectXFileObject() = default;
};

struct IDirectXFileData : public IDirectXFileObject {
    virtual HRESULT STDMETHODCALLTYPE GetData(LPCSTR member, DWORD* size, void** data) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetType(const GUID** type) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetNextObject(IDirectXFileObject** child) = 0;
    virtual HRESULT STDMETHODCALLTYPE AddDataObject(IDirectXFileData* object) = 0;
    virtual HRESULT STDMETHODCALLTYPE AddDataReference(LPCSTR reference, const GUID* id) = 0;
    virtual HRESULT STDMETHODCALLTYPE AddBinaryObject(LPCSTR name, const GUID* id, LPCSTR mimeType, void* data, DWORD size) = 0;

protected:
    ~IDirectXFileData() = default;
};

struct IDirectXFileDataReference : public IDirectXFileObject {
    virtual HRESULT STDMETHODCALLTYPE Resolve(IDirectXFileData** object) = 0;

protected:
    ~IDirectXFileDataReference() = default;
};

struct IDirectXFileEnumObject : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetNextDataObject(IDirectXFileData** object) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDataObjectById(REFGUID id, IDirectXFileData** object) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDataObjectByName(LPCSTR name, IDirectXFileData** object) = 0;

protected:
    ~IDirectXFileEnumObject() = default;
};

class IDirectXFileData_Mac;
struct DXFileDocument;

// What every object of the tree has: its name from the file (empty when the
// file gave none, at most 127 bytes) and its identifier.
class IDirectXFileObject_Mac : public IUnknown_Mac, public IDirectXFileObject {
public:
    IDirectXFileObject_Mac() = default;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID interfaceId, void** object) override; // E_NOINTERFACE
    QEL_IUNKNOWN_MAC_FORWARD
    // The needed size is the name's length + 1, or 0 for no name.
    HRESULT STDMETHODCALLTYPE GetName(LPSTR name, LPDWORD size) override;
    HRESULT STDMETHODCALLTYPE GetId(GUID* id) override;

    // The interface a parent's GetNextObject hands out.
    virtual IDirectXFileObject* ObjectInterface() = 0;
    void SetName(const char* name); // cut at 127 bytes
    const char* Name() const { return mName; }

protected:
    char mName[128] = {};
    GUID mIdentifier = {};
};

// A data object: an instance of a template, with its children in file order.
// The template classes below answer QueryInterface and GetData; this class
// alone (no template) answers neither.
class IDirectXFileData_Mac : public IDirectXFileObject_Mac, public IDirectXFileData {
public:
    explicit IDirectXFileData_Mac(DXFileDocument* document, const GUID& templateId = {});
    ~IDirectXFileData_Mac() override; // destroys every child it holds

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID interfaceId, void** object) override;
    QEL_IUNKNOWN_MAC_FORWARD
    HRESULT STDMETHODCALLTYPE GetName(LPSTR name, LPDWORD size) override { return IDirectXFileObject_Mac::GetName(name, size); }
    HRESULT STDMETHODCALLTYPE GetId(GUID* id) override { return IDirectXFileObject_Mac::GetId(id); }
    HRESULT STDMETHODCALLTYPE GetData(LPCSTR member, DWORD* size, void** data) override; // DXFILEERR_INTERNALERROR
    HRESULT STDMETHODCALLTYPE GetType(const GUID** type) override;
    HRESULT STDMETHODCALLTYPE GetNextObject(IDirectXFileObject** child) override;
    HRESULT STDMETHODCALLTYPE AddDataObject(IDirectXFileData* object) override; // takes no reference
    HRESULT STDMETHODCALLTYPE AddDataReference(LPCSTR, const GUID*) override { return DXFILEERR_INTERNALERROR; }
    HRESULT STDMETHODCALLTYPE AddBinaryObject(LPCSTR, const GUID*, LPCSTR, void*, DWORD) override { return DXFILEERR_INTERNALERROR; }

    IDirectXFileObject* ObjectInterface() override { return static_cast<IDirectXFileData*>(this); }
    IDirectXFileData* DataInterface() { return this; }
    void AddChild(IDirectXFileObject_Mac* child) { mChildren.push_back(child); }
    const std::vector<IDirectXFileObject_Mac*>& Children() const { return mChildren; }
    DXFileDocument* Document() const { return mDocument; }

protected:
    // The answer of a template class to QueryInterface.
    HRESULT AnswerDataInterface(REFIID interfaceId, void** object);

private:
    DXFileDocument* mDocument;
    std::vector<IDirectXFileObject_Mac*> mChildren;
    int mPosition = -1;
};

// A reference to a data object found by name; it holds one reference on it.
class IDirectXFileDataReference_Mac : public IDirectXFileObject_Mac, public IDirectXFileDataReference {
public:
    explicit IDirectXFileDataReference_Mac(IDirectXFileData_Mac* target); // keeps the reference the caller added
    ~IDirectXFileDataReference_Mac() override;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID interfaceId, void** object) override;
    QEL_IUNKNOWN_MAC_FORWARD
    HRESULT STDMETHODCALLTYPE GetName(LPSTR name, LPDWORD size) override { return IDirectXFileObject_Mac::GetName(name, size); }
    HRESULT STDMETHODCALLTYPE GetId(GUID* id) override { return IDirectXFileObject_Mac::GetId(id); }
    HRESULT STDMETHODCALLTYPE Resolve(IDirectXFileData** object) override;

    IDirectXFileObject* ObjectInterface() override { return static_cast<IDirectXFileDataReference*>(this); }

private:
    IDirectXFileData_Mac* mTarget;
};

// A file's top-level data objects in file order.
struct DXFileDocument {
    std::vector<IDirectXFileData_Mac*> topLevel;
};

// The first data object named so (case-insensitively) in the document's
// pre-order, or null.
IDirectXFileData_Mac* DXFileFindByName(const DXFileDocument* document, const char* name);

class IDirectXFileEnumObject_Mac : public IUnknown_Mac, public IDirectXFileEnumObject {
public:
    explicit IDirectXFileEnumObject_Mac(DXFileDocument* document) : mDocument(document) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID interfaceId, void** object) override; // E_NOINTERFACE
    QEL_IUNKNOWN_MAC_FORWARD
    HRESULT STDMETHODCALLTYPE GetNextDataObject(IDirectXFileData** object) override;
    HRESULT STDMETHODCALLTYPE GetDataObjectById(REFGUID, IDirectXFileData**) override { return DXFILEERR_NOMOREOBJECTS; }
    HRESULT STDMETHODCALLTYPE GetDataObjectByName(LPCSTR name, IDirectXFileData** object) override;

private:
    DXFileDocument* mDocument;
    int mPosition = -1;
};

namespace QEL {

// A .x file read from its bytes (the binary encoding with 32-bit floats):
// owns the document record and its objects, which go with it (callers give
// back what they hold first).
class XFileDocument {
public:
    XFileDocument(const void* bytes, size_t size);
    ~XFileDocument();
    XFileDocument(const XFileDocument&) = delete;
    XFileDocument& operator=(const XFileDocument&) = delete;

    // A new enumeration over the top-level objects (reference count 1).
    HRESULT CreateEnumObject(IDirectXFileEnumObject** enumeration);
    const DXFileDocument& Document() const { return mDocument; }

private:
    DXFileDocument mDocument;
};

} // namespace QEL
