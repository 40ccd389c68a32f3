// The GPU side of image-based lighting: a probe is captured as a cube of six
// 64 × 64 faces stacked in one target, its coefficients evaluated into a
// second target by a full-screen pass, and two debug materials show the
// captured and the evaluated cube. Which frame code draws the face views
// and reads the capture back is the frame renderer's business; this file
// makes what it finds by name.

#include "JovTech/System/MorvekRenderer/Scene/IBL.h"

#include "JovTech/Core/LibJOV/FixedSizeString.h"
#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalogItem.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"
#include "JovTech/System/MorvekRenderer/Device/Device.h"
#include "JovTech/System/MorvekRenderer/Device/GpuResources.h"
#include "JovTech/System/MorvekRenderer/MatSys/MaterialService.h"
#include "JovTech/System/MorvekRenderer/Model/Model.h"
#include "JovTech/System/MorvekRenderer/Scene/ModelInstance.h"
#include "JovTech/System/MorvekRenderer/Scene/ModelInstanceHeader.h"
#include "JovTech/System/MorvekRenderer/Scene/RenderItem.h"
#include "JovTech/System/MorvekRenderer/Scene/RenderPass.h"
#include "JovTech/System/MorvekRenderer/Scene/View.h"

#include <cstdio>

namespace Morvek {

namespace {

// One row per IBL::Target, in the enum's order: Init uses kTargets[i] for targets[i],
// targetRecords[i] and targetAssets[i], then picks them by enum name, so a misplaced row would
// wire the wrong texture. A height of 384 is six 64-pixel faces.
struct TargetSpec {
    const char* name;
    uint32_t width, height;
    D3DFORMAT format;
};

constexpr TargetSpec kTargets[IBL::kTargetCount] = {
    {"[RenderProbe0]", 64, 384, D3DFMT_A32B32G32R32F},
    {"[RenderProbe1]", 64, 384, D3DFMT_A32B32G32R32F},
    {"[SHProbe]", 16, 1, D3DFMT_A32B32G32R32F},
    {"[probe]", 64, 384, D3DFMT_A16B16G16R16F},
};

constexpr const char* kMaterialNames[IBL::kMaterialCount] = {"IBL_SHEvaluateOverride", "IBL_BlurredDebugOverride",
                                                             "IBL_UnblurredDebugOverride"};
constexpr const char* kProbeMesh = "Shared/Assets/Meshes/IBL/PCDX/probe.gto";

// Pass bits of the capture's sub-passes.
constexpr uint32_t kFaceOpaqueBits = 0x4;
constexpr uint32_t kFaceAlphaBits = 0x20;
constexpr uint32_t kSHEvaluateBits = 0x40000;

// depth switches both the depth test and depth writes. The result refers to an element of
// pass->subPasses, so use it at once, as Init does for subPassKind; adding another sub-pass may
// move the element.
RenderPass::SubPass& AddSubPass(RenderPass* pass, uint32_t clearFlags, uint32_t clearColour, uint32_t drawListBits,
                                bool depth)
{
    pass->subPasses.emplace_back();
    RenderPass::SubPass& sub = pass->subPasses.back();
    sub.clearFlags = clearFlags;
    sub.clearColour = clearColour;
    sub.drawListBits = drawListBits;
    sub.colourWriteMask = 0xF;
    sub.depthTest = depth ? 1 : 0;
    sub.depthWrite = depth ? 1 : 0;
    return sub;
}

View* NewCaptureView(const char* name)
{
    auto* view = new View(name);
    view->firstSwitch = 1;
    view->visibilityFlag = 0;
    return view;
}

// The published record's catalog item no longer points at a record about to go.
void Withdraw(AssetCatalogItem*& item, TextureResource* record)
{
    if (item != nullptr && AssetCatalog::State() != nullptr) {
        // The name is looked up afresh, and the data pointer is cleared only if the catalog still
        // holds this same item with this same record; whatever else has since been published under
        // the name is left alone.
        AssetCatalogItem* published = AssetCatalog::FindItem(item->mNameCrc, ASSET_TYPE_TEXTURE);
        if (published == item && published->mData == record)
            published->mData = nullptr;
    }
    item = nullptr;
}

void MissingMaterial(const char* name)
{
    std::fprintf(stderr, "ERROR: IBL: material '%s' cannot be made\n", name);
}

} // namespace

// The order follows the dependencies: targets first, then the records copied from them and their
// catalog items, then the materials and passes that take those items. A failure returns at once
// without cleaning up; ReleaseSetup frees what exists by then.
bool IBL::Init()
{
    // ReleaseSetup nulls the first target, so Init can build everything again for a new device.
    if (targets[kRenderProbe0] != nullptr)
        return true;  // once per device
    Device* device = Device::Instance();
    for (int i = 0; i < kTargetCount; ++i) {
        device->CreateRenderTarget(kTargets[i].width, kTargets[i].height, kTargets[i].format, &targets[i]);
        if (targets[i] == nullptr || targets[i]->texture == nullptr) {
            std::fprintf(stderr, "ERROR: IBL: render target '%s' cannot be made\n", kTargets[i].name);
            return false;
        }
    }
    if (IDirect3DDevice9* d3d = device->GetDeviceInterface())
        d3d->CreateOffscreenPlainSurface(uint32_t(kProbeFaceSize), 512, D3DFMT_A32B32G32R32F, D3DPOOL_SYSTEMMEM,
                                         &readBackSurface, nullptr);

    // The catalog gets copies, so the flag change below touches the published records and not the
    // targets themselves. ReleaseSetup destroys both.
    for (int i = 0; i < kTargetCount; ++i) {
        targetRecords[i] = new TextureResource;
        targetRecords[i]->CopyFrom(*targets[i]);
    }
    for (int i = 0; i < kTargetCount; ++i) {
        // The low 12 bits become 0x011 and the rest comes from record 0 for all four: if that
        // holds 0x12345678, each gets 0x12345011. Record 0 is rewritten first, but its upper bits
        // survive, so the later rounds read the same value.
        targetRecords[i]->flags = (targetRecords[0]->flags & ~0xFFFu) | 0x011u;
        targetAssets[i] = AssetCatalog::State() != nullptr
                              ? AssetCatalog::GetOrAddItem(NameCrc(kTargets[i].name), ASSET_TYPE_TEXTURE, 0x40,
                                                           targetRecords[i], uint32_t(sizeof(TextureResource)))
                              : nullptr;
    }

    // One depth buffer serves all six face passes. Direct3D 9 needs a depth surface at least as
    // large as the colour target, and 64 × 512 covers the 64 × 384 stack.
    depthBuffer.Init(uint32_t(kProbeFaceSize), 512, D3DFMT_D24S8);

    LoadMaterialResident("Shared\\Materials\\IBL_SHEvaluate.material");
    materials[kSHEvaluateMaterial] = LoadMaterialOverride("IBL_SHEvaluate.material", kMaterialNames[kSHEvaluateMaterial]);
    if (materials[kSHEvaluateMaterial] == nullptr) {
        MissingMaterial(kMaterialNames[kSHEvaluateMaterial]);
        return false;
    }
    // This links the stages: the material reads its coefficients from [SHProbe], and shPass below
    // writes to [probe].
    SetMaterialTexture(materials[kSHEvaluateMaterial], "Coefficients", targetAssets[kSHProbe]);
    wiredMaterials[kSHEvaluateMaterial] = WireMaterial(materials[kSHEvaluateMaterial]);

    for (int face = 0; face < kCubeFaces; ++face) {
        const StringSprintf name("IBL%d", face);
        View* view = faceViews[face] = NewCaptureView(name);
        // A 90-degree view at aspect 1 spans exactly one cube face, so six of them, turned along
        // the axes, cover every direction without gaps. Only the projection is set here.
        view->camera.BuildPerspective(90.0f, 1.0f, 0.05f, 5000.0f, true);

        RenderPass* pass = facePasses[face] = new RenderPass;
        pass->name.set(name);
        AddSubPass(pass, kSubPassClearDepth, 0x00FFFF00, kFaceOpaqueBits, true);
        AddSubPass(pass, kSubPassClearDepth, 0x00EEEE00, kFaceAlphaBits, true).subPassKind = 2;
        // All six passes share the one stacked target. Only face 0 has faceMode 6 and only face 5
        // has lastFace set; faces 1 to 4 have neither.
        pass->targets.assign(1, targetAssets[kRenderProbe0]);
        pass->depthBuffer = &depthBuffer;
        pass->faceMode = face == 0 ? 6 : 0;
        pass->lastFace = face == kCubeFaces - 1;
        pass->clearVector = VintraMath::Vec4(0.0f, 0.0f, 0.0f, 1.0f);
        pass->passKind = 2;
        pass->BindMaterials();
        view->passManager.AddPass(name, pass, false);
    }

    shPass = new RenderPass;
    shPass->name.set("IBL_SHEvaluate");
    AddSubPass(shPass, kSubPassClearColour, 0x00CCCC00, kSHEvaluateBits, false);
    shPass->targets.assign(1, targetAssets[kProbeCube]);
    shPass->faceMode = 2;
    shPass->clearVector = VintraMath::Vec4(0.0f, 0.0f, 0.0f, 1.0f);
    shPass->passKind = 2;
    shPass->BindMaterials();
    shView = NewCaptureView("IBL_SHEvaluate");
    shView->camera.SetProjectionMatrix(VintraMath::Mat44());
    shView->passManager.AddPass("IBL_SHEvaluate", shPass, false);

    LoadMaterialResident("Shared\\Materials\\IBL_BlurDebug.material");
    const struct {
        DebugMaterial slot;
        Target cube;
    } debugMaterials[] = {{kBlurredDebugMaterial, kProbeCube}, {kUnblurredDebugMaterial, kRenderProbe0}};
    // Both overrides come from one base material and differ in their cube: the blurred one shows
    // [probe], which shPass writes, the unblurred one [RenderProbe0], which the face passes write.
    for (const auto& m : debugMaterials) {
        materials[m.slot] = LoadMaterialOverride("IBL_BlurDebug.material", kMaterialNames[m.slot]);
        if (materials[m.slot] == nullptr) {
            MissingMaterial(kMaterialNames[m.slot]);
            return false;
        }
        SetMaterialTexture(materials[m.slot], "Cubemap", targetAssets[m.cube]);
        wiredMaterials[m.slot] = WireMaterial(materials[m.slot]);
    }

    // A missing probe mesh leaves the debug instance absent.
    const uint32_t meshCrc = AssetCatalog::AssetNameCrc(kProbeMesh, false);
    probeModel = AssetCatalog::State() != nullptr ? AssetCatalog::GetAssetItem(meshCrc, ASSET_TYPE_MODEL, false) : nullptr;
    // The lock lasts until ReleaseSetup, which unlocks whenever probeModel is not null. The else
    // branch therefore nulls it after a failed lock, so that no unlock goes without its lock.
    if (auto* model = static_cast<Model*>(AssetCatalog::LockAsset(probeModel))) {
        probeInstance = ModelInstance::Create(model, meshCrc, probeModel);
        // If the header cannot be allocated, the instance stays without bounds and render items;
        // Init carries on and ReleaseSetup still frees it.
        if (probeInstance != nullptr && ModelInstance::AllocateHeader(probeInstance, 1)) {
            ModelInstanceHeader* header = probeInstance->header;
            header->boundsCentre = model->boundsCenter;
            header->boundsHalfExtent = model->boundsExtents;
            probeInstance->debugName = "IBL Mesh Debug";
            header->flags &= uint16_t(~(kCastsDynShadows | kCastsReflections));
            ModelInstance::BuildRenderItems(probeInstance, 1, nullptr);
        }
    } else {
        probeModel = nullptr;
    }

    // Unlike the three materials above, this one may be missing: probeItem then keeps the material
    // it was allocated with, and Init still succeeds.
    probeMaterial = LoadMaterialOverride("Default.material", "IBLMeshDebug");
    WireMaterial(probeMaterial);

    probeItem = AllocRenderItem(1);
    if (probeItem != nullptr) {
        probeItem->debugName = "IBL Probe Protagonist";
        probeItem->header->itemFlags |= 0x1;
        probeItem->header->viewId = 0xFFFFFFFFu;
        probeItem->drawCallback = new IBLDrawCallback(this);
        if (probeMaterial != nullptr)
            probeItem->material = probeMaterial;
    }
    return true;
}

// Users go before what they use: the item, the instance and the views first, the depth buffer and
// targets last. The passes point at depthBuffer, so it must outlive them.
void IBL::ReleaseSetup()
{
    if (probeItem != nullptr) {
        FreeRenderItem(probeItem);  // deletes the draw callback
        probeItem = nullptr;
    }
    if (probeInstance != nullptr) {
        FreeModelInstance(probeInstance);
        probeInstance = nullptr;
    }
    if (probeModel != nullptr) {
        AssetCatalog::UnlockAsset(probeModel);
        probeModel = nullptr;
    }
    probeMaterial = nullptr;
    for (int i = 0; i < kMaterialCount; ++i)
        materials[i] = wiredMaterials[i] = nullptr;
    // The views own their pass managers, which own the passes.
    for (int face = 0; face < kCubeFaces; ++face) {
        delete faceViews[face];
        faceViews[face] = nullptr;
        facePasses[face] = nullptr;
    }
    delete shView;
    shView = nullptr;
    shPass = nullptr;
    depthBuffer.Release();
    if (readBackSurface != nullptr) {
        Device::ReleaseSurface(&readBackSurface);
        readBackSurface = nullptr;
    }
    for (int i = 0; i < kTargetCount; ++i) {
        // Withdraw comes before Destroy: the catalog must stop pointing at the record before its
        // memory goes.
        Withdraw(targetAssets[i], targetRecords[i]);
        TextureResource::Destroy(targetRecords[i]);
        targetRecords[i] = nullptr;
        TextureResource::Destroy(targets[i]);
        targets[i] = nullptr;
    }
}

} // namespace Morvek
