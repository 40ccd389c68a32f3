/*
 * Turns calls on Direct3D 9 objects into lines of text that a test can read back. CallRecorder
 * holds the log, the forced results and one mutex, and both wrapper classes inherit it, so each
 * wrapper object has its own log and its own forcings. A call sent through Forward is first turned
 * into text by Log and the RecordArg overloads, then checked against the forced results, and
 * reaches the wrapped object only when none applies. Pass logs and calls without that check. A
 * test therefore forces a result before the call it should answer, and reads the log from the
 * object that received the call.
 */
#pragma once
// Recording decorators of the Direct3D interfaces for renderer tests: each
// call is forwarded to the real object and written to a log as text, for
// example "SetRenderState(22, 3)" (pointers show as "ptr" or "null", floats
// in %g). A test can force the result of a method instead of forwarding it.
// The recording Direct3D object wraps every device it creates in a
// RecordingDevice, so code that makes its own device can be watched too.

#include "platform/d3d9/d3d9.h"

#include <atomic>
#include <initializer_list>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace d3d9_test {

// Deriving from this class puts the log queries and ForceResult directly on the wrapper, next to
// the interface methods. The mutex member makes the class non-copyable, and with it the classes
// built on it.
class CallRecorder {
public:
    // The vector is returned by value, so it doesn't follow later calls; ask again after further
    // work to see them.
    std::vector<std::string> Calls() const;
    // Only the calls of the named methods, in order.
    std::vector<std::string> CallsOf(std::initializer_list<const char*> methods) const;
    size_t CountOf(const char* method) const;
    void ClearCalls();
    // The method answers `result` without reaching the real object, `times`
    // times (-1: until cleared).
    void ForceResult(const char* method, HRESULT result, int times = -1);
    void ClearForcedResults();

protected:
    // Defined below the RecordArg overloads, because a template finds overloads for plain numbers
    // only if they are declared before its own definition.
    template <class... A> void Log(const char* method, A... args);
    // Forward relies on this contract: true means *result has been filled in and the real call is
    // to be skipped; after false, *result must not be read.
    bool Forced(const char* method, HRESULT* result);
    // Logs the call, then returns either the forced result or what `call` returns. `call` takes no
    // arguments: it has to carry what it needs itself, and `args` serve only for the log. With a
    // forced result, output parameters keep what the caller put in them, since nothing runs that
    // would fill them.
    template <class F, class... A> HRESULT Forward(const char* method, F call, A... args)
    {
        // Logging comes first, so a call that is answered by a forced result or that fails in the
        // real object still appears in the log.
        Log(method, args...);
        // `forced` starts uninitialised and is read only when Forced returns true.
        if (HRESULT forced; Forced(method, &forced))
            return forced;
        // The mutex is not held here, because Log released it on return. The mutex is not
        // recursive, so holding it across the call would deadlock if the real object called back
        // into this recorder.
        return call();
    }
    // For calls whose result is not an HRESULT. The deduced return type fits a UINT, BOOL or float
    // and also void, because returning a void expression is allowed. Forced is not consulted, so
    // ForceResult has no effect on a method that goes through here.
    template <class F, class... A> auto Pass(const char* method, F call, A... args)
    {
        Log(method, args...);
        return call();
    }

private:
    // What ForceResult was given for one method: the answer, and how often it applies.
    struct Forcing {
        HRESULT result;
        // -1 stands for no limit, as in ForceResult's default.
        int times;
    };
    // Mutable so that the const queries can lock it too.
    mutable std::mutex mLock;
    // One line per call, in the order in which the lines were added. With several threads that is
    // the order in which they got the mutex, which can differ from the order in which the calls
    // began.
    std::vector<std::string> mCalls;
    // Keyed by the method name as text, so a name matches by its spelling and not by the address
    // of the literal. A method has at most one forcing at a time.
    std::map<std::string, Forcing> mForced;
};

// These three plain overloads must stay above the two templates. Each template converts its
// argument and calls one of them; if the long long overload were not yet visible, the last
// template would pick itself again and never end.
std::string RecordArg(const void* value);
std::string RecordArg(float value);
// Wide enough for 32-bit signed and unsigned values alike: an INT of -1 stays -1, while a DWORD of
// 0xFFFFFFFF becomes 4294967295.
std::string RecordArg(long long value);
// Chosen for typed pointers, being more specialised than the template below. Only the pointer
// itself is looked at, so a log line shows whether a matrix or a buffer was passed but not what
// was in it.
template <class T> std::string RecordArg(T* value) { return RecordArg(static_cast<const void*>(value)); }
// Takes enums, BOOL, DWORD and the other integer types. Enums therefore appear as numbers, and a
// D3DCOLOR of 0xFF000000 appears as 4278190080. A double would also land here and be cut to a
// whole number, so pass floating point values as float.
template <class T> std::string RecordArg(T value) { return RecordArg(static_cast<long long>(value)); }

// Builds the whole line before taking the lock, so threads wait for each other only while a
// finished line is added.
template <class... A> void CallRecorder::Log(const char* method, A... args)
{
    std::string line = method;
    line += '(';
    // The fold below handles the arguments from left to right, and `first` leaves out the
    // separator before the first one. For "SetRenderState" with 22 and 3 the line grows from
    // "SetRenderState(" to "SetRenderState(22" and "SetRenderState(22, 3". Without arguments the
    // fold does nothing and the result is like "BeginScene()".
    bool first = true;
    ((line += (first ? "" : ", ") + RecordArg(args), first = false), ...);
    line += ')';
    std::lock_guard<std::mutex> hold(mLock);
    mCalls.push_back(std::move(line));
}

// Stands in for a device wherever an IDirect3DDevice9 is expected. Its log covers only calls made
// through this object, not those made directly on the wrapped device.
class RecordingDevice : public IDirect3DDevice9, public CallRecorder {
public:
    // The caller hands over its reference to `inner` and must not release it afterwards. If it
    // still needs the device for itself, it has to call AddRef on it first.
    explicit RecordingDevice(IDirect3DDevice9* inner); // takes the reference
    // Adds no reference, so the caller must not release the pointer. Calls made on it bypass both
    // the log and the forced results.
    IDirect3DDevice9* Inner() const { return mInner; }

    // The interface methods are marked override, so a signature that no longer matches the
    // platform header stops the build instead of quietly adding an unrelated method.
    HRESULT QueryInterface(REFIID riid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;

    HRESULT TestCooperativeLevel() override;
    UINT GetAvailableTextureMem() override;
    HRESULT EvictManagedResources() override;
    HRESULT GetDirect3D(IDirect3D9** direct3D) override;
    HRESULT GetDeviceCaps(D3DCAPS9* caps) override;
    HRESULT GetDisplayMode(UINT swapChain, D3DDISPLAYMODE* mode) override;
    HRESULT GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* parameters) override;
    HRESULT SetCursorProperties(UINT xHotSpot, UINT yHotSpot, IDirect3DSurface9* cursorBitmap) override;
    void SetCursorPosition(int x, int y, DWORD flags) override;
    BOOL ShowCursor(BOOL show) override;
    HRESULT CreateAdditionalSwapChain(D3DPRESENT_PARAMETERS* parameters, IDirect3DSwapChain9** swapChain) override;
    HRESULT GetSwapChain(UINT index, IDirect3DSwapChain9** swapChain) override;
    UINT GetNumberOfSwapChains() override;
    HRESULT Reset(D3DPRESENT_PARAMETERS* parameters) override;
    HRESULT Present(const RECT* sourceRect, const RECT* destRect, HWND destWindowOverride, const RGNDATA* dirtyRegion) override;
    HRESULT GetBackBuffer(UINT swapChain, UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface9** backBuffer) override;
    HRESULT GetRasterStatus(UINT swapChain, D3DRASTER_STATUS* status) override;
    HRESULT SetDialogBoxMode(BOOL enable) override;
    void SetGammaRamp(UINT swapChain, DWORD flags, const D3DGAMMARAMP* ramp) override;
    void GetGammaRamp(UINT swapChain, D3DGAMMARAMP* ramp) override;
    HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool, IDirect3DTexture9** texture, HANDLE* sharedHandle) override;
    HRESULT CreateVolumeTexture(UINT width, UINT height, UINT depth, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool, IDirect3DVolumeTexture9** texture, HANDLE* sharedHandle) override;
    HRESULT CreateCubeTexture(UINT edgeLength, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool, IDirect3DCubeTexture9** texture, HANDLE* sharedHandle) override;
    HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool, IDirect3DVertexBuffer9** buffer, HANDLE* sharedHandle) override;
    HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool, IDirect3DIndexBuffer9** buffer, HANDLE* sharedHandle) override;
    HRESULT CreateRenderTarget(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample, DWORD quality, BOOL lockable, IDirect3DSurface9** surface, HANDLE* sharedHandle) override;
    HRESULT CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample, DWORD quality, BOOL discard, IDirect3DSurface9** surface, HANDLE* sharedHandle) override;
    HRESULT UpdateSurface(IDirect3DSurface9* source, const RECT* sourceRect, IDirect3DSurface9* destination, const POINT* destPoint) override;
    HRESULT UpdateTexture(IDirect3DBaseTexture9* source, IDirect3DBaseTexture9* destination) override;
    HRESULT GetRenderTargetData(IDirect3DSurface9* renderTarget, IDirect3DSurface9* destination) override;
    HRESULT GetFrontBufferData(UINT swapChain, IDirect3DSurface9* destination) override;
    HRESULT StretchRect(IDirect3DSurface9* source, const RECT* sourceRect, IDirect3DSurface9* destination, const RECT* destRect, D3DTEXTUREFILTERTYPE filter) override;
    HRESULT ColorFill(IDirect3DSurface9* surface, const RECT* rect, D3DCOLOR colour) override;
    HRESULT CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool, IDirect3DSurface9** surface, HANDLE* sharedHandle) override;
    HRESULT SetRenderTarget(DWORD index, IDirect3DSurface9* renderTarget) override;
    HRESULT GetRenderTarget(DWORD index, IDirect3DSurface9** renderTarget) override;
    HRESULT SetDepthStencilSurface(IDirect3DSurface9* surface) override;
    HRESULT GetDepthStencilSurface(IDirect3DSurface9** surface) override;
    HRESULT BeginScene() override;
    HRESULT EndScene() override;
    HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR colour, float z, DWORD stencil) override;
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override;
    HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) override;
    HRESULT MultiplyTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override;
    HRESULT SetViewport(const D3DVIEWPORT9* viewport) override;
    HRESULT GetViewport(D3DVIEWPORT9* viewport) override;
    HRESULT SetMaterial(const D3DMATERIAL9* material) override;
    HRESULT GetMaterial(D3DMATERIAL9* material) override;
    HRESULT SetLight(DWORD index, const D3DLIGHT9* light) override;
    HRESULT GetLight(DWORD index, D3DLIGHT9* light) override;
    HRESULT LightEnable(DWORD index, BOOL enable) override;
    HRESULT GetLightEnable(DWORD index, BOOL* enable) override;
    HRESULT SetClipPlane(DWORD index, const float* plane) override;
    HRESULT GetClipPlane(DWORD index, float* plane) override;
    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override;
    HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) override;
    HRESULT CreateStateBlock(D3DSTATEBLOCKTYPE type, IDirect3DStateBlock9** stateBlock) override;
    HRESULT BeginStateBlock() override;
    HRESULT EndStateBlock(IDirect3DStateBlock9** stateBlock) override;
    HRESULT SetClipStatus(const D3DCLIPSTATUS9* status) override;
    HRESULT GetClipStatus(D3DCLIPSTATUS9* status) override;
    HRESULT GetTexture(DWORD stage, IDirect3DBaseTexture9** texture) override;
    HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture9* texture) override;
    HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) override;
    HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override;
    HRESULT GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value) override;
    HRESULT SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) override;
    HRESULT ValidateDevice(DWORD* passes) override;
    HRESULT SetPaletteEntries(UINT palette, const PALETTEENTRY* entries) override;
    HRESULT GetPaletteEntries(UINT palette, PALETTEENTRY* entries) override;
    HRESULT SetCurrentTexturePalette(UINT palette) override;
    HRESULT GetCurrentTexturePalette(UINT* palette) override;
    HRESULT SetScissorRect(const RECT* rect) override;
    HRESULT GetScissorRect(RECT* rect) override;
    HRESULT SetSoftwareVertexProcessing(BOOL software) override;
    BOOL GetSoftwareVertexProcessing() override;
    HRESULT SetNPatchMode(float segments) override;
    float GetNPatchMode() override;
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) override;
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT baseVertexIndex, UINT minVertexIndex, UINT numVertices, UINT startIndex, UINT primitiveCount) override;
    HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertexData, UINT stride) override;
    HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minVertexIndex, UINT numVertices, UINT primitiveCount, const void* indexData, D3DFORMAT indexFormat, const void* vertexData, UINT stride) override;
    HRESULT ProcessVertices(UINT sourceStart, UINT destIndex, UINT vertexCount, IDirect3DVertexBuffer9* destination, IDirect3DVertexDeclaration9* declaration, DWORD flags) override;
    HRESULT CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements, IDirect3DVertexDeclaration9** declaration) override;
    HRESULT SetVertexDeclaration(IDirect3DVertexDeclaration9* declaration) override;
    HRESULT GetVertexDeclaration(IDirect3DVertexDeclaration9** declaration) override;
    HRESULT SetFVF(DWORD fvf) override;
    HRESULT GetFVF(DWORD* fvf) override;
    HRESULT CreateVertexShader(const DWORD* function, IDirect3DVertexShader9** shader) override;
    HRESULT SetVertexShader(IDirect3DVertexShader9* shader) override;
    HRESULT GetVertexShader(IDirect3DVertexShader9** shader) override;
    HRESULT SetVertexShaderConstantF(UINT start, const float* data, UINT count) override;
    HRESULT GetVertexShaderConstantF(UINT start, float* data, UINT count) override;
    HRESULT SetVertexShaderConstantI(UINT start, const int* data, UINT count) override;
    HRESULT GetVertexShaderConstantI(UINT start, int* data, UINT count) override;
    HRESULT SetVertexShaderConstantB(UINT start, const BOOL* data, UINT count) override;
    HRESULT GetVertexShaderConstantB(UINT start, BOOL* data, UINT count) override;
    HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset, UINT stride) override;
    HRESULT GetStreamSource(UINT stream, IDirect3DVertexBuffer9** buffer, UINT* offset, UINT* stride) override;
    HRESULT SetStreamSourceFreq(UINT stream, UINT setting) override;
    HRESULT GetStreamSourceFreq(UINT stream, UINT* setting) override;
    HRESULT SetIndices(IDirect3DIndexBuffer9* indices) override;
    HRESULT GetIndices(IDirect3DIndexBuffer9** indices) override;
    HRESULT CreatePixelShader(const DWORD* function, IDirect3DPixelShader9** shader) override;
    HRESULT SetPixelShader(IDirect3DPixelShader9* shader) override;
    HRESULT GetPixelShader(IDirect3DPixelShader9** shader) override;
    HRESULT SetPixelShaderConstantF(UINT start, const float* data, UINT count) override;
    HRESULT GetPixelShaderConstantF(UINT start, float* data, UINT count) override;
    HRESULT SetPixelShaderConstantI(UINT start, const int* data, UINT count) override;
    HRESULT GetPixelShaderConstantI(UINT start, int* data, UINT count) override;
    HRESULT SetPixelShaderConstantB(UINT start, const BOOL* data, UINT count) override;
    HRESULT GetPixelShaderConstantB(UINT start, BOOL* data, UINT count) override;
    HRESULT DrawRectPatch(UINT handle, const float* segments, const D3DRECTPATCH_INFO* info) override;
    HRESULT DrawTriPatch(UINT handle, const float* segments, const D3DTRIPATCH_INFO* info) override;
    HRESULT DeletePatch(UINT handle) override;
    HRESULT CreateQuery(D3DQUERYTYPE type, IDirect3DQuery9** query) override;

private:
    // Private, so a recording device can't be a local variable or be deleted from outside; create
    // it with new and let go of it through Release.
    virtual ~RecordingDevice();
    // Holds the reference taken over by the constructor. As a raw pointer it releases nothing by
    // itself.
    IDirect3DDevice9* mInner;
    // Counts the references to this wrapper, apart from the count the wrapped device keeps. It
    // starts at 1 for whoever created the wrapper, and is atomic because references may be added
    // and released on different threads.
    std::atomic<ULONG> mRefs{1};
};

// Has a log and forcings separate from those of the devices it makes: calls on this object are
// found here, calls on a device through LastDevice. A result forced here doesn't affect a method
// of the same name, such as GetDeviceCaps, on the device.
class RecordingDirect3D : public IDirect3D9, public CallRecorder {
public:
    // As with the device, the caller gives up its reference to `inner`.
    explicit RecordingDirect3D(IDirect3D9* inner); // takes the reference
    // Null until a device has been recorded here. The pointer doesn't keep the device alive, so a
    // test that wants to read the log after the renderer has let go of its device must hold a
    // reference of its own.
    RecordingDevice* LastDevice() const { return mLastDevice; } // the last device made, not referenced

    HRESULT QueryInterface(REFIID riid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;

    HRESULT RegisterSoftwareDevice(void* initializeFunction) override;
    UINT GetAdapterCount() override;
    HRESULT GetAdapterIdentifier(UINT adapter, DWORD flags, D3DADAPTER_IDENTIFIER9* identifier) override;
    UINT GetAdapterModeCount(UINT adapter, D3DFORMAT format) override;
    HRESULT EnumAdapterModes(UINT adapter, D3DFORMAT format, UINT mode, D3DDISPLAYMODE* displayMode) override;
    HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) override;
    HRESULT CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, D3DFORMAT backBufferFormat, BOOL windowed) override;
    HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage, D3DRESOURCETYPE resourceType, D3DFORMAT checkFormat) override;
    HRESULT CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE type, D3DFORMAT surfaceFormat, BOOL windowed, D3DMULTISAMPLE_TYPE samples, DWORD* qualityLevels) override;
    HRESULT CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, D3DFORMAT targetFormat, D3DFORMAT depthFormat) override;
    HRESULT CheckDeviceFormatConversion(UINT adapter, D3DDEVTYPE type, D3DFORMAT source, D3DFORMAT target) override;
    HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps) override;
    HMONITOR GetAdapterMonitor(UINT adapter) override;
    HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behaviorFlags, D3DPRESENT_PARAMETERS* presentationParameters, IDirect3DDevice9** device) override;

private:
    // Private for the same reason as the device's destructor: the object's life is governed by its
    // reference count.
    virtual ~RecordingDirect3D();
    IDirect3D9* mInner;
    // A plain pointer with no share in the device's count, so it must not be released through this
    // member.
    RecordingDevice* mLastDevice = nullptr;
    // Starts at 1, the reference that belongs to the creator.
    std::atomic<ULONG> mRefs{1};
};

} // namespace d3d9_test
