/*
 * Provides a small COM runtime: object creation by class id, reference counting, task memory and
 * length-prefixed wide strings. CoCreateInstance walks a fixed table and calls the matching row's
 * factory; the factories that can make an object load a constructor pointer from an atomic slot
 * and call it. Other layers fill those slots through the setters, so a setter has to run before
 * its class can be created. Objects start with one reference and destroy themselves when Release
 * takes the last one away. The string functions share one block layout and have to be used as a
 * set.
 */
#include "platform/win32/ComBase.h"

#include "platform/win32/WideStrings.h"

#include <cstdlib>
#include <cstring>
#include <new>

const IID IID_IUnknown = { 0x00000000, 0x0000, 0x0000, { 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46 } };
const IID IID_IXMLDOMDocument2 = { 0x2933BF95, 0x7B36, 0x11D2, { 0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60 } };
const IID IID_IXMLDOMSchemaCollection = { 0x373984C8, 0xB845, 0x449B, { 0x91, 0xE7, 0x45, 0xAC, 0x83, 0x03, 0x6A, 0xDE } };

namespace QEL {

// A const object at namespace scope is private to its file by default; the extern declarations in
// the header are what let other files link to these ids.
const CLSID kClsidDirectDraw = { 0xD7B70EE0, 0x4340, 0x11CF, { 0xB0, 0x63, 0x00, 0x20, 0xAF, 0xC2, 0xCD, 0x35 } };
const CLSID kClsidDirectDraw7 = { 0x3C305196, 0x50DB, 0x11D3, { 0x9C, 0xFE, 0x00, 0xC0, 0x4F, 0xD9, 0x30, 0xC5 } };
const CLSID kClsidDirectSound = { 0x47D4D946, 0x62E8, 0x11CF, { 0x93, 0xBC, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00 } };
const CLSID kClsidSAXXMLReader40 = { 0x7C6E29BC, 0x8B8B, 0x4C3D, { 0x85, 0x9E, 0xAF, 0x6C, 0xD1, 0x58, 0xBE, 0x0F } };
const CLSID kClsidDOMDocument = { 0xF6D90F11, 0x9C73, 0x11D3, { 0xB3, 0x2E, 0x00, 0xC0, 0x4F, 0x99, 0x0B, 0xB4 } };
const CLSID kClsidDOMDocument40 = { 0x88D969C0, 0xF192, 0x11D4, { 0xA6, 0x5F, 0x00, 0x40, 0x96, 0x32, 0x51, 0xE5 } };
const CLSID kClsidXMLSchemaCache = { 0x373984C9, 0xB845, 0x449B, { 0x91, 0xE7, 0x45, 0xAC, 0x83, 0x03, 0x6A, 0xDE } };
const CLSID kClsidShellLink = { 0x00021401, 0x0000, 0x0000, { 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46 } };
const CLSID kClsidXAudio2 = { 0xFAC23F48, 0x31F5, 0x45A8, { 0xB4, 0x9B, 0x52, 0x25, 0xD6, 0x14, 0x01, 0xAA } };
// Differs from kClsidXAudio2 in the last byte only, so it needs a table row of its own; both rows
// lead to the same constructor.
const CLSID kClsidXAudio2Debug = { 0xFAC23F48, 0x31F5, 0x45A8, { 0xB4, 0x9B, 0x52, 0x25, 0xD6, 0x14, 0x01, 0xDB } };

}  // namespace QEL

namespace {

std::atomic<QEL::XAudio2Constructor> gXAudio2Constructor { nullptr };

using Factory = HRESULT (*)(REFCLSID, LPUNKNOWN, DWORD, REFIID, void**);

HRESULT Refuse(REFCLSID, LPUNKNOWN, DWORD, REFIID, void**)
{
    // Minus one is negative, so FAILED holds for it, yet it differs from REGDB_E_CLASSNOTREG: a
    // caller can tell a refused class from an unregistered one.
    return HRESULT(-1);
}

HRESULT NotRegistered(REFCLSID, LPUNKNOWN, DWORD, REFIID, void**)
{
    return REGDB_E_CLASSNOTREG;
}

std::atomic<QEL::DirectSoundConstructor> gDirectSoundConstructor { nullptr };

HRESULT MakeDirectSound(REFCLSID, LPUNKNOWN, DWORD, REFIID, void** object)
{
    const QEL::DirectSoundConstructor construct = gDirectSoundConstructor.load();
    if (construct == nullptr)
        return REGDB_E_CLASSNOTREG;
    // The constructor writes to a local, so *object keeps its old value on failure. Its own
    // HRESULT is passed on, where the SAX and XAudio2 factories turn a failure into
    // REGDB_E_CLASSNOTREG.
    void* made = nullptr;
    const HRESULT result = construct(&made);
    if (SUCCEEDED(result))
        *object = made;
    return result;
}

std::atomic<QEL::SAXReaderConstructor> gSAXReaderConstructor { nullptr };

// Whatever interface is asked for, the reader is handed out as ISAXXMLReader.
HRESULT MakeSAXReader(REFCLSID, LPUNKNOWN, DWORD, REFIID, void** object)
{
    const QEL::SAXReaderConstructor construct = gSAXReaderConstructor.load();
    if (construct == nullptr)
        return REGDB_E_CLASSNOTREG;
    void* made = nullptr;
    const HRESULT result = construct(&made);
    // A constructor that reports success but leaves null counts as a failure, so S_OK from here
    // comes with an object.
    if (FAILED(result) || made == nullptr)
        return REGDB_E_CLASSNOTREG;
    *object = made;
    return S_OK;
}

std::atomic<QEL::DOMDocumentConstructor> gDOMDocumentConstructor { nullptr };
std::atomic<QEL::SchemaCollectionConstructor> gSchemaCollectionConstructor { nullptr };

// The MSXML classes hand out their object only for their own interface; the
// object comes from the constructor the XML layer installed.
template <const std::atomic<HRESULT (*)(void**)>& kConstructor, const IID& kInterface>
HRESULT MakeForInterface(REFCLSID, LPUNKNOWN, DWORD, REFIID interfaceId, void** object)
{
    // The interface is compared before the constructor runs, so a request for any other one,
    // IID_IUnknown included, creates nothing that would need releasing.
    if (!IsEqualGUID(interfaceId, kInterface) || object == nullptr)
        return REGDB_E_CLASSNOTREG;
    const auto construct = kConstructor.load();
    void* made = nullptr;
    if (construct == nullptr || FAILED(construct(&made)) || made == nullptr)
        return REGDB_E_CLASSNOTREG;
    *object = made;
    return S_OK;
}

// The template is bound to the slot itself, not to the pointer in it, so a constructor installed
// later is picked up by the next call.
constexpr Factory MakeDOMDocument = MakeForInterface<gDOMDocumentConstructor, IID_IXMLDOMDocument2>;
constexpr Factory MakeSchemaCache = MakeForInterface<gSchemaCollectionConstructor, IID_IXMLDOMSchemaCollection>;

HRESULT MakeXAudio2(REFCLSID, LPUNKNOWN, DWORD, REFIID, void** object)
{
    const QEL::XAudio2Constructor construct = gXAudio2Constructor.load();
    if (construct == nullptr)
        return REGDB_E_CLASSNOTREG;
    void* made = nullptr;
    const HRESULT result = construct(&made);
    if (FAILED(result) || made == nullptr)
        return REGDB_E_CLASSNOTREG;
    *object = made;
    return S_OK;
}

struct ClassEntry {
    const CLSID* classId;
    Factory factory;
};

// Searched in this order; the second DOM document entry repeats the first
// id and is never reached.
const ClassEntry kClassTable[] = {
    { &QEL::kClsidDirectDraw, Refuse },
    { &QEL::kClsidDirectDraw7, Refuse },
    { &QEL::kClsidDirectSound, MakeDirectSound },
    { &QEL::kClsidSAXXMLReader40, MakeSAXReader },
    { &QEL::kClsidDOMDocument, MakeDOMDocument },
    { &QEL::kClsidDOMDocument, MakeDOMDocument },
    { &QEL::kClsidDOMDocument40, MakeDOMDocument },
    { &QEL::kClsidXMLSchemaCache, MakeSchemaCache },
    { &QEL::kClsidShellLink, NotRegistered },
    { &QEL::kClsidXAudio2, MakeXAudio2 },
    { &QEL::kClsidXAudio2Debug, MakeXAudio2 },
};

}  // namespace

namespace QEL {

void SetXAudio2Constructor(XAudio2Constructor constructor)
{
    gXAudio2Constructor.store(constructor);
}

void SetDirectSoundConstructor(DirectSoundConstructor constructor)
{
    gDirectSoundConstructor.store(constructor);
}

void SetSAXReaderConstructor(SAXReaderConstructor constructor)
{
    gSAXReaderConstructor.store(constructor);
}

void SetDOMDocumentConstructor(DOMDocumentConstructor constructor)
{
    gDOMDocumentConstructor.store(constructor);
}

void SetSchemaCollectionConstructor(SchemaCollectionConstructor constructor)
{
    gSchemaCollectionConstructor.store(constructor);
}

ComClassConstructors InstalledComClassConstructors()
{
    // The five constructor types are the same function pointer type, so a wrong order here would
    // still compile; keep it in step with the fields of ComClassConstructors. Each slot is loaded
    // separately, so a setter running at the same time may or may not show.
    return {gXAudio2Constructor.load(), gDirectSoundConstructor.load(), gSAXReaderConstructor.load(),
            gDOMDocumentConstructor.load(), gSchemaCollectionConstructor.load()};
}

}  // namespace QEL

bool IsEqualGUID(REFGUID a, REFGUID b)
{
    // Data4 is a byte array and is compared as memory; the three integer fields are compared by
    // value.
    return a.Data1 == b.Data1 && a.Data2 == b.Data2 && a.Data3 == b.Data3 &&
           std::memcmp(a.Data4, b.Data4, sizeof(a.Data4)) == 0;
}

ULONG IUnknown_Mac::AddRef()
{
    // Relaxed order is enough because the caller already holds a reference, so the count cannot
    // reach zero meanwhile. fetch_add returns the old value, hence the + 1.
    return mRefCount.fetch_add(1, std::memory_order_relaxed) + 1;
}

ULONG IUnknown_Mac::Release()
{
    // The acquire-release order makes what other threads wrote before dropping their references
    // visible to the thread that deletes. An old value of 1 gives 0 and destroys the object
    // through the virtual destructor; the local count can still be returned after that.
    const ULONG count = mRefCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (count == 0)
        delete this;
    return count;
}

HRESULT CoCreateInstance(REFCLSID classId, LPUNKNOWN outer, DWORD context, REFIID interfaceId, void** object)
{
    for (const ClassEntry& entry : kClassTable) {
        if (IsEqualGUID(*entry.classId, classId)) {
            // Checked only once a row matches, so an unknown class gives REGDB_E_CLASSNOTREG even
            // with a null object pointer. The factories rely on this check before they write.
            if (object == nullptr)
                return E_POINTER;
            return entry.factory(classId, outer, context, interfaceId, object);
        }
    }
    return REGDB_E_CLASSNOTREG;
}

HRESULT CoInitialize(LPVOID)
{
    return S_OK;
}

HRESULT CoInitializeEx(LPVOID, DWORD)
{
    return S_OK;
}

void CoUninitialize() {}

LPVOID CoTaskMemAlloc(SIZE_T size)
{
    return std::malloc(size);
}

void CoTaskMemFree(LPVOID block)
{
    std::free(block);
}

BSTR SysAllocStringLen(const WCHAR* source, UINT length)
{
    const size_t bytes = size_t(length) * sizeof(WCHAR);
    // Keeps the byte count small enough for the 32-bit prefix.
    if (bytes > 0xFFFFFFF0u)
        return nullptr;
    // One block holds prefix, text and terminator. With length 3 and a 4-byte WCHAR that is 4 + 12
    // + 4 = 20 bytes, the prefix says 12 and the returned pointer is 4 bytes into the block.
    auto* block = static_cast<char*>(std::malloc(sizeof(uint32_t) + bytes + sizeof(WCHAR)));
    if (block == nullptr)
        return nullptr;
    const uint32_t count = uint32_t(bytes);
    std::memcpy(block, &count, sizeof(count));
    auto* text = reinterpret_cast<WCHAR*>(block + sizeof(uint32_t));
    if (source != nullptr)
        std::memcpy(text, source, bytes);
    else
        std::memset(text, 0, bytes);
    text[length] = L'\0';
    return text;
}

BSTR SysAllocString(const WCHAR* source)
{
    if (source == nullptr)
        return nullptr;
    return SysAllocStringLen(source, UINT(lstrlenW(source)));
}

void SysFreeString(BSTR text)
{
    // Steps back over the prefix to the address malloc returned. For that reason a BSTR must not
    // go to CoTaskMemFree, nor a CoTaskMemAlloc block come here.
    if (text != nullptr)
        std::free(reinterpret_cast<char*>(text) - sizeof(uint32_t));
}

UINT SysStringByteLen(BSTR text)
{
    if (text == nullptr)
        return 0;
    // The prefix counts bytes, not characters, and leaves out the terminator. It is read rather
    // than measured, so text with embedded nulls keeps its full length.
    uint32_t count = 0;
    std::memcpy(&count, reinterpret_cast<char*>(text) - sizeof(uint32_t), sizeof(count));
    return count;
}
