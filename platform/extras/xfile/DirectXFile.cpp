/*
 * Serves a parsed .x file as COM-style objects that callers walk, look up by name and resolve.
 * XFileDocument runs the parser into its DXFileDocument; an enumeration then steps through the
 * top-level objects, and a data object steps through its own children. Object pointers handed out
 * through the interfaces carry an added reference, but teardown ignores the counts: parents delete
 * their children and the document deletes its top-level objects outright. DXFileFindByName returns
 * a borrowed pointer, and its callers add the reference when they need one.
 */
#include "platform/extras/xfile/DirectXFile.h"

#include "platform/extras/xfile/XFileReader.h"
#include "platform/win32/CRuntime.h"

#include <algorithm>
#include <cstring>

const IID IID_IDirectXFileData = {0x3D82AB44, 0x62DA, 0x11CF, {0xAB, 0x39, 0x00, 0x20, 0xAF, 0x71, 0xE4, 0x33}};
const IID IID_IDirectXFileDataReference = {0x3D82AB45, 0x62DA, 0x11CF, {0xAB, 0x39, 0x00, 0x20, 0xAF, 0x71, 0xE4, 0x33}};
const IID IID_IDirectXFileObject = {0x3D82AB43, 0x62DA, 0x11CF, {0xAB, 0x39, 0x00, 0x20, 0xAF, 0x71, 0xE4, 0x33}};
const IID IID_IDirectXFileEnumObject = {0x3D82AB41, 0x62DA, 0x11CF, {0xAB, 0x39, 0x00, 0x20, 0xAF, 0x71, 0xE4, 0x33}};

HRESULT IDirectXFileObject_Mac::QueryInterface(REFIID, void**)
{
    return E_NOINTERFACE;
}

// A null name makes this a size query. An object named "Box" needs 4 bytes: a size of 3 fails and
// comes back as 4, so the caller can retry with enough room. An unnamed object needs 0 and leaves
// the buffer untouched, without even a terminator.
HRESULT IDirectXFileObject_Mac::GetName(LPSTR name, LPDWORD size)
{
    if (!size)
        return DXFILEERR_BADVALUE;
    const DWORD length = DWORD(std::strlen(mName));
    const DWORD needed = length == 0 ? 0 : length + 1;
    if (!name) {
        *size = needed;
        return DXFILE_OK;
    }
    if (*size < needed) {
        *size = needed;
        return DXFILEERR_BADVALUE;
    }
    if (needed > 0)
        std::memcpy(name, mName, needed);
    *size = needed;
    return DXFILE_OK;
}

HRESULT IDirectXFileObject_Mac::GetId(GUID* id)
{
    if (!id)
        return DXFILEERR_BADVALUE;
    *id = mIdentifier;
    return DXFILE_OK;
}

void IDirectXFileObject_Mac::SetName(const char* name)
{
    const size_t length = std::min(std::strlen(name), sizeof mName - 1);
    std::memcpy(mName, name, length);
    mName[length] = 0;
}

IDirectXFileData_Mac::IDirectXFileData_Mac(DXFileDocument* document, const GUID& templateId) : mDocument(document)
{
    mIdentifier = templateId;
}

IDirectXFileData_Mac::~IDirectXFileData_Mac()
{
    // Children go whatever their reference counts say. A reference child releases its target as it
    // goes, so that target must still exist at this point.
    for (IDirectXFileObject_Mac* child : mChildren)
        delete child;
}

HRESULT IDirectXFileData_Mac::QueryInterface(REFIID, void**)
{
    return E_NOINTERFACE;
}

HRESULT IDirectXFileData_Mac::AnswerDataInterface(REFIID interfaceId, void** object)
{
    // A mismatch leaves *object unwritten, so callers must test the result before using the
    // pointer.
    if (!object || !(interfaceId == IID_IDirectXFileData))
        return E_NOINTERFACE;
    AddRef();
    *object = static_cast<IDirectXFileData*>(this);
    return S_OK;
}

HRESULT IDirectXFileData_Mac::GetData(LPCSTR, DWORD*, void**)
{
    return DXFILEERR_INTERNALERROR;
}

// Hands out a pointer into this object, good only while the object lives; GetId copies the same
// value instead.
HRESULT IDirectXFileData_Mac::GetType(const GUID** type)
{
    if (!type)
        return DXFILEERR_BADVALUE;
    *type = &mIdentifier;
    return DXFILE_OK;
}

HRESULT IDirectXFileData_Mac::GetNextObject(IDirectXFileObject** child)
{
    if (!child)
        return DXFILEERR_BADVALUE;
    // mPosition is the index last handed out, starting at -1. With two children the calls give 0,
    // then 1, then fail because 1 + 1 reaches the size. The position belongs to the object, so all
    // its holders share one walk, and nothing here rewinds it.
    if (mPosition + 1 >= int(mChildren.size()))
        return DXFILEERR_NOMOREOBJECTS;
    ++mPosition;
    IDirectXFileObject_Mac* next = mChildren[size_t(mPosition)];
    next->AddRef();
    *child = next->ObjectInterface();
    return DXFILE_OK;
}

HRESULT IDirectXFileData_Mac::AddDataObject(IDirectXFileData* object)
{
    auto* data = dynamic_cast<IDirectXFileData_Mac*>(object);
    if (!data)
        return DXFILEERR_BADVALUE; // none, or not one of this layer's objects
    // Stored without AddRef and later deleted by the destructor, so the object passes into this
    // one's ownership.
    mChildren.push_back(data);
    return DXFILE_OK;
}

IDirectXFileDataReference_Mac::IDirectXFileDataReference_Mac(IDirectXFileData_Mac* target) : mTarget(target)
{
    mIdentifier = IID_IDirectXFileDataReference;
}

IDirectXFileDataReference_Mac::~IDirectXFileDataReference_Mac()
{
    if (mTarget)
        mTarget->Release();
}

HRESULT IDirectXFileDataReference_Mac::QueryInterface(REFIID interfaceId, void** object)
{
    if (!object || !(interfaceId == IID_IDirectXFileDataReference))
        return E_NOINTERFACE;
    AddRef();
    *object = static_cast<IDirectXFileDataReference*>(this);
    return S_OK;
}

HRESULT IDirectXFileDataReference_Mac::Resolve(IDirectXFileData** object)
{
    if (!object)
        return DXFILEERR_BADVALUE;
    if (!mTarget)
        return DXFILEERR_NOTFOUND;
    // The caller gets a reference of its own beside the one held here, so Resolve can be called
    // repeatedly.
    mTarget->AddRef();
    *object = mTarget->DataInterface();
    return DXFILE_OK;
}

namespace {

// Tests a child's name, then its subtree, then the next sibling. References are passed over, so
// the search does not follow them into another tree.
IDirectXFileData_Mac* FindInChildren(const IDirectXFileData_Mac* parent, const char* name)
{
    for (IDirectXFileObject_Mac* child : parent->Children()) {
        void* asData = nullptr;
        if (child->ObjectInterface()->QueryInterface(IID_IDirectXFileData, &asData) != S_OK)
            continue; // a reference
        // The void pointer was made from an IDirectXFileData*, so it must go back through that
        // type: with several bases, a direct cast to the class could give a different address.
        auto* data = static_cast<IDirectXFileData_Mac*>(static_cast<IDirectXFileData*>(asData));
        IDirectXFileData_Mac* found = _stricmp(data->Name(), name) == 0 ? data : FindInChildren(data, name);
        // Undoes the reference QueryInterface added; the parent still holds the object, so the
        // pointer stays good.
        data->Release();
        if (found)
            return found;
    }
    return nullptr;
}

} // namespace

IDirectXFileData_Mac* DXFileFindByName(const DXFileDocument* document, const char* name)
{
    if (!document || !name)
        return nullptr;
    for (IDirectXFileData_Mac* object : document->topLevel) {
        if (_stricmp(object->Name(), name) == 0)
            return object;
        if (IDirectXFileData_Mac* found = FindInChildren(object, name))
            return found;
    }
    return nullptr;
}

HRESULT IDirectXFileEnumObject_Mac::QueryInterface(REFIID, void**)
{
    return E_NOINTERFACE;
}

HRESULT IDirectXFileEnumObject_Mac::GetNextDataObject(IDirectXFileData** object)
{
    if (!object)
        return DXFILEERR_BADVALUE;
    if (!mDocument || mPosition + 1 >= int(mDocument->topLevel.size()))
        return DXFILEERR_NOMOREOBJECTS;
    // Moves only on success, so calls after the last object keep failing. Starting again takes a
    // new enumeration.
    ++mPosition;
    IDirectXFileData_Mac* next = mDocument->topLevel[size_t(mPosition)];
    next->AddRef();
    *object = next->DataInterface();
    return DXFILE_OK;
}

HRESULT IDirectXFileEnumObject_Mac::GetDataObjectByName(LPCSTR name, IDirectXFileData** object)
{
    if (!object)
        return DXFILEERR_BADVALUE;
    // Searches nested objects as well as top-level ones and leaves the enumeration's position
    // alone. A null name ends as not found.
    IDirectXFileData_Mac* found = DXFileFindByName(mDocument, name);
    if (!found)
        return DXFILEERR_NOMOREOBJECTS;
    found->AddRef();
    *object = found->DataInterface();
    return DXFILE_OK;
}

namespace QEL {

XFileDocument::XFileDocument(const void* bytes, size_t size)
{
    // The parser copies what it keeps, so the caller may free the bytes once this returns. Null
    // bytes leave the document empty.
    DXFileParseBinary(&mDocument, bytes, size);
}

XFileDocument::~XFileDocument()
{
    // Last first: a reference only names objects read before it, so each
    // target outlives the references that hold it.
    for (auto it = mDocument.topLevel.rbegin(); it != mDocument.topLevel.rend(); ++it)
        delete *it;
}

HRESULT XFileDocument::CreateEnumObject(IDirectXFileEnumObject** enumeration)
{
    // Enumerations keep separate positions but point at this document's own record, so none may be
    // used after the document is destroyed.
    if (!enumeration)
        return DXFILEERR_BADVALUE;
    *enumeration = new IDirectXFileEnumObject_Mac(&mDocument);
    return DXFILE_OK;
}

} // namespace QEL
