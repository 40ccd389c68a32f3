/*
 * Keeps one mutex-guarded table of wave descriptions for the whole process, keyed by name CRC, and
 * scans a cue definition's arrays for a loop or a streamed sample. The stream check hashes each
 * sample's wave name and looks it up in that table, so its answer depends on what has been
 * described beforehand.
 */
#include "JovTech/System/Tonvel/TonvelCueDefinition.h"

#include "JovTech/System/Tonvel/Tonvel.h"

#include "JovTech/System/Tonvel/TonvelDefinitions.h"

#include "JovTech/Core/LibJOV/NameCrc.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>

namespace Morvek {

namespace {

struct WaveTable {
    std::mutex lock;
    std::unordered_map<uint32_t, TonvelWaveDesc> waves;
};

WaveTable& Waves()
{
    static WaveTable table;
    return table;
}

} // namespace
void TonvelDescribeWave(uint32_t waveCrc, const TonvelWaveDesc& desc)
{
    WaveTable& t = Waves();
    std::lock_guard<std::mutex> guard(t.lock);
    t.waves[waveCrc] = desc;
}

// On a miss the output is still overwritten, with a default description; the return value alone
// tells the two apart. Null asks only whether the wave is known.
bool TonvelFindWaveDesc(uint32_t waveCrc, TonvelWaveDesc* out)
{
    WaveTable& t = Waves();
    std::lock_guard<std::mutex> guard(t.lock);
    const auto it = t.waves.find(waveCrc);
    if (out)
        *out = it == t.waves.end() ? TonvelWaveDesc() : it->second;
    return it != t.waves.end();
}

void TonvelForgetWaveDescs()
{
    WaveTable& t = Waves();
    std::lock_guard<std::mutex> guard(t.lock);
    t.waves.clear();
}

bool TonvelCueDefHasLoop(const DefTonvelCue* cue)
{
    if (!cue)
        return false;
    bool loop = cue->mbIsLoop != 0;
    for (uint32_t i = 0; i < cue->mNodesCount && cue->mNodes; ++i)
        loop = loop || cue->mNodes[i].mNodeType == Tonvel::kNodeLoop;
    return loop;
}

// A wave nobody has described counts as not streamed.
bool TonvelCueDefStreams(const DefTonvelCue* cue)
{
    for (uint32_t i = 0; cue && i < cue->mSamplesCount && cue->mSamples; ++i) {
        const char* wave = cue->mSamples[i].mWav;
        TonvelWaveDesc w;
        if (wave && TonvelFindWaveDesc(NameCrc(wave), &w) && w.streamed)
            return true;
    }
    return false;
}

} // namespace Morvek
