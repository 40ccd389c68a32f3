/*
 * Turns calls made with a cue handle into operations on the live cue behind it, and fills a new
 * cue from its definition. Most operations pass through WithLiveCue, which takes the lock, checks
 * for start-up, finds the cue and then runs a small lambda on it. The plain queries look the cue
 * up themselves, because a stale handle is no error for them. InitFromCueDef takes no lock of its
 * own, and its steps depend on each other: the definition is pinned first, the select parameters
 * come before the tree, and automatic play comes last. In collect-only mode it stops early and
 * merely walks the nested definitions.
 */
#include "JovTech/System/Tonvel/TonvelCue.h"

#include "JovTech/System/Tonvel/Tonvel.h"
#include "JovTech/System/Tonvel/TonvelCueBuild.h"
#include "JovTech/System/Tonvel/TonvelDriver.h"
#include "JovTech/System/Tonvel/TonvelSoundBuffer.h"
#include "JovTech/System/Tonvel/TonvelDefinitions.h"
#include "JovTech/System/Tonvel/TonvelMixer.h"
#include "JovTech/System/Tonvel/TonvelTimer.h"

#include <algorithm>
#include <map>
#include <string>
#include <unordered_map>

namespace {

using Tonvel::AudioLock;
using Tonvel::Cue;
using Tonvel::Result;

// The live cue of a handle under the lock, or null with 41 reported under
// the operation's name.
Cue* LiveCue(TonvelCueHandle handle, const char* operation)
{
    Tonvel::CueManager* cues = Tonvel::GetCueManager();
    Cue* cue = cues ? cues->Find(handle) : nullptr;
    // A missing manager gives null without a report, so error 41 is reported only when there was a
    // manager to ask.
    if (cues && !cue)
        Tonvel::ReportError(Tonvel::kErrInvalidCue, operation);
    return cue;
}

// Runs op on the live cue of a handle: 0 before start-up, 41 for no live cue.
template <class Op>
Result WithLiveCue(TonvelCueHandle handle, const char* operation, Op op)
{
    // The lock is held until op returns, so no other thread that takes it can free the cue between
    // the lookup and its use. Some callers already hold the lock when they get here, so AudioLock
    // has to allow nesting on one thread.
    AudioLock lock;
    if (!Tonvel::IsInitialised())
        return Tonvel::kOk;
    Cue* cue = LiveCue(handle, operation);
    return cue ? op(*cue) : Tonvel::kErrInvalidCue;
}

} // namespace

namespace Tonvel {

namespace {

// Collect-only mode: every cue source's definition is looked up and let go
// again, so that the host gathers what the cue would need. The walk carries
// a depth, so definitions that name each other end with 54.
Result CollectCueSources(const DefTonvelCue& definition, int32_t depth)
{
    // A depth equal to kMaxTreeDepth is still walked; the next one down is refused.
    if (depth > kMaxTreeDepth) {
        ReportError(kErrTreeTooDeep, "InitFromCueDef");
        return kErrTreeTooDeep;
    }
    const HostCallbacks& host = GetDriver()->GetCallbacks();
    for (uint32_t i = 0; i < definition.mCueSourcesCount && definition.mCueSources; ++i) {
        const void* found = nullptr;
        void* asset = nullptr;
        // A source that can't be found is skipped here, since the purpose is to ask for as many
        // definitions as possible. The asset may be set even when no definition was found, so it
        // is released on this path too.
        if (!host.cueDefLookup || !host.cueDefLookup(definition.mCueSources[i].mCue, &found, &asset) || !found) {
            if (asset && host.assetRelease)
                host.assetRelease(asset);
            continue;
        }
        // The nested definition is read during the whole recursive call, so its asset is released
        // only after that call, and before an error is passed on. A definition named by two
        // sources is looked up twice.
        const Result r = CollectCueSources(*static_cast<const DefTonvelCue*>(found), depth + 1);
        if (asset && host.assetRelease)
            host.assetRelease(asset);
        if (r != kOk)
            return r;
    }
    return kOk;
}

} // namespace

Result InitFromCueDef(Cue& cue, uint32_t cueNameCrc, bool resolveNow)
{
    Driver* driver = GetDriver();
    const HostCallbacks& host = driver->GetCallbacks();
    const void* found = nullptr;
    void* asset = nullptr;
    if (!host.cueDefLookup || !host.cueDefLookup(cueNameCrc, &found, &asset) || !found) {
        if (asset && host.assetRelease)
            host.assetRelease(asset);
        ReportError(kErrCueDefNotFound, "CreateCueDef");
        return kErrCueDefNotFound;
    }
    cue.SetDefinition(found, asset);   // a failure below frees the slot, which lets the definition go
    const auto* definition = static_cast<const DefTonvelCue*>(found);
    // This return comes before the submix, the tree and the distances are set, so a collected cue
    // can't play. TonvelCue_Create frees it again straight away.
    if (driver->IsCollectOnly())
        return CollectCueSources(*definition, 0);

    Mixer& mixer = Mixer::Get();
    // A name the mixer does not know ends up null just like a missing name, so both take the same
    // fallbacks.
    MixNode* submix = definition->mSubmix ? mixer.FindSubmixLeaf(definition->mSubmix) : nullptr;
    if (!submix)
        submix = mixer.FindSubmixLeaf("Default");
    if (!submix)
        submix = mixer.FindSubmixLeaf("Sfx");
    if (!submix) {
        ReportError(kErrNoSubmix, "InitFromCueDef");
        return kErrNoSubmix;
    }
    cue.SetSubmix(submix);
    cue.Set3D(definition->threeDFlag != 0);
    cue.SetDopplerFactor(definition->mDoppler);
    if (definition->mNodesCount == 0 || !definition->mNodes) {
        ReportError(kErrNoRootNode, "InitFromCueDef");
        return kErrNoRootNode;
    }
    // The select nodes fetch their parameter from the cue while the tree is being built, so the
    // parameters must be added before the traversal, in the order of the definition.
    for (uint32_t i = 0; i < definition->mSelectsCount && definition->mSelects; ++i)
        cue.AddSelectParameter(new SelectParameter(uintptr_t(definition->mSelects[i].mType),
                                                   uintptr_t(definition->mSelects[i].mBlock), host.selectValueProvider, nullptr));
    cue.SetCueType(definition->mCueType);
    // This is the cue's own list, taken by reference: the traversal appends to it directly.
    std::vector<SoundBuffer*>& buffers = cue.SoundBuffers();
    // Only a size hint: 3 samples and 1 cue source reserve 20 places. Samples inside nested cues
    // are not counted, and the list may grow past the hint.
    buffers.reserve(definition->mSamplesCount + definition->mCueSourcesCount + 16);
    BuildFlags flags;
    flags.resolveNow = resolveNow;
    IPlayable* root = nullptr;
    if (const Result r = TraverseDefNodeRecursive(cue, 0, 0, *definition, definition->mNodes[definition->mNodesCount - 1],
                                                  submix, flags, &root, buffers, nullptr);
        r != kOk) {
        // A failed traversal has already destroyed the buffers it made, so the list is emptied to
        // leave the cue no pointers to them.
        IPlayable::Destroy(root);
        buffers.clear();
        return r;
    }
    cue.SetRoot(root);
    // The distances go into the cue first, because the loop reads them back from it for each
    // buffer's curve.
    if (cue.Is3D()) {
        cue.Set3DDistances(definition->minDistance, definition->maxDistance);
        // A buffer that refuses the curve ends the loop but not the build: the remaining buffers
        // are left without the call, and the cue is still created.
        for (SoundBuffer* buffer : buffers)
            if (buffer->Set3DAttenuationCurve(cue.GetMinDistance(), cue.GetMaxDistance()) != kOk)
                break;
    }
    // Playing needs the root, the submix and the distances, so it waits until all are set. Its
    // result is dropped, and a cue that fails to start still counts as created.
    if (definition->autoPlayFlag)
        cue.Play(0.0f);
    return kOk;
}

} // namespace Tonvel

namespace Morvek {

namespace {

// Copies the cue's state by value, so the view can be kept after the lock is released, though the
// caller must hold the lock while it is made. A paused cue shows paused and not playing; a cue in
// neither of those two states shows both as false.
TonvelCueState ViewOfCue(const Cue* cue)
{
    TonvelCueState s;
    s.cueCrc = cue->GetCueNameCrc();
    s.playing = cue->GetState() == Cue::kPlaying;
    s.paused = cue->GetState() == Cue::kPaused;
    s.threeD = cue->Is3D();
    s.autoDestroy = (cue->GetFlags() & Cue::kFlagAutoDestroy) != 0;
    s.destroyWhenLRU = (cue->GetFlags() & Cue::kFlagDestroyWhenLRU) != 0;
    s.volume = cue->GetVolume();
    s.fadeVolume = cue->GetFadeVolume();
    s.fading = cue->GetFade() != nullptr;
    std::copy(cue->GetPosition(), cue->GetPosition() + 3, s.position);
    std::copy(cue->GetVelocity(), cue->GetVelocity() + 3, s.velocity);
    s.minDistance = cue->GetMinDistance();
    s.maxDistance = cue->GetMaxDistance();
    return s;
}

} // namespace

bool TonvelCueGetState(TonvelCueHandle handle, TonvelCueState* out)
{
    AudioLock lock;
    Tonvel::CueManager* cues = Tonvel::GetCueManager();
    const Cue* cue = cues ? cues->Find(handle) : nullptr;
    if (!cue)
        return false;
    // A null out is allowed, and turns the call into a plain test of the handle. When the answer
    // is false, out is left as it was.
    if (out)
        *out = ViewOfCue(cue);
    return true;
}

void TonvelForEachLiveCue(const std::function<void(TonvelCueHandle, const TonvelCueState&)>& callback)
{
    AudioLock lock;
    Tonvel::CueManager* cues = Tonvel::GetCueManager();
    if (!cues)
        return;
    // The view passed to the callback is a temporary, so a callback that wants to keep it must
    // copy it.
    cues->ForEachLive([&](const Cue& cue) { callback(cues->HandleOf(cue), ViewOfCue(&cue)); });
}

uint32_t TonvelLiveCueCount()
{
    AudioLock lock;
    Tonvel::CueManager* cues = Tonvel::GetCueManager();
    return cues ? uint32_t(cues->GetLiveCount()) : 0u;
}

uint32_t TonvelLastMixerPresetCrc()
{
    AudioLock lock;
    return Tonvel::IsInitialised() ? Tonvel::Mixer::Get().GetActivePreset() : 0u;
}

float TonvelLastMixerPresetFade()
{
    AudioLock lock;
    return Tonvel::IsInitialised() ? Tonvel::Mixer::Get().GetActivePresetFade() : 0.0f;
}

float TonvelGetUserGain(const char* name)
{
    AudioLock lock;
    const Tonvel::SubmixLeaf* leaf = Tonvel::IsInitialised() ? Tonvel::Mixer::Get().FindSubmixLeaf(name) : nullptr;
    // A result of 0 can mean a leaf at 0 dB, an unknown name or a library not yet started; the
    // caller can't tell these apart.
    return leaf ? leaf->GetUserGain() : 0.0f;
}

} // namespace Morvek

// Success does not promise a cue: before start-up and in collect-only mode the result is 0 and so
// is the handle. A caller must therefore test the handle as well as the result. The label is not
// used.
Tonvel::Result TonvelCue_Create(const char*, uint32_t cueNameCrc, bool resolveNow, TonvelCueHandle* outHandle)
{
    AudioLock lock;
    if (!Tonvel::IsInitialised()) {
        if (outHandle)
            *outHandle = 0;   // a caller's stale handle never survives a refused creation
        return Tonvel::kOk;
    }
    Tonvel::CueManager* cues = Tonvel::GetCueManager();
    TonvelCueHandle handle = 0;
    const Result r = cues->Create(cueNameCrc, resolveNow, &handle);
    // A collected cue has done its work once its definitions have been looked up, so its slot is
    // given back at once and the caller gets no handle to it.
    if (r == Tonvel::kOk && handle != 0 && Tonvel::GetDriver()->IsCollectOnly()) {
        cues->Free(*cues->Find(handle));
        handle = 0;
    }
    // Written on failure as well, so the caller's variable never keeps the value it had before the
    // call.
    if (outHandle)
        *outHandle = handle;
    return r;
}

// Frees the cue without reporting anything when the handle is stale, so destroying the same handle
// twice is no error.
void TonvelCue_Destroy(TonvelCueHandle handle)
{
    AudioLock lock;
    Tonvel::CueManager* cues = Tonvel::GetCueManager();
    if (Cue* cue = cues ? cues->Find(handle) : nullptr)
        cues->Free(*cue);
}

bool TonvelCue_IsValid(TonvelCueHandle handle)
{
    AudioLock lock;
    Tonvel::CueManager* cues = Tonvel::GetCueManager();
    return cues && cues->Find(handle);
}

Tonvel::Result TonvelCue_IsPlaying(TonvelCueHandle handle, bool* playing)
{
    AudioLock lock;
    Tonvel::CueManager* cues = Tonvel::GetCueManager();
    const Cue* cue = cues ? cues->Find(handle) : nullptr;
    // The handle is tested before the pointer, so a null pointer is an error only when the cue is
    // live.
    if (!cue) {
        if (playing)
            *playing = false;
        return Tonvel::kOk;
    }
    if (!playing) {
        Tonvel::ReportError(Tonvel::kErrNullArgument, "TonvelCue_IsPlaying");
        return Tonvel::kErrNullArgument;
    }
    *playing = cue->GetState() == Cue::kPlaying;
    return Tonvel::kOk;
}

Tonvel::Result TonvelCue_Play(TonvelCueHandle handle)
{
    return WithLiveCue(handle, "TonvelCue_Play", [](Cue& cue) {
        // Collect-only mode has no built cue to start, so the call succeeds without playing.
        return Tonvel::GetDriver()->IsCollectOnly() ? Tonvel::kOk : cue.Play(0.0f);
    });
}

Tonvel::Result TonvelCue_AutoPlay(const char*, TonvelCueHandle handle)
{
    return WithLiveCue(handle, "TonvelCue_AutoPlay", [](Cue& cue) {
        // The mark is set before playing starts, so it is already in place however soon the cue
        // ends.
        cue.MarkAutoDestroy();
        return Tonvel::GetDriver()->IsCollectOnly() ? Tonvel::kOk : cue.Play(0.0f);
    });
}

Tonvel::Result TonvelCue_Stop(TonvelCueHandle handle)
{
    return WithLiveCue(handle, "TonvelCue_Stop", [](Cue& cue) {
        cue.Stop();
        return Tonvel::kOk;
    });
}

Tonvel::Result TonvelCue_Pause(TonvelCueHandle handle)
{
    return WithLiveCue(handle, "TonvelCue_Pause", [](Cue& cue) {
        cue.Pause();
        return Tonvel::kOk;
    });
}

Tonvel::Result TonvelCue_FinishSequenceOrStop(TonvelCueHandle handle)
{
    return WithLiveCue(handle, "TonvelCue_FinishSequenceOrStop", [](Cue& cue) {
        cue.FinishSequenceOrStop();
        return Tonvel::kOk;
    });
}

Tonvel::Result TonvelCue_PrerollAllStreams(TonvelCueHandle handle)
{
    return WithLiveCue(handle, "TonvelCue_PrerollAllStreams", [](Cue& cue) { return cue.PrerollAllStreams(); });
}

Tonvel::Result TonvelCue_DestroyWhenLRU(TonvelCueHandle handle)
{
    return WithLiveCue(handle, "TonvelCue_DestroyWhenLRU", [](Cue& cue) {
        cue.MarkDestroyWhenLRU();
        return Tonvel::kOk;
    });
}

Tonvel::Result TonvelCue_SetVolume(TonvelCueHandle handle, float db)
{
    return WithLiveCue(handle, "TonvelCue_SetVolume", [db](Cue& cue) {
        cue.SetVolume(db);
        return Tonvel::kOk;
    });
}

Tonvel::Result TonvelCue_SetFadeVolume(TonvelCueHandle handle, float db)
{
    return WithLiveCue(handle, "TonvelCue_SetFadeVolume", [db](Cue& cue) {
        cue.SetFadeVolume(db);
        return Tonvel::kOk;
    });
}

Tonvel::Result TonvelCue_Fade(TonvelCueHandle handle, float targetDb, float duration, int afterFade, int envelopeType,
                              int envelopeKnee)
{
    AudioLock lock;
    if (!Tonvel::IsInitialised())
        return Tonvel::kOk;
    // The arguments are checked before the handle, so a bad value is reported as out of range even
    // for a stale handle. The start-up check stands ahead of both, which keeps the answer at 0
    // before start-up.
    if (afterFade > Tonvel::kFadePause || envelopeType > Tonvel::kEnvelopeExponential ||
        envelopeKnee > Tonvel::kKneeConcaveThree) {
        Tonvel::ReportError(Tonvel::kErrOutOfRange, "TonvelCue_Fade");
        return Tonvel::kErrOutOfRange;
    }
    return WithLiveCue(handle, "TonvelCue_Fade", [&](Cue& cue) {
        return cue.StartFade(targetDb, duration, afterFade, envelopeType, envelopeKnee);
    });
}

Tonvel::Result TonvelCue_Set3DPosition(TonvelCueHandle handle, float x, float y, float z)
{
    return WithLiveCue(handle, "TonvelCue_Set3DPosition", [=](Cue& cue) { return cue.Set3DPosition(x, y, z); });
}

Tonvel::Result TonvelCue_Set3DVelocity(TonvelCueHandle handle, float x, float y, float z)
{
    return WithLiveCue(handle, "TonvelCue_Set3DVelocity", [=](Cue& cue) { return cue.Set3DVelocity(x, y, z); });
}

Tonvel::Result TonvelCue_Set3DPositionAndVelocity(TonvelCueHandle handle, float px, float py, float pz, float vx, float vy,
                                                  float vz)
{
    // Both values change under one hold of the lock, so another thread that takes the lock can't
    // see the new position with the old velocity.
    return WithLiveCue(handle, "TonvelCue_Set3DPositionAndVelocity", [=](Cue& cue) {
        const float position[3] = {px, py, pz};
        const float velocity[3] = {vx, vy, vz};
        return cue.Set3DPositionAndVelocity(position, velocity);
    });
}

Tonvel::Result TonvelCue_Set3DMinDistance(TonvelCueHandle handle, float distance)
{
    return WithLiveCue(handle, "TonvelCue_Set3DMinDistance", [=](Cue& cue) { return cue.Set3DMinDistance(distance); });
}

Tonvel::Result TonvelCue_Set3DMaxDistance(TonvelCueHandle handle, float distance)
{
    return WithLiveCue(handle, "TonvelCue_Set3DMaxDistance", [=](Cue& cue) { return cue.Set3DMaxDistance(distance); });
}

Tonvel::Result TonvelCue_Is3D(TonvelCueHandle handle, bool* threeD)
{
    AudioLock lock;
    // The pointer is tested first, before start-up and the handle, so that false can be written in
    // advance. A stale handle then leaves false behind along with its error.
    if (!threeD) {
        Tonvel::ReportError(Tonvel::kErrNullArgument, "TonvelCue_Is3D");
        return Tonvel::kErrNullArgument;
    }
    *threeD = false;
    return WithLiveCue(handle, "TonvelCue_Is3D", [threeD](Cue& cue) {
        *threeD = cue.Is3D();
        return Tonvel::kOk;
    });
}

Tonvel::Result TonvelCue_GetIsLoop(TonvelCueHandle handle, bool* loop)
{
    AudioLock lock;
    if (loop)
        *loop = false;
    // The null test sits inside the lambda, so a stale handle is reported ahead of a null pointer.
    // A cue without a root counts as not looping.
    return WithLiveCue(handle, "TonvelCue_GetIsLoop", [loop](Cue& cue) {
        if (!loop) {
            Tonvel::ReportError(Tonvel::kErrNullArgument, "TonvelCue_GetIsLoop");
            return Tonvel::kErrNullArgument;
        }
        *loop = cue.GetRoot() && cue.GetRoot()->IsLoop();
        return Tonvel::kOk;
    });
}

Tonvel::Result TonvelCue_GetDuration(TonvelCueHandle handle, float* seconds)
{
    // The output is written only for a live cue. Before start-up, or with a stale handle, the
    // caller's variable keeps its old value, so it should be set beforehand.
    return WithLiveCue(handle, "TonvelCue_GetDuration", [seconds](Cue& cue) {
        if (!seconds) {
            Tonvel::ReportError(Tonvel::kErrNullArgument, "TonvelCue_GetDuration");
            return Tonvel::kErrNullArgument;
        }
        *seconds = cue.GetRoot() ? cue.GetRoot()->GetDuration() : 0.0f;
        return Tonvel::kOk;
    });
}
