/*
 * Builds the lookup from materials to buckets of sounds, and picks, starts and stops those sounds.
 * Load reads a locked definition into maps sorted by material key or bucket name. A query finds
 * the buckets for its materials, SoundBucket::GetSound picks a sound and stamps its time, and
 * PlaySound stores the cue handle that keeps the sound from being picked again while the cue
 * lives. The sounds themselves lie in static blocks shared by all tables; Unload deletes sets and
 * buckets but leaves the sounds to CSound::FreeAllSounds. After that call no pointer to a sound
 * may be used.
 */
#include "simulation/destruction/DMMSoundTable.h"

#include "JovTech/System/Tonvel/CueHookManager.h"
#include "JovTech/System/Tonvel/Tonvel.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"
#include "JovTech/Core/LibJOV/math/Random.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"

#include <algorithm>
#include <array>

namespace Pixelux {

SoundTableServices& GetSoundTableServices()
{
    static SoundTableServices services;
    return services;
}

std::span<const jov::ServiceSlot> SoundTableServices::Slots()
{
    static const jov::ServiceSlot kSlots[] = {JOV_SERVICE_SLOT(SoundTableServices, gameTime),
                                              JOV_SERVICE_SLOT(SoundTableServices, preloadCue),
                                              JOV_SERVICE_SLOT(SoundTableServices, playCueAtPosition)};
    return kSlots;
}

namespace {

constexpr size_t kSoundBlock = 64;
constexpr float kSoundRestSeconds = 1.0f;   // a sound is not heard again sooner

struct SoundBlocks {
    std::vector<std::unique_ptr<std::array<CSound, kSoundBlock>>> blocks;
    // Starts out as full, so that the first Make allocates a block without a special case for an
    // empty list.
    size_t usedInLast = kSoundBlock;
};
SoundBlocks& Blocks()
{
    static SoundBlocks blocks;
    return blocks;
}

float SoundTableNow()
{
    const SoundTableServices& services = GetSoundTableServices();
    return services.gameTime ? services.gameTime() : 0.0f;
}

// "*" stands for any material and is kept as 0.
uint32_t MaterialKey(uint32_t crc)
{
    // A material of 0 and "*" therefore reach the same entries.
    static const uint32_t kAny = NameCrc("*");
    return crc == kAny ? 0u : crc;
}

// The larger key goes into the upper half, so the order of the materials does not matter: 3 with 7
// and 7 with 3 both give 7 in the upper half and 3 in the lower.
uint64_t PairKey(uint32_t a, uint32_t b)
{
    return (uint64_t(std::max(a, b)) << 32) | std::min(a, b);
}

} // namespace

CSound* CSound::Make(uint32_t asset)
{
    SoundBlocks& b = Blocks();
    if (b.usedInLast == kSoundBlock) {
        b.blocks.push_back(std::make_unique<std::array<CSound, kSoundBlock>>());
        b.usedInLast = 0;
    }
    // The vector holds pointers to the blocks, so its growth moves no sound and the addresses
    // given out stay valid until FreeAllSounds.
    CSound* sound = &(*b.blocks.back())[b.usedInLast++];
    sound->asset = asset;
    if (GetSoundTableServices().preloadCue && asset != 0)
        GetSoundTableServices().preloadCue(asset);
    return sound;
}

// Invalidates every CSound pointer at once, in buckets and elsewhere. The count goes back to full
// so that the next Make adds a block instead of writing to a missing one.
void CSound::FreeAllSounds()
{
    Blocks().blocks.clear();
    Blocks().usedInLast = kSoundBlock;
}

size_t CSound::LiveCount()
{
    const SoundBlocks& b = Blocks();
    // All blocks but the last are full: two blocks with 6 used in the last give 64 + 6 = 70.
    return b.blocks.empty() ? 0 : (b.blocks.size() - 1) * kSoundBlock + b.usedInLast;
}

CSound* SoundBucket::GetSound()
{
    if (sounds.empty())
        return nullptr;
    const float now = SoundTableNow();
    const size_t count = sounds.size();
    // The random start settles ties only, since a later sound must have rested strictly longer to
    // win. Sounds not yet played all have a start time of 0, so among them the start decides which
    // comes first.
    const size_t start = VintraMath::RandomSeedStep() % count;
    CSound* best = nullptr;
    float bestRest = 0.0f;
    for (size_t i = 0; i < count; ++i) {
        CSound* sound = sounds[(start + i) % count];
        const float rest = now - sound->lastStart;
        // With no clock bound, now and the start times are 0, the rest is 0 and no sound
        // qualifies.
        if (TonvelCue_IsValid(sound->cue) || rest <= kSoundRestSeconds)
            continue;
        if (best == nullptr || rest > bestRest)
            best = sound, bestRest = rest;
    }
    // Stamped when chosen, not when played, so a caller that drops the result still makes this
    // sound rest.
    if (best)
        best->lastStart = now;
    return best;
}

// Each slot begins with an empty bucket of its own, so that Place can add single sounds without
// creating one.
SoundTable::CollisionSet::CollisionSet()
{
    for (SoundBucket*& bucket : buckets)
        bucket = new SoundBucket(true);
}

SoundTable::CollisionSet::~CollisionSet()
{
    // Reads the owned flag of whatever bucket is in the slot, so named buckets must still exist
    // when a set is deleted. Those are left for Unload.
    for (SoundBucket* bucket : buckets)
        if (bucket && bucket->owned)
            delete bucket;
}

// With the default cutoffs, speed 7 is slow, size 12 is large and a count of 3 is few, which gives
// slot 9 × 2 + 3 × 2 + 1 = 25. A value equal to a cutoff belongs to the upper class, so a count of
// 10 is many.
CSound* SoundTable::CollisionSet::GetSound(float speed, float size, int count)
{
    if (speed < slowCutoff)
        return nullptr;
    const int s = speed < fastCutoff ? kSpeedSlow : kSpeedFast;
    const int z = size < largeCutoff ? kSizeSmall : kSizeLarge;
    const int q = count < fewCutoff ? kQuantityOne : (count >= manyCutoff ? kQuantityMany : kQuantityFew);
    SoundBucket* bucket = Bucket(q, z, s);
    return bucket ? bucket->GetSound() : nullptr;
}

SoundTable::CollisionSet* SoundTable::SetOf(uint32_t a, uint32_t b)
{
    const uint64_t key = PairKey(a, b);
    auto it = mCollisionSets.find(key);
    if (it != mCollisionSets.end())
        return it->second;
    CollisionSet* set = new CollisionSet;
    mCollisionSets.insert(key, set);
    return set;
}

SoundTable::CollisionSet* SoundTable::FindCollisionSet(uint32_t materialA, uint32_t materialB)
{
    const uint32_t a = MaterialKey(materialA), b = MaterialKey(materialB);
    // From the exact pair to the general: "*" with the first material, "*" with the second, then
    // "*" with "*". The first set found is final, even if its bucket has no sound to give.
    for (const uint64_t key : {PairKey(a, b), PairKey(0, a), PairKey(0, b), PairKey(0, 0)}) {
        auto it = mCollisionSets.find(key);
        if (it != mCollisionSets.end())
            return it->second;
    }
    return nullptr;
}

SoundBucket* SoundTable::NamedBucket(uint32_t name)
{
    auto it = mNamed.find(name);
    return it != mNamed.end() ? it->second : nullptr;
}

// A name used before it is defined, or never defined, gets an empty bucket, so callers need no
// null check.
SoundBucket* SoundTable::FindOrMakeNamed(uint32_t name)
{
    if (SoundBucket* bucket = NamedBucket(name))
        return bucket;
    SoundBucket* bucket = new SoundBucket(false);
    mNamed.insert(name, bucket);
    return bucket;
}

// A wildcard speed or size stands for both of its values, and a wildcard
// quantity for one, few and many.
void SoundTable::Place(CollisionSet& set, int speed, int size, int quantity, SoundBucket* bucket, CSound* sound)
{
    // A value of 0 becomes the full range and any other value a range of one. Speed 0, size 2 and
    // quantity 1 fill the slots 9 + 6 + 1 = 16 and 9 + 6 + 2 = 17.
    auto expand = [](int value, int first, int last) {
        return value == 0 ? std::pair{first, last} : std::pair{value, value};
    };
    const auto [s0, s1] = expand(speed, kSpeedSlow, kSpeedFast);
    const auto [z0, z1] = expand(size, kSizeSmall, kSizeLarge);
    const auto [q0, q1] = expand(quantity == kQuantityEvery ? kQuantityAll : quantity, kQuantityOne, kQuantityMany);
    for (int q = q0; q <= q1; ++q)
        for (int z = z0; z <= z1; ++z)
            for (int s = s0; s <= s1; ++s) {
                const int slot = CollisionSet::Slot(q, z, s);
                if (slot < 0 || slot >= CollisionSet::kSlots)
                    continue;   // a value outside its map
                SoundBucket*& held = set.buckets[slot];
                // The order of entries matters. A named bucket replaces the slot's own bucket
                // along with the sounds already in it, while a single sound joins whatever bucket
                // is there, including a named one that other slots share.
                if (bucket) {
                    if (held && held->owned && held != bucket)
                        delete held;
                    held = bucket;
                } else if (held && sound) {
                    held->sounds.push_back(sound);
                }
            }
}

bool SoundTable::Load(const char* name)
{
    if (!Morvek::TonvelIsStarted() || name == nullptr)
        return false;
    // The lookup comes before Unload, so an unknown name leaves the loaded table as it was. If the
    // lock below fails, the old table is already gone.
    const uint32_t key = AssetCatalog::AssetNameCrc(name, false);
    if (!AssetCatalog::FindAsset(key, ASSET_TYPE_DMM_SOUNDTABLE, false))
        return false;
    Unload();
    // The catalog item stays in mItem for as long as the table is loaded; it is what IsLoaded
    // tests and what Unload releases.
    const ::SoundTable* def = AutoLockDefAsset::LockHeld<::SoundTable>(key, ASSET_TYPE_DMM_SOUNDTABLE, &mItem);
    if (def == nullptr)
        return false;

    for (uint32_t i = 0; i < def->mBucketCount && def->mBucket; ++i) {
        const ::Bucket& entry = def->mBucket[i];
        // Two entries of the same name add to one bucket.
        SoundBucket* bucket = FindOrMakeNamed(entry.mName);
        for (uint32_t s = 0; s < entry.mSoundAssetCount && entry.mSoundAsset; ++s)
            bucket->sounds.push_back(CSound::Make(entry.mSoundAsset[s]));
    }
    for (uint32_t i = 0; i < def->mCollisionSoundCount && def->mCollisionSound; ++i) {
        const ::CollisionSound& entry = def->mCollisionSound[i];
        CollisionSet* set = SetOf(MaterialKey(entry.mMaterial1), MaterialKey(entry.mMaterial2));
        if (entry.mBucket != 0)
            Place(*set, entry.mSpeed, entry.mSize, entry.mQuantity, FindOrMakeNamed(entry.mBucket), nullptr);
        else if (entry.mSoundAsset != 0)
            Place(*set, entry.mSpeed, entry.mSize, entry.mQuantity, nullptr, CSound::Make(entry.mSoundAsset));
    }
    // Parameters create the set when the pair has none. Such a set has only empty buckets, yet it
    // is found before the wildcard sets, so the pair makes no sound. Cutoffs given for "*" do not
    // reach a pair with a set of its own, which keeps the defaults.
    for (uint32_t i = 0; i < def->mCollisionParametersCount && def->mCollisionParameters; ++i) {
        const ::CollisionParameters& entry = def->mCollisionParameters[i];
        CollisionSet* set = SetOf(MaterialKey(entry.mMaterial1), MaterialKey(entry.mMaterial2));
        set->slowCutoff = entry.mSlowCutoff;
        set->fastCutoff = entry.mFastCutoff;
        set->largeCutoff = entry.mLargeCutoff;
        set->fewCutoff = entry.mFewCutoff;
        set->manyCutoff = entry.mManyCutoff;
    }
    for (uint32_t i = 0; i < def->mFractureSoundCount && def->mFractureSound; ++i) {
        const ::FractureSound& entry = def->mFractureSound[i];
        // Fractures have no bucket for a single piece, so such entries are passed over.
        if (entry.mQuantity == kQuantityOne || entry.mBucket == 0)
            continue;
        const uint32_t material = MaterialKey(entry.mMaterial);
        auto it = mFracture.find(material);
        if (it == mFracture.end())
            it = mFracture.insert(material, FractureBuckets{});
        SoundBucket* bucket = FindOrMakeNamed(entry.mBucket);
        if (entry.mQuantity == kQuantityFew || entry.mQuantity == kQuantityAll)
            it->second.few = bucket;
        if (entry.mQuantity == kQuantityMany || entry.mQuantity == kQuantityAll)
            it->second.many = bucket;
    }
    for (uint32_t i = 0; i < def->mBendingSoundCount && def->mBendingSound; ++i) {
        const ::BendingSound& entry = def->mBendingSound[i];
        if (entry.mBucket == 0)
            continue;
        const uint32_t material = MaterialKey(entry.mMaterial);
        auto it = mBending.find(material);
        if (it == mBending.end())
            it = mBending.insert(material, BendingBuckets{});
        SoundBucket* bucket = FindOrMakeNamed(entry.mBucket);
        // An entry for all bins sets the loop and leaves the accent alone.
        if (entry.mBin == kBinAll || entry.mBin == kBinLoop)
            it->second.loop = bucket;
        else if (entry.mBin == kBinSweet)
            it->second.sweet = bucket;
    }
    return true;
}

void SoundTable::Unload()
{
    // Keys of one pair of materials may share a set: each goes once.
    std::vector<CollisionSet*> sets;
    for (auto& [key, set] : mCollisionSets)
        sets.push_back(set);
    // Sorting puts equal pointers side by side, which unique needs in order to drop the repeats.
    std::sort(sets.begin(), sets.end());
    sets.erase(std::unique(sets.begin(), sets.end()), sets.end());
    // Sets go before the named buckets, because their destructor looks into the buckets their
    // slots hold.
    for (CollisionSet* set : sets)
        delete set;
    for (auto& [name, bucket] : mNamed)
        delete bucket;
    mCollisionSets.clear();
    mFracture.clear();
    mBending.clear();
    mNamed.clear();
    if (mItem) {
        if (AssetCatalog::State())   // a catalog shut down first took its items along
            AssetCatalog::UnlockAsset(mItem);
        mItem = nullptr;
    }
}

bool SoundTable::PlayCollisionSound(uint32_t materialA, uint32_t materialB, float speed, float size, int count,
                                    const VintraMath::Vec4& position)
{
    CollisionSet* set = FindCollisionSet(materialA, materialB);
    if (set == nullptr)
        return false;
    if (CSound* sound = set->GetSound(speed, size, count))
        PlaySound(sound, position, 0.0f);
    // True says that a set covers the pair, not that something was heard: an impact below the slow
    // cutoff also returns true.
    return true;
}

bool SoundTable::PlayCollisionSound(uint32_t materialA, uint32_t materialB, float speed, float sizeA, float sizeB,
                                    int count, const VintraMath::Vec4& position)
{
    return PlayCollisionSound(materialA, materialB, speed, std::min(sizeA, sizeB), count, position);
}

// Looks up this one material, without the fall-back to "*" that collisions have. With the default
// threshold of 3, an amount of 2 takes few and 3 takes many. The bucket is handed out even when
// all its sounds are resting, so the caller can tell that apart from a material with no entry.
CSound* SoundTable::GetFractureSound(uint32_t material, float amount, SoundBucket** bucketOut)
{
    if (bucketOut)
        *bucketOut = nullptr;
    auto it = mFracture.find(MaterialKey(material));
    if (it == mFracture.end())
        return nullptr;
    SoundBucket* bucket = it->second.threshold > amount ? it->second.few : it->second.many;
    CSound* sound = bucket ? bucket->GetSound() : nullptr;
    if (bucketOut)
        *bucketOut = bucket;
    return sound;
}

SoundTable::BendingChoice SoundTable::GetBendingSounds(uint32_t material)
{
    BendingChoice choice;
    auto it = mBending.find(MaterialKey(material));
    if (it == mBending.end() || it->second.loop == nullptr)
        return choice;
    CSound* loop = it->second.loop->GetSound();
    // Returns before the accent is picked, so an accent that would not be played keeps its start
    // time.
    if (loop == nullptr)
        return choice;
    choice.loop = loop;
    choice.loopBucket = it->second.loop;
    if (it->second.sweet)
        choice.sweet = it->second.sweet->GetSound();
    return choice;
}

CSound* SoundTable::GetSweetBendingSound(uint32_t material)
{
    auto it = mBending.find(MaterialKey(material));
    return it != mBending.end() && it->second.sweet ? it->second.sweet->GetSound() : nullptr;
}

bool SoundTable::PlaySound(CSound* sound, const VintraMath::Vec4& position, float volume)
{
    // Callers may pass the result of a pick unchecked, as null is simply not played.
    if (sound == nullptr || sound->asset == 0 || !Morvek::TonvelIsStarted())
        return false;
    Morvek::CueHook hook;   // plays the cue to its end by itself
    hook.SetCueDef(sound->asset);
    hook.SetVolume(volume);
    hook.Play(&position, true);
    // The hook is local and goes out of scope here, so this handle is what StopSound and the
    // bucket's check have left to find the cue by.
    sound->cue = hook.cue;
    return hook.IsPlaying();
}

void SoundTable::StopSound(CSound* sound)
{
    // Accepts null and cues that have already ended, so a loop can be stopped without asking first
    // whether it still plays.
    if (sound == nullptr || !TonvelCue_IsValid(sound->cue))
        return;
    TonvelCue_Stop(sound->cue);
    TonvelCue_Destroy(sound->cue);
    sound->cue = 0;
}

} // namespace Pixelux
