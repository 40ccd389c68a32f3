// Morvek::IBL: image-based lighting. Dynamic objects are lit by a
// second-order spherical-harmonic irradiance estimate looked up from probes
// baked for each level. A level's probes are sheets of points, nine
// coefficients each, triangulated in the horizontal (x-z) plane; a point is
// lit by every sheet above and below it whose triangle covers it in plan
// view, each weighted by 1 / (vertical distance + 0.1).
//
// The renderer's front object owns one; world load reads the level's probe
// file ("Shared/IBLProbes/<level>.ibl"), world unload releases the probes.
#pragma once

#include "JovTech/Core/LibJOV/math/Matrix.h"
#include "JovTech/Core/LibJOV/math/Vector.h"
#include "JovTech/System/MorvekRenderer/Device/DevicePasses.h"
#include "JovTech/System/MorvekRenderer/Scene/DrawCallback.h"

#include <cstddef>
#include <cstdint>
#include <string>

struct AssetCatalogItem;
struct IDirect3DSurface9;

namespace Morvek {

class IBL;
class ModelInstance;
class RenderPass;
class View;
struct Model;
struct ModelInstanceHeader;
struct RenderItem;
struct TextureResource;

// The draw callback of the probe's render item: the item draws without set-up of its own.
class IBLDrawCallback : public DrawCallback {
public:
    explicit IBLDrawCallback(IBL* owner) : ibl(owner) {}
    void operator()(TessellationParameters&, VertexShaderVariation&, PixelShaderVariation&) override {}

    IBL* ibl;
};

// Nine coefficients, one per basis function, red, green and blue in x, y, z.
// The basis order: constant, y, z, x, xy, yz, zx, 3z² − 1, x² − y².
struct alignas(16) IBLCoefficients {
    VintraMath::Vec4 c[9];

    void Clear();                                   // all 36 floats to 0
    void CopyFrom(const IBLCoefficients& other);    // all 36 floats
};

// The probes of one set index of a level's probe file.
struct alignas(16) IBLProbeSet {
    VintraMath::Vec4 boundsMin;          // over the probe positions; w stays 1e7
    VintraMath::Vec4 boundsMax;          // w stays −1e7
    uint32_t probeCount;
    VintraMath::Vec4* positions;         // probeCount
    IBLCoefficients* coefficients;       // probeCount
    float* triangleFactors;              // indexCount / 3: 1 / the doubled signed x-z area
    VintraMath::Vec4* blockBounds;       // a (minimum, maximum) pair per block of 16 triangles
    uint32_t indexCount;                 // a multiple of 3
    uint16_t* indices;                   // consecutive triples are triangles
};

// An object that exists only to be captured into a probe: hidden from
// normal rendering and drawn by the probe capture.
struct alignas(16) IBLCaptureEntry {
    VintraMath::Mat44 world;             // the instance header's transform when it was added
    const Model* model;                  // its LOD-0 model
    void* data;                          // the caller's
    AssetCatalogItem* asset;
};

class IBL {
public:
    static constexpr uint32_t kMaxProbeSets = 512;
    static constexpr int kMaxCaptureObjects = 256;
    static constexpr int kCubeFaces = 6;
    static constexpr int kProbeFaceSize = 64;

    // The capture's render targets, in the order of the target records.
    enum Target { kRenderProbe0 = 0, kRenderProbe1, kSHProbe, kProbeCube, kTargetCount };
    enum DebugMaterial { kSHEvaluateMaterial = 0, kBlurredDebugMaterial, kUnblurredDebugMaterial, kMaterialCount };
    static constexpr size_t kFileProbeBytes = 120;     // position and 27 coefficient floats

    IBL();
    virtual ~IBL();
    IBL(const IBL&) = delete;
    IBL& operator=(const IBL&) = delete;

    // Releases the probes, then reads the file (directly when the catalog
    // reads files, else as a probe-data asset). A damaged file is refused
    // whole: nothing stays loaded and the message names the file. Either
    // way every render item takes the probes again at its next lighting
    // update. Virtual so that tests can watch the loads.
    virtual void LoadProbes(const char* fileName);
    bool LoadProbesFromData(const uint8_t* data, size_t size, const char* name);  // false when refused
    void ReleaseProbes();                              // frees every set; nothing loaded

    // Blends the coefficients towards the probes' estimate at p: c := estimate + (c − estimate)·blend.
    // Leaves them alone where no probe triangle covers p.
    void EvaluateProbes(const VintraMath::Vec4& p, IBLCoefficients& c, float blend) const;
    // Adds a light of the colour coming from the unit direction.
    static void AddDirectionalLight(IBLCoefficients& c, const VintraMath::Vec4& direction, const VintraMath::Vec4& colour);

    // Creates the probe capture's targets, depth buffer and read-back
    // surface, the six face views and passes, the coefficient pass and view,
    // the debug materials, the probe mesh and its render item; once, after
    // the device exists. False as soon as a target or one of the three
    // debug materials cannot be made (what was made stays).
    bool Init();
    void ReleaseSetup();                               // every object Init made; before the device goes

    // The index of the new capture entry; -1 when the list is full or model or header is null.
    int AddCaptureObject(const Model* model, const ModelInstanceHeader* header, void* data, AssetCatalogItem* asset);
    int CaptureCount() const { return mCaptureCount; }
    const IBLCaptureEntry& CaptureEntry(int i) const { return mCaptures[i]; }

    bool ProbesLoaded() const { return mProbesLoaded; }
    uint32_t ProbeSetCount() const { return mProbeSetCount; }
    const IBLProbeSet& ProbeSet(uint32_t i) const { return mProbeSets[i]; }
    const IBLCoefficients& DefaultCoefficients() const { return mDefaultCoefficients; }
    const std::string& ProbePath() const { return mProbePath; }   // the last file asked for
    const std::string& LastError() const { return mLastError; }   // why the last file was refused, or empty

    bool suppressed = false;     // the frame renderer evaluates no probes while set

    // The render set-up (null until Init made them).
    TextureResource* targets[kTargetCount] = {};           // "[RenderProbe0]", "[RenderProbe1]", "[SHProbe]", "[probe]"
    DepthBuffer depthBuffer;                               // "IBL_Depth"
    IDirect3DSurface9* readBackSurface = nullptr;          // system memory, 64 × 512
    TextureResource* targetRecords[kTargetCount] = {};     // the copies the catalog publishes
    AssetCatalogItem* targetAssets[kTargetCount] = {};
    View* faceViews[kCubeFaces] = {};                      // "IBL0" … "IBL5"
    View* shView = nullptr;                                // "IBL_SHEvaluate"
    RenderPass* facePasses[kCubeFaces] = {};               // owned by their views
    RenderPass* shPass = nullptr;
    AssetCatalogItem* materials[kMaterialCount] = {};      // "IBL_SHEvaluateOverride", "IBL_BlurredDebugOverride", "IBL_UnblurredDebugOverride"
    AssetCatalogItem* wiredMaterials[kMaterialCount] = {};
    AssetCatalogItem* probeModel = nullptr;                // "Shared/Assets/Meshes/IBL/PCDX/probe.gto"
    ModelInstance* probeInstance = nullptr;
    AssetCatalogItem* probeMaterial = nullptr;             // "IBLMeshDebug"
    RenderItem* probeItem = nullptr;                       // "IBL Probe Protagonist"

private:
    void ResetProbes();
    void ClearCaptureList() { mCaptureCount = 0; }

    bool mProbesLoaded = false;
    IBLCoefficients mDefaultCoefficients;
    uint32_t mProbeSetCount = 0;
    IBLProbeSet mProbeSets[kMaxProbeSets];
    int mCaptureCount = 0;
    IBLCaptureEntry mCaptures[kMaxCaptureObjects];
    std::string mProbePath;
    std::string mLastError;
};

IBL* GetIBL();             // the front object's IBL object
void SetIBL(IBL* ibl);     // replaces it (tests watch the probe loads); null restores the shared one

} // namespace Morvek
