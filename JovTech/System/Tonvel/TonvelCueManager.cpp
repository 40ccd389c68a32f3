/*
 * Runs cues through their life in a fixed slot table: a slot is claimed and built, played after an
 * admission check, updated once a frame, then released and reused under a new serial. A cue drives
 * its playable tree, fade and timer together and collects volume changes in a flag that its own
 * update clears at the end. The manager's frame update frees or queues cues that have ended and
 * updates the rest. Queued cues sit in a ring, oldest first, and lose their slot when it
 * overflows, so a cue has to leave the ring before it is released.
 */
#include "JovTech/System/Tonvel/TonvelCueManager.h"
#include "JovTech/System/Tonvel/TonvelRandom.h"

#include "JovTech/System/Tonvel/TonvelDefinitions.h"
#include "JovTech/System/Tonvel/TonvelMixNode.h"
#include "JovTech/System/Tonvel/TonvelSoundBuffer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace Tonvel {

// Cue ------------------------------------------------------------------------

Cue::~Cue() { Release(); }

// While the fade's OnUpdate is on the stack the object can't be deleted under it, so the request
// is only noted and mFade stays set; Update deletes it once the step has returned.
void Cue::DeleteFade()
{
    if (!mFade)
        return;
    if (mInFadeUpdate) {
        mFadeDoomed = true;   // the fade's own step stopped the cue: deleted when the step returns
        return;
    }
    delete mFade;
    mFade = nullptr;
}

// Resuming from a pause ignores startOffset, skips the admission check and lets the timer run on
// from where it stood. A fresh start resets the timer, which LimitCues reads to work out the time
// left. A refused start also returns kOk, so only the state tells whether the cue plays.
Result Cue::Play(float startOffset)
{
    if (mState == kPaused) {
        if (mFade)
            mFade->Resume();
        if (mRoot)
            if (const Result r = mRoot->Play(0.0f); r != kOk)
                return r;
        mTimer.Start();
        mState = kPlaying;
        return kOk;
    }
    if (mState == kPlaying)
        return kOk;
    if (mManager && !mManager->AdmitNewInstance(*this))
        return kOk;   // refused: the cue stays stopped
    if (mRoot)
        if (const Result r = mRoot->Play(startOffset); r != kOk)
            return r;
    mTimer.Reset();
    mTimer.Start();
    mState = kPlaying;
    return kOk;
}

// Also turns a finished cue into a stopped one. It may be reached from inside the fade's own step,
// in which case DeleteFade puts the deletion off.
void Cue::Stop()
{
    if (mState == kPaused || mState == kPlaying) {
        if (mFade)
            mFade->Stop();
        if (mRoot)
            mRoot->Stop();
    }
    DeleteFade();
    mState = kStopped;
    mTimer.Reset();
}

void Cue::Pause()
{
    if (mState != kPlaying)
        return;
    // A cue on its way to a stop is stopped at once, since a pause would leave a half-faded cue to
    // be resumed later.
    if (mFade && mFade->GetAfterFadeOperation() == kFadeStop) {
        Stop();
        return;
    }
    mState = kPaused;
    if (mFade)
        mFade->Pause();
    mTimer.Stop();
    if (mRoot)
        mRoot->Pause();
}

// A true from FinishSequence means the tree plays on to its end and the cue stays playing; without
// a tree, or on false, it stops. A paused cue is stopped without asking the tree.
void Cue::FinishSequenceOrStop()
{
    if (mState == kPaused)
        Stop();
    else if (mState == kPlaying && !(mRoot && mRoot->FinishSequence()))
        Stop();
    // Also when the sequence plays on: its last element's time starts afresh.
    mTimer.Reset();
}

// The order matters: submix level, then fade, then tree. kFlagVolumesChanged is cleared last, so a
// change from a setter, the submix or the fade is still flagged while the tree updates.
Result Cue::Update()
{
    // The leaf's summed level (its presets' volumes and the user gains) is
    // the cue's submix volume; a change this frame marks the volumes changed.
    if (const auto* leaf = dynamic_cast<const SubmixLeaf*>(static_cast<const MixNode*>(mSubmix)))
        if (leaf->IsLevelChanged() || leaf->GetLevel() != mSubmixVolume) {
            mSubmixVolume = leaf->GetLevel();
            mFlags |= kFlagVolumesChanged;
        }
    if (mFade) {
        // The step may stop the cue or start another fade through StartFade. The local pointer
        // keeps hold of the fade that ran, and mFade is cleared only if it still points there, so
        // a newly started fade survives.
        FadeService* fade = mFade;
        mInFadeUpdate = true;
        const bool done = fade->OnUpdate(this);
        mInFadeUpdate = false;
        if (done || mFadeDoomed) {
            if (mFade == fade)
                mFade = nullptr;
            delete fade;
            mFadeDoomed = false;
        }
    }
    Result code = kOk;
    if (mRoot) {
        code = mRoot->Update();
        // Only a playing cue can finish; a paused one whose tree is at its end stays paused.
        if (mState == kPlaying && mRoot->AtEnd()) {
            mState = kFinished;
            DeleteFade();
            mTimer.Reset();
        }
    } else {
        // A cue without a tree has nothing to play and drops back to stopped on its first update.
        mState = kStopped;
    }
    mFlags &= uint16_t(~kFlagVolumesChanged);
    return code;
}

// Can be repeated, since each pointer is nulled or its list emptied after use. The cue is stopped
// while its tree still exists, and the definition asset is given back only after the tree built
// from it is gone. The sound buffers are merely forgotten here, while the select parameters are
// deleted.
void Cue::Release()
{
    if (mState != kStopped && mState != kFinished)
        Stop();
    DeleteFade();
    IPlayable::Destroy(mRoot);
    mRoot = nullptr;
    mSoundBuffers.clear();
    for (SelectParameter* parameter : mSelects)
        delete parameter;
    mSelects.clear();
    mState = kStopped;
    mVolume = 0.0f;
    mFadeVolume = 0.0f;
    // Every flag but the free one is dropped, including kFlagQueuedLRU. RemoveLRU relies on that
    // flag, so a queued cue must be taken out of the ring before this runs.
    mFlags &= kFlagFree;
    mMinDistance = kDefaultMinDistance;
    mMaxDistance = kDefaultMaxDistance;
    std::fill(mPosition, mPosition + 3, 0.0f);
    std::fill(mVelocity, mVelocity + 3, 0.0f);
    mDoppler = 1.0f;
    mCueType = 0;
    mCueNameCrc = 0;
    if (mDefinitionAsset && mManager)
        mManager->ReleaseAsset(mDefinitionAsset);
    mDefinitionAsset = nullptr;
    mDefinition = nullptr;
    mSubmix = nullptr;
    mSubmixVolume = 0.0f;
    mTimer.Reset();
}

Result Cue::StartFade(float targetDb, float duration, int32_t afterFade, int32_t type, int32_t knee)
{
    // A fade towards a stop is not turned into one towards a pause.
    if (mFade && mFade->GetAfterFadeOperation() == kFadeStop && afterFade == kFadePause)
        return kOk;
    DeleteFade();
    // The new fade starts from the current fade volume, so replacing one midway causes no jump: a
    // fade caught at -20 dB continues from -20 dB towards the new target.
    mFade = new FadeService(mFadeVolume, targetDb, duration, afterFade, type, knee);
    return kOk;
}

bool Cue::EndsInPause() const
{
    return mState == kPaused || (mFade && mFade->GetAfterFadeOperation() == kFadePause);
}

void Cue::SetVolume(float db)
{
    if (db != mVolume || std::isnan(db) || std::isnan(mVolume)) {
        mVolume = db;
        mFlags |= kFlagVolumesChanged;
    }
}

void Cue::SetFadeVolume(float db)
{
    mFadeVolume = std::clamp(db, kSilentDb, 0.0f);
    mFlags |= kFlagVolumesChanged;
}

void Cue::SetFadeVolumeFromService(float db)
{
    mFadeVolume = db;
    mFlags |= kFlagVolumesChanged;
}

void Cue::Set3D(bool threeD)
{
    if (threeD)
        mFlags |= kFlag3D;
    else
        mFlags &= uint16_t(~kFlag3D);
}

Result Cue::Set3DPosition(float x, float y, float z)
{
    if (!Is3D())
        return kOk;
    mPosition[0] = x;
    mPosition[1] = y;
    mPosition[2] = z;
    for (SoundBuffer* buffer : mSoundBuffers)
        if (const Result r = buffer->Set3DPosition(mPosition); r != kOk)
            return r;
    return kOk;
}

// mVelocity keeps the unscaled value; only the buffers get it multiplied by the doppler factor.
// With a factor of 0.5, a speed of 10 reaches them as 5 while GetVelocity still reports 10. A
// changed factor takes effect with the next velocity set.
Result Cue::Set3DVelocity(float x, float y, float z)
{
    if (!Is3D())
        return kOk;
    mVelocity[0] = x;
    mVelocity[1] = y;
    mVelocity[2] = z;
    const float scaled[3] = {x * mDoppler, y * mDoppler, z * mDoppler};
    for (SoundBuffer* buffer : mSoundBuffers)
        if (const Result r = buffer->Set3DVelocity(scaled); r != kOk)
            return r;
    return kOk;
}

Result Cue::Set3DPositionAndVelocity(const float position[3], const float velocity[3])
{
    if (!Is3D())
        return kOk;
    std::copy(position, position + 3, mPosition);
    std::copy(velocity, velocity + 3, mVelocity);
    const float scaled[3] = {velocity[0] * mDoppler, velocity[1] * mDoppler, velocity[2] * mDoppler};
    for (SoundBuffer* buffer : mSoundBuffers) {
        if (const Result r = buffer->Set3DPosition(mPosition); r != kOk)
            return r;
        if (const Result r = buffer->Set3DVelocity(scaled); r != kOk)
            return r;
    }
    return kOk;
}

namespace {

// Hands a cue's attenuation distances to each of its sound buffers, stopping at the first refusal.
Result SetCurveOnBuffers(const std::vector<SoundBuffer*>& buffers, float minDistance, float maxDistance)
{
    for (SoundBuffer* buffer : buffers)
        if (const Result r = buffer->Set3DAttenuationCurve(minDistance, maxDistance); r != kOk)
            return r;
    return kOk;
}

} // namespace

// The comparison is written so that a NaN, like any distance at or below the default, ends up as
// the default.
Result Cue::Set3DMinDistance(float distance)
{
    if (!Is3D())
        return kOk;
    mMinDistance = distance > kDefaultMinDistance ? distance : kDefaultMinDistance;
    return SetCurveOnBuffers(mSoundBuffers, mMinDistance, mMaxDistance);
}

Result Cue::Set3DMaxDistance(float distance)
{
    if (!Is3D())
        return kOk;
    mMaxDistance = distance > kDefaultMaxDistance ? distance : kDefaultMaxDistance;
    return SetCurveOnBuffers(mSoundBuffers, mMinDistance, mMaxDistance);
}

// Does not ask for the 3-D flag, unlike the single setters, and keeps max above min: 10 and 5
// become 10 and 10.001. A buffer's refusal ends the loop but is not reported.
void Cue::Set3DDistances(float minDistance, float maxDistance)
{
    mMinDistance = minDistance > kDefaultMinDistance ? minDistance : kDefaultMinDistance;
    mMaxDistance = maxDistance > kDefaultMaxDistance ? maxDistance : kDefaultMaxDistance;
    if (!(mMaxDistance > mMinDistance + 0.001f))
        mMaxDistance = mMinDistance + 0.001f;
    for (SoundBuffer* buffer : mSoundBuffers)
        if (buffer->Set3DAttenuationCurve(mMinDistance, mMaxDistance) != kOk)
            break;
}

Result Cue::PrerollAllStreams()
{
    for (SoundBuffer* buffer : mSoundBuffers)
        if (const Result r = buffer->Preroll(); r != kOk)
            return r;
    return kOk;
}

// The two destruction marks exclude each other; the later call wins.
void Cue::MarkAutoDestroy()
{
    mFlags = uint16_t((mFlags | kFlagAutoDestroy) & ~kFlagDestroyWhenLRU);
}

void Cue::MarkDestroyWhenLRU()
{
    mFlags = uint16_t((mFlags | kFlagDestroyWhenLRU) & ~kFlagAutoDestroy);
}

// The floor applies to each part, not to the sum: parts of -20, -6 and -10 give -36, and three
// parts of -30 give -90, below kSilentDb.
float Cue::GetTotalVolume() const
{
    if (mSubmixVolume <= kSilentDb || mVolume <= kSilentDb || mFadeVolume <= kSilentDb)
        return kSilentDb;
    return mSubmixVolume + mVolume + mFadeVolume;
}

// CueManager -----------------------------------------------------------------

CueManager::CueManager(CueBuilder builder, AssetRelease release) : mBuilder(builder), mRelease(release)
{
    for (Cue& cue : mCues)
        cue.mManager = this;
}

// Slots are released here, while the manager is still whole, because Release hands assets back
// through it. The cues' own destructors then find nothing left to give back.
CueManager::~CueManager()
{
    DestroyShufflePlaylists();
    for (int i = kSlots - 1; i >= 0; --i) {
        mCues[i].Release();
        mCues[i].mFlags |= Cue::kFlagFree;
    }
}

void CueManager::ReleaseAsset(void* asset) const
{
    if (mRelease)
        mRelease(asset);
}

Result CueManager::Create(uint32_t cueNameCrc, bool resolveNow, TonvelCueHandle* outHandle)
{
    Cue* slot = nullptr;
    for (Cue& cue : mCues)
        if (cue.IsFree()) {
            slot = &cue;
            break;
        }
    if (!slot) {
        if (outHandle)
            *outHandle = 0;
        ReportError(kErrNoFreeCue, "TonvelCue_Create");
        return kErrNoFreeCue;
    }
    // Serials run from 1 to 0xFFFF and skip 0, so a valid handle is at least 0x10000 and never 0.
    // A new serial makes handles to the slot's previous cue fail in Find.
    slot->mSerial = slot->mSerial == 0xFFFF ? 1 : uint16_t(slot->mSerial + 1);
    slot->Release();
    slot->mFlags &= uint16_t(~Cue::kFlagFree);
    slot->mCueNameCrc = cueNameCrc;
    const Result built = mBuilder ? mBuilder(*slot, cueNameCrc, resolveNow) : kOk;
    // A failed build may leave a partial tree or a held asset in the slot; Free clears both and
    // makes the slot available again.
    if (built != kOk) {
        Free(*slot);
        if (outHandle)
            *outHandle = 0;
        return built;
    }
    if (outHandle)
        *outHandle = HandleOf(*slot);
    return kOk;
}

TonvelCueHandle CueManager::HandleOf(const Cue& cue) const
{
    return TonvelCueHandle(&cue - mCues) | TonvelCueHandle(cue.mSerial) << 16;
}

// Handle 0x20003 means slot 3 with serial 2. It resolves only while that slot is in use and still
// carries serial 2.
Cue* CueManager::Find(TonvelCueHandle handle)
{
    if (handle < 0x10000u)
        return nullptr;
    const uint32_t index = handle & 0xFFFFu;
    if (index >= uint32_t(kSlots))
        return nullptr;
    Cue& cue = mCues[index];
    return !cue.IsFree() && cue.mSerial == (handle >> 16) ? &cue : nullptr;
}

// RemoveLRU comes first because Release wipes the queued flag it checks. The free flag is set
// last, so the slot can't be claimed before it is cleared.
void CueManager::Free(Cue& cue)
{
    RemoveLRU(cue);
    cue.Release();
    cue.mFlags |= Cue::kFlagFree;
}

int CueManager::GetLiveCount() const
{
    return int(std::count_if(std::begin(mCues), std::end(mCues), [](const Cue& c) { return !c.IsFree(); }));
}

bool CueManager::AdmitNewInstance(const Cue& cue)
{
    const auto* definition = static_cast<const DefTonvelCue*>(cue.GetDefinition());
    if (!definition)
        return true;
    // The probability is compared with a random byte: 255 always passes, while 127 passes for 0 to
    // 127, which is 128 of the 256 values.
    if (definition->playbackProbability < (RandomBits() & 0xFF))
        return false;
    if (!LimitCues(cue, true, definition->mMaxNumInstances, definition->mInstanceLimit))
        return false;
    const auto* leaf = static_cast<const SubmixLeaf*>(cue.GetSubmix());
    return !leaf || LimitCues(cue, false, leaf->GetMaxPlayingCues(), leaf->GetCueLimitMode());
}

// Only playing cues count, so paused ones take no place under the limit. Ties go to the lower
// slot, as the comparisons are strict. Since limit is above 0, reaching it means at least one cue
// was counted, so there is always one to stop.
bool CueManager::LimitCues(const Cue& cue, bool byDefinition, int32_t limit, int32_t mode)
{
    constexpr int32_t kUnlimited = 1, kRejectNew = 3, kStopSoftest = 4;
    if (limit <= 0 || mode == kUnlimited)
        return true;
    int32_t playing = 0;
    Cue* leastLeft = nullptr;
    Cue* softest = nullptr;
    float least = 0.0f, quietest = 0.0f;
    for (Cue& other : mCues) {
        if (other.IsFree() || &other == &cue || other.mState != Cue::kPlaying)
            continue;
        if (byDefinition ? other.mDefinition != cue.GetDefinition() : other.mSubmix != cue.GetSubmix())
            continue;
        ++playing;
        const float duration = other.mRoot ? other.mRoot->GetDuration() : 0.0f;
        const float left = duration == kEndless ? kEndless : duration - other.mTimer.GetTime();
        if (!leastLeft || left < least) {
            leastLeft = &other;
            least = left;
        }
        const float loudness = other.GetTotalVolume();
        if (!softest || loudness < quietest) {
            softest = &other;
            quietest = loudness;
        }
    }
    // At or above the limit, not only at it: a count that ever passed the
    // limit would otherwise never be held again.
    if (playing < limit)
        return true;
    if (mode == kRejectNew)
        return false;
    (mode == kStopSoftest ? softest : leastLeft)->Stop();
    return true;
}

// The indices wrap at 16. A 17th cue pushes out the oldest, which is taken off the ring, released
// and its slot freed, so handles to it stop resolving.
void CueManager::PushLRU(Cue& cue)
{
    if (cue.mFlags & Cue::kFlagQueuedLRU)
        return;
    cue.mFlags |= Cue::kFlagQueuedLRU;
    if (mLRUCount == kLRUCapacity) {
        Cue* oldest = mLRU[mLRUHead];
        mLRU[mLRUHead] = nullptr;
        mLRUHead = (mLRUHead + 1) % kLRUCapacity;
        --mLRUCount;
        oldest->mFlags &= uint16_t(~Cue::kFlagQueuedLRU);
        oldest->Release();
        oldest->mFlags |= Cue::kFlagFree;
    }
    mLRU[mLRUTail] = &cue;
    mLRUTail = (mLRUTail + 1) % kLRUCapacity;
    ++mLRUCount;
}

// Closes the gap by moving later entries one place towards the head, keeping their order. With
// entries at 14, 15, 0 and 1, removing the one at 15 moves 0 to 15 and 1 to 0, and the tail steps
// back from 2 to 1.
void CueManager::RemoveLRU(Cue& cue)
{
    if (mLRUCount == 0 || !(cue.mFlags & Cue::kFlagQueuedLRU))
        return;
    cue.mFlags &= uint16_t(~Cue::kFlagQueuedLRU);
    for (int i = 0; i < mLRUCount; ++i) {
        if (mLRU[(mLRUHead + i) % kLRUCapacity] != &cue)
            continue;
        for (int j = i; j + 1 < mLRUCount; ++j)
            mLRU[(mLRUHead + j) % kLRUCapacity] = mLRU[(mLRUHead + j + 1) % kLRUCapacity];
        --mLRUCount;
        if (mLRUCount == 0) {
            std::fill(std::begin(mLRU), std::end(mLRU), nullptr);
            mLRUHead = mLRUTail = 0;
        } else {
            mLRUTail = (mLRUTail + kLRUCapacity - 1) % kLRUCapacity;
            mLRU[mLRUTail] = nullptr;
        }
        return;
    }
}

void CueManager::Update()
{
    // A queued cue that was started again must leave the ring, or a later push could evict it
    // while it plays.
    for (int i = 0; i < mLRUCount;) {
        Cue* queued = mLRU[(mLRUHead + i) % kLRUCapacity];
        if (queued && queued->mState == Cue::kPlaying)
            RemoveLRU(*queued);   // the entries behind it move forward
        else
            ++i;
    }
    for (Cue& cue : mCues) {
        if (cue.IsFree())
            continue;
        // A cue that was never played, or whose start was refused, also counts as ended, so a
        // marked one is freed or queued at the next update. One that finishes in its own update
        // below is dealt with a frame later.
        const bool ended = cue.mState == Cue::kStopped || cue.mState == Cue::kFinished;
        if ((cue.mFlags & Cue::kFlagAutoDestroy) && ended) {
            Free(cue);
        } else if ((cue.mFlags & Cue::kFlagDestroyWhenLRU) && !(cue.mFlags & Cue::kFlagQueuedLRU) && ended) {
            // Stop turns finished into stopped before the cue is queued. It keeps its slot and
            // tree there, so its handle can still play it.
            cue.Stop();
            PushLRU(cue);
        } else {
            cue.Update();
        }
    }
}

// The ring is emptied in one go first, so that RemoveLRU inside Free returns at once instead of
// shifting entries for each cue. Shuffle playlists are left alone.
void CueManager::DestroyAll()
{
    std::fill(std::begin(mLRU), std::end(mLRU), nullptr);
    mLRUHead = mLRUTail = mLRUCount = 0;
    for (Cue& cue : mCues)
        if (!cue.IsFree()) {
            cue.mFlags &= uint16_t(~Cue::kFlagQueuedLRU);
            Free(cue);
        }
}

void CueManager::StopAll()
{
    for (Cue& cue : mCues)
        if (!cue.IsFree())
            cue.Stop();
}

// A failing cue does not keep the others from resuming. Resuming passes no instance limit, so more
// cues than a limit allows can end up playing.
Result CueManager::ResumeAll()
{
    Result last = kOk;
    for (Cue& cue : mCues)
        if (!cue.IsFree() && cue.mState == Cue::kPaused)
            if (const Result r = cue.Play(0.0f); r != kOk)
                last = r;
    return last;
}

// Slots are fixed, so the callback may stop or free cues during the walk; each slot's state is
// read when its turn comes.
void CueManager::ForEachPlaying(void* user, void (*callback)(void*, TonvelCueHandle))
{
    for (Cue& cue : mCues)
        if (!cue.IsFree() && cue.mState == Cue::kPlaying)
            callback(user, HandleOf(cue));
}

// Includes cues still playing while they fade towards a pause, so a cue can turn up in this walk
// and in ForEachPlaying.
void CueManager::ForEachPaused(void* user, void (*callback)(void*, TonvelCueHandle))
{
    for (Cue& cue : mCues)
        if (!cue.IsFree() && cue.EndsInPause())
            callback(user, HandleOf(cue));
}

// Playlists are matched by the addresses of definition and node and made on first request. They
// belong to the manager, not to a cue, so later cues of the same definition share them.
ShufflePlaylist* CueManager::GetShufflePlaylist(const void* cueDefinition, const void* node)
{
    for (ShufflePlaylist* playlist : mPlaylists)
        if (playlist->GetCueDefinition() == cueDefinition && playlist->GetNode() == node)
            return playlist;
    mPlaylists.push_back(new ShufflePlaylist(cueDefinition, node));
    return mPlaylists.back();
}

// Pointers handed out by GetShufflePlaylist are dead after this.
void CueManager::DestroyShufflePlaylists()
{
    for (ShufflePlaylist* playlist : mPlaylists)
        delete playlist;
    mPlaylists.clear();
}

} // namespace Tonvel
