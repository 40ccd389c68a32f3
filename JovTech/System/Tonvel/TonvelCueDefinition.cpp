#include "JovTech/System/Tonvel/TonvelCueDefinition.h"

#include "JovTech/System/Tonvel/Tonvel.h"
#include "JovTech/System/Tonvel/TonvelCue.h"

#include "JovTech/Core/LibJOV/NameCrc.h"

#include <tinyxml.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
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

const char* Text(const TiXmlElement* parent, const char* name)
{
    const TiXmlElement* e = parent ? parent->FirstChildElement(name) : nullptr;
    return e && e->GetText() ? e->GetText() : nullptr;
}

float FloatOr(const TiXmlElement* parent, const char* name, float fallback)
{
    const char* text = Text(parent, name);
    return text ? float(std::strtod(text, nullptr)) : fallback;
}

bool BoolOr(const TiXmlElement* parent, const char* name, bool fallback)
{
    const char* text = Text(parent, name);
    if (!text)
        return fallback;
    return std::strcmp(text, "true") == 0 || std::strtol(text, nullptr, 10) != 0;
}

// The entries ("E") of an array field.
template <class Fn>
void ForEachEntry(const TiXmlElement* parent, const char* array, Fn fn)
{
    const TiXmlElement* a = parent ? parent->FirstChildElement(array) : nullptr;
    for (const TiXmlElement* e = a ? a->FirstChildElement("E") : nullptr; e; e = e->NextSiblingElement("E"))
        fn(e);
}

} // namespace

void TonvelDescribeWave(uint32_t waveCrc, const TonvelWaveDesc& desc)
{
    WaveTable& t = Waves();
    std::lock_guard<std::mutex> guard(t.lock);
    t.waves[waveCrc] = desc;
}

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

bool TonvelReadCueDefinition(uint32_t cueCrc, const void* data, size_t size)
{
    if (cueCrc == 0)
        return false;
    if (TonvelFindCueDesc(cueCrc, nullptr))
        return true;
    if (!data || size == 0)
        return false;
    const std::string text(static_cast<const char*>(data), strnlen(static_cast<const char*>(data), size));
    TiXmlDocument doc;
    doc.Parse(text.c_str());
    const TiXmlElement* cue = doc.Error() ? nullptr : doc.RootElement();
    if (!cue || std::strcmp(cue->Value(), "TonvelCue") != 0)
        return false;

    TonvelCueDesc desc;
    desc.threeD = BoolOr(cue, "threeDFlag", true);
    desc.minDistance = FloatOr(cue, "minDistance", kTonvelCueDefaultMinDistance);
    desc.maxDistance = FloatOr(cue, "maxDistance", kTonvelCueDefaultMaxDistance);
    desc.priority = int(FloatOr(cue, "mPriority", float(kTonvelCueDefaultPriority)));
    desc.looping = BoolOr(cue, "mbIsLoop", false);
    ForEachEntry(cue, "mNodes", [&](const TiXmlElement* node) {
        const char* type = Text(node, "mNodeType");
        desc.looping = desc.looping || (type && std::strcmp(type, "Loop") == 0);
    });
    // The cue lasts as long as its longest wave or silence; a looping one
    // plays until it is stopped.
    float seconds = 0.0f;
    desc.channels = 1;
    ForEachEntry(cue, "mSamples", [&](const TiXmlElement* sample) {
        const char* wave = Text(sample, "mWav");
        TonvelWaveDesc w;
        if (wave && TonvelFindWaveDesc(NameCrc(wave), &w)) {
            seconds = std::max(seconds, w.seconds);
            desc.channels = std::max(desc.channels, w.channels);
            desc.streamed = desc.streamed || w.streamed;
        }
    });
    ForEachEntry(cue, "mNoSounds", [&](const TiXmlElement* silence) {
        const TiXmlElement* duration = silence->FirstChildElement("mDuration");
        seconds = std::max(seconds, FloatOr(duration, "mValue", 0.0f));
    });
    desc.duration = desc.looping ? 0.0f : seconds > 0.0f ? seconds : kDefaultCueSeconds;
    TonvelDescribeCue(cueCrc, desc);
    return true;
}

} // namespace Morvek

bool TonvelGetDurationFromWavName(uint32_t waveCrc, float* seconds)
{
    Morvek::TonvelWaveDesc wave;
    const bool known = Morvek::TonvelIsStarted() && Morvek::TonvelFindWaveDesc(waveCrc, &wave);
    if (seconds)
        *seconds = known ? wave.seconds : 0.0f;
    return known;
}
