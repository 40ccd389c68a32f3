/*
 * Runs cue instances for game events through two pools of hooks. AcquireHook picks a general hook
 * in a category, binds the cue and creates its instance, leaving the start to Play; a handle hook
 * comes from AllocateHandleHook and is reached again through GetHook. Within a hook the order is
 * SetCueDef, CreateCue, Play: binding pins the catalog asset, and Stop or Reset lets it go. Update
 * has to run each frame, because deferred stops, reuse protection and limiter levels run down
 * there. Admit works on a level per category and touches no hook.
 */
#include "JovTech/System/Tonvel/CueHookManager.h"

#include "JovTech/System/Tonvel/Tonvel.h"
#include "JovTech/System/Tonvel/TonvelCueBuild.h"
#include "JovTech/System/Tonvel/TonvelDefinitions.h"
#include "JovTech/System/Tonvel/TonvelCueManager.h"

#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalogItem.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"

#include <algorithm>

namespace Morvek {

CueHookManager* gpCueHookManager = nullptr;

namespace {

bool AudioOn() { return TonvelIsStarted(); }

// The hook's definition, as the catalog holds it loaded.
const DefTonvelCue* DefinitionOf(const CueHook& hook) { return Tonvel::CueDefinitionOfName(hook.cueDef); }

bool (*gCueHookEye)(VintraMath::Vec4& out) = nullptr;
CueStartListener gCueStartListener = nullptr;

// From the camera's eye when the game installed one and has a camera, else
// from the listener.
float EyeDistanceSqr(const VintraMath::Vec4& position)
{
    VintraMath::Vec4 eye;
    // The installed function's result decides: on false, whatever it left in eye is overwritten
    // with the listener's position.
    if (!gCueHookEye || !gCueHookEye(eye)) {
        const TonvelListener& listener = TonvelGetListener();
        eye = VintraMath::Vec4(listener.position[0], listener.position[1], listener.position[2]);
    }
    const float dx = position.x - eye.x;
    const float dy = position.y - eye.y;
    const float dz = position.z - eye.z;
    // Left squared to spare the root, so callers compare it with range * range.
    return dx * dx + dy * dy + dz * dz;
}

} // namespace

void SetCueHookEye(bool (*eye)(VintraMath::Vec4& out)) { gCueHookEye = eye; }
void SetCueStartListener(CueStartListener listener) { gCueStartListener = listener; }

void NotifyCueStarted(uint32_t cueDef, const VintraMath::Vec4* position)
{
    if (gCueStartListener)
        gCueStartListener(cueDef, position);
}

CueHookServices& GetCueHookServices()
{
    // Constructed on the first call, so start-up code can bind the services whatever the order in
    // which globals are initialised.
    static CueHookServices services;
    return services;
}

std::span<const jov::ServiceSlot> CueHookServices::Slots()
{
    static const jov::ServiceSlot kSlots[] = {JOV_SERVICE_SLOT(CueHookServices, isCueDefLooping),
                                              JOV_SERVICE_SLOT(CueHookServices, cueDefChannelCount)};
    return kSlots;
}

namespace {

bool CueDefLoops(const DefTonvelCue* definition)
{
    if (!definition)
        return false;
    const CueHookServices& services = GetCueHookServices();
    return services.isCueDefLooping ? services.isCueDefLooping(definition) : TonvelCueDefHasLoop(definition);
}

} // namespace

// CueHook

CueHook::~CueHook() { ReleaseDefinition(); }

// The pin is kept by name, not by catalog item: a level pack that closes
// takes its items with it, and a hook never touches one that has gone.
void CueHook::PinDefinition()
{
    if (pinnedCue != 0 || cueDef == 0 || !AudioOn())
        return;
    AssetCatalogItem* item = AssetCatalog::FindItem(cueDef, ASSET_TYPE_CUE);
    // A failure asset is not pinned. pinnedCue is set only once the lock has succeeded, so
    // ReleaseDefinition gives back exactly the locks taken here.
    if (!item || item->HasFlag(kAssetItemFailureAsset) || !AssetCatalog::LockAssetInternal(item, false))
        return;
    pinnedCue = cueDef;
}

void CueHook::ReleaseDefinition()
{
    // Doesn't ask whether audio is on: a lock taken while it ran must be returned after it has
    // stopped too.
    if (pinnedCue == 0)
        return;
    AssetCatalog::UnlockAsset(pinnedCue, ASSET_TYPE_CUE);
    pinnedCue = 0;
}

void CueHook::Reset()
{
    // Has to come first, while pinnedCue still names the locked asset. The instance is only
    // forgotten here, not destroyed; callers that want it gone call Stop(true) before. Mode and
    // priority are left as they are.
    ReleaseDefinition();
    cueDef = 0;
    cue = 0;
    volume = 0.0f;
    state = kCueHookEmpty;
    flags = 0;
    stopCountdown = 0;
    pending = false;
    creationFailed = false;
    culled = false;
}

void CueHook::SetCueDef(uint32_t cueCrc)
{
    // Binding the same name again keeps the lock, so the asset is not let go and locked anew in
    // between.
    if (cueCrc != pinnedCue)
        ReleaseDefinition();
    cueDef = cueCrc;
    if (cue == 0)
        state = cueCrc != 0 ? kCueHookBound : kCueHookEmpty;
    PinDefinition();
}

void CueHook::CreateCue()
{
    // creationFailed makes a failure stick: later calls return at once instead of trying the same
    // cue on each play, until Reset clears the flag.
    if (!AudioOn() || creationFailed)
        return;
    cue = 0;
    if (TonvelCue_Create(nullptr, cueDef, false, &cue) != 0 || cue == 0) {
        cue = 0;
        creationFailed = true;
        state = kCueHookCreationFailed;
        return;
    }
    state = kCueHookCreated;
    TonvelCue_SetVolume(cue, volume);
    if (mode == kCueHookRestartPlay)
        TonvelCue_DestroyWhenLRU(cue);
}

void CueHook::Play(const VintraMath::Vec4* position, bool cull)
{
    if (!AudioOn())
        return;
    if (creationFailed) {
        // AllocateHandleHook counts a pending hook as busy, so a hook that can't play must drop
        // the flag or it would look occupied.
        pending = false;
        return;
    }
    if (cull && position) {
        // Stop releases the lock but keeps cueDef, so a hook played again may have to pin its
        // asset before the definition is read.
        PinDefinition();
        const DefTonvelCue* definition = DefinitionOf(*this);
        const float range = definition && definition->maxDistance > 0.0f ? definition->maxDistance : kCueDefaultMaxDistance;
        // Without a definition the priority test is passed over and the default range applies. For
        // example, with maxDistance 0 the range is 30, and a cue 40 away gives 1600 > 900 and is
        // dropped.
        if ((!definition || definition->mPriority < kCueCullPriority) && EyeDistanceSqr(*position) > range * range) {
            Stop(true);
            // Clears cueDef as well, so a culled hook must be bound again before it can play.
            Reset();
            return;
        }
    }
    if (!IsLive())
        CreateCue();
    if (IsLive()) {
        // SetVolume only stores the value, so a live instance receives it here. The fade volume
        // goes back to 0 because an earlier fade may have left the instance silent.
        TonvelCue_SetVolume(cue, volume);
        TonvelCue_SetFadeVolume(cue, 0.0f);
        if (position)
            TonvelCue_Set3DPosition(cue, position->x, position->y, position->z);
        Tonvel::Result started = Tonvel::kOk;
        switch (mode) {
        // Stopping first makes a cue that is still playing start over from its beginning.
        case kCueHookRestartPlay: TonvelCue_Stop(cue); started = TonvelCue_Play(cue); break;
        case kCueHookPlainPlay: started = TonvelCue_Play(cue); break;
        default: started = TonvelCue_AutoPlay(nullptr, cue); break;
        }
        if (started == Tonvel::kOk && gCueStartListener)
            gCueStartListener(cueDef, position);
    }
    pending = false;
}

void CueHook::PlayWithFadeIn(const VintraMath::Vec4* position, float v, float time, int envelopeType, int knee)
{
    if (!AudioOn())
        return;
    if (!IsLive())
        CreateCue();
    Play(position, true);
    // Play may have culled the cue and reset the hook, or no instance could be made; then there is
    // nothing to fade.
    if (!IsLive())
        return;
    // Must follow Play, which sets the fade volume to 0 and would undo a silent start set before
    // it.
    TonvelCue_SetFadeVolume(cue, kTonvelSilentDb);
    volume = v;
    TonvelCue_SetVolume(cue, v);
    TonvelCue_Fade(cue, 0.0f, time, kTonvelAfterFadeKeepPlaying, envelopeType, knee);
}

void CueHook::Stop(bool destroy)
{
    ReleaseDefinition();
    DestroyCue(destroy);
}

void CueHook::Move(CueHook& source)
{
    // Moving a hook onto itself would destroy its own cue in the Stop below.
    if (&source == this)
        return;
    Stop(true);
    Reset();
    cueDef = source.cueDef;
    cue = source.cue;
    volume = source.volume;
    state = source.state;
    flags = source.flags;
    priority = source.priority;
    mode = source.mode;
    stopCountdown = source.stopCountdown;
    pending = source.pending;
    creationFailed = source.creationFailed;
    culled = source.culled;
    pinnedCue = source.pinnedCue;  // the lock moves with the cue
    // Cleared before the source is reset, or its Reset would release the lock this hook has just
    // taken over. Reset doesn't destroy the instance, so the cue keeps playing under its new
    // owner.
    source.pinnedCue = 0;
    source.Reset();
}

void CueHook::DestroyCue(bool destroy)
{
    // The handle may outlive its instance, since an auto-played one destroys itself at its end;
    // hence the validity test. With destroy false the instance is left running and only the handle
    // is dropped.
    if (cue != 0 && destroy && AudioOn() && TonvelCue_IsValid(cue))
        TonvelCue_Destroy(cue);
    cue = 0;
    state = cueDef != 0 ? kCueHookBound : kCueHookEmpty;
}

void CueHook::FadeOut(float time, int envelopeType, int knee)
{
    if (IsPlaying()) {
        // While the fade runs, the hook keeps its handle and its asset lock; the cue layer stops
        // the cue at the end, and the hook stays bound until it is stopped, reset or reused.
        TonvelCue_Fade(cue, kTonvelSilentDb, time, kTonvelAfterFadeStop, envelopeType, knee);
        return;
    }
    Stop(true);
    Reset();
}

bool CueHook::IsLive() const { return cue != 0 && TonvelCue_IsValid(cue); }

bool CueHook::IsPlaying() const
{
    bool playing = false;
    return cue != 0 && TonvelCue_IsPlaying(cue, &playing) == 0 && playing;
}

bool CueHook::IsFinished() const
{
    bool playing = false;
    // A hook whose instance is gone is not finished: AcquireHook relies on this to reuse only
    // hooks with an instance that can be played again.
    return IsLive() && TonvelCue_IsPlaying(cue, &playing) == 0 && !playing;
}

bool CueHook::IsThreeD() const
{
    TonvelCueState live;
    if (cue != 0 && TonvelCueGetState(cue, &live))
        return live.threeD;
    const DefTonvelCue* definition = DefinitionOf(*this);
    return definition && definition->threeDFlag != 0;
}

bool CueHook::IsBeyondMaxDistance(float distance) const
{
    TonvelCueState live;
    float range = 0.0f;
    if (cue != 0 && TonvelCueGetState(cue, &live) && live.threeD)
        range = live.maxDistance;
    else if (const DefTonvelCue* definition = DefinitionOf(*this))
        range = definition->maxDistance;
    // A range at the cue layer's floor is one no definition gave.
    return distance > (range > Tonvel::Cue::kDefaultMaxDistance ? range : kCueDefaultMaxDistance);
}

bool CueHook::UsesStream() const { return CueDefUsesStream(DefinitionOf(*this)); }

bool CueHook::IsLooping() const { return CueDefLoops(DefinitionOf(*this)); }

uint32_t CueHook::GetNumChannels() const
{
    const DefTonvelCue* definition = AudioOn() ? DefinitionOf(*this) : nullptr;
    if (!definition)
        return 0;
    const CueHookServices& services = GetCueHookServices();
    return services.cueDefChannelCount ? services.cueDefChannelCount(definition) : 1u;
}

float CueHook::GetDuration() const
{
    float seconds = 0.0f;
    return cue != 0 && TonvelCue_GetDuration(cue, &seconds) == 0 ? seconds : 0.0f;
}

bool CueHook::Preroll()
{
    if (!IsLive())
        CreateCue();
    return IsLive() && TonvelCue_PrerollAllStreams(cue) == 0;
}

void CueHook::FinishSequenceOrStop()
{
    if (IsLive())
        TonvelCue_FinishSequenceOrStop(cue);
}

void CueHook::TickStopCountdown()
{
    if (stopCountdown == 0)
        return;
    // A countdown of 5 goes 4, 3, 2, 1, 0 and finishes the cue on the fifth tick. At 0 no
    // countdown is running.
    if (--stopCountdown == 0)
        FinishSequenceOrStop();
}

// CueHookManager

CueHookManager::CueHookManager()
{
    // Serials begin at 1 and never become 0, so even hook 0 gets a handle different from 0, the
    // value for "none".
    std::fill(std::begin(mSerials), std::end(mSerials), uint16_t(1));
    for (CueHook& hook : mGeneral)
        hook.SetMode(kCueHookPlainPlay);
}

CueHookManager::~CueHookManager()
{
    // The hooks' own destructors only release the assets, so the instances have to be destroyed
    // here.
    for (CueHook& hook : mGeneral) {
        hook.Stop(true);
        hook.Reset();
    }
    for (CueHook& hook : mHooks)
        hook.Stop(true);
}

void CueHookManager::ResetAll()
{
    for (uint32_t i = 0; i < kGeneralHooks; ++i) {
        mGeneral[i].Stop(true);
        mGeneral[i].Reset();
        mStamps[i] = 0;
        mProtection[i] = 0;
    }
    for (uint32_t i = 0; i < kHandleHooks; ++i) {
        mHooks[i].Stop(true);
        mHooks[i].Reset();
        // Reset leaves the priority alone, so it is cleared here together with the copy that
        // AllocateHandleHook compares.
        mHooks[i].priority = 0;
        mPriorities[i] = 0;
        mSerials[i] = 1;
    }
}

void CueHookManager::Update(float dt)
{
    for (Category& c : mCategories)
        c.level *= c.decayTime > 0.0f ? std::max(0.0f, 1.0f - dt / c.decayTime) : 0.0f;
    for (uint32_t i = 0; i < kGeneralHooks; ++i) {
        mGeneral[i].TickStopCountdown();
        if (mProtection[i] > 0)
            --mProtection[i];
    }
    for (CueHook& hook : mHooks)
        hook.TickStopCountdown();
}

CueHook* CueHookManager::AcquireHook(int category, uint32_t cueCrc, bool* reused)
{
    if (reused)
        *reused = false;
    if (!AudioOn() || category < 0 || category >= kCategories)
        return nullptr;
    const Category& c = mCategories[category];
    ++mUseCounter;
    // The first hook is the fallback; a looping one there counts as the
    // newest, so an older hook that does not loop is taken before it.
    uint32_t candidate = c.first;
    uint32_t candidateStamp = mGeneral[c.first].IsLooping() && mStamps[c.first] != 0 ? UINT32_MAX : mStamps[c.first];
    // Goes on after a silent hook is found, because a later one may still hold the same cue for
    // reuse. A candidateStamp of 0 means the choice is settled. If all play without looping and
    // the stamps are 7, 4 and 9, the second hook is taken; if all loop, the first one is.
    for (uint32_t i = c.first; i < c.first + c.count; ++i) {
        CueHook& hook = mGeneral[i];
        if (mProtection[i] == 0 && cueCrc != 0 && hook.cueDef == cueCrc && (hook.IsFinished() || hook.stopCountdown != 0)) {
            // Cancels the deferred stop, which would otherwise end the cue for its new user a few
            // frames later.
            hook.stopCountdown = 0;
            mStamps[i] = mUseCounter;
            mProtection[i] = kProtectionFrames;
            if (reused)
                *reused = true;
            return &hook;
        }
        if (candidateStamp == 0)
            continue;  // a silent hook is already chosen
        if (mStamps[i] < candidateStamp && !hook.IsLooping()) {
            candidate = i;
            candidateStamp = mStamps[i];
        }
        if (!hook.IsPlaying()) {
            candidate = i;
            candidateStamp = 0;
        }
    }
    CueHook& hook = mGeneral[candidate];
    mStamps[candidate] = mUseCounter;
    mProtection[candidate] = kProtectionFrames;
    hook.Stop(true);
    // Clears creationFailed, without which CreateCue would refuse the new cue. Binding follows,
    // since CreateCue works from cueDef. If creation fails the hook is still returned, with cue 0.
    hook.Reset();
    hook.SetCueDef(cueCrc);
    hook.CreateCue();
    return &hook;
}

TonvelCueHandle CueHookManager::AcquireHookCulled(int category, uint32_t cueCrc, bool* reused, bool* culled,
                                                  const DefTonvelCue* definition, const VintraMath::Vec4& position)
{
    if (reused)
        *reused = false;
    if (culled)
        *culled = false;
    if (!AudioOn())
        return 0;
    // Without a definition given, the cue's is held (and read in when the
    // catalog has not yet) while it decides.
    AssetCatalogItem* item = nullptr;
    if (!definition && cueCrc != 0 && AssetCatalog::FindItem(cueCrc, ASSET_TYPE_CUE))
        definition = AutoLockDefAsset::LockHeld<DefTonvelCue>(cueCrc, ASSET_TYPE_CUE, &item);
    const bool atOrigin = position.x == 0.0f && position.y == 0.0f && position.z == 0.0f;
    // All the conditions must hold, so one-shot, 2-D and high-priority cues go on to AcquireHook.
    // For a loop with maxDistance 20 heard from 25 away, 625 > 400 culls it before any hook is
    // disturbed.
    if (definition && definition->mPriority < kCueCullPriority && definition->threeDFlag != 0 &&
        CueDefLoops(definition) && !atOrigin &&
        EyeDistanceSqr(position) > definition->maxDistance * definition->maxDistance) {
        if (culled)
            *culled = true;
        if (item)
            AssetCatalog::UnlockAsset(item);
        return 0;
    }
    CueHook* hook = AcquireHook(category, cueCrc, reused);
    // Released only now, after AcquireHook has let the hook pin the asset for itself. item stays
    // null when the caller gave the definition, and then there is no lock to return.
    if (item)
        AssetCatalog::UnlockAsset(item);
    return hook ? hook->cue : 0;
}

void CueHookManager::FinishOrStopCue(TonvelCueHandle cue)
{
    if (!AudioOn() || cue == 0)
        return;
    bool held = false;
    for (CueHook& hook : mGeneral) {
        if (hook.cue != cue || !hook.IsLive())
            continue;
        held = true;
        if (hook.IsLooping())
            hook.stopCountdown = kFinishCountdownFrames;
        else
            hook.FinishSequenceOrStop();
    }
    if (!held)
        TonvelCue_FinishSequenceOrStop(cue);
}

void CueHookManager::ResetFirstHandleHookBelow(uint32_t priority)
{
    // The serial is left unchanged, so a handle to hook 0 still resolves, now to an emptied hook.
    if (!AudioOn() || mPriorities[0] >= priority)
        return;
    mHooks[0].Stop(true);
    mHooks[0].Reset();
}

bool CueHookManager::IsHandleHookCue(TonvelCueHandle cue) const
{
    if (cue == 0 || !AudioOn())
        return false;
    for (const CueHook& hook : mHooks)
        if (hook.cue == cue)
            return true;
    return false;
}

CueHook* CueHookManager::GeneralHook(uint32_t index) { return index < kGeneralHooks ? &mGeneral[index] : nullptr; }

bool CueHookManager::Admit(int category, float distance, float weight)
{
    if (!AudioOn() || category < 0 || category >= kCategories)
        return false;
    Category& c = mCategories[category];
    // Headroom shrinks with distance: at reference distance 40 and scale 0.3, a sound 30 away has
    // 10, which passes at level 30 (9) but not at level 40 (12). A distance of exactly 0 gets the
    // minimum of 2 instead of the full 40.
    const float headroom = distance == 0.0f ? 2.0f : std::max(c.referenceDistance - distance, 2.0f);
    if (headroom <= c.level * c.levelScale)
        return false;
    // Only admitted sounds count; a refused one leaves the level to decay.
    c.level += weight;
    return true;
}

float CueHookManager::GroupParameter(int category, int parameter) const
{
    if (category < 0 || category >= kCategories)
        return 0.0f;
    const Category& c = mCategories[category];
    switch (parameter) {
    case kDecayTime: return c.decayTime;
    case kLevelScale: return c.levelScale;
    case kReferenceDistance: return c.referenceDistance;
    default: return 0.0f;
    }
}

void CueHookManager::SetGroupParameter(int category, int parameter, float value)
{
    if (category < 0 || category >= kCategories)
        return;
    Category& c = mCategories[category];
    switch (parameter) {
    case kDecayTime: c.decayTime = value; break;
    case kLevelScale: c.levelScale = value; break;
    case kReferenceDistance: c.referenceDistance = value; break;
    default: break;
    }
}

float CueHookManager::CategoryLevel(int category) const
{
    return category >= 0 && category < kCategories ? mCategories[category].level : 0.0f;
}

uint32_t CueHookManager::AllocateHandleHook(uint32_t priority)
{
    if (!AudioOn())
        return 0;
    int pick = -1;
    int lowest = -1;
    for (uint32_t i = 0; i < kHandleHooks; ++i) {
        if (i == 0 && priority < mReserve)
            continue;
        const CueHook& hook = mHooks[i];
        if (!hook.IsPlaying() && !hook.pending) {
            pick = int(i);
            break;
        }
        // Strictly below the request, so equal priorities don't displace each other, and on a tie
        // the lower index wins. If every hook is busy and the priorities are 50, 20 and 20 with
        // the rest higher, a request of 30 takes index 1.
        if (mPriorities[i] < priority && (lowest < 0 || mPriorities[i] < mPriorities[lowest]))
            lowest = int(i);
    }
    if (pick < 0)
        pick = lowest;
    if (pick < 0)
        return 0;
    CueHook& hook = mHooks[pick];
    mPriorities[pick] = priority;
    hook.Stop(true);
    hook.Reset();
    hook.priority = priority;
    // The new serial makes the former holder's handle stale, so GetHook returns null for it. After
    // 0xFFFF it goes to 1, skipping 0. Serial 2 on hook 3 gives the handle 0x00020003.
    mSerials[pick] = mSerials[pick] == 0xFFFF ? 1 : uint16_t(mSerials[pick] + 1);
    return uint32_t(mSerials[pick]) << 16 | uint32_t(pick);
}

CueHook* CueHookManager::GetHook(uint32_t handle)
{
    const uint32_t index = handle & 0xFFFF;
    // The index is checked before it is used to read mSerials, since the low 16 bits of a handle
    // can hold values far above the last hook.
    if (handle == 0 || index >= kHandleHooks || mSerials[index] != (handle >> 16))
        return nullptr;
    return &mHooks[index];
}

bool CueHookManager::CueIsValid(TonvelCueHandle cue) { return cue != 0 && TonvelCue_IsValid(cue); }

bool CueHookManager::CueIsPlaying(TonvelCueHandle cue)
{
    bool playing = false;
    return cue != 0 && TonvelCue_IsPlaying(cue, &playing) == 0 && playing;
}

void CueHookManager::CueSet3DPosition(TonvelCueHandle cue, const VintraMath::Vec4& position)
{
    TonvelCue_Set3DPosition(cue, position.x, position.y, position.z);
}

void CueHookManager::DestroyCue(TonvelCueHandle cue) { TonvelCue_Destroy(cue); }

} // namespace Morvek
