// The Direct3D 9 capability record (D3DCAPS9) in its published field order.
#pragma once

#include "platform/d3d9/d3d9types.h"

struct D3DVSHADERCAPS2_0 {
    DWORD Caps;
    INT DynamicFlowControlDepth;
    INT NumTemps;
    INT StaticFlowControlDepth;
};

struct D3DPSHADERCAPS2_0 {
    DWORD Caps;
    INT DynamicFlowControlDepth;
    INT NumTemps;
    INT StaticFlowControlDepth;
    INT NumInstructionSlots;
};

struct D3DCAPS9 {
    D3DDEVTYPE DeviceType;
    UINT AdapterOrdinal;
    DWORD Caps, Caps2, Caps3;
    DWORD PresentationIntervals;
    DWORD CursorCaps;
    DWORD DevCaps;
    DWORD PrimitiveMiscCaps;
    DWORD RasterCaps;
    DWORD ZCmpCaps;
    DWORD SrcBlendCaps;
    DWORD DestBlendCaps;
    DWORD AlphaCmpCaps;
    DWORD ShadeCaps;
    DWORD TextureCaps;
    DWORD TextureFilterCaps;
    DWORD CubeTextureFilterCaps;
    DWORD VolumeTextureFilterCaps;
    DWORD TextureAddressCaps;
    DWORD VolumeTextureAddressCaps;
    DWORD LineCaps;
    DWORD MaxTextureWidth, MaxTextureHeight;
    DWORD MaxVolumeExtent;
    DWORD MaxTextureRepeat;
    DWORD MaxTextureAspectRatio;
    DWORD MaxAnisotropy;
    float MaxVertexW;
    float GuardBandLeft, GuardBandTop, GuardBandRight, GuardBandBottom;
    float ExtentsAdjust;
    DWORD StencilCaps;
    DWORD FVFCaps;
    DWORD TextureOpCaps;
    DWORD MaxTextureBlendStages;
    DWORD MaxSimultaneousTextures;
    DWORD VertexProcessingCaps;
    DWORD MaxActiveLights;
    DWORD MaxUserClipPlanes;
    DWORD MaxVertexBlendMatrices;
    DWORD MaxVertexBlendMatrixIndex;
    float MaxPointSize;
    DWORD MaxPrimitiveCount;
    DWORD MaxVertexIndex;
    DWORD MaxStreams;
    DWORD MaxStreamStride;
    DWORD VertexShaderVersion;
    DWORD MaxVertexShaderConst;
    DWORD PixelShaderVersion;
    float PixelShader1xMaxValue;
    DWORD DevCaps2;
    float MaxNpatchTessellationLevel;
    DWORD Reserved5;
    UINT MasterAdapterOrdinal;
    UINT AdapterOrdinalInGroup;
    UINT NumberOfAdaptersInGroup;
    DWORD DeclTypes;
    DWORD NumSimultaneousRTs;
    DWORD StretchRectFilterCaps;
    D3DVSHADERCAPS2_0 VS20Caps;
    D3DPSHADERCAPS2_0 PS20Caps;
    DWORD VertexTextureFilterCaps;
    DWORD MaxVShaderInstructionsExecuted;
    DWORD MaxPShaderInstructionsExecuted;
    DWORD MaxVertexShader30InstructionSlots;
    DWORD MaxPixelShader30InstructionSlots;
};

// The capability bits this layer reports.
enum : DWORD {
    D3DCAPS2_FULLSCREENGAMMA = 0x00020000,
    D3DCAPS2_DYNAMICTEXTURES = 0x20000000,
    D3DCURSORCAPS_COLOR = 0x1,
    D3DDEVCAPS_TEXTUREVIDEOMEMORY = 0x200,
    D3DDEVCAPS_DRAWPRIMTLVERTEX = 0x400,
    D3DDEVCAPS_DRAWPRIMITIVES2 = 0x2000,
    D3DDEVCAPS_DRAWPRIMITIVES2EX = 0x8000,
    D3DDEVCAPS_HWTRANSFORMANDLIGHT = 0x10000,
    D3DDEVCAPS_HWRASTERIZATION = 0x80000,
    D3DDEVCAPS_PUREDEVICE = 0x100000,
    D3DPMISCCAPS_CLIPTLVERTS = 0x200,
    D3DPMISCCAPS_TSSARGTEMP = 0x400,
    D3DPMISCCAPS_SEPARATEALPHABLEND = 0x20000,
    D3DPRASTERCAPS_FOGVERTEX = 0x80,
    D3DPRASTERCAPS_FOGTABLE = 0x100,
    D3DPRASTERCAPS_MIPMAPLODBIAS = 0x2000,
    D3DPRASTERCAPS_FOGRANGE = 0x10000,
    D3DPRASTERCAPS_ANISOTROPY = 0x20000,
    D3DPRASTERCAPS_WFOG = 0x100000,
    D3DTEXOPCAPS_DISABLE = 0x1,
    D3DTEXOPCAPS_SELECTARG1 = 0x2,
    D3DTEXOPCAPS_SELECTARG2 = 0x4,
    D3DTEXOPCAPS_MODULATE = 0x8,
    D3DTEXOPCAPS_MODULATE2X = 0x10,
    D3DTEXOPCAPS_MODULATE4X = 0x20,
    D3DTEXOPCAPS_ADD = 0x40,
    D3DTEXOPCAPS_ADDSIGNED = 0x80,
    D3DTEXOPCAPS_ADDSIGNED2X = 0x100,
    D3DTEXOPCAPS_SUBTRACT = 0x200,
    D3DTEXOPCAPS_ADDSMOOTH = 0x400,
    D3DTEXOPCAPS_BLENDDIFFUSEALPHA = 0x800,
    D3DTEXOPCAPS_BLENDTEXTUREALPHA = 0x1000,
    D3DTEXOPCAPS_BLENDFACTORALPHA = 0x2000,
    D3DTEXOPCAPS_BLENDTEXTUREALPHAPM = 0x4000,
    D3DTEXOPCAPS_BLENDCURRENTALPHA = 0x8000,
    D3DTEXOPCAPS_PREMODULATE = 0x10000,
    D3DTEXOPCAPS_MODULATEALPHA_ADDCOLOR = 0x20000,
    D3DTEXOPCAPS_MODULATECOLOR_ADDALPHA = 0x40000,
    D3DTEXOPCAPS_MODULATEINVALPHA_ADDCOLOR = 0x80000,
    D3DTEXOPCAPS_MODULATEINVCOLOR_ADDALPHA = 0x100000,
    D3DTEXOPCAPS_BUMPENVMAP = 0x200000,
    D3DTEXOPCAPS_BUMPENVMAPLUMINANCE = 0x400000,
    D3DTEXOPCAPS_DOTPRODUCT3 = 0x800000,
    D3DTEXOPCAPS_MULTIPLYADD = 0x1000000,
    D3DTEXOPCAPS_LERP = 0x2000000,
    D3DPTEXTURECAPS_POW2 = 0x2,
    D3DPTFILTERCAPS_MINFANISOTROPIC = 0x400,
    D3DSTENCILCAPS_TWOSIDED = 0x100,
    D3DDEVCAPS2_STREAMOFFSET = 0x1,
    D3DDEVCAPS2_CAN_STRETCHRECT_FROM_TEXTURES = 0x10,
    D3DPTFILTERCAPS_MINFPOINT = 0x100,
    D3DPTFILTERCAPS_MINFLINEAR = 0x200,
    D3DPTFILTERCAPS_MAGFPOINT = 0x1000000,
    D3DPTFILTERCAPS_MAGFLINEAR = 0x2000000,
};
