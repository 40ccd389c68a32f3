/*
 * Plays baked tetrahedron key frames on an entity's model. GetOrCreateComp locks the model asset
 * and passes the lock to a new component, whose Init checks the keys, makes two float textures
 * with a catalog entry, binds that entry to the model and shows the first frame. Each think pass
 * turns time into a frame number in Update; SetFrame clamps it and, on an exact key, refills the
 * CPU buffer and the bounds and calls Upload. Upload alternates between the textures, and
 * PublishAll points the catalog entries at those filled last. Release frees the textures and drops
 * the lock.
 */
#include "simulation/destruction/DMMAnimManager.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"
#include "JovTech/System/MorvekRenderer/Device/GpuResources.h"
#include "JovTech/System/MorvekRenderer/Display/DisplayComp.h"
#include "JovTech/System/MorvekRenderer/Model/Model.h"
#include "JovTech/System/MorvekRenderer/Model/ModelAssetTypes.h"
#include "JovTech/System/MorvekRenderer/Model/ModelTetBinding.h"
#include "JovTech/System/MorvekRenderer/Scene/ModelInstance.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace Morvek {

DMMAnimManager* gpDMMAnimManager = nullptr;

namespace {

// A tet takes four texels of four floats, so a row of 8 tets is 32 texels, or 512 bytes. Init,
// SetFrame and Upload rely on this same layout.
constexpr uint32_t kTetsPerRow = 8;
constexpr uint32_t kFloatsPerTet = 16;
constexpr uint32_t kAnimTextureItemFlags = 0x40;
constexpr int kModelLoadNotBound = 2;

float SecondsFrom(int frame, int first) { return float(frame - first) / kDMMAnimFramesPerSecond; }

const ModelDMMAnim* AnimOf(const Model* model) { return model ? model->dmmAnim : nullptr; }

} // namespace

bool DMMAnimDataIsUsable(const ModelDMMAnim& a)
{
    if (a.frameCount <= 0 || a.frames == nullptr || a.tetsPerFrame < 0 || a.lastFrame < a.firstFrame)
        return false;
    for (int k = 1; k < a.frameCount; ++k)
        if (a.frames[k] < a.frames[k - 1])
            return false;
    // The key search steps over the keys from either end of the run.
    if (a.frames[0] > a.firstFrame || a.frames[a.frameCount - 1] < a.lastFrame)
        return false;
    // Positions are counted in corners of three floats: 3 keys of 20 tets need 3 * 20 * 4 = 240.
    // The 64-bit product keeps large counts from overflowing.
    const int64_t corners = int64_t(a.frameCount) * a.tetsPerFrame * 4;
    return a.tetsPerFrame == 0 || (a.positions != nullptr && int64_t(a.positionCount) >= corners);
}

DMMAnimComp::DMMAnimComp(RenID ownerRen) : owner(ownerRen), record(RenGetRecord(ownerRen)) {}

// A failure leaves what was already made in place; the caller deletes the component, and its
// destructor releases it. A run without tets succeeds with no buffer, textures or binding, so it
// only counts frames.
bool DMMAnimComp::Init(const Model* model)
{
    const ModelDMMAnim* anim = AnimOf(model);
    if (record == nullptr || record->display == nullptr || anim == nullptr || !DMMAnimDataIsUsable(*anim))
        return false;
    firstFrame = anim->firstFrame;
    lastFrame = anim->lastFrame;
    keys = anim->frames;
    keyCount = anim->frameCount;
    positions = anim->positions;
    lastKeyIndex = 0;
    while (lastKeyIndex < keyCount - 1 && keys[lastKeyIndex] < lastFrame)
        ++lastKeyIndex;
    tetCount = anim->tetsPerFrame;
    auto* display = static_cast<DisplayComp*>(record->display);
    if (tetCount > 0) {
        cpuBuffer = new (std::nothrow) float[size_t(tetCount) * kFloatsPerTet]();
        if (cpuBuffer == nullptr)
            return false;
        // Rounded up to whole rows: 20 tets give 27 / 8 = 3 rows, the last one half full.
        const uint32_t rows = (uint32_t(tetCount) + kTetsPerRow - 1) / kTetsPerRow;
        for (TextureResource*& texture : textures) {
            texture = TextureResource::New(kTetsPerRow * 4, rows, D3DFMT_A32B32G32R32F);
            if (texture == nullptr)
                return false;
            texture->pitch = texture->width * 16;
        }
        drawIndex = writeIndex = 0;
        char name[32];
        std::snprintf(name, sizeof name, "DMM_tet_anim_%x", unsigned(owner));
        AssetCatalogItem* item =
            AssetCatalog::GetOrAddItem(NameCrc(name), ASSET_TYPE_TEXTURE, kAnimTextureItemFlags, textures[0], 0);
        if (item == nullptr)
            return false;
        item->mData = textures[0];   // an entry left by an earlier owner of the handle points at nothing of ours
        textureItem = publishedSlot = item;
        BindToModel(display);
        SetFrame(firstFrame);
    }
    return true;
}

// The model is given the catalog entry, not a texture, so PublishTexture can switch textures
// without binding again. A bounds box already set on the instance is kept; otherwise it points
// into this component's box, which SetFrame refreshes with each key it shows.
void DMMAnimComp::BindToModel(DisplayComp* display)
{
    if (display == nullptr || display->modelAsset == nullptr)
        return;
    ModelInstance* instance = display->GetModelInstance();
    if (instance && textureItem)
        display->SetDmmAnimationDrawCallbacks(textureItem);
    AssetCatalogItem* item = display->modelAsset;
    auto* model = static_cast<Model*>(AssetCatalog::LockAsset(item));
    if (model == nullptr)
        return;
    if (instance && instance->header && instance->header->boundsBox == nullptr)
        instance->header->boundsBox = &box.mInitialBox.min;
    // The pending flag belongs to the catalog item, so the first component to get here settles it
    // for others showing the same model. It is cleared even when the load mode rules the embedding
    // out.
    if (model->dmmData && (item->mFlags & kModelItemTetBindingPending)) {
        if (model->loadMode != kModelLoadNotBound)
            EmbedMeshesInTetMesh(model, -1, nullptr, nullptr);
        item->mFlags &= ~kModelItemTetBindingPending;
    }
    AssetCatalog::UnlockAsset(item);
}

// Speed and stop frame go in first, because Reset picks the starting end by the sign of the speed
// and SetFrame looks at both. Reset also stops playback, so playing is set last.
void DMMAnimComp::Play(float newSpeed, int newStopFrame)
{
    speed = newSpeed;
    stopFrame = newStopFrame;
    Reset(-1);
    playing = true;
}

// The time drops back to the start of the current frame, and the stop frame is forgotten: a later
// Resume has to name it again.
void DMMAnimComp::Pause()
{
    stopFrame = -1;
    time = SecondsFrom(frame, firstFrame);
    playing = false;
}

// Goes on from the current frame without rewinding, so a run already at its end in the direction
// of play stops again at the next Update.
void DMMAnimComp::Resume(float newSpeed, int newStopFrame)
{
    if (newSpeed != 0.0f)
        speed = newSpeed;
    if (newStopFrame >= 0)
        stopFrame = newStopFrame;
    playing = true;
}

void DMMAnimComp::Reset(int requested)
{
    playing = false;
    if (requested >= 0) {
        time = SecondsFrom(requested, firstFrame);
        SetFrame(requested);
    } else if (speed < 0.0f) {
        keyIndex = lastKeyIndex;
        time = SecondsFrom(lastFrame, firstFrame);
        SetFrame(lastFrame);
    } else {
        keyIndex = 0;
        time = 0.0f;
        SetFrame(firstFrame);
    }
}

// The end is tested before the time moves, so the final frame is reached in one step and playing
// drops in the next. Time that ran past it is then set back to the frame shown, where Resume picks
// it up.
void DMMAnimComp::Update(float dt)
{
    if (!playing)
        return;
    if ((frame >= lastFrame && speed > 0.0f) || (frame <= firstFrame && speed < 0.0f) || frame == stopFrame) {
        stopFrame = -1;
        time = SecondsFrom(frame, firstFrame);
        playing = false;
        return;
    }
    time += speed * dt;
    // With a first frame of 10, a time of 0.25 gives floor(7.5) + 10 = 17. The clamp below is
    // needed because converting a float outside the int range is undefined.
    const float next = std::floor(time * kDMMAnimFramesPerSecond) + float(firstFrame);
    const int f = next >= 2147483647.0f ? 2147483647 : next <= -2147483647.0f ? -2147483647 : int(next);
    if (f != frame)
        SetFrame(f);
}

// A step past the stop frame but inside the run lands on it: at positive speed with stop frame 40,
// a request for 42 gives 40, and Update then sees the equality it tests for.
void DMMAnimComp::SetFrame(int requested)
{
    if (requested < firstFrame)
        frame = firstFrame;
    else if (requested > lastFrame)
        frame = lastFrame;
    else if (stopFrame >= 0 && ((speed > 0.0f && requested >= stopFrame) || (speed < 0.0f && requested <= stopFrame)))
        frame = stopFrame;
    else
        frame = requested;
    if (keys == nullptr || keyCount <= 0)
        return;
    // The search goes on from the last index in either direction. With keys 0, 5 and 10, frame 6
    // walks up to 10 and back to 5; as 5 is not 6, nothing is written.
    keyIndex = std::clamp(keyIndex, 0, keyCount - 1);
    while (keyIndex < keyCount - 1 && keys[keyIndex] < frame)
        ++keyIndex;
    while (keyIndex > 0 && keys[keyIndex] > frame)
        --keyIndex;
    if (keys[keyIndex] != frame || cpuBuffer == nullptr)
        return;   // between keys the last key shown stays
    VintraMath::BoundingBox bounds;
    // A key holds 12 floats a tet, corner by corner. The copy regroups them by axis: the first
    // texel gets the four x values, the second the y values, the third the z values.
    const float* key = positions + size_t(keyIndex) * size_t(tetCount) * 12;
    for (int32_t t = 0; t < tetCount; ++t) {
        float* out = cpuBuffer + size_t(t) * kFloatsPerTet;
        for (int c = 0; c < 4; ++c) {
            const float* p = key + size_t(t) * 12 + size_t(c) * 3;
            out[c] = p[0], out[4 + c] = p[1], out[8 + c] = p[2];
            bounds.AddPointSelf(p);
        }
        out[12] = out[13] = out[14] = out[15] = 0.0f;
    }
    box.mInitialBox = bounds;
    Upload();
}

// A failed lock returns before the indices move, so the latest texture stays the one to draw and
// the same slot is tried at the next key.
void DMMAnimComp::Upload()
{
    if (writeIndex != 0 && writeIndex != 1)
        return;
    TextureResource* texture = textures[writeIndex];
    if (texture && texture->texture == nullptr)
        texture->CreateDeviceTexture();
    void* data = nullptr;
    int pitch = 0;
    if (texture == nullptr || FAILED(texture->LockLevel(&data, &pitch, 0, 0)) || data == nullptr)
        return;   // no device texture yet: the key waits in the CPU buffer
    const size_t bytes = size_t(tetCount) * kFloatsPerTet * sizeof(float);
    const size_t rowBytes = kTetsPerRow * kFloatsPerTet * sizeof(float);
    // The device may pad its rows. For 20 tets the 1280 bytes then go as 512, 512 and 256; the
    // minimum keeps the last copy inside the CPU buffer.
    if (size_t(pitch) == rowBytes) {
        std::memcpy(data, cpuBuffer, bytes);
    } else {
        const auto* from = reinterpret_cast<const unsigned char*>(cpuBuffer);
        for (size_t at = 0, row = 0; at < bytes; at += rowBytes, ++row)
            std::memcpy(static_cast<unsigned char*>(data) + row * size_t(pitch), from + at, std::min(rowBytes, bytes - at));
    }
    textureData[writeIndex] = data;
    texture->UnlockLevel(0);
    textureData[writeIndex] = nullptr;
    drawIndex = writeIndex;
    writeIndex = (writeIndex + 1) % 2;
}

void DMMAnimComp::PublishTexture()
{
    if ((drawIndex == 0 || drawIndex == 1) && publishedSlot)
        publishedSlot->mData = textures[drawIndex];
}

// The textures are destroyed directly, so the catalog entry's data pointer is cleared before the
// entry is removed. The keys and positions belong to the model asset and are forgotten once its
// lock is dropped.
void DMMAnimComp::Release()
{
    owner = kNoRen;
    record = nullptr;
    delete[] cpuBuffer;
    cpuBuffer = nullptr;
    for (TextureResource*& texture : textures) {
        if (texture)
            TextureResource::Destroy(texture);
        texture = nullptr;
    }
    drawIndex = writeIndex = -1;
    if (textureItem) {
        textureItem->mData = nullptr;
        if (AssetCatalog::State())
            AssetCatalog::RemoveItem(textureItem->mNameCrc, ASSET_TYPE_TEXTURE);
    }
    textureItem = publishedSlot = nullptr;
    if (modelItem) {
        AssetCatalog::UnlockAsset(modelItem);
        modelItem = nullptr;
    }
    keys = nullptr;
    positions = nullptr;
}

DMMAnimManager::DMMAnimManager() = default;

DMMAnimManager::~DMMAnimManager() { DestroyAllComps(); }

void DMMAnimManager::ThinkAll() { UpdateAll(frameTime ? *frameTime : 1.0f / kDMMAnimFramesPerSecond); }

void DMMAnimManager::UpdateAll(float dt)
{
    for (DMMAnimComp* comp : mComps.vector())
        comp->Update(dt);
}

void DMMAnimManager::PublishAll()
{
    for (DMMAnimComp* comp : mComps.vector())
        comp->PublishTexture();
}

DMMAnimComp* DMMAnimManager::GetOrCreateComp(RenID ren)
{
    if (DMMAnimComp* existing = mComps.find(ren))
        return existing;
    Ren* record = RenGetRecord(ren);
    auto* display = record ? static_cast<DisplayComp*>(record->display) : nullptr;
    AssetCatalogItem* item = display ? display->modelAsset : nullptr;
    const auto* model = item ? static_cast<const Model*>(AssetCatalog::LockAsset(item)) : nullptr;
    if (model == nullptr)
        return nullptr;
    if (AnimOf(model) == nullptr) {
        AssetCatalog::UnlockAsset(item);
        return nullptr;
    }
    record->flags2 |= kRenHasDMM;
    // The component takes over the asset lock before Init runs, so deleting it after a failure
    // also unlocks the asset.
    auto* comp = new DMMAnimComp(ren);
    comp->modelItem = item;   // its keys and positions stay loaded with it
    if (!comp->Init(model)) {
        delete comp;
        return nullptr;
    }
    mComps.insert(comp);
    return comp;
}

DMMAnimComp* DMMAnimManager::FindComp(RenID ren) const { return const_cast<DMMAnimComp*>(mComps.find(ren)); }

// Erased before it is deleted: the list is sorted by owner, and Release resets the owner to
// kNoRen.
void DMMAnimManager::DestroyComp(RenID ren)
{
    if (DMMAnimComp* comp = mComps.find(ren)) {
        mComps.erase(comp);
        delete comp;
    }
}

void DMMAnimManager::DestroyAllComps()
{
    for (DMMAnimComp* comp : mComps.vector())
        delete comp;
    mComps.clear();
}

void DMMAnimManager::PlayAll(float speed, int stopFrame)
{
    for (DMMAnimComp* comp : mComps.vector())
        comp->Play(speed, stopFrame);
}

void DMMAnimManager::PauseAll()
{
    for (DMMAnimComp* comp : mComps.vector())
        comp->Pause();
}

void DMMAnimManager::ResetAll(int frame)
{
    for (DMMAnimComp* comp : mComps.vector())
        comp->Reset(frame);
}

void DMMAnimManager::ResumeAll(float speed, int stopFrame)
{
    for (DMMAnimComp* comp : mComps.vector())
        comp->Resume(speed, stopFrame);
}

} // namespace Morvek
