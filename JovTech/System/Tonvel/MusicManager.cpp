/*
 * Plays a level's music as named transitions: a request picks an entry of the loaded list, and a
 * state machine stepped by the frame update carries it out on slots 0 and 1. The request sets the
 * indexes, the follow-up timer and a pending mark; the next unsuspended update hands the old track
 * to a fading hook and starts the new one, or first stops everything if a start was still under
 * way. Indexes point into the transition list, so they are dropped when the list is cleared. The
 * matrix must be loaded before a name can be found, and suspension, on at first, must be lifted
 * before a request is carried out.
 */
#include "JovTech/System/Tonvel/MusicManager.h"

#include "JovTech/System/Tonvel/Tonvel.h"
#include "JovTech/System/Tonvel/TonvelCueService.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalogItem.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"
#include "JovTech/Core/LibJOV/defs/SymbolMap.h"
#include "JovTech/System/Tonvel/TonvelRandom.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"

#include <algorithm>
#include <cstring>

namespace Morvek {

MusicManager* gpMusicManager = nullptr;

namespace {

constexpr float kStopAllFade = 0.1f;
// Short enough to be almost a cut, and applied to the slot itself rather than to its fading copy.
constexpr float kInterruptFade = 0.01f;
constexpr float kInactiveMargin = 0.5f;   // an inactive follow-up timer never comes this close to firing
// Used when a negative follow-up time reaches back further than the track is long.
constexpr float kLateFollowUpSeconds = 10.0f;

// The envelope types and knees of the fades by their names in the matrix,
// through the audio definitions' symbol maps; an unknown or empty name is
// the map's "Default".
int EnvelopeByName(const char* mapName, const char* name, int fallback)
{
    const Def::SymbolMap* map = Def::FindSymbolMap(mapName);
    int32_t value = 0;
    if (map && name && Def::SymbolMapValueOfName(map, name, &value))
        return value;
    if (map && Def::SymbolMapValueOfName(map, "Default", &value))
        return value;
    // Reached only when the map is missing or has no "Default" either.
    return fallback;
}
int EnvelopeTypeOf(const char* name) { return EnvelopeByName("TonvelEnvelopeType", name, Tonvel::kEnvelopeExponential); }
int EnvelopeKneeOf(const char* name) { return EnvelopeByName("TonvelEnvelopeKnee", name, Tonvel::kKneeNone); }

bool HasText(const char* text) { return text && text[0] != '\0'; }

} // namespace

MusicManager::MusicManager()
{
    for (int i = 0; i < kSlots; ++i) {
        mSlots[i].SetMode(kCueHookPlainPlay);
        mFading[i].SetMode(kCueHookPlainPlay);
        mPrepared[i].SetMode(kCueHookPlainPlay);
    }
}

MusicManager::~MusicManager() { Reset(); }

CueHook* MusicManager::Slot(int slot) { return slot >= 0 && slot < kSlots ? &mSlots[slot] : nullptr; }

CueHook* MusicManager::Prepared(int slot) { return slot >= 0 && slot < kSlots ? &mPrepared[slot] : nullptr; }

// The level's CRC decides whether the list is read again, not the asset name: a second call in the
// same level returns true at once, even if the first found no matrix.
bool MusicManager::LoadMusicSet(const char* name)
{
    if (!TonvelIsStarted() || disabled || !name)
        return false;
    const char* level = currentLevel ? currentLevel() : nullptr;
    const uint32_t levelCrc = NameCrc(level ? level : "");
    // Arms a return that was waiting for a load. This comes before the same-level exit, so
    // reloading the same level starts the countdown too.
    if (mReturnCountdown == -1)
        mReturnCountdown = kReturnFrames;
    if (mLevelLoaded) {
        if (mLevelCrc == levelCrc)
            return true;
        // The old indexes would point at entries of another level once the list is refilled, so
        // both go together.
        mTransitions.clear();
        mPrevious = mCurrent = mFollowUp = -1;
    }
    mLevelCrc = levelCrc;
    mLevelLoaded = true;

    const MusicList* matrix = nullptr;
    AutoLockDefAsset lock(AssetCatalog::AssetNameCrc(name, false), ASSET_TYPE_MUSICMATRIX, &matrix, kAutoLockNone);
    if (!matrix)
        return true;   // a level without a matrix has no transitions
    static const uint32_t global = NameCrc("Global");
    for (uint32_t l = 0; l < matrix->mMusicLevelArrayCount && matrix->mMusicLevelArray; ++l) {
        const MusicLevel& entry = matrix->mMusicLevelArray[l];
        const uint32_t crc = NameCrc(entry.mLevelName ? entry.mLevelName : "");
        // "Global" entries and the level's own land in one list, so a name found in both is a
        // choice between them when it is requested.
        if (crc != global && crc != levelCrc)
            continue;
        for (uint32_t t = 0; t < entry.mMusicTransitionArrayCount && entry.mMusicTransitionArray; ++t) {
            const ::MusicTransition& source = entry.mMusicTransitionArray[t];
            // The copy holds CRCs and numbers only, with no pointer into the asset, so it doesn't
            // depend on the lock once this function returns.
            MusicTransitionInfo info;
            info.name = NameCrc(source.mTransitionName ? source.mTransitionName : "");
            info.followUp = HasText(source.mAutoTransitionToo) ? NameCrc(source.mAutoTransitionToo) : 0;
            info.followUpTime = source.mAutoTransitionTime;
            // The first record plays on slot 0 and the second on slot 1; the rest are not read.
            const uint32_t records = std::min<uint32_t>(source.mMusicTransitionSlotArrayCount, 2);
            for (uint32_t s = 0; s < records && source.mMusicTransitionSlotArray; ++s) {
                const MusicTransitionSlot& slot = source.mMusicTransitionSlotArray[s];
                MusicTransitionInfo::Track& track = info.tracks[s];
                track.cue = HasText(slot.mMusicCue) ? AssetCatalog::AssetNameCrc(slot.mMusicCue, false) : 0;
                if (track.cue != 0 && lookupCue)
                    lookupCue(track.cue);   // preloaded with the level
                track.inType = EnvelopeTypeOf(slot.mInCurveName);
                track.inKnee = EnvelopeKneeOf(slot.mInCurveKnee);
                track.inTime = slot.mInTime;
                track.inVolume = slot.mInVolume;
                track.outType = EnvelopeTypeOf(slot.mOutCurveName);
                track.outKnee = EnvelopeKneeOf(slot.mOutCurveKnee);
                track.outTime = slot.mOutTime;
            }
            mTransitions.push_back(info);
        }
    }
    return true;
}

// Counts the entries of that name, draws one of them, then walks the list again to turn the draw
// into an index.
int MusicManager::FindTransition(uint32_t name) const
{
    int count = 0;
    for (const MusicTransitionInfo& t : mTransitions)
        count += t.name == name;
    if (count == 0)
        return -1;
    // Transitions that share a name are chosen about equally often.
    const int pick = std::max(0, int(Tonvel::RandomUnit() * float(count) - 0.000001f));   // the library's own draws
    for (size_t i = 0, seen = 0; i < mTransitions.size(); ++i)
        if (mTransitions[i].name == name && int(seen++) == std::min(pick, count - 1))
            return int(i);
    return -1;
}

// Measures the track on a temporary hook, so no slot is disturbed. The index must be valid; a
// looping cue has no end to measure and gets the fixed length.
float MusicManager::FirstTrackSeconds(int index) const
{
    CueHook hook;
    hook.SetMode(kCueHookPlainPlay);
    hook.SetCueDef(mTransitions[size_t(index)].tracks[0].cue);
    float seconds = kEndlessTrackSeconds;
    if (!hook.IsLooping()) {
        hook.CreateCue();
        seconds = hook.GetDuration();
    }
    hook.Stop(true);
    return seconds;
}

void MusicManager::MusicTransition(const char* name)
{
    if (name)
        TransitionTo(NameCrc(name), -1);
}

// Makes the request without switching tracks: it moves the indexes, sets the timer and leaves the
// rest to the next update. Requests made before that update overwrite each other, so the last one
// wins.
void MusicManager::TransitionTo(uint32_t name, int index)
{
    if (!TonvelIsStarted() || disabled)
        return;
    // A pinned name turns away other names as long as the list has it; a pin the list can't
    // satisfy is dropped here and the request goes on.
    if (mPinned != 0 && mPinned != name) {
        const bool pinnedExists = std::any_of(mTransitions.begin(), mTransitions.end(),
                                              [&](const MusicTransitionInfo& t) { return t.name == mPinned; });
        if (pinnedExists)
            return;
        mPinned = 0;
    }
    if (index == -1)
        index = FindTransition(name);
    // Asking for the entry that is already current changes nothing, so its track and timer run on.
    // A shared name may still draw a different entry and switch.
    if (index < 0 || size_t(index) >= mTransitions.size() || index == mCurrent)
        return;
    // A new request during the countdown cancels the return. A value of -1 is left alone, since
    // that return still waits for a load.
    if (mPinned == 0 && mReturnCountdown != 0 && mReturnCountdown != -1) {
        mReturnCountdown = 0;
        mReturnTo = 0;
    }
    mPrevious = mCurrent;
    mCurrent = index;

    const MusicTransitionInfo& t = mTransitions[size_t(index)];
    mFollowUp = -1;
    mFollowUpTimer = 0.0f;
    if (t.followUpTime != 0.0f && t.followUp != 0) {
        const int next = FindTransition(t.followUp);
        if (next >= 0) {
            mFollowUp = next;
            // A positive time counts from the request; a negative one counts back from the end of
            // the follow-up's first track. With -2, a 30 second track gives 28 and a looping one
            // 18; with -25 the looping one gives -5, which becomes 10 below.
            mFollowUpTimer = t.followUpTime > 0.0f ? t.followUpTime : FirstTrackSeconds(next) + t.followUpTime;
            if (mFollowUpTimer < 0.0f)
                mFollowUpTimer = kLateFollowUpSeconds;
        }
    }
    mRequested = name;
    // ApplyPending does nothing while suspended, so the old tracks are silenced here instead of
    // waiting for it.
    if (mSuspended || interrupt)
        for (int i = 0; i < 2; ++i)
            mSlots[i].FadeOut(kInterruptFade, kLinearEnvelope, kNoKnee);
    mPending = true;
}

namespace {

// A credits track is known by its cue's name: the key itself, or the base
// name of the cue's catalog entry without its extension (a cue file's key
// is its path's, "Sounds/mxGEN_rkEvilCredits_lp.cue.xml").
bool MusicIsCreditsTrack(uint32_t cueCrc)
{
    // Hashed once, on the first call.
    static const uint32_t credits[2] = {NameCrc("mxGEN_rkGoodCredits_lp"), NameCrc("mxGEN_rkEvilCredits_lp")};
    uint32_t name = cueCrc;
    if (const AssetCatalogItem* item = AssetCatalog::FindItem(cueCrc, ASSET_TYPE_CUE))
        if (const char* base = item->BaseName()) {
            // Cuts at the first dot, not the last, so "mxGEN_rkEvilCredits_lp.cue.xml" loses both
            // extensions and matches the plain name.
            const char* dot = std::strchr(base, '.');
            name = NameCrcN(base, dot ? size_t(dot - base) : std::strlen(base), 0);
        }
    return name == credits[0] || name == credits[1];
}

} // namespace

// Replaces whatever the slot holds without fading it. A caller that wants the old track to fade
// calls StopMusic first, which moves it out of the slot.
void MusicManager::PlayMusic(int slot, uint32_t cueCrc, int envelopeType, int knee, float volume, float fadeTime)
{
    CueHook* hook = Slot(slot);
    if (!hook || !TonvelIsStarted() || (hook->cueDef == cueCrc && hook->IsPlaying()))
        return;
    hook->Stop(true);
    hook->Reset();
    hook->SetCueDef(cueCrc);
    // The credits tracks live in the front end's banks.
    if (MusicIsCreditsTrack(cueCrc))
        TonvelLoadBanks("qv_credits");
    hook->PlayWithFadeIn(nullptr, volume, std::max(fadeTime, kShortestFade), envelopeType, knee);
    // Update tries pending slots again each frame it gets that far, unless suspended.
    if (!hook->IsPlaying())
        hook->pending = true;
}

// Moving the track out frees the slot at once, so a new track can start in it while the old one
// fades. There is one fading hook per slot.
void MusicManager::StopMusic(int slot, int envelopeType, int knee, float fadeTime)
{
    CueHook* hook = Slot(slot);
    if (!hook)
        return;
    if (hook->IsPlaying()) {
        mFading[slot].Move(*hook);
        mFading[slot].FadeOut(std::max(fadeTime, kShortestFade), envelopeType, knee);
        return;
    }
    hook->Stop(true);
    hook->Reset();
}

void MusicManager::StopAllMusic(int envelopeType, int knee, float fadeTime)
{
    for (int i = 0; i < kSlots; ++i)
        StopMusic(i, envelopeType, knee, fadeTime);
}

// A pin starts its countdown at once, while the unpinned form stores a name to return to and waits
// for the next LoadMusicSet. Zero is refused because it stands for no name.
void MusicManager::SetPinnedTransition(uint32_t name, bool pin)
{
    if (name == 0)
        return;
    if (pin) {
        mPinned = name;
        mReturnCountdown = kReturnFrames;
    } else {
        mReturnTo = name;
        mReturnCountdown = -1;
    }
}

void MusicManager::RememberCurrent()
{
    // The name is kept and not the index, since the list may be rebuilt before the return.
    mReturnTo = GetCurrentTransition();
    mReturnCountdown = -1;
}

uint32_t MusicManager::GetCurrentTransition() const
{
    return mCurrent >= 0 && size_t(mCurrent) < mTransitions.size() ? mTransitions[size_t(mCurrent)].name : 0;
}

// Prepared hooks are not searched, so a follow-up made ready in advance doesn't count as music
// yet.
bool MusicManager::IsMusicCue(TonvelCueHandle cue) const
{
    if (cue == 0)
        return false;
    for (int i = 0; i < kSlots; ++i)
        if (mSlots[i].cue == cue || mFading[i].cue == cue)
            return true;
    return false;
}

// Looks at slots 0 and 1 only; music in slot 2 never holds up a transition.
bool MusicManager::SlotsSilent() const
{
    for (int i = 0; i < 2; ++i)
        if (mSlots[i].IsPlaying() || mFading[i].IsPlaying())
            return false;
    return true;
}

void MusicManager::StopAllForTransition()
{
    StopMusic(0, kLinearEnvelope, kNoKnee, kStopAllFade);
    StopMusic(1, kLinearEnvelope, kNoKnee, kStopAllFade);
    for (CueHook& hook : mPrepared) {
        hook.Stop(true);
        hook.Reset();
    }
    mPreparedName = 0;
    // Clearing mCurrent also lets the same entry be requested again after the stop; otherwise
    // TransitionTo would turn it away as already current.
    mPrevious = mCurrent = mFollowUp = -1;
    mState = kStopping;
}

// Starts the first track only; Update adds the second once the old track's fade is over. The state
// advances even when the first track has no cue, so a transition may use slot 1 alone.
void MusicManager::StartCurrent(bool crossfade)
{
    if (mCurrent < 0 || size_t(mCurrent) >= mTransitions.size())
        return;
    const MusicTransitionInfo& t = mTransitions[size_t(mCurrent)];
    const MusicTransitionInfo::Track& first = t.tracks[0];
    // mCurrent is already the incoming transition, so its own out curve shapes the fade of the
    // track it replaces.
    if (mSlots[0].IsPlaying())
        StopMusic(0, first.outType, first.outKnee, first.outTime);
    if (first.cue != 0) {
        if (!crossfade) {
            PlayMusic(0, first.cue, first.inType, first.inKnee, first.inVolume, first.inTime);
        } else {
            // The prepared track starts where the old one fades; a prepared
            // hook that holds another cue is made again first.
            CueHook& prepared = mPrepared[0];
            // A shared name can be drawn twice with different results, so the prepared cue may not
            // be the one now wanted.
            if (prepared.cueDef != first.cue) {
                prepared.Stop(true);
                prepared.Reset();
                prepared.SetCueDef(first.cue);
                prepared.CreateCue();
            }
            mSlots[0].Move(prepared);
            mSlots[0].PlayWithFadeIn(nullptr, first.inVolume, std::max(first.inTime, kShortestFade), first.inType,
                                     first.inKnee);
            mPreparedName = 0;
        }
    }
    mState = kFirstStarted;
}

// Carries out the request according to how far the last one got. While suspended the pending mark
// stays set, so the request is kept for later.
void MusicManager::ApplyPending()
{
    if (mSuspended)
        return;
    mPending = false;
    switch (mState) {
    case kSecondFadingOut:
    case kFirstStarted:
        // A start or fade still under way is not blended: all is stopped, and the name is
        // requested again once the slots are silent.
        StopAllForTransition();
        mAfterStop = mRequested;
        break;
    case kStopping:
        mAfterStop = mRequested;
        break;
    // The second track leaves first; Update calls StartCurrent when its fade has ended.
    case kSecondPlaying:
        if (mCurrent >= 0 && size_t(mCurrent) < mTransitions.size()) {
            const MusicTransitionInfo::Track& second = mTransitions[size_t(mCurrent)].tracks[1];
            StopMusic(1, second.outType, second.outKnee, second.outTime);
        }
        mState = kSecondFadingOut;
        break;
    case kFollowUpPrepared:
        // Only the prepared follow-up can crossfade; another request throws the prepared hook away
        // and starts plainly.
        if (mRequested == mPreparedName) {
            StartCurrent(true);
        } else {
            mPrepared[0].Stop(true);
            mPrepared[0].Reset();
            mPreparedName = 0;
            StartCurrent(false);
        }
        break;
    case kIdle:
    case kPlaying:
        StartCurrent(false);
        break;
    default:
        break;
    }
    mRequested = 0;
}

void MusicManager::TickFollowUp(float dt, bool active)
{
    if (gamePaused)
        return;
    if (!active) {
        // With 0.52 left and a step of 0.016 the timer goes to 0.504, then holds there, since
        // 0.504 is not above 0.516. The transition can't fire until an active tick.
        if (mFollowUpTimer > dt + kInactiveMargin)
            mFollowUpTimer -= dt;
        return;
    }
    if (mFollowUpTimer <= 0.0f)
        return;
    mFollowUpTimer -= dt;
    if (mFollowUpTimer <= 0.0f) {
        // Zeroed before the request, because TransitionTo may set a timer for the next follow-up.
        mFollowUpTimer = 0.0f;
        // Passing the index keeps the entry already drawn, which is the one that was measured and
        // perhaps prepared.
        if (mFollowUp >= 0 && size_t(mFollowUp) < mTransitions.size())
            TransitionTo(mTransitions[size_t(mFollowUp)].name, mFollowUp);
    }
}

void MusicManager::Update(float dt)
{
    // A pending request takes the whole update: the countdown and the states below wait for a
    // later frame.
    if (mPending) {
        ApplyPending();
        TickFollowUp(dt, false);
        return;
    }
    // Zero means off and -1 means waiting for a load, so only positive values count down. A pinned
    // name goes before one to return to.
    if (mReturnCountdown != 0 && mReturnCountdown != -1 && --mReturnCountdown == 0) {
        if (mPinned != 0) {
            const uint32_t pinned = mPinned;
            mPinned = 0;
            mReturnTo = 0;
            TransitionTo(pinned, -1);
        } else if (mReturnTo != 0) {
            const uint32_t back = mReturnTo;
            mReturnTo = 0;
            TransitionTo(back, -1);
        }
    }
    if (!mSuspended) {
        mWaiting = false;
        for (CueHook& slot : mSlots)
            if (slot.pending)
                slot.Play(nullptr, true);
    }

    const bool current = mCurrent >= 0 && size_t(mCurrent) < mTransitions.size();
    switch (mState) {
    case kOff:
        break;
    case kStopping:
        if (SlotsSilent()) {
            if (mSuspended) {
                mWaiting = true;
            } else {
                // Set to idle before the request, so the next update starts the track instead of
                // stopping again.
                mState = kIdle;
                const uint32_t after = mAfterStop;
                mAfterStop = 0;
                TransitionTo(after, -1);
            }
        }
        break;
    case kSecondFadingOut:
        if (!mFading[1].IsPlaying() && !mSuspended)
            StartCurrent(false);
        TickFollowUp(dt, false);
        break;
    case kFirstStarted:
        if (!mFading[0].IsPlaying() && !mSuspended) {
            const MusicTransitionInfo::Track* second = current ? &mTransitions[size_t(mCurrent)].tracks[1] : nullptr;
            if (second && second->cue != 0) {
                PlayMusic(1, second->cue, second->inType, second->inKnee, second->inVolume, second->inTime);
                mState = kSecondPlaying;
            } else if (mFollowUp < 0) {
                // With no second track and no follow-up, the state just records whether the first
                // track sounds.
                mState = mSlots[0].IsPlaying() ? kPlaying : kIdle;
            } else {
                CueHook& prepared = mPrepared[0];
                prepared.Stop(true);
                prepared.Reset();
                prepared.SetCueDef(mTransitions[size_t(mFollowUp)].tracks[0].cue);
                // If the preroll fails, the follow-up still comes by its timer, as a plain start.
                if (prepared.Preroll()) {
                    mState = kFollowUpPrepared;
                    mPreparedName = mTransitions[size_t(mFollowUp)].name;
                } else {
                    prepared.Reset();
                    mState = kPlaying;
                }
            }
        }
        TickFollowUp(dt, false);
        break;
    case kSecondPlaying:
        // Stepping back to kFirstStarted makes the second track start again when suspension ends.
        if (mSuspended) {
            mSlots[1].Stop(true);
            mState = kFirstStarted;
        }
        TickFollowUp(dt, true);
        break;
    case kFollowUpPrepared:
        // The prepared hook is given up during suspension and made again from kFirstStarted
        // afterwards.
        if (mSuspended) {
            mPrepared[0].Stop(true);
            mPrepared[0].Reset();
            mPreparedName = 0;
            mState = kFirstStarted;
        }
        TickFollowUp(dt, true);
        break;
    default:   // idle and playing
        mWaiting = mSuspended;
        TickFollowUp(dt, true);
        break;
    }
}

// The level's CRC and list are kept, so LoadMusicSet in the same level still returns early.
// Suspension is switched on, and requests wait until SetSuspended(false).
void MusicManager::Reset()
{
    for (int i = 0; i < kSlots; ++i)
        for (CueHook* hook : {&mSlots[i], &mFading[i], &mPrepared[i]}) {
            hook->Stop(true);
            hook->Reset();
        }
    mPreparedName = mRequested = mAfterStop = 0;
    mPrevious = mCurrent = mFollowUp = -1;
    mFollowUpTimer = 0.0f;
    disabled = false;
    mSuspended = true;
    mWaiting = mPending = false;
    mState = kIdle;
}

} // namespace Morvek
