/*
 * Answers an application's questions about displays, modes, formats and limits from a table of
 * adapters, and starts device creation. The constructor builds the table and derives one
 * capability record per adapter from its GL limits. Later calls look a record up through Adapter,
 * which turns an index out of range into null before a record is read, and judge their arguments
 * against it. The current display mode is read from the system at each call instead. Format
 * questions go through small judge functions that consult the pixel format helpers, and
 * CreateDevice passes the adapter's record on to a new device object.
 */
#include "platform/d3d9/IDirect3D_Mac.h"

#include "platform/d3d9/IDirect3DDevice_Mac.h"
#include "platform/d3d9/PixelFormats.h"
#include "platform/shell/GameDisplay.h"
#include "platform/shell/Preferences.h"
#include "platform/shell/RendererSettings.h"

#include <OpenGL/gl.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

// Callers built against the standard Direct3D 9 headers pass these same values, and interface
// requests are matched by value, so no digit may change.
const IID IID_IDirect3D9 = {0x81BDCBCA, 0x64D4, 0x426D, {0xAE, 0x8D, 0xAD, 0x01, 0x47, 0xF4, 0x27, 0x5C}};
const IID IID_IDirect3DDevice9 = {0xD0223B96, 0xBF7A, 0x43FD, {0x92, 0xBD, 0xA4, 0x3B, 0x0D, 0x82, 0xB9, 0xEB}};
const IID IID_IDirect3DResource9 = {0x05EEC05D, 0x8F7D, 0x4362, {0xB9, 0x99, 0xD1, 0xBA, 0xF3, 0x57, 0xC7, 0x04}};
const IID IID_IDirect3DSurface9 = {0x0CFBAF3A, 0x9FF6, 0x429A, {0x99, 0xB3, 0xA2, 0x79, 0x6A, 0xF8, 0xB8, 0x9B}};
const IID IID_IDirect3DBaseTexture9 = {0x580CA87E, 0x1D3C, 0x4D54, {0x99, 0x1D, 0xB7, 0xD3, 0xE3, 0xC2, 0x98, 0xCE}};
const IID IID_IDirect3DSwapChain9 = {0x794950F2, 0xADFC, 0x458A, {0x90, 0x5E, 0x10, 0xA1, 0x0B, 0x0B, 0x50, 0x3B}};
const IID IID_IDirect3DTexture9 = {0x85C31227, 0x3DE5, 0x4F00, {0x9B, 0x3A, 0xF1, 0x1A, 0xC3, 0x8C, 0x18, 0xB5}};
const IID IID_IDirect3DCubeTexture9 = {0xFFF32F81, 0xD953, 0x473A, {0x92, 0x23, 0x93, 0xD6, 0x52, 0xAB, 0xA9, 0x3F}};
const IID IID_IDirect3DVolumeTexture9 = {0x2518526C, 0xE789, 0x4111, {0xA7, 0xB9, 0x47, 0xEF, 0x32, 0x8D, 0x13, 0xE6}};
const IID IID_IDirect3DVolume9 = {0x24F416E6, 0x1F67, 0x4AA7, {0xB8, 0x8E, 0xD3, 0x3F, 0x6F, 0x31, 0x28, 0xA1}};
const IID IID_IDirect3DVertexBuffer9 = {0xB64BB1B5, 0xFD70, 0x4DF6, {0xBF, 0x91, 0x19, 0xD0, 0xA1, 0x24, 0x55, 0xE3}};
const IID IID_IDirect3DIndexBuffer9 = {0x7C9DD65E, 0xD3F7, 0x4529, {0xAC, 0xEE, 0x78, 0x58, 0x30, 0xAC, 0xDE, 0x35}};
const IID IID_IDirect3DVertexDeclaration9 = {0xDD13C59C, 0x36FA, 0x4098, {0xA8, 0xFB, 0xC7, 0xED, 0x39, 0xDC, 0x85, 0x46}};

namespace {

// Bits per pixel a format's modes have; 0 for formats no mode has.
int ModeDepthOf(D3DFORMAT format)
{
    // Formats that differ only in alpha share a depth, and so do the 5-6-5 and 5-5-5 layouts:
    // asking for R5G6B5 or A1R5G5B5 selects the same 16-bit modes.
    switch (format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8: return 32;
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5: return 16;
    default: return 0;
    }
}

bool DepthFormatAccepted(D3DFORMAT format)
{
    // DF16 and DF24 are character codes rather than D3DFORMAT enumerators, so they are compared in
    // the default branch. Other values that reach it are refused.
    switch (format) {
    case D3DFMT_D32:
    case D3DFMT_D15S1:
    case D3DFMT_D24S8:
    case D3DFMT_D24X8:
    case D3DFMT_D16: return true;
    case D3DFMT_D16_LOCKABLE:
    case D3DFMT_D24X4S4:
    case D3DFMT_D32F_LOCKABLE:
    case D3DFMT_D24FS8: return false;
    default: return format == MakeFourCC('D', 'F', '1', '6') || format == MakeFourCC('D', 'F', '2', '4');
    }
}

// The formats the layer can give a GL texture format: its translation table is the list.
bool TextureFormatSupported(D3DFORMAT format) { return QEL::GetGLTextureFormat(format, nullptr, nullptr, nullptr); }

HRESULT JudgeSurfaceUsage(DWORD usage, D3DFORMAT format)
{
    // The render-target bit is tested first, so a usage that carries both bits is judged as a
    // render target and its depth bit is not looked at.
    if (usage & D3DUSAGE_RENDERTARGET)
        return QEL::IsRenderTargetFormat(format) ? D3D_OK : D3DERR_NOTAVAILABLE;
    if (usage & D3DUSAGE_DEPTHSTENCIL)
        return DepthFormatAccepted(format) ? D3D_OK : D3DERR_NOTAVAILABLE;
    // Plain surfaces take every format with a byte size.
    return QEL::ImageByteSize(format, 1, 1, 1) != 0 ? D3D_OK : D3DERR_NOTAVAILABLE;
}

// What the layer does with a format beyond making it, asked through the
// query usages: each is answered from the path that would serve it.
HRESULT JudgeQueries(const QELGLCaps& caps, DWORD queries, D3DRESOURCETYPE type, D3DFORMAT format)
{
    // Filtering, wrapping and mip levels need nothing beyond the format:
    // GL does them for every format the layer stores.
    const bool texture = type == D3DRTYPE_TEXTURE || type == D3DRTYPE_CUBETEXTURE || type == D3DRTYPE_VOLUMETEXTURE;
    // Blending runs on every target format; other formats are never blended into.
    if ((queries & D3DUSAGE_QUERY_POSTPIXELSHADER_BLENDING) && !QEL::IsRenderTargetFormat(format))
        return D3DERR_NOTAVAILABLE;
    // Only GLSL vertex shaders sample textures; ARB vertex programs cannot.
    if ((queries & D3DUSAGE_QUERY_VERTEXTEXTURE) && (!texture || !QEL::IsGLSLEnabled() || caps.maxVertexTextureImageUnits <= 0))
        return D3DERR_NOTAVAILABLE;
    // The fixed pipeline has no bump-environment operation.
    if (queries & D3DUSAGE_QUERY_LEGACYBUMPMAP)
        return D3DERR_NOTAVAILABLE;
    // sRGB conversions run on the formats stored sRGB-capable: sampled from
    // 2D and cube textures, drawn into every target of such a format.
    const bool sRGB = caps.sRGBStorage && QEL::SRGBStorageFormat(format) != 0;
    if ((queries & D3DUSAGE_QUERY_SRGBREAD) && (!sRGB || (type != D3DRTYPE_TEXTURE && type != D3DRTYPE_CUBETEXTURE)))
        return D3DERR_NOTAVAILABLE;
    if ((queries & D3DUSAGE_QUERY_SRGBWRITE) && (!sRGB || type == D3DRTYPE_VOLUMETEXTURE))
        return D3DERR_NOTAVAILABLE;
    // A usage without query bits fails none of the tests and ends here, which lets
    // CheckDeviceFormat call this without looking at the bits first.
    return D3D_OK;
}

DWORD PrefInt(CFStringRef key, SInt32 defaultValue) { return static_cast<DWORD>(QEL::GetPrefInt(key, defaultValue)); }

} // namespace

IDirect3D_Mac::IDirect3D_Mac()
{
    // The table has to exist before the loop: its count sizes mCaps, and FillDeviceCaps reads the
    // GL limits of mTable.adapters[i]. From here on, an index that passes Adapter is also valid
    // for mCaps.
    QEL::BuildAdapterTable(&mTable, false);
    mCaps.resize(static_cast<size_t>(mTable.adapterCount));
    for (int32_t i = 0; i < mTable.adapterCount; ++i)
        FillDeviceCaps(static_cast<UINT>(i), &mCaps[static_cast<size_t>(i)]);
}

// Adapter hands out pointers into this table, so a record obtained from it must not be used after
// this object is gone.
IDirect3D_Mac::~IDirect3D_Mac() { QEL::FreeAdapterTable(&mTable); }

HRESULT IDirect3D_Mac::QueryInterface(REFIID interfaceId, void** object)
{
    if (!object)
        return E_POINTER;
    // The object has two base subobjects at different addresses. The casts pick the one whose
    // layout the caller expects; storing plain this in a void pointer would hand out the wrong
    // function table for at least one of the interfaces.
    if (interfaceId == IID_IUnknown)
        *object = static_cast<IUnknown_Mac*>(this);
    else if (interfaceId == IID_IDirect3D9)
        *object = static_cast<IDirect3D9*>(this);
    else {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // Reached only when an interface was found, so a failed request takes no reference.
    AddRef();
    return S_OK;
}

const QELAdapterRecord* IDirect3D_Mac::Adapter(UINT adapter) const
{
    // The index is unsigned, so one comparison covers the whole range, and with zero adapters
    // every index gives null.
    return adapter < static_cast<UINT>(mTable.adapterCount) ? &mTable.adapters[adapter] : nullptr;
}

HRESULT IDirect3D_Mac::RegisterSoftwareDevice(void*) { return D3D_OK; }

UINT IDirect3D_Mac::GetAdapterCount() { return static_cast<UINT>(mTable.adapterCount); }

HRESULT IDirect3D_Mac::GetAdapterIdentifier(UINT adapter, DWORD, D3DADAPTER_IDENTIFIER9* identifier)
{
    const QELAdapterRecord* record = Adapter(adapter);
    if (!record || !identifier)
        return D3DERR_INVALIDCALL;
    // Clearing first leaves the fields not set below at zero and gives the strings and the
    // identifier's remaining bytes a defined value.
    std::memset(identifier, 0, sizeof *identifier);
    std::snprintf(identifier->Driver, 512, "%s", record->model);
    std::snprintf(identifier->Description, sizeof identifier->Description, "%s", record->model);
    // The doubled backslashes are C escapes: adapter 0 is named \\.\DISPLAY0.
    std::snprintf(identifier->DeviceName, sizeof identifier->DeviceName, "\\\\.\\DISPLAY%u", adapter);
    identifier->VendorId = static_cast<DWORD>(record->vendorID);
    identifier->DeviceId = static_cast<DWORD>(record->deviceID);
    identifier->SubSysId = static_cast<DWORD>(record->subsystemID);
    identifier->Revision = static_cast<DWORD>(record->revisionID);
    // The identifier is put together from the display id and the low 16 bits of the vendor and
    // device ids, so two displays on the same card model still differ in Data1.
    identifier->DeviceIdentifier.Data1 = record->displayID;
    identifier->DeviceIdentifier.Data2 = static_cast<WORD>(record->vendorID);
    identifier->DeviceIdentifier.Data3 = static_cast<WORD>(record->deviceID);
    identifier->WHQLLevel = 1;
    return D3D_OK;
}

UINT IDirect3D_Mac::GetAdapterModeCount(UINT adapter, D3DFORMAT format)
{
    const QELAdapterRecord* record = Adapter(adapter);
    const int depth = ModeDepthOf(format);
    // Depth 0 marks a format without modes. Returning here also keeps such a format from matching
    // a mode record that happens to hold 0 bits per pixel.
    if (!record || depth == 0)
        return 0;
    return static_cast<UINT>(std::count_if(record->modes, record->modes + record->modeCount,
                                           [&](const QELDisplayModeRec& mode) { return mode.bitsPerPixel == depth; }));
}

HRESULT IDirect3D_Mac::EnumAdapterModes(UINT adapter, D3DFORMAT format, UINT mode, D3DDISPLAYMODE* displayMode)
{
    const QELAdapterRecord* record = Adapter(adapter);
    // The range check uses the same depth filter as the loop below, so an accepted index has a
    // matching mode and the failure after the loop is only a fallback.
    if (!record || !displayMode || mode >= GetAdapterModeCount(adapter, format))
        return D3DERR_INVALIDCALL;
    const int depth = ModeDepthOf(format);
    UINT seen = 0;
    for (int32_t i = 0; i < record->modeCount; ++i) {
        const QELDisplayModeRec& m = record->modes[i];
        // The mode index counts matching modes only. The || stops at a wrong depth, so seen grows
        // just for modes of the right one: with depths 16, 32, 16, 32 and a 32-bit format, mode 1
        // is the fourth record. The refresh rate used next is held with 16 fraction bits, and the
        // shift drops them.
        if (m.bitsPerPixel != depth || seen++ != mode)
            continue;
        *displayMode = D3DDISPLAYMODE{static_cast<UINT>(m.width), static_cast<UINT>(m.height), static_cast<UINT>(m.refresh >> 16), format};
        return D3D_OK;
    }
    return D3DERR_INVALIDCALL;
}

HRESULT IDirect3D_Mac::GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode)
{
    const QELAdapterRecord* record = Adapter(adapter);
    if (!record || !mode)
        return D3DERR_INVALIDCALL;
    CFDictionaryRef current = CGDisplayCurrentMode(record->displayID);
    const int32_t width = GameDisplay::ModeNumber(current, kCGDisplayWidth);
    const int32_t height = GameDisplay::ModeNumber(current, kCGDisplayHeight);
    const int32_t bits = GameDisplay::ModeNumber(current, kCGDisplayBitsPerPixel);
    const double refresh = GameDisplay::ModeRefresh(current);
    mode->Width = static_cast<UINT>(width);
    mode->Height = static_cast<UINT>(height);
    // The fraction is cut off, so 59.94 becomes 59. A rate that is not positive is reported as 0.
    mode->RefreshRate = refresh > 0 ? static_cast<UINT>(refresh) : 0;
    // Only 32 bits gives the 32-bit format; every other depth the display reports is described as
    // X1R5G5B5.
    mode->Format = bits == 32 ? D3DFMT_X8R8G8B8 : D3DFMT_X1R5G5B5;
    return D3D_OK;
}

HRESULT IDirect3D_Mac::CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT, D3DFORMAT, BOOL)
{
    if (!Adapter(adapter))
        return D3DERR_INVALIDCALL;
    // The formats and the windowed flag take no part in the answer. Just the reference device is
    // refused.
    return type == D3DDEVTYPE_REF ? D3DERR_NOTAVAILABLE : D3D_OK;
}

HRESULT IDirect3D_Mac::CheckDeviceFormat(UINT adapter, D3DDEVTYPE, D3DFORMAT adapterFormat, DWORD usage,
                                         D3DRESOURCETYPE resourceType, D3DFORMAT checkFormat)
{
    const QELAdapterRecord* record = Adapter(adapter);
    if (!record)
        return D3DERR_INVALIDCALL;
    constexpr DWORD kQueries = D3DUSAGE_QUERY_LEGACYBUMPMAP | D3DUSAGE_QUERY_SRGBREAD | D3DUSAGE_QUERY_FILTER | D3DUSAGE_QUERY_SRGBWRITE |
                               D3DUSAGE_QUERY_POSTPIXELSHADER_BLENDING | D3DUSAGE_QUERY_VERTEXTEXTURE | D3DUSAGE_QUERY_WRAPANDMIP;
    // The query bits are split off so that what remains in usage is only how the resource would be
    // created. Both halves must pass: the queries are judged here for every resource type, the
    // creation usage further down.
    const DWORD queries = usage & kQueries;
    usage &= ~kQueries;
    if (const HRESULT answer = JudgeQueries(record->glCaps, queries, resourceType, checkFormat); answer != D3D_OK)
        return answer;
    // Surfaces leave here, so the adapter format is not considered for them and the texture rules
    // below do not apply.
    if (resourceType == D3DRTYPE_SURFACE)
        return JudgeSurfaceUsage(usage, checkFormat);
    const bool adapterOK = adapterFormat == D3DFMT_A8R8G8B8 || adapterFormat == D3DFMT_X8R8G8B8 || adapterFormat == D3DFMT_A1R5G5B5;
    // A texture needs a GL translation of its format. Depth formats meant for fetching are turned
    // away even when they have one, and volumes are held to their own narrower list.
    if (!adapterOK || !TextureFormatSupported(checkFormat) || QEL::IsDepthFetchFormat(checkFormat) || (resourceType == D3DRTYPE_VOLUMETEXTURE && !QEL::IsVolumeFormat(checkFormat)))
        return D3DERR_NOTAVAILABLE;
    if (resourceType == D3DRTYPE_VOLUMETEXTURE && (usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL)))
        return D3DERR_NOTAVAILABLE; // volumes are neither drawn into nor depth-tested against
    if (usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL)) {
        // A texture that is drawn into must satisfy the surface rules on top of the texture ones,
        // since being storable as a texture does not make a format usable as a target.
        if (const HRESULT result = JudgeSurfaceUsage(usage, checkFormat); result != D3D_OK)
            return result;
    }
    // A texture of a format GL does not filter is made without its sublevels.
    if ((usage & D3DUSAGE_AUTOGENMIPMAP) && (resourceType == D3DRTYPE_VOLUMETEXTURE || !QEL::GeneratesMipmaps(checkFormat)))
        return D3DOK_NOAUTOGEN;
    // D3DOK_NOAUTOGEN, returned just above, is a success code too: a caller testing with FAILED
    // sees the format as usable, and only one comparing with D3D_OK notices that the sublevels
    // will not be generated.
    return D3D_OK;
}

HRESULT IDirect3D_Mac::CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE type, D3DFORMAT format, BOOL,
                                                  D3DMULTISAMPLE_TYPE samples, DWORD* qualityLevels)
{
    const QELAdapterRecord* record = Adapter(adapter);
    if (!record)
        return D3DERR_INVALIDCALL;
    if (type != D3DDEVTYPE_HAL)
        return D3DERR_NOTAVAILABLE;
    // No multisampling is accepted for any format, so this has to come before the format list.
    if (samples == D3DMULTISAMPLE_NONE)
        return D3D_OK;
    switch (format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_D24S8: break;
    default: return D3DERR_NOTAVAILABLE;
    }
    // The quality count is written before the sample count is judged, so a caller can get 1 here
    // together with D3DERR_NOTAVAILABLE. An adapter without multisampling gives 0.
    if (qualityLevels) {
        *qualityLevels = 0;
        if (record->maxSamples != 0)
            *qualityLevels = samples == D3DMULTISAMPLE_NONMASKABLE ? 3 : 1;
    }
    if (samples == D3DMULTISAMPLE_NONMASKABLE && record->maxSamples != 0)
        return D3D_OK;
    // The enumerators from 2 to 16 equal their sample counts. With maxSamples 4, a request for 4
    // passes and one for 6 fails. The nonmaskable type has the value 1, so on an adapter without
    // multisampling it falls below the lower bound and is refused.
    const auto count = static_cast<int32_t>(samples);
    return count >= 2 && count <= 16 && record->maxSamples >= count ? D3D_OK : D3DERR_NOTAVAILABLE;
}

HRESULT IDirect3D_Mac::CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT, D3DFORMAT targetFormat, D3DFORMAT depthFormat)
{
    if (!Adapter(adapter) || type != D3DDEVTYPE_HAL)
        return D3DERR_INVALIDCALL;
    // Depth buffers are paired with targets by size: 32-bit colour goes with the 24-bit and 32-bit
    // depth formats listed, 16-bit colour with the 15-bit and 16-bit ones. A target outside the
    // list is an invalid call, not merely an unavailable pair.
    switch (targetFormat) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
        return depthFormat == D3DFMT_D24X8 || depthFormat == D3DFMT_D24S8 || depthFormat == D3DFMT_D32 ? D3D_OK : D3DERR_NOTAVAILABLE;
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5: return depthFormat == D3DFMT_D15S1 || depthFormat == D3DFMT_D16 ? D3D_OK : D3DERR_NOTAVAILABLE;
    default: return D3DERR_INVALIDCALL;
    }
}

HRESULT IDirect3D_Mac::CheckDeviceFormatConversion(UINT, D3DDEVTYPE, D3DFORMAT, D3DFORMAT) { return D3D_OK; }

HRESULT IDirect3D_Mac::GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps)
{
    if (!Adapter(adapter) || !caps)
        return D3DERR_INVALIDCALL;
    // The records are filled with the HAL device type, so a request for another type ends here.
    if (type == D3DDEVTYPE_REF || mCaps[adapter].DeviceType != type)
        return D3DERR_NOTAVAILABLE;
    *caps = mCaps[adapter];
    return D3D_OK;
}

HMONITOR IDirect3D_Mac::GetAdapterMonitor(UINT adapter)
{
    const QELAdapterRecord* record = Adapter(adapter);
    // The display id itself travels in the handle; it is not a pointer and must not be
    // dereferenced.
    return record ? reinterpret_cast<HMONITOR>(static_cast<uintptr_t>(record->displayID)) : nullptr;
}

HRESULT IDirect3D_Mac::CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behaviorFlags,
                                    D3DPRESENT_PARAMETERS* presentationParameters, IDirect3DDevice9** device)
{
    if (!focusWindow || !presentationParameters || !device)
        return D3DERR_INVALIDCALL;
    // The adapter is checked before its record is looked at.
    const QELAdapterRecord* record = Adapter(adapter);
    if (!record)
        return D3DERR_INVALIDCALL;
    auto* created = new IDirect3DDevice_Mac();
    const HRESULT result = created->Init(this, adapter, type, focusWindow, behaviorFlags, *presentationParameters, *record);
    // On failure the half-made device is given up through its reference count, and neither output
    // is written. On success the caller's parameters are replaced by the ones the device holds
    // after Init, which can differ from those passed in.
    if (FAILED(result)) {
        created->Release();
        return result;
    }
    *presentationParameters = created->PresentParameters();
    *device = static_cast<IDirect3DDevice9*>(created);
    return D3D_OK;
}

void IDirect3D_Mac::FillDeviceCaps(UINT adapter, D3DCAPS9* caps)
{
    // Only the GL limits of this adapter are read, so the table must be complete. The record is
    // cleared next, which makes every capability not mentioned below read as absent or zero.
    const QELGLCaps& c = mTable.adapters[adapter].glCaps;
    *caps = D3DCAPS9{};
    caps->DeviceType = D3DDEVTYPE_HAL;
    caps->AdapterOrdinal = adapter;
    caps->Caps2 = D3DCAPS2_DYNAMICTEXTURES | D3DCAPS2_FULLSCREENGAMMA;
    caps->PresentationIntervals = D3DPRESENT_INTERVAL_ONE;
    caps->CursorCaps = D3DCURSORCAPS_COLOR;
    caps->DevCaps = D3DDEVCAPS_TEXTUREVIDEOMEMORY | D3DDEVCAPS_DRAWPRIMTLVERTEX | D3DDEVCAPS_DRAWPRIMITIVES2 |
                    D3DDEVCAPS_DRAWPRIMITIVES2EX | D3DDEVCAPS_HWTRANSFORMANDLIGHT | D3DDEVCAPS_HWRASTERIZATION | D3DDEVCAPS_PUREDEVICE;
    // DWORD{...} gives both arms of the conditional the same unsigned type before they are
    // combined with the mask.
    caps->PrimitiveMiscCaps = 0x70u | (c.blendFuncSeparate ? DWORD{D3DPMISCCAPS_SEPARATEALPHABLEND} : 0u);
    // Table fog follows GL's eye distance, which is Direct3D's w-based fog under a perspective projection.
    caps->RasterCaps = 0x7000000u | D3DPRASTERCAPS_FOGVERTEX | D3DPRASTERCAPS_FOGTABLE | D3DPRASTERCAPS_WFOG |
                       (c.lodBias ? DWORD{D3DPRASTERCAPS_MIPMAPLODBIAS} : 0u) | (c.anisotropic ? DWORD{D3DPRASTERCAPS_ANISOTROPY} : 0u) |
                       (c.fogDistance ? DWORD{D3DPRASTERCAPS_FOGRANGE} : 0u);
    caps->ZCmpCaps = caps->AlphaCmpCaps = 0xFF;
    caps->SrcBlendCaps = caps->DestBlendCaps = 0x7FF;
    caps->ShadeCaps = 0x4208;
    // The power-of-two flag is a restriction rather than an ability, so it is set when the
    // renderer lacks c.npot, the reverse of the other tests.
    caps->TextureCaps = 0x1EC05u | (c.npot ? 0u : DWORD{D3DPTEXTURECAPS_POW2});
    caps->TextureFilterCaps = caps->CubeTextureFilterCaps = 0x3030300u | (c.anisotropic ? DWORD{D3DPTFILTERCAPS_MINFANISOTROPIC} : 0u);
    caps->TextureAddressCaps = caps->VolumeTextureAddressCaps = c.mirrorOnce ? 0x3F : 0x1F;
    caps->MaxTextureWidth = caps->MaxTextureHeight = static_cast<DWORD>(c.maxTextureSize);
    // Repeat and aspect ratio follow from the texture size: 4096 gives a repeat of 8192 and an
    // aspect ratio of 2048.
    caps->MaxTextureRepeat = 2 * static_cast<DWORD>(c.maxTextureSize);
    caps->MaxTextureAspectRatio = static_cast<DWORD>(c.maxTextureSize) / 2;
    caps->MaxAnisotropy = static_cast<DWORD>(c.maxAnisotropy);
    caps->MaxVertexW = 1.0f;
    caps->StencilCaps = c.stencilTwoSide || c.separateStencil ? 0x1FF : 0xFF;
    caps->FVFCaps = 2;
    // What GL_COMBINE expresses; the three-argument operations need the combine3 functions.
    caps->TextureOpCaps = D3DTEXOPCAPS_DISABLE | D3DTEXOPCAPS_SELECTARG1 | D3DTEXOPCAPS_SELECTARG2 | D3DTEXOPCAPS_MODULATE |
                          D3DTEXOPCAPS_MODULATE2X | D3DTEXOPCAPS_MODULATE4X | D3DTEXOPCAPS_ADD | D3DTEXOPCAPS_ADDSIGNED |
                          D3DTEXOPCAPS_ADDSIGNED2X | D3DTEXOPCAPS_SUBTRACT | D3DTEXOPCAPS_BLENDDIFFUSEALPHA | D3DTEXOPCAPS_BLENDTEXTUREALPHA |
                          D3DTEXOPCAPS_BLENDFACTORALPHA | D3DTEXOPCAPS_BLENDCURRENTALPHA | D3DTEXOPCAPS_DOTPRODUCT3 | D3DTEXOPCAPS_LERP;
    if (c.texEnvCombine3)
        caps->TextureOpCaps |= D3DTEXOPCAPS_ADDSMOOTH | D3DTEXOPCAPS_BLENDTEXTUREALPHAPM | D3DTEXOPCAPS_MODULATEALPHA_ADDCOLOR |
                               D3DTEXOPCAPS_MODULATECOLOR_ADDALPHA | D3DTEXOPCAPS_MODULATEINVALPHA_ADDCOLOR |
                               D3DTEXOPCAPS_MODULATEINVCOLOR_ADDALPHA | D3DTEXOPCAPS_MULTIPLYADD;
    // At most 8 stages are reported however many units GL has: 16 units give 8, and 4 units give
    // 4.
    caps->MaxTextureBlendStages = caps->MaxSimultaneousTextures = static_cast<DWORD>(std::min(c.maxTextureUnits, 8));
    caps->VertexProcessingCaps = 0x39;
    caps->MaxActiveLights = static_cast<DWORD>(c.maxLights);
    caps->MaxUserClipPlanes = static_cast<DWORD>(std::clamp(c.maxClipPlanes, 0, 8));
    caps->MaxPointSize = std::max(c.maxPointSize, 1.0f);
    caps->MaxPrimitiveCount = 0x8000;
    caps->MaxVertexIndex = 0xFFFF;
    caps->MaxStreams = 16;
    caps->MaxStreamStride = 255;
    caps->DevCaps2 = D3DDEVCAPS2_STREAMOFFSET | D3DDEVCAPS2_CAN_STRETCHRECT_FROM_TEXTURES;
    caps->StretchRectFilterCaps = D3DPTFILTERCAPS_MINFPOINT | D3DPTFILTERCAPS_MINFLINEAR | D3DPTFILTERCAPS_MAGFPOINT | D3DPTFILTERCAPS_MAGFLINEAR;
    caps->DeclTypes = 0x3F;
    // One target is the least that can be reported. With c.mrt, 8 draw buffers are cut to 4 and a
    // probed 0 is raised to 1.
    caps->NumSimultaneousRTs = c.mrt ? static_cast<DWORD>(std::clamp(c.maxDrawBuffers, 1, 4)) : 1;
    FillShaderCaps(adapter, caps);
}

void IDirect3D_Mac::FillShaderCaps(UINT adapter, D3DCAPS9* caps)
{
    const QELGLCaps& c = mTable.adapters[adapter].glCaps;
    // GLSL counts only when the renderer has it and the setting allows it. Otherwise the limits
    // below fall back to those of the ARB programs.
    const bool glsl = c.glsl && QEL::IsGLSLEnabled();
    // These stay zero when vertex shaders are switched off or the renderer has neither kind, so
    // the version below then reads 0.0 and no constants are offered.
    DWORD major = 0, minor = 0, constants = 0;
    if (!QEL::GetPrefBool(CFSTR("QELVurorVSOff"), false) && (glsl || c.arbVertexProgram)) {
        major = PrefInt(CFSTR("QELVSMajor"), 3);
        minor = PrefInt(CFSTR("QELVSMinor"), 0);
        // GL counts single components while Direct3D counts registers of four: 1024 components are
        // 256 constants. The ARB limit is already in registers.
        constants = static_cast<DWORD>(glsl ? c.maxVertexUniformComponents / 4 : c.vpMaxLocalParams);
    }
    // The major number sits in the second byte and the minor in the lowest: the defaults 3 and 0
    // give 0xFFFE0300.
    caps->VertexShaderVersion = 0xFFFE0000u | major << 8 | minor;
    caps->MaxVertexShaderConst = std::min<DWORD>(constants, 1024);
    if (QEL::GetPrefBool(CFSTR("QELVurorPSOff"), false) || !(glsl || c.arbFragmentProgram)) {
        caps->PixelShaderVersion = 0xFFFF0000u;
        caps->PixelShader1xMaxValue = 0;
    } else {
        const DWORD psMajor = PrefInt(CFSTR("QELPSMajor"), 3);
        const DWORD psMinor = PrefInt(CFSTR("QELPSMinor"), 0);
        caps->PixelShaderVersion = 0xFFFF0000u | psMajor << 8 | psMinor;
        // A preference of major version 0 reports no pixel shaders, so the value range goes to 0
        // with it.
        caps->PixelShader1xMaxValue = psMajor != 0 ? 8.0f : 0.0f;
    }
    // The limits of the renderer's ARB programs, as probed.
    caps->VS20Caps.NumTemps = std::clamp(c.vpMaxNativeTemps, 12, 32);
    caps->PS20Caps.NumTemps = std::clamp(c.fpMaxNativeTemps, 12, 32);
    caps->PS20Caps.NumInstructionSlots = std::clamp(c.fpMaxNativeInstructions, 96, 512);
    // Flow control and the version 3.0 slot counts are reported only with GLSL. Without it they
    // keep the zero from the cleared record, even if the version preferences say 3.
    if (glsl) {
        caps->VS20Caps.Caps = 1;
        caps->VS20Caps.DynamicFlowControlDepth = caps->PS20Caps.DynamicFlowControlDepth = 24;
        caps->VS20Caps.StaticFlowControlDepth = caps->PS20Caps.StaticFlowControlDepth = 4;
        caps->PS20Caps.Caps = 0x1F;
        caps->MaxVShaderInstructionsExecuted = caps->MaxPShaderInstructionsExecuted = 0xFFFF;
        caps->MaxVertexShader30InstructionSlots = caps->MaxPixelShader30InstructionSlots = 4096;
    }
}

IDirect3D9* Direct3DCreate9(UINT sdkVersion)
{
    // The top bit is ignored, so a caller that sets it beside the right version number still gets
    // its object. Any other mismatch gives null.
    if ((sdkVersion & 0x7FFFFFFFu) != D3D_SDK_VERSION)
        return nullptr;
    return static_cast<IDirect3D9*>(new IDirect3D_Mac());
}
