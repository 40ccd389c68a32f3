#include "fx/particles/EffectDefinition.h"

#include "JovTech/Core/LibJOV/defs/DefHandles.h"
#include "JovTech/Core/LibJOV/defs/DefTypes.h"

#include <cstring>

namespace Morvek::fx {

namespace {

int32_t DefnIntOf(const Def::FieldHandle& f, int32_t fallback)
{
    return f.mKind == Def::DT_INT && f.mData ? *static_cast<const int32_t*>(f.mData) : fallback;
}

float DefnFloatOf(const Def::FieldHandle& f, float fallback)
{
    return f.mKind == Def::DT_FLOAT && f.mData ? *static_cast<const float*>(f.mData) : fallback;
}

const char* DefnTextOf(const Def::FieldHandle& f)
{
    const char* text = f.mKind == Def::DT_STRING && f.mData ? *static_cast<char* const*>(f.mData) : nullptr;
    return text ? text : "";
}

bool DefnBoolOf(const Def::FieldHandle& f)
{
    return f.mKind == Def::DT_BOOL && f.mData && *static_cast<const uint8_t*>(f.mData) != 0;
}

// The element count of an array field; 0 for anything that is not one.
int32_t DefnCountOf(const Def::FieldHandle& f)
{
    return f.mKind == Def::DT_VARIABLE_ARRAY && f.mData ? int32_t(f.mCount) : 0;
}

// The four words of element i of a Vec3 or RGBA array.
bool DefnVectorAt(const Def::FieldHandle& array, int32_t i, float out[4])
{
    const Def::FieldHandle e = array.at(i);
    if ((e.mKind != Def::DT_VEC3 && e.mKind != Def::DT_RGBA) || !e.mData)
        return false;
    std::memcpy(out, e.mData, 16);
    return true;
}

bool DefnWordsEqual(const float a[4], const float b[4]) { return std::memcmp(a, b, 16) == 0; }

// A channel without data: no key, or exactly one equal to one of the rest values.
bool DefnChannelHasData(const Def::FieldHandle& keys, const float* const* rests, int restCount)
{
    const int32_t n = DefnCountOf(keys);
    if (n == 0)
        return false;
    if (n > 1)
        return true;
    float v[4];
    if (!DefnVectorAt(keys, 0, v))
        return false;
    for (int i = 0; i < restCount; ++i)
        if (DefnWordsEqual(v, rests[i]))
            return false;
    return true;
}

void DefnNote(std::string* to, const std::string& text)
{
    if (!to)
        return;
    if (!to->empty())
        *to += "; ";
    *to += text;
}

// Every Int of an index field or index array that lies outside [0, count)
// (−1, meaning none, excepted) is noted.
void DefnCheckIndex(std::string* warnings, const std::string& where, int32_t index, int32_t count, const char* what)
{
    if (index != -1 && (index < 0 || index >= count))
        DefnNote(warnings, where + " names " + what + " " + std::to_string(index) + " of " + std::to_string(count));
}

void DefnCheckIndexArray(std::string* warnings, const std::string& where, const Def::FieldHandle& array, int32_t count,
                         const char* what)
{
    const int32_t n = DefnCountOf(array);
    for (int32_t i = 0; i < n; ++i)
        DefnCheckIndex(warnings, where, DefnIntOf(array.at(i), -1), count, what);
}

// Fills key records of one channel; returns the keys kept (those with a time).
template <class T>
void DefnFillChannel(Curve<T>* curve, int32_t n, const Def::FieldHandle& keys, const Def::FieldHandle& times,
                     const Def::FieldHandle& variances)
{
    const int32_t variancesGiven = DefnCountOf(variances);
    for (int32_t i = 0; i < n; ++i) {
        Curve<T>& key = curve->Record(i);
        key.baseTime = key.time = DefnFloatOf(times.at(i), 0.0f);
        key.timeVariance = i < variancesGiven ? DefnFloatOf(variances.at(i), 0.0f) : 0.0f;
        float v[4] = {0, 0, 0, 0};
        DefnVectorAt(keys, i, v);
        key.value = T(v[0], v[1], v[2], v[3]);
    }
}

} // namespace

bool CheckEffectDefinition(const void* assets, std::string& error, std::string* warnings)
{
    error.clear();
    if (!assets) {
        error = "no effect definition";
        return false;
    }
    const Def::DefTypeHandle rootType = Def::DefTypeFromName(kVisualFxRootType);
    if (rootType == 0) {
        error = "the effect definition types are not registered";
        return false;
    }
    const Def::BlockHandle root{rootType, const_cast<void*>(assets)};
    const Def::FieldHandle buckets = root.find("buckets");
    const int32_t bucketCount = DefnCountOf(buckets);
    if (bucketCount == 0) {
        error = "the effect has no bucket";
        return false;
    }
    char version[9] = {};
    std::strncpy(version, DefnTextOf(root.find("version")), 8);
    if (std::strcmp(version, "0001") != 0 && std::strcmp(version, "1337") != 0) {
        error = std::string("unknown effect format version \"") + version + "\"";
        return false;
    }
    if (DefnCountOf(root.find("effect")) == 0) {
        error = "the effect has no effect block";
        return false;
    }

    const Def::FieldHandle emitters = root.find("emitters");
    const Def::FieldHandle erasers = root.find("erasers");
    const Def::FieldHandle fields = root.find("fields");
    const Def::FieldHandle passes = root.find("renderpasses");
    const int32_t emitterCount = DefnCountOf(emitters), eraserCount = DefnCountOf(erasers), fieldCount = DefnCountOf(fields);
    for (int32_t b = 0; b < bucketCount; ++b) {
        const Def::FieldHandle bucket = buckets.at(b);
        const std::string where = "bucket " + std::to_string(b);
        DefnCheckIndexArray(warnings, where, bucket.find("emitters"), emitterCount, "emitter");
        DefnCheckIndexArray(warnings, where, bucket.find("erasers"), eraserCount, "eraser");
        DefnCheckIndexArray(warnings, where, bucket.find("fields"), fieldCount, "field");
        DefnCheckIndex(warnings, where, DefnIntOf(bucket.find("lifetimeEmitter"), -1), emitterCount, "emitter");
        DefnCheckIndex(warnings, where, DefnIntOf(bucket.find("eraserEmitter"), -1), emitterCount, "emitter");
        DefnCheckIndex(warnings, where, DefnIntOf(bucket.find("lifetimeReemitBucket"), -1), bucketCount, "bucket");
        DefnCheckIndex(warnings, where, DefnIntOf(bucket.find("eraserReemitBucket"), -1), bucketCount, "bucket");
        if (DefnCountOf(bucket.find("color")) == 0)
            DefnNote(warnings, where + " has no colour curve");
    }
    for (int32_t p = 0, n = DefnCountOf(passes); p < n; ++p)
        DefnCheckIndex(warnings, "render pass " + std::to_string(p), DefnIntOf(passes.at(p).find("bucket"), -1), bucketCount,
                       "bucket");
    for (int32_t e = 0; e < emitterCount; ++e) {
        const Def::FieldHandle emitter = emitters.at(e);
        const std::string where = "emitter " + std::to_string(e);
        DefnCheckIndex(warnings, where, DefnIntOf(emitter.find("HeatEmitter_Bucket"), -1), bucketCount, "bucket");
        DefnCheckIndex(warnings, where, DefnIntOf(emitter.find("HeatEmitter_Emitter"), -1), emitterCount, "emitter");
    }
    for (int32_t f = 0; f < fieldCount; ++f)
        DefnCheckIndexArray(warnings, "field " + std::to_string(f), fields.at(f).find("SumField_Fields"), fieldCount, "field");
    return true;
}

bool TrackHasPositionData(const Def::FieldHandle& track)
{
    static const float zero[4] = {0, 0, 0, 0};
    const float* rests[] = {zero};
    return DefnChannelHasData(track.find("pos"), rests, 1);
}

bool TrackHasRotationData(const Def::FieldHandle& track)
{
    static const float identity[4] = {0, 0, 0, 1};
    static const float aboutY[4] = {0, 1, 0, 0};
    const float* rests[] = {identity, aboutY};
    return DefnChannelHasData(track.find("rot"), rests, 2);
}

bool TrackHasScaleData(const Def::FieldHandle& track)
{
    static const float one[4] = {1, 1, 1, 1};
    const float* rests[] = {one};
    return DefnChannelHasData(track.find("scale"), rests, 1);
}

bool DefFieldHandleToAnimationTracks(XformCurve& out, const Def::FieldHandle& track, uint32_t storageKey,
                                     XformCurveConstantCurve*& storage, std::string* problem)
{
    bool complete = true;
    // The keys of a channel that have a time.
    auto keysWithTimes = [&](bool hasData, const char* keys, const char* times) -> int32_t {
        if (!hasData)
            return 0;
        const int32_t n = DefnCountOf(track.find(keys));
        const int32_t t = DefnCountOf(track.find(times));
        if (t < n) {
            DefnNote(problem, std::string("\"") + times + "\" gives " + std::to_string(t) + " times for " +
                                  std::to_string(n) + " keys of \"" + keys + "\"; the keys without a time are dropped");
            complete = false;
            return t;
        }
        return n;
    };
    const int32_t np = keysWithTimes(TrackHasPositionData(track), "pos", "postimes");
    const int32_t nr = keysWithTimes(TrackHasRotationData(track), "rot", "rottimes");
    const int32_t ns = keysWithTimes(TrackHasScaleData(track), "scale", "scaletimes");

    storage = XformCurveConstantCurve::Create(np, nr, ns);
    if (storage) {
        DefnFillChannel(storage->Position(), np, track.find("pos"), track.find("postimes"), track.find("postimesvar"));
        DefnFillChannel(storage->Rotation(), nr, track.find("rot"), track.find("rottimes"), track.find("rottimesvar"));
        DefnFillChannel(storage->Scale(), ns, track.find("scale"), track.find("scaletimes"), track.find("scaletimesvar"));
        out.Init(storage, storageKey, storage->ByteSize(), storage->Position(), storage->Rotation(), storage->Scale());
    } else {
        out.Init(nullptr, storageKey, 0, nullptr, nullptr, nullptr);
    }
    if (DefnBoolOf(track.find("smoothing")))
        out.flags |= XformCurve::kSmoothing;
    out.loopLength = DefnFloatOf(track.find("looppoint"), -1.0f);
    if (out.loopLength != -1.0f)
        out.flags |= XformCurve::kLooping;
    return complete;
}

} // namespace Morvek::fx
