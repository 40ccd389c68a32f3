#pragma once
// Display settings: before the device is made, the renderer asks the
// Direct3D object what it offers (adapters, modes, device types and format
// combinations, as a tree), picks a windowed or full-screen combination for
// the requested size, and fills the present parameters from that choice.
// The device window the device renders into when the engine gives none is
// made, sized and destroyed here too (Device members in DisplaySettings.cpp).

#include "platform/d3d9/d3d9.h"

#include <cstdint>
#include <functional>

namespace Morvek {

// A growable array: values stored by copy (kind 0) or pointers (kind 1).
// Full, it grows to 16 and then doubles.
class GrowList {
public:
    enum Kind : uint32_t { kValues = 0, kPointers = 1 };

    GrowList(Kind kind, uint32_t elementSize); // pointer lists take the pointer size
    ~GrowList();
    GrowList(const GrowList&) = delete;
    GrowList& operator=(const GrowList&) = delete;

    HRESULT Append(const void* item);  // kind 0: item points at the value; kind 1: item is the pointer
    bool Contains(const void* item) const;
    const void* Value(uint32_t index) const { return mItems + size_t(index) * mElementSize; }
    void* Pointer(uint32_t index) const;
    uint32_t Count() const { return mCount; }
    void Clear() { mCount = 0; }

    template <class T> T ValueAt(uint32_t index) const { return *static_cast<const T*>(Value(index)); }
    template <class T> T* PointerAt(uint32_t index) const { return static_cast<T*>(Pointer(index)); }

private:
    Kind mKind;
    uint8_t* mItems = nullptr;
    uint32_t mElementSize;
    uint32_t mCount = 0;
    uint32_t mCapacity = 0;
};

class DeviceOptionTree;

struct DeviceChoice {
    bool windowed = false;
    struct Settings {
        const void* adapter = nullptr;     // DeviceOptionTree::AdapterEntry
        const void* kind = nullptr;        // DeviceOptionTree::DeviceKindEntry
        const void* combination = nullptr; // DeviceOptionTree::FormatCombination
        D3DDISPLAYMODE mode{};
        D3DFORMAT depthStencilFormat = D3DFMT_UNKNOWN;
        D3DMULTISAMPLE_TYPE multiSampleType = D3DMULTISAMPLE_NONE;
        DWORD multiSampleQuality = 0;
        uint32_t width = 0, height = 0;    // the requested size (windowed half)
    };
    Settings windowedSettings;
    Settings fullScreenSettings;
};

class DeviceOptionTree {
public:
    struct AdapterEntry {
        UINT ordinal = 0;
        D3DADAPTER_IDENTIFIER9 identifier{};
        GrowList displayModes{GrowList::kValues, sizeof(D3DDISPLAYMODE)};
        GrowList kinds{GrowList::kPointers, sizeof(void*)};
    };
    struct DeviceKindEntry {
        UINT ordinal = 0;
        D3DDEVTYPE type = D3DDEVTYPE_HAL;
        D3DCAPS9 caps{};
        GrowList combinations{GrowList::kPointers, sizeof(void*)};
    };
    struct FormatCombination {
        UINT ordinal = 0;
        D3DDEVTYPE type = D3DDEVTYPE_HAL;
        D3DFORMAT adapterFormat = D3DFMT_UNKNOWN;
        D3DFORMAT backBufferFormat = D3DFMT_UNKNOWN;
        bool windowed = false;
        GrowList depthFormats{GrowList::kValues, sizeof(D3DFORMAT)};
        GrowList sampleTypes{GrowList::kValues, sizeof(D3DMULTISAMPLE_TYPE)};
        GrowList sampleQualities{GrowList::kValues, sizeof(DWORD)};
    };

    explicit DeviceOptionTree(IDirect3D9* direct3D) : mD3D(direct3D) {}
    ~DeviceOptionTree() { Release(); }
    DeviceOptionTree(const DeviceOptionTree&) = delete;
    DeviceOptionTree& operator=(const DeviceOptionTree&) = delete;

    HRESULT Build();
    HRESULT Choose(bool windowedPreferred, uint32_t width, uint32_t height); // S_OK or E_FAIL
    void Release();

    const DeviceChoice& Choice() const { return mChoice; }
    uint32_t AdapterCount() const { return mAdapters.Count(); }
    const AdapterEntry* Adapter(uint32_t index) const { return mAdapters.PointerAt<AdapterEntry>(index); }

    // Bit counts of formats; every format not listed counts 0.
    static int ColourBits(D3DFORMAT format);
    static int AlphaBits(D3DFORMAT format);
    static int DepthBits(D3DFORMAT format);
    static int StencilBits(D3DFORMAT format);
    static bool IsAlphaTwin(D3DFORMAT adapterFormat, D3DFORMAT backBufferFormat);

private:
    HRESULT AddDeviceKinds(AdapterEntry* adapter, const GrowList& formats);
    HRESULT AddFormatCombinations(DeviceKindEntry* kind, const GrowList& formats);
    HRESULT CollectDepthFormats(FormatCombination* combination);
    HRESULT CollectSampleTypes(FormatCombination* combination);
    bool PickWindowed(uint32_t width, uint32_t height);
    bool PickFullScreen(uint32_t width, uint32_t height);

    struct Best {
        const AdapterEntry* adapter = nullptr;
        const DeviceKindEntry* kind = nullptr;
        const FormatCombination* combination = nullptr;
    };
    // (the adapter's display mode, candidate, best so far, stop out) -> the candidate becomes the best.
    using Rule = std::function<bool(const D3DDISPLAYMODE&, const FormatCombination&, const FormatCombination*, bool*)>;
    Best Walk(const Rule& rule) const; // every combination in tree order until the rule stops the walk
    static void TakeBest(const Best& best, DeviceChoice::Settings* half);

    IDirect3D9* mD3D;
    GrowList mAdapters{GrowList::kPointers, sizeof(void*)};
    GrowList mAllowedFormats{GrowList::kValues, sizeof(D3DFORMAT)};
    DeviceChoice mChoice;
    uint32_t mMinFullScreenWidth = 640, mMinFullScreenHeight = 480;
    int mMinColourBits = 5;
    int mMinAlphaBits = 0;
    int mMinDepthBits = 15;
    int mMinStencilBits = 0;
    bool mDepthBufferWanted = true;
};

// The procedure of the device window's classes: a resize sets the device's
// back-buffer size; every message then goes on to the platform's procedure.
LRESULT DeviceWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

} // namespace Morvek
