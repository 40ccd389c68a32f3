// The tet texture of a destructible object: a CPU buffer of one 64-byte
// record per tet, refreshed from the kit, uploaded into two float textures in
// turn so that one is written while the other is drawn; the draw callback
// that draws a sub-mesh only while a drawn texture exists; and the hooks
// through which the display component reaches them.
#include "simulation/destruction/DMMTetTexture.h"

#include "simulation/destruction/DMMComp.h"
#include "simulation/destruction/DMMManager.h"
#include "simulation/destruction/DMMServices.h"

#include "DMMScene.h"

#include "engine/entity/LocationComp.h"

#include "JovTech/Core/LibJOV/JovMemory.h"
#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"
#include "JovTech/System/MorvekRenderer/Device/Device.h"
#include "JovTech/System/MorvekRenderer/Device/DeviceContextAssets.h"
#include "JovTech/System/MorvekRenderer/Device/GpuResources.h"
#include "JovTech/System/MorvekRenderer/Display/DisplayComp.h"
#include "JovTech/System/MorvekRenderer/Display/DisplayManager.h"
#include "JovTech/System/MorvekRenderer/Model/Model.h"
#include "JovTech/System/MorvekRenderer/Model/ModelAssetTypes.h"
#include "JovTech/System/MorvekRenderer/Model/ModelTetBinding.h"
#include "JovTech/System/MorvekRenderer/Scene/ModelInstance.h"
#include "JovTech/System/MorvekRenderer/Scene/RenderItem.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Morvek {
namespace {

constexpr jov::AllocCategory kTetTextureCategory = 7;
constexpr uint32_t kTetsPerRow = 8;
// Sixteen floats are the 64 bytes of one record. NumberTets hands out offsets in steps of 64 and
// the moving-tet callback divides by 64, both as literals, so a change here has to reach them too.
constexpr uint32_t kFloatsPerTet = 16;
constexpr uint32_t kTetTextureItemFlags = 0x40;
constexpr int kModelLoadNotBound = 2;
// Texels are read at their centres, one by one: point filters, clamped.
constexpr uint32_t kTetTextureSampler = D3DTEXF_POINT | D3DTEXF_POINT << 4 | D3DTEXF_NONE << 8 | D3DTADDRESS_CLAMP << 12 |
                                        D3DTADDRESS_CLAMP << 17 | D3DTADDRESS_CLAMP << 22;

// Rounds up so that a partly filled last row gets its texels too: 20 tets give (20 + 7) / 8 = 3
// rows, the third half used.
uint32_t TetTextureRows(uint32_t tets) { return (tets + kTetsPerRow - 1) / kTetsPerRow; }

bool HasDeviceTexture(TextureResource* texture)
{
    if (!texture)
        return false;
    if (!texture->texture)
        texture->CreateDeviceTexture();
    return texture->texture != nullptr;
}

// Carries the component through the void pointer of ForEachMovingTet, whose callback is a lambda
// without captures.
struct MovingTetWriter {
    DMMComp* comp;
    bool withStrain;
};

} // namespace

// Maps a squared strain to a display value from 0 to 1; negative input counts as zero. With limits
// 0.1 and 0.6, an input of 0.81 gives sqrt(0.81 / 9) = 0.3, then (0.3 - 0.1) / 0.5 = 0.4. Equal
// limits give 0 instead of a division by zero.
float DMMComp::DisplayStrain(float squared) const
{
    const float lo = mStrainDisplayMin, hi = mStrainDisplayMax;
    const float v = std::clamp(std::sqrt(std::max(squared, 0.0f) / 9.0f), lo, hi);
    return hi > lo ? (v - lo) / (hi - lo) : 0.0f;
}

// Returns null for a proxy, without an object or tets, or when a texture resource cannot be made.
// A second call returns the existing item, whatever name it brings.
AssetCatalogItem* DMMComp::CreateTetTexture(const char* name)
{
    if (IsProxyKind() || !mObject)
        return nullptr;
    if (mTetTextureItem[0])
        return mTetTextureItem[0];  // one set per component
    mTetCount = mObject->GetNumTets();
    if (mTetCount == 0)
        return nullptr;
    const uint32_t rows = TetTextureRows(mTetCount);
    for (TextureResource*& texture : mTetTextures) {
        // Four texels per tet: one each for the corners' x, y and z values and one for the strain.
        texture = TextureResource::New(kTetsPerRow * 4, rows, D3DFMT_A32B32G32R32F);
        if (!texture) {
            DestroyTetTexture();
            return nullptr;
        }
        texture->pitch = texture->width * 16;
        texture->samplerState = kTetTextureSampler;
    }
    mTetTextureDrawIndex = mTetTextureWriteIndex = -1;
    const size_t bytes = size_t(mTetCount) * kFloatsPerTet * sizeof(float);
    mWorldTets = static_cast<float*>(jov_alloc(16, bytes, kTetTextureCategory, "DMM:TetTextureCPUBuffer", __FILE__, __LINE__));
    // WriteTetRecord takes the maximum with what record[12] already holds, so the buffer has to
    // start from zeros.
    std::memset(mWorldTets, 0, bytes);
    // The item is this component's own: it takes it out of the catalog when its
    // textures go. Two objects given the same name must not end up sharing one
    // item (the first to go would free it under the other), so a taken key is
    // extended until it is free.
    uint32_t key = NameCrc(name ? name : "");
    while (AssetCatalog::FindItem(key, ASSET_TYPE_TEXTURE))
        key = NameCrcN("+", 1, key);
    AssetCatalogItem* item = AssetCatalog::GetOrAddItem(key, ASSET_TYPE_TEXTURE, kTetTextureItemFlags, mTetTextures[0], 0);
    mTetTextureItem[0] = mTetTextureItem[1] = item;
    {
        // Every breakable gets its first upload now: the model draws only
        // through a drawn texture, and an object far from the player may wait
        // long for its activation. A world loads while the loading screen
        // draws on a worker, so the device's context is taken for the upload.
        ScopedCatalogAndContext held;
        PrimeTetTexture();
    }
    // The write index is -1 here, so this pass uploads nothing; it fills the CPU buffer even where
    // PrimeTetTexture found no device texture. It may run before NumberTets because a full refresh
    // counts the tets itself and needs no offsets.
    mFlags |= kDMMFullRefresh;
    UpdateTetTexture();
    NumberTets();
    return item;
}

// Uploads the current shape once into texture 0 and then stops. UploadTetTexture moves the write
// index on to 1; setting it back to -1 keeps later updates in the CPU buffer until
// ActivateTetTexture.
void DMMComp::PrimeTetTexture()
{
    if (mTetCount == 0 || IsProxyKind() || !HasDeviceTexture(mTetTextures[0]))
        return;
    if (mTetTextures[1])
        mTetTextures[1]->ReleaseTexture();
    mTetTextureDrawIndex = mTetTextureWriteIndex = 0;
    mFlags |= kDMMFullRefresh;
    UpdateTetTexture();
    mTetTextureWriteIndex = -1;
}

// Starts the alternation, which needs both device textures; without them the indices stay as they
// are. No full refresh is asked for, since updates go on writing the CPU buffer while uploads are
// off and an upload sends the whole buffer.
bool DMMComp::ActivateTetTexture()
{
    if (!HasDeviceTexture(mTetTextures[0]) || !HasDeviceTexture(mTetTextures[1]))
        return false;
    mTetTextureDrawIndex = mTetTextureWriteIndex = 0;
    UpdateTetTexture();
    return true;
}

// Gives each tet the byte offset of its record, so tet 3 gets 192. The order must match the full
// refresh, which also counts from BeginTets, or the two paths would write different records for
// one tet.
void DMMComp::NumberTets()
{
    if (!mObject)
        return;
    mObject->EnableChangedTets(1);
    uint32_t i = 0;
    for (Pixelux::Tet* t = mObject->BeginTets(); t && t != mObject->EndTets(); ++t, ++i)
        t->SetChangedTetOffset(64 * i);
}

// Stores the corners by axis: floats 0 to 3 are the four x values, 4 to 7 the y values, 8 to 11
// the z values, so corner 2's y is record[6]. A tet index beyond the buffer is ignored.
void DMMComp::WriteTetRecord(uint32_t tet, const Pixelux::Vector* const corners[4], bool withStrain)
{
    if (tet >= mTetCount || !mWorldTets)
        return;
    float* record = mWorldTets + size_t(tet) * kFloatsPerTet;
    for (int k = 0; k < 4; ++k) {
        record[k] = corners[k]->x;
        record[4 + k] = corners[k]->y;
        record[8 + k] = corners[k]->z;
    }
    if (!withStrain || !mObject || tet >= mObject->GetNumTets())
        return;
    float elastic = 0.0f, total = 0.0f;
    mObject->BeginTets()[tet].ComputeStrainScalars(&elastic, &total);
    // The total strain only rises here, so a tet keeps showing the worst it has taken, while the
    // elastic value follows the current state. The peak compares raw totals, because display
    // values are clamped and could tie.
    record[12] = std::max(record[12], DisplayStrain(total));
    record[13] = DisplayStrain(elastic);
    record[14] = record[15] = 0.0f;
    if (total > mPeakStrain) {
        mPeakStrain = total;
        mPeakStrainTet = int32_t(tet);
    }
}

// Brings the CPU buffer up to date, then the bounds, then the texture. The order of the cases is a
// priority: a NaN object shows zeros, a rest blend comes next, and a pending full refresh keeps
// its flag until neither applies.
void DMMComp::UpdateTetTexture()
{
    if (!mWorldTets)
        return;
    const size_t bytes = size_t(mTetCount) * kFloatsPerTet * sizeof(float);
    const bool withStrain = mNodeCountSeen == mMaxNodes || HasFlags(kDMMFullStrain);
    if (HasFlags(kDMMNaN)) {
        std::memset(mWorldTets, 0, bytes);
    } else if (HasFlags(kDMMRestBlend)) {
        BlendToRestShape();
    } else if (mObject && HasFlags(kDMMFullRefresh)) {
        mFlags &= ~kDMMFullRefresh;
        if (withStrain) {
            mPeakStrainTet = -1;
            mPeakStrain = 0.0f;
        }
        uint32_t i = 0;
        // The buffer was sized for mTetCount tets, so the walk ends there even if the object holds
        // more.
        for (Pixelux::Tet* t = mObject->BeginTets(); t && t != mObject->EndTets() && i < mTetCount; ++t, ++i) {
            const Pixelux::Vector* corners[4] = {&t->GetNode(0)->GetPos(), &t->GetNode(1)->GetPos(),
                                                 &t->GetNode(2)->GetPos(), &t->GetNode(3)->GetPos()};
            WriteTetRecord(i, corners, withStrain);
        }
    } else if (mObject) {
        if (withStrain) {
            mPeakStrainTet = -1;
            mPeakStrain = 0.0f;
            MovingTetWriter writer{this, true};
            mObject->ForEachMovingTet(
                [](uint32_t offset, const Pixelux::Vector* const corners[4], void* user) {
                    auto* w = static_cast<MovingTetWriter*>(user);
                    w->comp->WriteTetRecord(offset / 64, corners, w->withStrain);
                },
                &writer);
        } else {
            mObject->WriteMovingTets(mWorldTets, bytes);
        }
    }
    if (mObject) {
        Pixelux::Vector lo, hi;
        mObject->GetBoundingBox(&lo, &hi);
        mWorldBox.min = {lo.x, lo.y, lo.z, 0.0f};
        mWorldBox.max = {hi.x, hi.y, hi.z, 0.0f};
        mInitialBox = mWorldBox;
    }
    UploadTetTexture();
}

void DMMComp::UploadTetTexture()
{
    // An index of -1 switches uploads off; the CPU buffer has been updated all the same.
    const int32_t w = mTetTextureWriteIndex;
    if (w != 0 && w != 1)
        return;
    TextureResource* texture = mTetTextures[w];
    void* data = nullptr;
    int pitch = 0;
    if (!texture || FAILED(texture->LockLevel(&data, &pitch, 0, 0)) || !data)
        return;  // nothing written: the drawn texture stays the last complete one
    // Rows of 512 bytes, eight records each: one copy when the pitch matches.
    const size_t bytes = size_t(mTetCount) * kFloatsPerTet * sizeof(float);
    const size_t rowBytes = kTetsPerRow * kFloatsPerTet * sizeof(float);
    if (size_t(pitch) == rowBytes) {
        std::memcpy(data, mWorldTets, bytes);
    } else {
        const auto* from = reinterpret_cast<const unsigned char*>(mWorldTets);
        // The last row may be short: 20 tets are 1280 bytes, copied as 512, 512 and 256.
        for (size_t at = 0, row = 0; at < bytes; at += rowBytes, ++row)
            std::memcpy(static_cast<unsigned char*>(data) + row * size_t(pitch), from + at, std::min(rowBytes, bytes - at));
    }
    mTetTextureData[w] = data;
    texture->UnlockLevel(0);
    mTetTextureData[w] = nullptr;
    // Only a finished upload swaps the roles. After a failed lock the indices stand, so the next
    // update tries the same texture again.
    mTetTextureDrawIndex = w;
    mTetTextureWriteIndex = w == 1 ? 0 : w + 1;
    PublishTetTexture(&mRenderBlock);
}

// Moves the shown corners towards the rest shape, working on the CPU records alone; the simulated
// nodes stay untouched until the time runs out.
void DMMComp::BlendToRestShape()
{
    const float dt = DMMFrameTime();
    mRestBlendTime -= dt;
    if (!mObject)
        return;
    Pixelux::Tet* tets = mObject->BeginTets();
    // The blend ends by making the shown shape the simulated one: each node takes its position
    // from the records and loses its velocity. The refresh flag then has a later update rebuild
    // the records from the nodes.
    if (!(mRestBlendTime > 0.0f)) {
        mFlags &= ~kDMMRestBlend;
        mRestBlendTime = 0.0f;
        for (uint32_t t = 0; tets && t < mTetCount && t < mObject->GetNumTets(); ++t) {
            const float* record = mWorldTets + size_t(t) * kFloatsPerTet;
            for (int k = 0; k < 4; ++k) {
                Pixelux::Node* node = tets[t].GetNode(k);
                const Pixelux::Vector p{record[k], record[4 + k], record[8 + k], 0.0f};
                node->SetVel({});
                node->SetPos(p);
                node->SetPosMaterial(p);
            }
        }
        mFlags |= kDMMFullRefresh;
        return;
    }
    const VintraMath::Mat44 world = mRen && mRen->location ? mRen->location->matrix : VintraMath::Mat44::Identity();
    const float e = mRestBlendFactor;
    const float* rest = mRestPositions;
    for (uint32_t t = 0; tets && t < mTetCount && t < mObject->GetNumTets(); ++t) {
        float* record = mWorldTets + size_t(t) * kFloatsPerTet;
        for (int k = 0; k < 4; ++k) {
            const uint32_t node = tets[t].GetNode(k)->GetIndex();
            float p[3];
            // Rest positions are looked up by node index, three floats each, first in the
            // component's own array and then in the mesh data. A node found in neither keeps its
            // shown position.
            if (rest && node < mNodeCount) {
                std::memcpy(p, rest + 3 * node, sizeof p);
            } else if (mMeshData && mMeshData->tetVertices && node < mMeshData->tetVertexCount) {
                std::memcpy(p, mMeshData->tetVertices + 3 * node, sizeof p);
            } else {
                continue;
            }
            for (int c = 0; c < 3; ++c) {
                // Each update leaves the fraction e of the remaining distance: with e = 0.9 and a
                // target of 0, a value of 10 goes to 9 and then to 8.1. The target uses the
                // owner's current matrix, so the blend follows an owner that moves.
                const float target = p[0] * world.m[0][c] + p[1] * world.m[1][c] + p[2] * world.m[2][c] + world.m[3][c];
                record[4 * c + k] = e * record[4 * c + k] + (1.0f - e) * target;
            }
        }
    }
}

// Frees device textures but keeps the CPU buffer and the catalog item, so ActivateTetTexture can
// start again. With keepDrawn the drawn texture stays and freezes, as a write index of -1 stops
// uploads.
void DMMComp::ReleaseTetTextures(bool keepDrawn)
{
    const int32_t drawn = mTetTextureDrawIndex;
    if (keepDrawn && (drawn == 0 || drawn == 1)) {
        if (mTetTextures[1 - drawn])
            mTetTextures[1 - drawn]->ReleaseTexture();
        mTetTextureWriteIndex = -1;
        return;
    }
    for (TextureResource* texture : mTetTextures)
        if (texture)
            texture->ReleaseTexture();
    mTetTextureDrawIndex = mTetTextureWriteIndex = -1;
}

void DMMComp::DestroyTetTexture()
{
    jov_free(mWorldTets);
    mWorldTets = nullptr;
    for (TextureResource*& texture : mTetTextures) {
        TextureResource::Destroy(texture);
        texture = nullptr;
    }
    mTetTextureData[0] = mTetTextureData[1] = nullptr;
    mTetTextureDrawIndex = mTetTextureWriteIndex = -1;
    if (AssetCatalogItem* item = mTetTextureItem[0]) {
        // The textures are already destroyed, so the item must not go on pointing at them.
        item->mData = nullptr;
        if (AssetCatalog::State())
            AssetCatalog::RemoveItem(item->mNameCrc, ASSET_TYPE_TEXTURE);
    }
    mTetTextureItem[0] = mTetTextureItem[1] = nullptr;
}

uint8_t DMMComp::GetModelTetTextureFlag() const { return mKeepDrawnTetTexture ? 1 : 0; }

// Points the catalog item at the drawn texture, so whoever reads the item follows each swap.
void DMMComp::PublishTetTexture(DMMRenderBlock* block)
{
    DMMComp* comp = block ? block->mSelf : nullptr;
    if (!comp)
        return;
    // The cast turns -1 into a huge value, so one comparison rejects it along with indices that
    // are too large.
    const uint32_t d = uint32_t(comp->mTetTextureDrawIndex);
    if (d > 1)
        return;
    if (comp->mTetTextures[d] && comp->mTetTextures[d]->texture && comp->mTetTextureItem[1])
        comp->mTetTextureItem[1]->mData = comp->mTetTextures[d];
}

bool DMMComp::HasDrawableTetTexture() const
{
    const uint32_t d = uint32_t(mTetTextureDrawIndex);
    return d <= 1 && mTetTextures[d] && mTetTextures[d]->texture;
}

bool DMMComp::BindModelInstance(ModelInstance* instance)
{
    ModelInstanceHeader* header = instance ? instance->header : nullptr;
    if (!header || header->itemCount == 0 || header->boundsBox)
        return false;
    // DMMCompOfInstance casts this pointer back to the render block, so mInitialBox.min has to
    // stay at the block's very start. A non-null pointer also marks the header as bound, which
    // makes a repeated call return early.
    header->boundsBox = &mRenderBlock.mInitialBox.min;
    for (uint32_t i = 0; i < header->itemCount; ++i)
        if (RenderItem* item = header->itemHeaders[i]->renderItem)
            RenderItem::SetLocalToProjectionToIdentity(item);
    // From now on its vertices are weights of the tets: the renderer draws
    // every item of the instance with its tet-reading vertex shaders.
    ModelInstance::SetDeformed(instance, true);
    mSelf = this;
    return true;
}

void DMMComp::RefreshRenderModel()
{
    if (!mDisplayComp || !mDisplayComp->modelAsset)
        return;
    AssetCatalogItem* item = mDisplayComp->modelAsset;
    // The binding rewrites the model's vertex buffers: the device's context is
    // needed, which the loading thread does not hold while the loading screen draws.
    ScopedCatalogAndContext held;
    auto* model = static_cast<Model*>(AssetCatalog::LockAsset(item));
    if (!model)
        return;
    if (model->meshCount > 0 && mDisplayComp->GetModelInstance())
        BindModelInstance(mDisplayComp->GetModelInstance());
    // The loader marks a freshly loaded model; its vertices learn their tets once per load.
    if (model->dmmData && (item->mFlags & kModelItemTetBindingPending)) {
        // The pending flag sits on the catalog item, not on the component, and is cleared even
        // when the load mode skips the embedding.
        if (model->loadMode != kModelLoadNotBound)
            EmbedMeshesInTetMesh(model, -1, nullptr, nullptr);
        item->mFlags &= ~kModelItemTetBindingPending;
    }
    AssetCatalog::UnlockAsset(item);
}

DMMComp* DMMCompOfInstance(const ModelInstance* instance)
{
    const ModelInstanceHeader* header = instance ? instance->header : nullptr;
    if (!header || !header->boundsBox)
        return nullptr;
    // The bounds pointer of a bound header is the start of a render block.
    const auto* block = reinterpret_cast<const DMMRenderBlock*>(header->boundsBox);
    return block->mSelf;
}

DMMRendererDrawCallback::DMMRendererDrawCallback(RenderItem* item, bool needsTexture) : mItem(item), mNeedsTexture(needsTexture) {}

// Evaluated anew at each draw, so a sub-mesh appears and vanishes with its texture while the
// callback stays installed.
bool DMMRendererDrawCallback::Draws() const
{
    const RenderItemHeader* header = mItem ? mItem->header : nullptr;
    if (!header || !header->mesh)
        return false;
    if (!mNeedsTexture)
        return true;
    const DMMComp* comp = DMMCompOfInstance(mItem->instance);
    return comp && comp->HasDrawableTetTexture();
}

void DMMRendererDrawCallback::operator()(TessellationParameters&, VertexShaderVariation&, PixelShaderVariation&)
{
    if (!Draws())
        return;
    if (Device* device = Device::Instance())
        device->DrawGeometry(mItem->header->mesh, 0, 0, 0);
}

void BindDMMDisplayHooks(DisplayHooks& hooks)
{
    // Objects travel as void pointers and the casts check nothing, so the pointer handed in must
    // be that of a DMMComp.
    hooks.tetTextureOf = [](void* object, const char* name) -> void* {
        return object ? static_cast<DMMComp*>(object)->CreateTetTexture(name) : nullptr;
    };
    hooks.dmmObjectId = [](const void* object) { return object ? uint32_t(static_cast<const DMMComp*>(object)->mRenID) : 0u; };
    hooks.installDmmCallback = [](RenderItem* item, bool animated) {
        if (!item)
            return false;
        // The item's previous callback is deleted, so it must have come from new and no one may
        // keep a pointer to it.
        delete item->drawCallback;
        item->drawCallback = new DMMRendererDrawCallback(item, !animated);
        return true;
    };
}

} // namespace Morvek
