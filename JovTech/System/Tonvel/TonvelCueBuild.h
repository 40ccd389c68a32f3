// The build of a cue's playable tree from its definition: every node kind
// of the definition's graph, with its random choices made at creation, and
// the sample node that turns a sample record into a sound buffer on the
// sample's signal source and submix.
#pragma once

#include "JovTech/System/Tonvel/TonvelDefinitions.h"
#include "JovTech/System/Tonvel/TonvelPlayable.h"
#include "JovTech/System/Tonvel/TonvelResult.h"

#include <cstdint>
#include <vector>

namespace Tonvel {

class Cue;
class MixNode;
class SignalSource;
class SoundBuffer;

constexpr int32_t kMaxTreeDepth = 128;
constexpr int32_t kMaxCueSourceDepth = 8;

// A float or int parameter of a node: Const, or Rand over the definition's
// ranges; 3 for a kind the build does not evaluate (Falloff, TimeCurve).
Result EvaluateFloatValue(const DefTonvelCue& definition, const DefTonvelFloat& value, float* out);
Result EvaluateIntValue(const DefTonvelCue& definition, const DefTonvelInt& value, int32_t* out);

// The flags a node hands down to its inputs.
struct BuildFlags {
    bool loop = false;
    bool pan = false;
    bool resolveNow = false;
};

Result TraverseDefNodeRecursive(Cue& cue, int32_t depth, int32_t cueSourceDepth, const DefTonvelCue& definition,
                                const DefTonvelNode& node, MixNode* submix, BuildFlags flags, IPlayable** out,
                                std::vector<SoundBuffer*>& buffers, SignalSource* source);

// A sample's name in the banks: its wave name without the folders before
// the last '/' or '\'.
const char* SampleBaseName(const char* wave);

// The sample's source from the banks (by its base name), on its own submix
// when the mixer has it, else the cue's.
Result TraverseSampleNode(Cue& cue, const DefTonvelCue& definition, const DefTonvelNode& node, MixNode*& submix,
                          bool loop, SignalSource* source, IPlayable** out, std::vector<SoundBuffer*>& buffers);
// Delays in seconds, stored as whole milliseconds (negative: 0). 47 when
// the pool has no buffer; the source is deleted then.
Result CreateSoundBufferFromSignalSource(Cue& cue, SignalSource* source, MixNode*& submix, bool loop, float minDelay,
                                         float maxDelay, const DefTonvelSample* sample, SoundBuffer** out);

} // namespace Tonvel

namespace Morvek {

// What the cue hooks read of a cue definition without building it.
// Whether it loops: its mbIsLoop, or a Loop node; false for none.
bool TonvelCueDefHasLoop(const DefTonvelCue* definition);
// Whether it, or a cue it names as a cue source, plays a sample that a loaded
// streamed bank holds. Asked anew each time, since the answer changes as
// banks load and unload.
bool CueDefUsesStream(const DefTonvelCue* definition);

} // namespace Morvek
