/*
 * Builds the tree of playables for a cue by walking the nodes of its definition from the root
 * down. TraverseDefNodeRecursive picks the work by node type, and the helpers call back into it
 * for the inputs. The submix, the flags and an optional signal source travel down; a playable and
 * a flat list of sound buffers come back up. A node that changes sound notes the length of that
 * list before building its input, then applies its change to whatever was appended. When a build
 * fails, each level destroys what it made and cuts the list back. At the end, separate queries
 * examine a definition for streams and loops without building anything.
 */
#include "JovTech/System/Tonvel/TonvelCueBuild.h"
#include "JovTech/System/Tonvel/TonvelRandom.h"

#include "JovTech/System/Tonvel/Tonvel.h"
#include "JovTech/System/Tonvel/TonvelADPCM2Stream.h"
#include "JovTech/System/Tonvel/TonvelBankManager.h"
#include "JovTech/System/Tonvel/TonvelCueManager.h"
#include "JovTech/System/Tonvel/TonvelDriver.h"
#include "JovTech/System/Tonvel/TonvelMixer.h"
#include "JovTech/System/Tonvel/TonvelSignalSource.h"
#include "JovTech/System/Tonvel/TonvelSoundBuffer.h"

#include "JovTech/Core/LibJOV/NameCrc.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace Tonvel {

namespace {

enum FloatKind : int32_t { kFloatConst = 0, kFloatFalloff = 1, kFloatTimeCurve = 2, kFloatRand = 3 };
enum IntKind : int32_t { kIntConst = 0, kIntRand = 1 };

// Seconds to whole milliseconds: negative gives 0, 2^32 or more all bits.
uint32_t DelayMilliseconds(float seconds)
{
    // 0.25 seconds give 250, and fractions of a millisecond are cut off. The upper bound is tested
    // before the cast, because converting a double that does not fit in uint32_t is undefined.
    const double ms = std::max(0.0, double(seconds) * 1000.0);
    return ms >= 4294967296.0 ? 0xFFFFFFFFu : uint32_t(ms);
}

// Destroys what a failed node built.
void DiscardPlayables(std::vector<IPlayable*>& playables)
{
    for (IPlayable* p : playables)
        IPlayable::Destroy(p);
    // Emptied so that the destroyed pointers can't be used or destroyed again.
    playables.clear();
}

// Builds every input of the node in order; the buffers of each input are
// appended in input order. A failing input ends the build with its code.
Result BuildChildren(Cue& cue, int32_t depth, int32_t cueSourceDepth, const DefTonvelCue& definition,
                     const DefTonvelNode& node, MixNode* submix, BuildFlags flags, std::vector<IPlayable*>& playables,
                     std::vector<SoundBuffer*>& buffers, SignalSource* source)
{
    const size_t firstBuffer = buffers.size();
    for (uint32_t i = 0; i < node.mInputsCount && node.mInputs; ++i) {
        const int32_t input = node.mInputs[i];
        // An input that names no node is left out; it does not fail the cue.
        if (input < 0 || uint32_t(input) >= definition.mNodesCount)
            continue;
        IPlayable* child = nullptr;
        const Result r = TraverseDefNodeRecursive(cue, depth + 1, cueSourceDepth, definition, definition.mNodes[input],
                                                  submix, flags, &child, buffers, source);
        if (r != kOk) {
            // The failing input has cleaned up after itself, so only its earlier siblings are
            // destroyed here. The list is then cut to its length on entry; otherwise the callers
            // above would keep pointers to destroyed buffers.
            DiscardPlayables(playables);   // their buffers with them
            buffers.resize(firstBuffer);
            return r;
        }
        if (child)
            playables.push_back(child);
    }
    return kOk;
}

// The first input alone.
Result BuildFirst(Cue& cue, int32_t depth, int32_t cueSourceDepth, const DefTonvelCue& definition, const DefTonvelNode& node,
                  MixNode* submix, BuildFlags flags, IPlayable** out, std::vector<SoundBuffer*>& buffers, SignalSource* source)
{
    // With no usable input this succeeds and leaves out untouched, so callers must have set it to
    // null and must test it afterwards.
    if (node.mInputsCount == 0 || !node.mInputs || node.mInputs[0] < 0 || uint32_t(node.mInputs[0]) >= definition.mNodesCount)
        return kOk;
    return TraverseDefNodeRecursive(cue, depth + 1, cueSourceDepth, definition, definition.mNodes[node.mInputs[0]], submix,
                                    flags, out, buffers, source);
}

// Looks up a node's record in its table. A missing table or an index outside it gives null, which
// callers treat as a node without settings or as an error, depending on the node.
template <class T>
const T* NodeRecord(const T* records, uint32_t count, int32_t index)
{
    return records && index >= 0 && uint32_t(index) < count ? &records[index] : nullptr;
}

Result BuildCueSource(Cue& cue, int32_t depth, int32_t cueSourceDepth, const DefTonvelCue& definition,
                      const DefTonvelNode& node, MixNode* submix, BuildFlags flags, IPlayable** out,
                      std::vector<SoundBuffer*>& buffers, SignalSource* source)
{
    if (cueSourceDepth > kMaxCueSourceDepth)
        ReportError(kErrCueSourceNesting, "TraverseDefNodeRecursive");
    // A node without a record adds nothing to the tree, and the build goes on.
    const DefTonvelCueSource* record = NodeRecord(definition.mCueSources, definition.mCueSourcesCount, node.mTypeIndex);
    if (!record)
        return kOk;
    const HostCallbacks& host = GetDriver()->GetCallbacks();
    const void* found = nullptr;
    void* asset = nullptr;
    if (!host.cueDefLookup || !host.cueDefLookup(record->mCue, &found, &asset)) {
        ReportError(kErrCueDefNotFound, "CreateCueDef");
        return kErrCueDefNotFound;
    }
    Result r = kOk;
    const auto* child = static_cast<const DefTonvelCue*>(found);
    // The code is kept in r and not returned at once, because the lookup succeeded and its asset
    // still has to be released below.
    if (!child) {
        ReportError(kErrCueDefNotFound, "TraverseDefNodeRecursive");
        r = kErrCueDefNotFound;
    } else if (child->mNodesCount > 0 && child->mNodes) {
        // The nested cue plays into the submix of the outer one unless the record asks for the
        // child's own parameters and the mixer knows the child's submix.
        MixNode* childSubmix = submix;
        if (record->mbUseChildParameters && child->mSubmix)
            if (SubmixLeaf* leaf = Mixer::Get().FindSubmixLeaf(child->mSubmix))
                childSubmix = leaf;
        // The child becomes the current definition, since node and record indices count within its
        // own tables. The depth goes on growing across cues, so definitions that name each other
        // in a circle end with the tree depth error.
        r = TraverseDefNodeRecursive(cue, depth + 1, cueSourceDepth + 1, *child, child->mNodes[child->mNodesCount - 1],
                                     childSubmix, flags, out, buffers, source);
    }
    // The child definition is read throughout the recursion, so it is let go only now, whether the
    // build succeeded or not.
    if (asset && host.assetRelease)
        host.assetRelease(asset);
    return r;
}

} // namespace

// Gets a constant directly or draws a random value between the two ends of its range: from -3 to
// 3, a draw of 0.75 gives 1.5. On failure out is not written, so callers that carry on need a
// value of their own.
Result EvaluateFloatValue(const DefTonvelCue& definition, const DefTonvelFloat& value, float* out)
{
    switch (value.mValueType) {
    case kFloatConst: *out = value.mValue; return kOk;
    case kFloatRand: {
        const DefFloatRand* range = NodeRecord(definition.mFloatRands, definition.mFloatRandsCount, value.mTypeIndex);
        if (!range)
            return kErrNotSupported;
        *out = range->mMin + (range->mMax - range->mMin) * RandomUnit();   // the library's own draws (TonvelRandom.h)
        return kOk;
    }
    default: return kErrNotSupported;   // Falloff and TimeCurve are not evaluated at creation
    }
}

Result EvaluateIntValue(const DefTonvelCue& definition, const DefTonvelInt& value, int32_t* out)
{
    switch (value.mValueType) {
    case kIntConst: *out = value.mValue; return kOk;
    case kIntRand: {
        const DefIntRand* range = NodeRecord(definition.mIntRands, definition.mIntRandsCount, value.mValue);
        if (!range)
            return kErrNotSupported;
        // The range includes both ends, hence the added 1. With 1 to 4 and a draw of 0.5, the
        // product is 2, the small subtraction makes it just under 2, the cast cuts it to 1, and
        // the result is 2. A draw of 0 becomes slightly negative, which the cast turns back into
        // 0, so the minimum is returned.
        const float u = RandomUnit();
        *out = range->mMin + int32_t(u * float(range->mMax - range->mMin + 1) - 0.000001f);
        return kOk;
    }
    default: return kErrNotSupported;
    }
}

// Takes over the source whatever the outcome: it is deleted when there is no buffer, and otherwise
// belongs to the buffer, even if the set-up fails. Callers must not touch the source after an
// error.
Result CreateSoundBufferFromSignalSource(Cue& cue, SignalSource* source, MixNode*& submix, bool loop, float minDelay,
                                         float maxDelay, const DefTonvelSample* sample, SoundBuffer** out)
{
    // A stream carries its own buffer; every other source takes one from the pool.
    auto* placeholder = dynamic_cast<ADPCM2StreamSignalSource*>(source);
    SoundBuffer* buffer = placeholder ? placeholder->GetStream() : AllocateSoundBuffer();
    if (!buffer) {
        *out = nullptr;
        delete source;
        ReportError(kErrNoSoundBuffer, "CreateSoundBufferFromSignalSource");
        return kErrNoSoundBuffer;
    }
    const Result r = buffer->InitFromSignalSource(&cue, source, submix, loop, sample);
    buffer->SetStartDelays(DelayMilliseconds(minDelay), DelayMilliseconds(maxDelay));
    if (r != kOk) {
        *out = nullptr;
        IPlayable::Destroy(buffer);   // the source goes with it
        return r;
    }
    *out = buffer;
    return kOk;
}

// Finds the part after the last slash of either kind, so "sfx/door/open.wav" gives "open.wav". The
// result points into the given string and lives only as long as it does; null gives null. The
// build and the stream query both hash this name, so they agree on which sample is meant.
const char* SampleBaseName(const char* wave)
{
    const char* base = wave;
    for (const char* c = wave; c && *c; ++c)
        if (*c == '/' || *c == '\\')
            base = c + 1;
    return base;
}

Result TraverseSampleNode(Cue& cue, const DefTonvelCue& definition, const DefTonvelNode& node, MixNode*& submix,
                          bool loop, SignalSource* source, IPlayable** out, std::vector<SoundBuffer*>& buffers)
{
    *out = nullptr;
    const DefTonvelSample* sample = NodeRecord(definition.mSamples, definition.mSamplesCount, node.mTypeIndex);
    // A source handed down from above replaces the bank lookup. The sample record is then
    // optional, and without one the submix is inherited and the delays are zero.
    if (!source) {
        if (!sample || !sample->mWav || sample->mWav[0] == '\0') {
            ReportError(kErrNullArgument, "TraverseSampleNode");
            return kErrNullArgument;
        }
        const char* base = SampleBaseName(sample->mWav);
        BankManager* banks = GetBankManager();
        if (!banks)
            return kErrBankLoad;
        // The bank entry is found by the hash of the base name, while the full path is passed
        // along beside it.
        const Result r = banks->CreateSignalSource(NameCrc(base), &source, sample->mWav, GetDriver()->IsStreamingDisabled());
        if (r != kOk)
            return r;
        // The bank manager can succeed without giving a source, so the pointer is tested apart
        // from the result.
        if (!source) {
            ReportError(kErrNoSignalSource, "TraverseSampleNode");
            return kErrNoSignalSource;
        }
    }
    // The sample's own submix comes before the inherited one, but a name the mixer does not know
    // falls back to the inherited one.
    MixNode* leaf = submix;
    if (sample && sample->mSubmix && sample->mSubmix[0])
        if (SubmixLeaf* own = Mixer::Get().FindSubmixLeaf(sample->mSubmix))
            leaf = own;
    float minDelay = 0.0f, maxDelay = 0.0f;
    if (sample) {
        // A random delay is not drawn here: both ends of the range go to the buffer, so 0.25 to
        // 0.5 seconds arrive as 250 and 500 milliseconds. Other kinds set both ends to the same
        // value, which leaves a fixed delay.
        if (sample->mDelay.mValueType == kFloatRand) {
            if (const DefFloatRand* range = NodeRecord(definition.mFloatRands, definition.mFloatRandsCount, sample->mDelay.mTypeIndex)) {
                minDelay = range->mMin;
                maxDelay = range->mMax;
            }
        } else {
            minDelay = maxDelay = sample->mDelay.mValue;
        }
    }
    SoundBuffer* buffer = nullptr;
    const Result r = CreateSoundBufferFromSignalSource(cue, source, leaf, loop, minDelay, maxDelay, sample, &buffer);
    // After a failure the pointer is null, so a destroyed buffer never gets into the list.
    if (buffer)
        buffers.push_back(buffer);
    *out = buffer;
    return r;
}

// Builds one node and everything below it. Success with a null out means the node has nothing to
// play, which parents must accept. After an error out is null and the buffer list has the length
// it had on entry, so a caller has only its own work to undo.
Result TraverseDefNodeRecursive(Cue& cue, int32_t depth, int32_t cueSourceDepth, const DefTonvelCue& definition,
                                const DefTonvelNode& node, MixNode* submix, BuildFlags flags, IPlayable** out,
                                std::vector<SoundBuffer*>& buffers, SignalSource* source)
{
    *out = nullptr;
    // This also ends the walk when a node names itself, or one above it, as an input.
    if (depth > kMaxTreeDepth) {
        ReportError(kErrTreeTooDeep, "TraverseDefNodeRecursive");
        return kErrTreeTooDeep;
    }
    // For inputs below a switch: the switch itself takes the loop flag, so its inputs must not
    // loop as well. A loop around a sequence of two samples then repeats the pair; if the first
    // sample also looped, the second would never get its turn.
    BuildFlags plain = flags;
    plain.loop = false;
    std::vector<IPlayable*> playables;
    switch (node.mNodeType) {
    case kNodeNoSound: {
        const DefTonvelNoSound* record = NodeRecord(definition.mNoSounds, definition.mNoSoundsCount, node.mTypeIndex);
        // A node without a record becomes a silence of zero length.
        float seconds = 0.0f;
        if (record)
            if (const Result r = EvaluateFloatValue(definition, record->mDuration, &seconds); r != kOk)
                return r;
        *out = new SilenceSource(seconds);
        return kOk;
    }
    case kNodeSample: return TraverseSampleNode(cue, definition, node, submix, flags.loop, source, out, buffers);
    case kNodeCueSource:
        return BuildCueSource(cue, depth, cueSourceDepth, definition, node, submix, flags, out, buffers, source);
    case kNodeRandomizer: {
        const DefTonvelRandomizer* record = NodeRecord(definition.mRandomizers, definition.mRandomizersCount, node.mTypeIndex);
        // One weight per input, all starting at 0. An input beyond the weight table, or one whose
        // weight can't be evaluated, keeps 0 and does not fail the build.
        std::vector<float> weights(node.mInputsCount, 0.0f);
        float sum = 0.0f;
        for (uint32_t i = 0; record && record->mWeights && i < node.mInputsCount && i < record->mWeightsCount; ++i) {
            float w = 0.0f;
            if (EvaluateFloatValue(definition, record->mWeights[i], &w) == kOk) {
                weights[i] = w;
                sum += w;
            }
        }
        if (flags.resolveNow) {
            // Weights 1 and 3 add up to 4; a draw of 0.5 gives a target of 2, the running sum
            // passes 1 and reaches 4, so the second input is taken. When all weights are 0 the
            // target is 0 too, and the first valid input is taken. If the draw lands on an invalid
            // input, the next valid one is used.
            const float target = RandomUnit() * sum;
            float running = 0.0f;
            for (uint32_t i = 0; i < node.mInputsCount && node.mInputs; ++i) {
                running += weights[i];
                if (running >= target && node.mInputs[i] >= 0 && uint32_t(node.mInputs[i]) < definition.mNodesCount)
                    return TraverseDefNodeRecursive(cue, depth + 1, cueSourceDepth, definition,
                                                    definition.mNodes[node.mInputs[i]], submix, flags, out, buffers, source);
            }
            return kOk;
        }
        if (const Result r = BuildChildren(cue, depth, cueSourceDepth, definition, node, submix, plain, playables, buffers, source);
            r != kOk)
            return r;
        // When no input gave a playable, no switch is made and the node counts as empty.
        if (!playables.empty())
            *out = new RandomSwitch(std::move(playables), flags.loop, std::move(weights));
        return kOk;
    }
    case kNodeShuffler: {
        // The playlist comes from the cue manager and not from this cue, so it is asked for by
        // definition and node. Both ways of building draw from it: picking now, or through the
        // switch later.
        ShufflePlaylist* playlist = GetCueManager()->GetShufflePlaylist(&definition, &node);
        if (flags.resolveNow) {
            if (node.mInputsCount == 0 || !node.mInputs || !playlist)
                return kOk;
            const unsigned pick = playlist->Next(node.mInputsCount);
            // The pick is checked against the number of inputs before it is used as an index, and
            // a pick that doesn't fit leaves the node empty.
            const int32_t input = pick < node.mInputsCount ? node.mInputs[pick] : -1;
            if (input < 0 || uint32_t(input) >= definition.mNodesCount)
                return kOk;
            return TraverseDefNodeRecursive(cue, depth + 1, cueSourceDepth, definition, definition.mNodes[input], submix,
                                            flags, out, buffers, source);
        }
        if (const Result r = BuildChildren(cue, depth, cueSourceDepth, definition, node, submix, plain, playables, buffers, source);
            r != kOk)
            return r;
        if (!playables.empty())
            *out = new ShuffleSwitch(std::move(playables), flags.loop, playlist);
        return kOk;
    }
    case kNodeSequencer:
    case kNodeSelect: {
        // These two ignore resolveNow for themselves and build all their inputs, but pass it down
        // so that random nodes below may still be settled now.
        if (const Result r = BuildChildren(cue, depth, cueSourceDepth, definition, node, submix, plain, playables, buffers, source);
            r != kOk)
            return r;
        if (playables.empty())
            return kOk;
        if (node.mNodeType == kNodeSequencer)
            *out = new SequenceSwitch(std::move(playables), flags.loop);
        else
            *out = new SelectSwitch(std::move(playables), flags.loop, cue.GetSelectParameter(node.mTypeIndex));
        return kOk;
    }
    // A loop makes no playable of its own; it only changes the flags for its input. Settling
    // choices now is switched off because a randomizer below would shrink to the one input picked,
    // and each pass would repeat it.
    case kNodeLoop: {
        BuildFlags looped = flags;
        looped.loop = true;
        looped.resolveNow = false;
        return BuildFirst(cue, depth, cueSourceDepth, definition, node, submix, looped, out, buffers, source);
    }
    // Takes the flags unchanged, unlike the switches: Sum is given no loop flag, so each input has
    // to loop by itself.
    case kNodeSum:
        if (const Result r = BuildChildren(cue, depth, cueSourceDepth, definition, node, submix, flags, playables, buffers, source);
            r != kOk)
            return r;
        if (!playables.empty())
            *out = new Sum(std::move(playables));
        return kOk;
    case kNodeVolumeAdjust:
    case kNodePitchAdjust: {
        const size_t firstBuffer = buffers.size();
        float db = 0.0f;
        int32_t cents = 0;
        Result r = kOk;
        if (node.mNodeType == kNodeVolumeAdjust) {
            if (const auto* record = NodeRecord(definition.mVolumeAdjusts, definition.mVolumeAdjustsCount, node.mTypeIndex))
                r = EvaluateFloatValue(definition, record->mAmount, &db);
        } else if (const auto* record = NodeRecord(definition.mPitchAdjusts, definition.mPitchAdjustsCount, node.mTypeIndex)) {
            r = EvaluateIntValue(definition, record->mAmount, &cents);
        }
        // The amount is evaluated before anything is built, so a failure here leaves nothing to
        // undo.
        if (r != kOk)
            return r;
        // The adjust carries its first input only, so only that one is
        // built: a second input would hold buffers nothing plays.
        IPlayable* first = nullptr;
        if (r = BuildFirst(cue, depth, cueSourceDepth, definition, node, submix, flags, &first, buffers, source); r != kOk)
            return r;
        // Only buffers appended since the node began are below it, so its siblings stay unchanged.
        // Under nested adjusts of -3 and -2 dB, a buffer gets both offsets, the inner one first.
        // The amount that does not apply to this node type is 0.
        for (size_t i = firstBuffer; i < buffers.size(); ++i) {
            buffers[i]->AddGainOffset(db);
            buffers[i]->AddPitchOffset(cents);
        }
        if (!first)
            return kOk;
        if (node.mNodeType == kNodeVolumeAdjust)
            *out = new VolumeAdjust(first, db);
        else
            *out = new PitchAdjust(first, cents);
        return kOk;
    }
    case kNodePan: {
        const size_t firstBuffer = buffers.size();
        BuildFlags panned = flags;
        panned.pan = true;
        // The flag has to reach the samples below while they are being built; the levels
        // themselves are set on the finished buffers afterwards.
        if (const Result r = BuildFirst(cue, depth, cueSourceDepth, definition, node, submix, panned, out, buffers, source);
            r != kOk || !*out)
            return r;
        const DefTonvelPan* record = NodeRecord(definition.mPans, definition.mPansCount, node.mTypeIndex);
        float levels[6] = {};
        if (record) {
            // The place in this array decides which output a level goes to, so the order must
            // match what SetOutputLevels expects.
            const DefTonvelFloat* order[6] = {&record->mL, &record->mR, &record->mC, &record->mLFE, &record->mLS, &record->mRS};
            for (int i = 0; i < 6; ++i)
                if (const Result r = EvaluateFloatValue(definition, *order[i], &levels[i]); r != kOk) {
                    // The input is already built at this point, so a level that can't be evaluated
                    // has to undo it: destroy the playable, clear out and cut the list back.
                    IPlayable::Destroy(*out);
                    *out = nullptr;
                    buffers.resize(firstBuffer);
                    return r;
                }
        }
        for (size_t i = firstBuffer; i < buffers.size(); ++i)
            buffers[i]->SetOutputLevels(levels);
        return kOk;
    }
    // An unknown node type is passed through, and its first input takes its place.
    default: return BuildFirst(cue, depth, cueSourceDepth, definition, node, submix, flags, out, buffers, source);
    }
}

} // namespace Tonvel

namespace Morvek {

namespace {

// Tells whether a cue, or a cue nested in it, has a sample in a streamed bank. It checks the
// sample table and not the nodes, so a sample that no node uses counts too.
bool CueDefUsesStreamBelow(const DefTonvelCue* cue, const Tonvel::BankManager& banks, int32_t depth)
{
    // A cue source naming its own definition, directly or round a cycle, ends at the depth of the tree.
    if (!cue || depth > Tonvel::kMaxTreeDepth)
        return false;
    for (uint32_t i = 0; i < cue->mSamplesCount && cue->mSamples; ++i) {
        const char* wave = cue->mSamples[i].mWav;
        Tonvel::AudioBank* bank = nullptr;
        int32_t entry = -1;
        // The bank pointer is read only when the search succeeded; a sample found in no bank
        // counts as not streamed.
        if (wave && wave[0] && banks.FindSample(NameCrc(Tonvel::SampleBaseName(wave)), &bank, &entry) &&
            bank->IsStreamed())
            return true;
    }
    // The cue sources' definitions come from the host, as the build takes them.
    const Tonvel::HostCallbacks& host = Tonvel::GetDriver()->GetCallbacks();
    for (uint32_t i = 0; i < cue->mCueSourcesCount && cue->mCueSources; ++i) {
        const void* found = nullptr;
        void* asset = nullptr;
        // The nested definition may be null after a successful lookup, which the call answers with
        // false. The answer is stored first, so the asset can be released before returning.
        const bool streams = host.cueDefLookup && host.cueDefLookup(cue->mCueSources[i].mCue, &found, &asset) &&
                             CueDefUsesStreamBelow(static_cast<const DefTonvelCue*>(found), banks, depth + 1);
        if (asset && host.assetRelease)
            host.assetRelease(asset);
        if (streams)
            return true;
    }
    return false;
}

} // namespace

// Looks at the cue's own loop mark and its own nodes; a loop inside a nested cue source is not
// found.
bool TonvelCueDefHasLoop(const DefTonvelCue* cue)
{
    if (!cue)
        return false;
    bool loop = cue->mbIsLoop != 0;
    for (uint32_t i = 0; i < cue->mNodesCount && cue->mNodes; ++i)
        loop = loop || cue->mNodes[i].mNodeType == Tonvel::kNodeLoop;
    return loop;
}

bool CueDefUsesStream(const DefTonvelCue* cue)
{
    Tonvel::AudioLock lock;
    const Tonvel::BankManager* banks = Tonvel::GetBankManager();
    // False also means that there is no bank manager or driver yet, so an answer given before
    // start-up says nothing about the cue.
    return banks && Tonvel::GetDriver() && CueDefUsesStreamBelow(cue, *banks, 0);
}

} // namespace Morvek
