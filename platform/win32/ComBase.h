// The COM base of the platform layer: GUIDs, IUnknown, the reference-counted
// base of every emulated object, CoCreateInstance with its class table, and
// the wide-string allocator of the COM-style interfaces.
#pragma once

#include "platform/win32/WinTypes.h"

#include <atomic>

#define STDMETHODCALLTYPE
#define S_OK (static_cast<HRESULT>(0))
#define S_FALSE (static_cast<HRESULT>(1))
#define E_NOTIMPL (static_cast<HRESULT>(0x80004001u))
#define E_NOINTERFACE (static_cast<HRESULT>(0x80004002u))
#define E_POINTER (static_cast<HRESULT>(0x80004003u))
#define E_FAIL (static_cast<HRESULT>(0x80004005u))
#define E_OUTOFMEMORY (static_cast<HRESULT>(0x8007000Eu))
#define E_INVALIDARG (static_cast<HRESULT>(0x80070057u))
#define REGDB_E_CLASSNOTREG (static_cast<HRESULT>(0x80040154u))
#define SUCCEEDED(hr) (static_cast<HRESULT>(hr) >= 0)
#define FAILED(hr) (static_cast<HRESULT>(hr) < 0)
#define CLSCTX_INPROC_SERVER 0x1u
#define COINIT_MULTITHREADED 0x0u

struct GUID {
    DWORD Data1;
    WORD Data2;
    WORD Data3;
    BYTE Data4[8];
};
typedef GUID IID;
typedef GUID CLSID;
typedef const GUID& REFGUID;
typedef const IID& REFIID;
typedef const CLSID& REFCLSID;
struct IUnknown;
typedef IUnknown* LPUNKNOWN;

bool IsEqualGUID(REFGUID a, REFGUID b);  // all 16 bytes
inline bool operator==(REFGUID a, REFGUID b)
{
    return IsEqualGUID(a, b);
}

extern const IID IID_IUnknown;
extern const IID IID_IXMLDOMDocument2;
extern const IID IID_IXMLDOMSchemaCollection;

struct IUnknown {
    virtual HRESULT STDMETHODCALLTYPE QueryInterface(REFIID interfaceId, void** object) = 0;
    virtual ULONG STDMETHODCALLTYPE AddRef() = 0;
    virtual ULONG STDMETHODCALLTYPE Release() = 0;

protected:
    ~IUnknown() = default;  // objects go through Release
};

// The reference-counted base of every emulated COM object. A class derives
// from it and from the published interface it stands for, answers
// QueryInterface, and forwards AddRef and Release here with
// QEL_IUNKNOWN_MAC_FORWARD. The count is atomic.
class IUnknown_Mac : public IUnknown {
public:
    IUnknown_Mac() = default;
    IUnknown_Mac(const IUnknown_Mac&) = delete;
    IUnknown_Mac& operator=(const IUnknown_Mac&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID interfaceId, void** object) override = 0;
    ULONG STDMETHODCALLTYPE AddRef() override;   // the new count
    ULONG STDMETHODCALLTYPE Release() override;  // the new count; 0 destroys the object
    virtual ~IUnknown_Mac() = default;

private:
    std::atomic<ULONG> mRefCount { 1 };
};

#define QEL_IUNKNOWN_MAC_FORWARD                                                   \
    ULONG STDMETHODCALLTYPE AddRef() override { return IUnknown_Mac::AddRef(); }   \
    ULONG STDMETHODCALLTYPE Release() override { return IUnknown_Mac::Release(); }

// Looks the class up in the fixed table of eleven classes; an unknown class
// gives REGDB_E_CLASSNOTREG and *object is left alone on every failure.
HRESULT CoCreateInstance(REFCLSID classId, LPUNKNOWN outer, DWORD context, REFIID interfaceId, void** object);
HRESULT CoInitialize(LPVOID reserved);                 // S_OK
HRESULT CoInitializeEx(LPVOID reserved, DWORD flags);  // S_OK
void CoUninitialize();
LPVOID CoTaskMemAlloc(SIZE_T size);
void CoTaskMemFree(LPVOID block);

// Wide strings of the COM-style interfaces: a 32-bit byte count, the
// characters and a 4-byte terminator; the pointer is to the first character.
typedef WCHAR* BSTR;
BSTR SysAllocStringLen(const WCHAR* source, UINT length);  // zeros when source is null
BSTR SysAllocString(const WCHAR* source);                  // null for null
void SysFreeString(BSTR text);
UINT SysStringByteLen(BSTR text);

namespace QEL {

// The class ids of the table.
extern const CLSID kClsidDirectDraw;
extern const CLSID kClsidDirectDraw7;
extern const CLSID kClsidDirectSound;
extern const CLSID kClsidSAXXMLReader40;
extern const CLSID kClsidDOMDocument;
extern const CLSID kClsidDOMDocument40;
extern const CLSID kClsidXMLSchemaCache;
extern const CLSID kClsidShellLink;
extern const CLSID kClsidXAudio2;
extern const CLSID kClsidXAudio2Debug;

// The XAudio2 engine is made by the audio layer, which installs its
// constructor here; until then the XAudio2 classes are not registered.
using XAudio2Constructor = HRESULT (*)(void** engine);
void SetXAudio2Constructor(XAudio2Constructor constructor);
// DirectSound likewise, from platform/extras/dsound: the device with one
// reference, as IDirectSound.
using DirectSoundConstructor = HRESULT (*)(void** device);
void SetDirectSoundConstructor(DirectSoundConstructor constructor);
// The SAX reader likewise, from platform/extras/xml: one reference, as
// ISAXXMLReader.
using SAXReaderConstructor = HRESULT (*)(void** reader);
void SetSAXReaderConstructor(SAXReaderConstructor constructor);
// The DOM document (as IXMLDOMDocument2) and the schema collection (as
// IXMLDOMSchemaCollection), from platform/extras/xml; their rows check the
// interface asked for before they call these.
using DOMDocumentConstructor = HRESULT (*)(void** document);
void SetDOMDocumentConstructor(DOMDocumentConstructor constructor);
using SchemaCollectionConstructor = HRESULT (*)(void** collection);
void SetSchemaCollectionConstructor(SchemaCollectionConstructor constructor);

// The constructors installed so far, for start-up's list of open slots.
struct ComClassConstructors {
    XAudio2Constructor xaudio2;
    DirectSoundConstructor directSound;
    SAXReaderConstructor saxReader;
    DOMDocumentConstructor domDocument;
    SchemaCollectionConstructor schemaCollection;
};
ComClassConstructors InstalledComClassConstructors();

}  // namespace QEL
