// The response matrices, their loading with the world and the sound rules
// of contacts, body-falls, weapon trails and footsteps.
#include "physics/CollisionTagger.h"

#include "physics/PhysicsComp.h"
#include "physics/PhysicsManager.h"

#include "engine/entity/Ren.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"
#include "JovTech/Core/LibJOV/math/Random.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"

#include <cstring>

using VintraMath::Vec4;

namespace {

// Replaced as a whole by SetServices. Members start out null, and the code here tests each one
// before calling it.
CollisionTagger::Services gServices;

float Now()
{
    // The hook is a pointer to the clock, so each call reads the current game time. While there is
    // no clock the time stays 0 and no gap ever elapses, which keeps the trail and body-fall cues
    // silent.
    const float* time = CollisionSystem::GetHooks().gameTime;
    return time ? *time : 0.0f;
}

bool Passes(uint32_t name)
{
    return gServices.contentPasses == nullptr || gServices.contentPasses(name);
}

bool AudioDisabled() { return gServices.audioDisabled && gServices.audioDisabled(); }

// A cue of 0 means no sound and is dropped here, so callers can pass on a failed lookup or an
// unset level without testing it.
void Play(int category, uint32_t cue, const Vec4& position, float weight)
{
    if (cue != 0 && gServices.playCue)
        gServices.playCue(category, cue, position, weight);
}

void LookupCue(uint32_t cue)
{
    if (cue != 0 && gServices.lookupCue)
        gServices.lookupCue(cue);
}

// Locks the list a matrix file holds: the catalog item and the definition
// in the first word of its data, or null when the file and its failure
// asset are both missing or unreadable.
const void* LockList(const char* fileName, uint32_t type, AssetCatalogItem** itemOut)
{
    *itemOut = nullptr;
    AssetCatalog::SetLoadContext(fileName);
    const uint32_t key = AssetCatalog::AssetNameCrc(fileName, false);
    AssetCatalogItem* item = AssetCatalog::FindAsset(key, type, true);
    if (item == nullptr)
        return nullptr;
    AssetCatalog::PreloadItem(item, false);
    void* data = AssetCatalog::LockAssetInternal(item, true);
    if (data == nullptr)
        return nullptr;
    const void* definition = nullptr;
    // The data starts with a pointer to the definition, not with the definition itself; memcpy
    // reads it without assuming the alignment or type of the data.
    std::memcpy(&definition, data, sizeof definition);
    if (definition == nullptr) {
        // The lock has to be given back here, because the caller receives a null item and could
        // not release it.
        AssetCatalog::UnlockAsset(item);
        return nullptr;
    }
    *itemOut = item;
    return definition;
}

// Pointers into the list must not be used after this, so the sound loaders copy cues, weights and
// levels into their own maps and fields first.
void ReleaseList(AssetCatalogItem* item)
{
    if (item == nullptr)
        return;
    AssetCatalog::UnlockAsset(item);
    AssetCatalog::UnloadAsset(item, false);
}

bool IsSet(const char* name) { return name != nullptr && name[0] != '\0'; }

// Calls fn(row, source, destination) for each row of a sound list whose
// source is named and whose two material names pass the content filter.
template <class Row, class Fn>
void ForEachPassingRow(const Row* rows, uint32_t count, Fn&& fn)
{
    // A null array ends the loop at once, whatever the count says.
    for (uint32_t i = 0; rows != nullptr && i < count; ++i) {
        if (!IsSet(rows[i].mSourceName))
            continue;
        const uint32_t source = NameCrc(rows[i].mSourceName);
        const uint32_t destination = NameCrc(rows[i].mDestinationName);
        // Both names have to pass. A filtered row is neither stored nor are its cues preloaded, so
        // later lookups miss it as if it were not in the file.
        if (Passes(source) && Passes(destination))
            fn(rows[i], source, destination);
    }
}

// One element of a list, picked with the game's shared random seed.
template <class T>
const T* Pick(const T* list, uint32_t count)
{
    // An empty list returns before the draw and leaves the random sequence alone, while a list of
    // one element still uses up a number.
    if (list == nullptr || count == 0)
        return nullptr;
    const float r = VintraMath::RandomFloat();
    // Truncation maps the draw to an index: with 4 elements, 0.5 gives 1.999999 and so index 1,
    // and a draw of 1.0 gives 3.999999 and so index 3.
    int index = int(r * float(count) - 0.000001f);
    if (index < 0)
        index = 0;
    // With long lists the small subtraction is lost in float rounding: a draw of 1.0 over 64
    // elements stays at 64, and this brings it back to 63.
    if (uint32_t(index) >= count)
        index = int(count) - 1;
    return &list[index];
}

} // namespace

// The whole set is overwritten, so a member left null in the argument also switches off a service
// installed earlier. Loading already calls the decal, effect, cue and trail services, so they must
// be installed before it.
void CollisionTagger::SetServices(const Services& services) { gServices = services; }
const CollisionTagger::Services& CollisionTagger::GetServices() { return gServices; }

namespace {

// The fixed material keys, hashed once.
struct MaterialKeys {
    // The two layer keys stand in for the opposite side of a pair. A row (source, "source_layer")
    // is what the source sounds like on any surface, and a row ("dest_layer", destination) is what
    // the surface sounds like under any source.
    uint32_t sourceLayer = NameCrc("source_layer");
    uint32_t destLayer = NameCrc("dest_layer");
    uint32_t defaultMaterial = NameCrc("Default");
    uint32_t dirt = NameCrc("Dirt");
    uint32_t glaive = NameCrc("Glaive");
};

const MaterialKeys& Keys()
{
    // Built on the first call, so the keys are ready even when another static initialiser asks for
    // them.
    static const MaterialKeys keys;
    return keys;
}

} // namespace

uint32_t CollisionTagger::SourceLayerKey() { return Keys().sourceLayer; }
uint32_t CollisionTagger::DestLayerKey() { return Keys().destLayer; }
uint32_t CollisionTagger::DefaultMaterial() { return Keys().defaultMaterial; }
uint32_t CollisionTagger::DirtMaterial() { return Keys().dirt; }
uint32_t CollisionTagger::GlaiveMaterial() { return Keys().glaive; }

// ---------------------------------------------------------------------------
// Decal and effect tables

void CollisionTagger::MatrixLookupTable::Load()
{
    // Makes a repeated load start clean. Without it the old rows would win over the new ones in
    // emplace, and the lock on the old item would be lost. If the new list cannot be locked, the
    // table stays empty.
    Unload();
    AssetCatalogItem* item = nullptr;
    const void* list = LockList(m_fileName, m_assetType, &item);
    if (list == nullptr)
        return;
    // The item is kept because m_rows holds bare pointers into its list; they are valid only as
    // long as the lock is.
    m_item = item;
    const auto add = [this](const char* source, const char* destination, const void* row) {
        m_rows.emplace(std::make_pair(NameCrc(source), NameCrc(destination)), row);  // the first row of a pair stays
    };
    // The asset type alone decides how the untyped list is read. Any type other than the decal
    // matrix is taken for an effect list, so the type given to the constructor must match the
    // file.
    if (m_assetType == ASSET_TYPE_COLLISIONTAGGER_DECALMATRIX) {
        const auto* decals = static_cast<const DecalResponseList*>(list);
        for (uint32_t i = 0; i < decals->mDecalResponseDefCount && decals->mDecalResponseDef; ++i)
            add(decals->mDecalResponseDef[i].mSourceName, decals->mDecalResponseDef[i].mDestinationName,
                &decals->mDecalResponseDef[i]);
    } else {
        const auto* effects = static_cast<const VfxResponseList*>(list);
        for (uint32_t i = 0; i < effects->mVfxResponseDefCount && effects->mVfxResponseDef; ++i)
            add(effects->mVfxResponseDef[i].mSourceName, effects->mVfxResponseDef[i].mDestinationName,
                &effects->mVfxResponseDef[i]);
    }
}

void CollisionTagger::MatrixLookupTable::Unload()
{
    // The rows go first, since they point into the list that is about to be unlocked. Clearing
    // m_item afterwards lets a second call do nothing.
    m_rows.clear();
    if (m_item) {
        AssetCatalog::UnlockAsset(m_item);
        AssetCatalog::UnloadAsset(m_item, false);
        m_item = nullptr;
    }
}

// The result points into the locked list and must not be kept past the next Load or Unload.
const void* CollisionTagger::MatrixLookupTable::Find(uint32_t source, uint32_t destination) const
{
    const auto found = m_rows.find({source, destination});
    return found == m_rows.end() ? nullptr : found->second;
}

const Decal* CollisionTagger::MatrixLookupTable::PickDecal(uint32_t source, uint32_t destination) const
{
    // Find returns an untyped row, so this test is what makes the cast below valid; an effect
    // table yields null here.
    if (m_assetType != ASSET_TYPE_COLLISIONTAGGER_DECALMATRIX)
        return nullptr;
    const auto* row = static_cast<const DecalResponse*>(Find(source, destination));
    return row ? Pick(row->mDecalList, row->mDecalListCount) : nullptr;
}

const VfxResponseElement* CollisionTagger::MatrixLookupTable::PickVfx(uint32_t source, uint32_t destination) const
{
    if (m_assetType != ASSET_TYPE_COLLISIONTAGGER_VFXMATRIX)
        return nullptr;
    const auto* row = static_cast<const VfxResponse*>(Find(source, destination));
    return row ? Pick(row->mVfxList, row->mVfxListCount) : nullptr;
}

// ---------------------------------------------------------------------------
// Sound matrices

void CollisionTagger::CollisionSoundMatrix::Load()
{
    AssetCatalogItem* item = nullptr;
    const auto* list =
        static_cast<const SoundResponseList*>(LockList(m_fileName, ASSET_TYPE_COLLISIONTAGGER_SOUNDMATRIX, &item));
    // On failure the rows, weights and levels of an earlier load stay in force.
    if (list == nullptr)
        return;
    ForEachPassingRow(list->mSoundResponseDef, list->mSoundResponseDefCount,
                      [this](const SoundResponse& row, uint32_t source, uint32_t destination) {
        // Assignment lets the last row of a duplicated pair win, the reverse of MatrixLookupTable.
        // Rows from an earlier load are overwritten pair by pair, not cleared beforehand.
        m_responses[{source, destination}] = ResponseSet{row.mSound, row.mLightSound, row.mMediumSound, row.mHeavySound};
        // PickCue prefers a non-zero single cue to the three levels, and preloading follows the
        // same choice.
        if (row.mSound != 0) {
            LookupCue(row.mSound);
        } else {
            LookupCue(row.mLightSound);
            LookupCue(row.mMediumSound);
            LookupCue(row.mHeavySound);
        }
    });
    m_bodyPartWeights.clear();
    for (uint32_t i = 0; i < list->mBodyPartDefCount && list->mBodyPartDef; ++i)
        m_bodyPartWeights[list->mBodyPartDef[i].mPartName] = list->mBodyPartDef[i].mPartWeight;
    // Each missing level falls back on its own: a list with the single entry 0.8 sets level 1 to
    // 0.8 and leaves level 2 at 4.0.
    const uint32_t levels = list->mTransitionLevels ? list->mTransitionLevelsCount : 0;
    m_level1 = levels >= 1 ? list->mTransitionLevels[0] : kDefaultLevel1;
    m_level2 = levels >= 2 ? list->mTransitionLevels[1] : kDefaultLevel2;
    // Everything needed has been copied by now, so unlike the decal and effect tables this matrix
    // does not hold its list locked.
    ReleaseList(item);
}

void CollisionTagger::CollisionSoundMatrix::ClearQueues()
{
    m_queued.clear();
    // This also forgets the strength history and the time stamps that space out the cues of each
    // Ren.
    m_playing.clear();
}

void CollisionTagger::CollisionSoundMatrix::ClearResponses()
{
    m_responses.clear();
    m_bodyPartWeights.clear();
    m_level1 = kDefaultLevel1;
    m_level2 = kDefaultLevel2;
}

const CollisionTagger::CollisionSoundMatrix::ResponseSet*
CollisionTagger::CollisionSoundMatrix::Find(uint32_t source, uint32_t destination) const
{
    const auto found = m_responses.find({source, destination});
    return found == m_responses.end() ? nullptr : &found->second;
}

uint32_t CollisionTagger::CollisionSoundMatrix::PickCue(const ResponseSet& set, float strength) const
{
    if (set.single != 0)
        return set.single;
    if (strength > m_level2)
        return set.heavy;
    if (strength > m_level1)
        return set.medium;
    return set.light;
}

// Gathers the hits between two calls of UpdateBodyfalls into one entry per Ren and destination.
// The first hit fixes the cues and the position; later ones add only their strength, even if their
// source differs. Hits of 0.4 and 0.5 count as one of 0.9, which is medium under the default
// levels.
void CollisionTagger::CollisionSoundMatrix::QueueHit(uint32_t ren, uint32_t source, uint32_t destination,
                                                     float strength, const Vec4& position)
{
    const auto key = std::make_pair(ren, destination);
    if (const auto queued = m_queued.find(key); queued != m_queued.end()) {
        queued->second.strength += strength;
        return;
    }
    // The fallback row is an extra layer that sounds along with the exact one, whereas the
    // "dest_layer" row only replaces a missing pair row.
    const ResponseSet* fallback = Find(source, SourceLayerKey());
    const ResponseSet* exact = Find(source, destination);
    if (exact == nullptr)
        exact = Find(DestLayerKey(), destination);
    if (fallback == nullptr && exact == nullptr)
        return;
    QueuedHit hit;
    // The cues are copied, so a queued hit does not depend on m_responses afterwards.
    if (fallback)
        hit.fallback = *fallback;
    if (exact)
        hit.exact = *exact;
    hit.strength = strength;
    hit.position = position;
    m_queued.emplace(key, hit);
}

// Compares each queued strength with the last one seen for the same Ren to find the peak of a
// fall. With default levels and the gaps elapsed, strengths 2.0, 1.5 and 1.0 in successive updates
// give silence while rising, a medium cue at 1.5, then silence as the fall goes on.
void CollisionTagger::CollisionSoundMatrix::UpdateBodyfalls()
{
    const float now = Now();
    for (const auto& [key, hit] : m_queued) {
        // The record belongs to the Ren alone, so entries for two destinations share it, and the
        // second is compared with the strength of the first. A new record starts from zero, which
        // makes a first hit count as rising.
        PlayingSound& playing = m_playing[key.first];
        const float s = hit.strength;
        const float d = s - playing.lastStrength;
        // A pointer to member lets one choice of level apply to both the fallback and the exact
        // set.
        uint32_t ResponseSet::*cue = nullptr;
        // A heavy blow is heard while the strength still rises; the other
        // levels once it has peaked, each at most every half second.
        if (d > 0.0f && s > m_level2 && now - playing.lastHeavy > kBodyfallGap) {
            cue = &ResponseSet::heavy;
            playing.lastHeavy = now;
        } else if (d <= 0.0f && playing.lastChange > 0.0f) {
            // The level comes from the strength just after the peak, not from the peak itself.
            // Lower bounds are inclusive here: by default 0.6 is medium and 4.0 heavy.
            float* stamp = s < m_level1 ? &playing.lastLight : s < m_level2 ? &playing.lastMedium : &playing.lastHeavy;
            if (now - *stamp > kBodyfallGap) {
                cue = s < m_level1 ? &ResponseSet::light : s < m_level2 ? &ResponseSet::medium : &ResponseSet::heavy;
                *stamp = now;
            }
        }
        // Stored whether or not a cue was chosen, so a peak silenced by the gap is not tried
        // again; the strength must rise once more first.
        playing.lastStrength = s;
        playing.lastChange = d;
        playing.lastUpdate = now;
        if (cue) {
            // A set that was not found holds only zeros, which Play drops.
            Play(kCollisionCategory, hit.fallback.*cue, hit.position, kCollisionWeight);
            Play(kCollisionCategory, hit.exact.*cue, hit.position, kCollisionWeight);
        }
    }
    // Strengths add up only between two updates, so the next one starts from an empty queue.
    m_queued.clear();
    for (auto it = m_playing.begin(); it != m_playing.end(); ++it)
        if (now - it->second.lastUpdate > kBodyfallForget) {
            // Erasing invalidates the iterator, hence the break. At most one stale record goes per
            // call, so three expired ones take three calls.
            m_playing.erase(it);
            break;
        }
}

void CollisionTagger::FootstepSoundMatrix::Load()
{
    AssetCatalogItem* item = nullptr;
    const auto* list = static_cast<const FootSoundResponseList*>(
        LockList(m_fileName, ASSET_TYPE_COLLISIONTAGGER_FOOTSOUNDMATRIX, &item));
    if (list == nullptr)
        return;
    ForEachPassingRow(list->mSoundResponseDef, list->mSoundResponseDefCount,
                      [this](const FootSoundResponse& row, uint32_t source, uint32_t destination) {
        // The position in this array is the index that Find and PlayFootstepSound use. The speed
        // rule relies on heavy being 4 and light being 5, so the order must not change.
        const char* const cues[6] = {row.mSound,      row.mScuffSound, row.mLandSound,
                                     row.mSlideSound, row.mHeavySound, row.mLightSound};
        for (int index = 0; index < 6; ++index) {
            // Footstep rows give their cues as names, unlike the contact matrices, whose cues are
            // ready to use.
            const uint32_t cue = NameCrc(cues[index]);
            m_cues[{source, destination, index}] = cue;
            LookupCue(cue);
        }
    });
    ReleaseList(item);
}

uint32_t CollisionTagger::FootstepSoundMatrix::Find(uint32_t source, uint32_t destination, int index) const
{
    const auto found = m_cues.find({source, destination, index});
    return found == m_cues.end() ? 0 : found->second;
}

// ---------------------------------------------------------------------------
// The tagger

CollisionTagger::CollisionTagger()
    : m_decals("CollisionMatrix_Decal.decalmatrix.xml", ASSET_TYPE_COLLISIONTAGGER_DECALMATRIX),
      m_vfx("CollisionMatrix_Vfx.vfxmatrix.xml", ASSET_TYPE_COLLISIONTAGGER_VFXMATRIX),
      m_contactSounds("CollisionMatrix_Sound.soundmatrix.xml"),
      m_bodyfallSounds("BodyfallMatrix_Sound.soundmatrix.xml"),
      m_footDecals("footstepMatrix_Decal.decalmatrix.xml", ASSET_TYPE_COLLISIONTAGGER_DECALMATRIX),
      m_footVfx("footstepMatrix_Vfx.vfxmatrix.xml", ASSET_TYPE_COLLISIONTAGGER_VFXMATRIX),
      m_footSounds("footstepMatrix_Sound.footsoundmatrix.xml")
{
}

CollisionTagger& CollisionTagger::Get()
{
    static CollisionTagger tagger;
    return tagger;
}

void CollisionTagger::LoadResponseMatrices()
{
    m_decals.Load();
    m_footDecals.Load();
    // The hint must follow both decal loads and precede the registrations. It counts rows, not
    // decals: a row listing three decals adds one.
    if (gServices.decalMaterialsHint)
        gServices.decalMaterialsHint(int(m_decals.RowCount() + m_footDecals.RowCount()));
    m_vfx.Load();
    m_footVfx.Load();
    // Decal materials and effects are made ready now, so a hit costs only lookups.
    for (const MatrixLookupTable* table : {&m_decals, &m_footDecals})
        table->ForEachRow([](const void* row) {
            const auto* response = static_cast<const DecalResponse*>(row);
            for (uint32_t i = 0; i < response->mDecalListCount && response->mDecalList; ++i)
                if (gServices.registerDecal)
                    gServices.registerDecal(response->mDecalList[i]);
        });
    for (const MatrixLookupTable* table : {&m_vfx, &m_footVfx})
        table->ForEachRow([](const void* row) {
            const auto* response = static_cast<const VfxResponse*>(row);
            for (uint32_t i = 0; i < response->mVfxListCount && response->mVfxList; ++i)
                if (gServices.prepareEffect && response->mVfxList[i].mVfx != 0)
                    gServices.prepareEffect(response->mVfxList[i].mVfx);
        });
    // The service takes a plain function pointer, so the lambda cannot capture this and reaches
    // the tagger through Get().
    if (gServices.installTrailHit)
        gServices.installTrailHit([](const CollisionSystem::CollisionResult& hit, const Vec4& velocity) {
            Get().OnTrailHit(hit, velocity);
        });
}

void CollisionTagger::LoadSoundMatrices()
{
    if (!m_soundsLoaded) {
        // Set before the loads and regardless of their result, so a matrix that failed to load is
        // not tried again until Unload clears the flag.
        m_soundsLoaded = true;
        m_contactSounds.Load();
        m_bodyfallSounds.Load();
        m_footSounds.Load();
    }
    m_bodyfallSounds.ClearQueues();
}

void CollisionTagger::Unload()
{
    m_soundsLoaded = false;
    m_contactSounds.ClearQueues();
    m_bodyfallSounds.ClearQueues();
    m_footSounds.Clear();
    m_decals.Unload();
    m_vfx.Unload();
    m_footDecals.Unload();
    m_footVfx.Unload();
    // Queued hits carry element pointers of the kind PickVfx returns, which lead into the effect
    // lists just released, so none may outlive this call.
    m_vfxHitCount = 0;
}

// Plays every row that matches, up to three cues for one contact: the pair itself, the source's
// layer and the destination's layer. Each row picks its own cue from the same strength, so one may
// give a single cue while another goes by level.
void CollisionTagger::PlayContactSound(uint32_t source, uint32_t destination, float strength, const Vec4& position)
{
    if (AudioDisabled())
        return;
    const std::pair<uint32_t, uint32_t> lookups[3] = {
        {source, destination}, {source, SourceLayerKey()}, {DestLayerKey(), destination}};
    for (const auto& [s, d] : lookups)
        if (const CollisionSoundMatrix::ResponseSet* set = m_contactSounds.Find(s, d))
            Play(kCollisionCategory, m_contactSounds.PickCue(*set, strength), position, kCollisionWeight);
}

void CollisionTagger::PlayTrailSound(uint32_t destination, const Vec4& position)
{
    const float now = Now();
    // One stamp serves the whole tagger, so trails hitting different objects in quick succession
    // share the gap.
    if (now - m_lastTrailSound < kTrailSoundGap)
        return;
    // The source is fixed to the glaive material and the strength to 1.0, which picks the medium
    // cue under the default levels unless the row has a single one.
    for (const uint32_t d : {SourceLayerKey(), destination})
        if (const CollisionSoundMatrix::ResponseSet* set = m_contactSounds.Find(GlaiveMaterial(), d))
            Play(kCollisionCategory, m_contactSounds.PickCue(*set, 1.0f), position, kCollisionWeight);
    m_lastTrailSound = now;
}

void CollisionTagger::PlayFootstepSound(uint32_t source, uint32_t destination, const Vec4& position, uint32_t ren,
                                        int index)
{
    if (AudioDisabled())
        return;
    // A surface without a material sounds like the default one.
    if (destination == 0)
        destination = DefaultMaterial();
    // Index 0 asks for a choice by speed; any other index is looked up as given.
    if (index == 0) {
        // By the walker's speed: heavy steps above a run, light ones below.
        index = 5;
        // Without a record, a manager or a physics component the speed is unknown and the step
        // stays light.
        const Morvek::PhysicsComp* comp =
            Morvek::RenGetRecord(ren) && Morvek::gpPhysicsManager ? Morvek::gpPhysicsManager->FindPhysicsComp(ren)
                                                                  : nullptr;
        if (comp) {
            Vec4 direction;
            float speed = 0.0f;
            comp->GetVelocityDirectionAndSpeed(direction, speed);
            // Exactly 3.0 still counts as light.
            index = speed > kFootstepHeavySpeed ? 4 : 5;
        }
    }
    const std::pair<uint32_t, uint32_t> lookups[3] = {
        {source, destination}, {source, SourceLayerKey()}, {DestLayerKey(), destination}};
    // All three layers are tried, as for contacts; a missing one comes back as 0 and stays silent.
    for (const auto& [s, d] : lookups)
        Play(kFootstepCategory, m_footSounds.Find(s, d, index), position, kFootstepWeight);
}

// Each member of Services has an entry here; a new member needs one too, or the start-up check
// will not cover it.
std::span<const jov::ServiceSlot> CollisionTagger::Services::Slots()
{
    static const jov::ServiceSlot kSlots[] = {
        JOV_SERVICE_SLOT(::CollisionTagger::Services, audioDisabled),
        JOV_SERVICE_SLOT(::CollisionTagger::Services, contentPasses),
        JOV_SERVICE_SLOT(::CollisionTagger::Services, lookupCue),
        JOV_SERVICE_SLOT(::CollisionTagger::Services, playCue),
        JOV_SERVICE_SLOT(::CollisionTagger::Services, prepareEffect),
        JOV_SERVICE_SLOT(::CollisionTagger::Services, triggerEffect),
        JOV_SERVICE_SLOT(::CollisionTagger::Services, setEffectOffset),
        JOV_SERVICE_SLOT(::CollisionTagger::Services, startEffectOnRen),
        JOV_SERVICE_SLOT(::CollisionTagger::Services, stopEffectsOnRen),
        JOV_SERVICE_SLOT(::CollisionTagger::Services, decalMaterialsHint),
        JOV_SERVICE_SLOT(::CollisionTagger::Services, registerDecal),
        JOV_SERVICE_SLOT(::CollisionTagger::Services, quadDecal),
        JOV_SERVICE_SLOT(::CollisionTagger::Services, volumeDecal),
        JOV_SERVICE_SLOT(::CollisionTagger::Services, projectedDecal),
        JOV_SERVICE_SLOT(::CollisionTagger::Services, takesProjectedDecals),
        JOV_SERVICE_SLOT(::CollisionTagger::Services, behaviourDriving),
        JOV_SERVICE_SLOT(::CollisionTagger::Services, physicalPart),
        JOV_SERVICE_SLOT(::CollisionTagger::Services, boneWorldMatrix),
        JOV_SERVICE_SLOT(::CollisionTagger::Services, hasAttachments),
        JOV_SERVICE_SLOT(::CollisionTagger::Services, attach),
        JOV_SERVICE_SLOT(::CollisionTagger::Services, detach),
        JOV_SERVICE_SLOT(::CollisionTagger::Services, installTrailHit),
    };
    // The array is static, so the returned span stays valid after the call.
    return kSlots;
}
