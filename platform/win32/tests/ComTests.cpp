#include <windows.h>

#include "platform/win32/ComBase.h"
#include "platform/win32/ShellSupport.h"

#include <gtest/gtest.h>

#include <atomic>

namespace {

// Stands for the audio layer's engine in these tests.
struct IXAudio2Stub : IUnknown {};
std::atomic<int> gEnginesAlive { 0 };

class FakeEngine : public IXAudio2Stub, public IUnknown_Mac {
public:
    FakeEngine() { ++gEnginesAlive; }
    ~FakeEngine() override { --gEnginesAlive; }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    QEL_IUNKNOWN_MAC_FORWARD
};

HRESULT MakeFakeEngine(void** engine)
{
    *engine = static_cast<IXAudio2Stub*>(new FakeEngine);
    return S_OK;
}

// Stands for the DirectSound layer's device (the same shape serves).
HRESULT MakeFakeDevice(void** device)
{
    *device = static_cast<IXAudio2Stub*>(new FakeEngine);
    return S_OK;
}

TEST(ComClassTable, EveryClassGivesItsDocumentedResult)
{
    QEL::SetXAudio2Constructor(MakeFakeEngine);
    QEL::SetDirectSoundConstructor(MakeFakeDevice);
    QEL::SetSAXReaderConstructor(MakeFakeDevice);
    QEL::SetDOMDocumentConstructor(MakeFakeDevice);
    QEL::SetSchemaCollectionConstructor(MakeFakeDevice);
    struct Case {
        const CLSID* classId;
        const IID* interfaceId;
        HRESULT expected;
    };
    const IID& any = IID_IUnknown;
    const Case cases[] = {
        { &QEL::kClsidDirectDraw, &any, HRESULT(-1) },
        { &QEL::kClsidDirectDraw7, &any, HRESULT(-1) },
        { &QEL::kClsidDirectSound, &any, S_OK },
        { &QEL::kClsidSAXXMLReader40, &any, S_OK },
        { &QEL::kClsidDOMDocument, &IID_IXMLDOMDocument2, S_OK },
        { &QEL::kClsidDOMDocument, &IID_IUnknown, REGDB_E_CLASSNOTREG },
        { &QEL::kClsidDOMDocument40, &IID_IXMLDOMDocument2, S_OK },
        { &QEL::kClsidXMLSchemaCache, &IID_IXMLDOMSchemaCollection, S_OK },
        { &QEL::kClsidXMLSchemaCache, &IID_IXMLDOMDocument2, REGDB_E_CLASSNOTREG },
        { &QEL::kClsidShellLink, &any, REGDB_E_CLASSNOTREG },
        { &QEL::kClsidXAudio2, &any, S_OK },
        { &QEL::kClsidXAudio2Debug, &any, S_OK },
        { &IID_IUnknown, &any, REGDB_E_CLASSNOTREG },
    };
    int row = 0;
    for (const Case& c : cases) {
        void* object = reinterpret_cast<void*>(uintptr_t(0xDEAD));
        EXPECT_EQ(CoCreateInstance(*c.classId, nullptr, CLSCTX_INPROC_SERVER, *c.interfaceId, &object), c.expected)
            << "row " << row;
        if (c.expected == S_OK) {
            ASSERT_NE(object, reinterpret_cast<void*>(uintptr_t(0xDEAD))) << "row " << row;
            EXPECT_EQ(static_cast<IUnknown*>(object)->Release(), 0u) << "row " << row;
        } else {
            EXPECT_EQ(object, reinterpret_cast<void*>(uintptr_t(0xDEAD))) << "failures leave the result alone, row " << row;
        }
        ++row;
    }
    EXPECT_EQ(gEnginesAlive.load(), 0);
    QEL::SetXAudio2Constructor(nullptr);
    QEL::SetDirectSoundConstructor(nullptr);
    QEL::SetSAXReaderConstructor(nullptr);
    QEL::SetDOMDocumentConstructor(nullptr);
    QEL::SetSchemaCollectionConstructor(nullptr);
    void* object = nullptr;
    EXPECT_EQ(CoCreateInstance(QEL::kClsidXAudio2, nullptr, 0, IID_IUnknown, &object), REGDB_E_CLASSNOTREG);
    EXPECT_EQ(CoCreateInstance(QEL::kClsidDirectSound, nullptr, 0, IID_IUnknown, &object), REGDB_E_CLASSNOTREG);
    EXPECT_EQ(CoCreateInstance(QEL::kClsidSAXXMLReader40, nullptr, 0, IID_IUnknown, &object), REGDB_E_CLASSNOTREG);
    EXPECT_EQ(CoCreateInstance(QEL::kClsidDOMDocument, nullptr, 0, IID_IXMLDOMDocument2, &object), REGDB_E_CLASSNOTREG);
    EXPECT_EQ(CoCreateInstance(QEL::kClsidDOMDocument, nullptr, 0, IID_IXMLDOMDocument2, nullptr), E_POINTER);
}

TEST(ComBase, ReferenceCountsAddReleaseAndDestroyAtZero)
{
    QEL::SetXAudio2Constructor(MakeFakeEngine);
    IUnknown* engine = nullptr;
    ASSERT_EQ(CoCreateInstance(QEL::kClsidXAudio2, nullptr, 0, IID_IUnknown, reinterpret_cast<void**>(&engine)), S_OK);
    EXPECT_EQ(gEnginesAlive.load(), 1);
    EXPECT_EQ(engine->AddRef(), 2u);
    EXPECT_EQ(engine->Release(), 1u);
    EXPECT_EQ(gEnginesAlive.load(), 1);
    EXPECT_EQ(engine->Release(), 0u);
    EXPECT_EQ(gEnginesAlive.load(), 0);
    QEL::SetXAudio2Constructor(nullptr);
}

TEST(ComBase, ReferenceCountsStayExactAcrossThreads)
{
    QEL::CoreInitialisedForTest core;  // threads are made only once the shell has started
    IUnknown* shared = static_cast<IXAudio2Stub*>(new FakeEngine);
    std::vector<HANDLE> threads;
    for (int i = 0; i < 4; ++i) {
        threads.push_back(CreateThread(nullptr, 0, [](LPVOID p) -> DWORD {
            auto* object = static_cast<IUnknown*>(p);
            for (int k = 0; k < 10000; ++k) {
                object->AddRef();
                object->Release();
            }
            return 0;
        }, shared, 0, nullptr));
    }
    WaitForMultipleObjects(DWORD(threads.size()), threads.data(), TRUE, INFINITE);
    for (HANDLE thread : threads)
        CloseHandle(thread);
    EXPECT_EQ(shared->AddRef(), 2u);
    EXPECT_EQ(shared->Release(), 1u);
    EXPECT_EQ(shared->Release(), 0u);
    EXPECT_EQ(gEnginesAlive.load(), 0);
}

TEST(ComBase, WideStringAllocationKeepsByteCountAndTerminator)
{
    BSTR zeros = SysAllocStringLen(nullptr, 3);
    ASSERT_NE(zeros, nullptr);
    EXPECT_EQ(SysStringByteLen(zeros), 12u);
    EXPECT_EQ(zeros[0], 0);
    EXPECT_EQ(zeros[2], 0);
    SysFreeString(zeros);
    BSTR copy = SysAllocString(L"word");
    EXPECT_EQ(std::wstring(copy), L"word");
    EXPECT_EQ(SysStringByteLen(copy), 16u);
    SysFreeString(copy);
    EXPECT_EQ(SysAllocString(nullptr), nullptr);
    SysFreeString(nullptr);
    EXPECT_EQ(CoInitialize(nullptr), S_OK);
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    CoUninitialize();
    void* memory = CoTaskMemAlloc(32);
    EXPECT_NE(memory, nullptr);
    CoTaskMemFree(memory);
}

}  // namespace
