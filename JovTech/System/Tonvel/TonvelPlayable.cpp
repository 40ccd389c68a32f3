/*
 * Runs a tree of sounds in which calls such as Play, Stop and Update travel from a node down to
 * its children: a passthrough hands them to its one child, a switch to its current child, a sum to
 * its children together. Play starts a child, and the regular Update then notices its end and
 * moves a looping switch or a sequence on to the next. The switches keep their place in mCurrent,
 * an index into the children or kNone, which AtEnd reads as finished.
 */
#include "JovTech/System/Tonvel/TonvelPlayable.h"
#include "JovTech/System/Tonvel/TonvelRandom.h"

#include <algorithm>
#include <cstdlib>

namespace Tonvel {

namespace {

// The library's draws in [0, 1).
float PlayableUnitDraw() { return RandomUnit(); }

float SumDurations(const std::vector<IPlayable*>& children)
{
    float total = 0.0f;
    for (IPlayable* child : children) {
        const float d = child->GetDuration();
        // An endless child settles the result. Adding two such values would overflow to infinity,
        // which no longer equals kEndless.
        if (d == kEndless)
            return kEndless;
        total += d;
    }
    return total;
}

} // namespace

// Passthrough ----------------------------------------------------------------

Result Passthrough::Preroll() { return mChild ? mChild->Preroll() : kOk; }
Result Passthrough::Play(float startOffset) { return mChild ? mChild->Play(startOffset) : kOk; }
void Passthrough::Stop()
{
    if (mChild)
        mChild->Stop();
}
void Passthrough::Pause()
{
    if (mChild)
        mChild->Pause();
}
bool Passthrough::IsPlaying() { return mChild && mChild->IsPlaying(); }
// Without a child the node counts as ended, near its end and zero seconds long, so a parent
// waiting for its end is not held up.
bool Passthrough::AtEnd() { return !mChild || mChild->AtEnd(); }
bool Passthrough::IsNearEnd() { return !mChild || mChild->IsNearEnd(); }
Result Passthrough::Update() { return mChild ? mChild->Update() : kOk; }
float Passthrough::GetDuration() { return mChild ? mChild->GetDuration() : 0.0f; }
bool Passthrough::IsLoop() { return mChild && mChild->IsLoop(); }
float Passthrough::GetAmplitude(float time) { return mChild ? mChild->GetAmplitude(time) : 0.0f; }
Result Passthrough::Set3DAttenuationCurve(float minDistance, float maxDistance)
{
    return mChild ? mChild->Set3DAttenuationCurve(minDistance, maxDistance) : kOk;
}
bool Passthrough::FinishSequence() { return mChild && mChild->FinishSequence(); }

// SwitchBase -----------------------------------------------------------------

SwitchBase::SwitchBase(std::vector<IPlayable*> children, bool loop) : mChildren(std::move(children)), mLoop(loop) {}

SwitchBase::~SwitchBase()
{
    for (IPlayable* child : mChildren)
        IPlayable::Destroy(child);
}

void SwitchBase::Pause()
{
    // mCurrent stays, so that a select or shuffle switch resumes this child on the next Play.
    mPlaying = false;
    if (IPlayable* current = Current())
        current->Pause();
}

bool SwitchBase::IsNearEnd()
{
    if (mLoop)
        return false;
    IPlayable* current = Current();
    return !current || current->IsNearEnd();
}

Result SwitchBase::Update()
{
    if (!mPlaying)
        return kOk;
    IPlayable* current = Current();
    if (!current) {
        mPlaying = false;
        return kOk;
    }
    const Result updated = current->Update();
    if (!current->AtEnd())
        return updated;
    if (!mLoop) {
        mPlaying = false;
        mCurrent = kNone;
        return updated;
    }
    mCurrent = ChooseNext();
    IPlayable* next = Current();
    if (!next) {
        mPlaying = false;
        return updated;
    }
    // A failed start keeps mCurrent, so the switch is stopped while AtEnd stays false; the failure
    // is returned in place of the finished child's result.
    const Result played = next->Play(0.0f);
    mPlaying = played == kOk;
    return played == kOk ? updated : played;
}

float SwitchBase::GetDuration()
{
    IPlayable* current = Current();
    if (!current)
        return 0.0f;
    return mLoop ? kEndless : current->GetDuration();
}

bool SwitchBase::IsLoop()
{
    return mLoop || std::any_of(mChildren.begin(), mChildren.end(), [](IPlayable* c) { return c->IsLoop(); });
}

float SwitchBase::GetAmplitude(float time)
{
    IPlayable* current = Current();
    return current ? current->GetAmplitude(time) : 0.0f;
}

bool SwitchBase::FinishSequence()
{
    IPlayable* current = Current();
    return current && current->FinishSequence();
}

IPlayable* SwitchBase::GetChild(unsigned long index) { return index < mChildren.size() ? mChildren[index] : nullptr; }

// Select ---------------------------------------------------------------------

int32_t SelectParameter::GetValue()
{
    if (mLatched || !mProvider)
        return mValue;
    // mValue goes in holding the previous answer, so a provider that writes nothing repeats it. If
    // it writes 1 and returns 2, later calls give 1 without asking; if it writes 1 and returns -1,
    // this call gives -1 and the next one asks again.
    const int answer = mProvider(mUserData, this, &mValue);
    if (answer == -1)
        mValue = -1;
    else if (answer == 2)
        mLatched = true;
    return mValue;
}

size_t SelectSwitch::ChooseNext()
{
    const int32_t value = mParameter ? mParameter->GetValue() : -1;
    return value < 0 || size_t(value) >= mChildren.size() ? kNone : size_t(value);
}

Result SelectSwitch::Play(float startOffset)
{
    if (mPlaying)
        return kOk;
    // A paused switch still holds its child and resumes it; the parameter is asked here only
    // before the first start, after a stop or after the end.
    if (mCurrent == kNone)
        mCurrent = ChooseNext();
    IPlayable* current = Current();
    if (!current) {
        mPlaying = false;
        ReportError(kErrNoSelectedChild, "Play");
        return kErrNoSelectedChild;
    }
    const Result played = current->Play(startOffset);
    // Set before ReportError, which may throw and would otherwise leave the flag stale.
    mPlaying = played == kOk;
    if (played != kOk)
        ReportError(played, "Play");
    return played;
}

void SelectSwitch::Stop()
{
    mPlaying = false;
    if (IPlayable* current = Current())
        current->Stop();
    mCurrent = kNone;
}

// Shuffle --------------------------------------------------------------------

unsigned ShufflePlaylist::Next(unsigned count)
{
    bool justFilled = false;
    // The first call lays out 0 to count - 1 and puts the position past the end, so that the block
    // below rewinds it. justFilled skips the shuffle there: with three children the first pass is
    // 0, 1, 2. Later calls ignore count.
    if (mOrder.empty()) {
        for (unsigned i = 0; i < count; ++i)
            mOrder.push_back(i);
        mPosition = int32_t(count);
        justFilled = true;
    }
    if (mOrder.empty())
        return 0;
    if (size_t(mPosition) >= mOrder.size()) {
        const unsigned last = mOrder.back();
        mPosition = 0;
        // With two entries the loop below could not end, since the one order that does not start
        // with the last child is the previous order itself. One or two children therefore repeat
        // their order unshuffled.
        if (mOrder.size() > 2 && !justFilled) {
            mPreviousOrder = mOrder;
            do {
                // Swaps each entry, from the back, with one at or before it. After 0, 1, 2 the
                // result 2, 0, 1 is rejected for starting with the child just played, while 1, 0,
                // 2 is taken.
                for (size_t i = mOrder.size() - 1; i > 0; --i)
                    std::swap(mOrder[i], mOrder[size_t(RandomBits()) % (i + 1)]);
            } while (mOrder.front() == last || mOrder == mPreviousOrder);
        }
    }
    return mOrder[size_t(mPosition++)];
}

size_t ShuffleSwitch::ChooseNext()
{
    if (mChildren.empty() || !mPlaylist)
        return kNone;
    const unsigned index = mPlaylist->Next(unsigned(mChildren.size()));
    // The playlist got its length from the first switch that drew from it, so the index is checked
    // against this switch's own children.
    return index < mChildren.size() ? index : kNone;
}

Result ShuffleSwitch::Play(float startOffset)
{
    if (mPlaying)
        return kOk;
    // A draw moves the playlist on for every switch sharing it, so a resume must not make one, or
    // a child would be skipped.
    if (mCurrent == kNone)
        mCurrent = ChooseNext();
    IPlayable* current = Current();
    if (!current)
        return kOk;
    const Result played = current->Play(startOffset);
    mPlaying = played == kOk;
    if (played != kOk)
        ReportError(played, "Play");
    return played;
}

void ShuffleSwitch::Stop()
{
    mPlaying = false;
    if (IPlayable* current = Current())
        current->Stop();
    mCurrent = kNone;
}

// Random ---------------------------------------------------------------------

RandomSwitch::RandomSwitch(std::vector<IPlayable*> children, bool loop, std::vector<float> weights)
    : SwitchBase(std::move(children), loop), mWeights(std::move(weights))
{
    // The total has to be ready before ChooseNext scales its draw by it. Choosing already here
    // gives GetDuration and GetAmplitude a child to ask before the first Play.
    for (const float w : mWeights)
        mTotalWeight += w;
    mCurrent = ChooseNext();
}

size_t RandomSwitch::ChooseNext()
{
    if (mChildren.empty() || mWeights.size() != mChildren.size())
        return kNone;
    // With weights 1 and 3 the draw is scaled by 4: 0.5 picks child 0, whose running sum 1 exceeds
    // it, and 2.5 picks child 1 at the sum 4.
    const float r = PlayableUnitDraw() * mTotalWeight;
    float running = 0.0f;
    for (size_t i = 0; i < mWeights.size(); ++i) {
        running += mWeights[i];
        if (running > r)
            return i;
    }
    // Reached when no running sum exceeds the draw, for example when all weights are zero.
    return mChildren.size() - 1;
}

Result RandomSwitch::Play(float startOffset)
{
    // Play makes a new pick even after a pause, so the child held so far is stopped before its
    // index is lost.
    if (IPlayable* current = Current())
        current->Stop();
    mCurrent = ChooseNext();
    IPlayable* pick = Current();
    if (!pick) {
        mPlaying = false;
        ReportError(kErrNothingToPlay, "Play");
        return kErrNothingToPlay;
    }
    const Result played = pick->Play(startOffset);
    mPlaying = played == kOk;
    if (played != kOk)
        ReportError(played, "Play");
    return played;
}

void RandomSwitch::Stop()
{
    mPlaying = false;
    if (IPlayable* current = Current())
        current->Stop();
    // A stopped random switch holds a child again, so unlike a stopped select or shuffle switch it
    // is not AtEnd.
    mCurrent = ChooseNext();
}

// Sequence -------------------------------------------------------------------

Result SequenceSwitch::Preroll()
{
    if (mCurrent == kNone && !mChildren.empty())
        return mChildren.front()->Preroll();
    return kOk;
}

Result SequenceSwitch::Play(float startOffset)
{
    if (mChildren.empty()) {
        ReportError(kErrNothingToPlay, "Play");
        return kErrNothingToPlay;
    }
    if (IPlayable* current = Current())
        current->Stop();
    mCurrent = 0;
    const Result played = mChildren.front()->Play(startOffset);
    if (played != kOk) {
        mPlaying = false;
        return played;
    }
    mPlaying = true;
    // Readies the last child, the one FinishSequence jumps to. A failure here is returned although
    // the first child is already playing.
    return mChildren.size() >= 2 ? mChildren.back()->Preroll() : kOk;
}

void SequenceSwitch::Stop()
{
    mPlaying = false;
    if (IPlayable* current = Current())
        current->Stop();
    mCurrent = ChooseNext();
}

Result SequenceSwitch::Update()
{
    IPlayable* current = Current();
    if (!current) {
        mPlaying = false;
        return kOk;
    }
    if (!mPlaying)
        return kOk;
    const Result updated = current->Update();
    if (!current->AtEnd())
        return updated;
    // With two children the index goes from 0 to 1 and then past the end, where a loop wraps to 0
    // and a single run ends at kNone.
    ++mCurrent;
    if (mCurrent >= mChildren.size()) {
        if (!mLoop) {
            mPlaying = false;
            mCurrent = kNone;
            return updated;
        }
        mCurrent = 0;
    }
    const Result played = mChildren[mCurrent]->Play(0.0f);
    if (played != kOk)
        mPlaying = false;
    return played != kOk ? played : updated;
}

bool SequenceSwitch::FinishSequence()
{
    // kNone is tested first, because adding 1 to it wraps to 0 and would pass the second test. Of
    // four children, a jump from 1 lands on 3; from 3 there is nowhere to jump.
    if (mCurrent == kNone || mCurrent + 1 >= mChildren.size())
        return false;
    mChildren[mCurrent]->Stop();
    mCurrent = mChildren.size() - 1;
    mChildren[mCurrent]->Play(0.0f);
    return true;
}

bool SequenceSwitch::IsNearEnd()
{
    if (mLoop)
        return false;
    if (mCurrent == kNone)
        return true;
    if (mCurrent + 1 != mChildren.size())
        return false;
    return mChildren[mCurrent]->IsNearEnd();
}

float SequenceSwitch::GetDuration() { return mLoop ? kEndless : SumDurations(mChildren); }

// Sum ------------------------------------------------------------------------

Sum::~Sum()
{
    for (IPlayable* child : mChildren)
        IPlayable::Destroy(child);
}

Result Sum::Preroll()
{
    for (IPlayable* child : mChildren)
        if (const Result r = child->Preroll(); r != kOk)
            return r;
    return kOk;
}

Result Sum::Play(float startOffset)
{
    // The first failure ends the loop: children before it keep playing and those after it are not
    // started.
    for (IPlayable* child : mChildren)
        if (const Result r = child->Play(startOffset); r != kOk)
            return r;
    return kOk;
}

void Sum::Stop()
{
    for (IPlayable* child : mChildren)
        child->Stop();
}

void Sum::Pause()
{
    for (IPlayable* child : mChildren)
        child->Pause();
}

bool Sum::IsPlaying()
{
    return std::any_of(mChildren.begin(), mChildren.end(), [](IPlayable* c) { return c->IsPlaying(); });
}

bool Sum::AtEnd()
{
    return std::all_of(mChildren.begin(), mChildren.end(), [](IPlayable* c) { return c->AtEnd(); });
}

bool Sum::IsNearEnd()
{
    return std::all_of(mChildren.begin(), mChildren.end(), [](IPlayable* c) { return c->IsNearEnd(); });
}

Result Sum::Update()
{
    Result first = kOk;
    for (IPlayable* child : mChildren) {
        // A failing child does not keep the others from their Update; the first failure is the one
        // returned.
        const Result r = child->Update();
        if (first == kOk)
            first = r;
    }
    return first;
}

float Sum::GetDuration()
{
    float longest = 0.0f;
    for (IPlayable* child : mChildren)
        longest = std::max(longest, child->GetDuration());  // kEndless is the largest float
    return longest;
}

bool Sum::IsLoop()
{
    return std::any_of(mChildren.begin(), mChildren.end(), [](IPlayable* c) { return c->IsLoop(); });
}

float Sum::GetAmplitude(float time)
{
    float total = 0.0f;
    for (IPlayable* child : mChildren)
        total += child->GetAmplitude(time);
    return total;
}

bool Sum::FinishSequence()
{
    bool any = false;
    // The call stands before the || so that short-circuiting cannot skip it, and every sequence
    // below gets its jump.
    for (IPlayable* child : mChildren)
        any = child->FinishSequence() || any;
    return any;
}

} // namespace Tonvel
