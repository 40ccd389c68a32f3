/*
 * Checks an effect definition block and turns parts of such blocks into runtime objects: transform
 * tracks and attribute creation rules; it also finds the emitter behind a re-emission link. A
 * track is read in stages: count the keys that have data and a time, obtain storage of that size,
 * fill the records, bind them with Init, then apply smoothing and looping, which Init would reset.
 * One overload hands the storage to the caller, the other shares it by key through a
 * reference-counted table.
 */
#include "fx/particles/EffectDefinition.h"

#include "fx/particles/Bucket.h"
#include "fx/particles/EffectDefRead.h"

#include "JovTech/Core/LibJOV/JovRefHashtable.h"

#include "JovTech/Core/LibJOV/defs/DefHandles.h"
#include "JovTech/Core/LibJOV/defs/DefTypes.h"

#include <cstring>

namespace Morvek::fx {

using namespace defn;

namespace {

// Compares bits, not numbers: a key holding −0.0 differs from the rest value 0.0 and counts as
// data.
bool DefnWordsEqual(const float a[4], const float b[4]) { return std::memcmp(a, b, 16) == 0; }

// A channel without data: no key, or exactly one equal to one of the rest values.
bool DefnChannelHasData(const Def::FieldHandle& keys, const float* const* rests, int restCount)
{
    const int32_t n = DefnCountOf(keys);
    if (n == 0)
        return false;
    // Two or more keys count as data even when all of them equal the rest value.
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
    // With a count of 3, index 3 is noted and −1 is not.
    if (index != -1 && (index < 0 || index >= count))
        DefnNote(warnings, where + " names " + what + " " + std::to_string(index) + " of " + std::to_string(count));
}

void DefnCheckIndexArray(std::string* warnings, const std::string& where, const Def::FieldHandle& array, int32_t count,
                         const char* what)
{
    const int32_t n = DefnCountOf(array);
    // An element that is not an Int is read as −1 and passes without a note.
    for (int32_t i = 0; i < n; ++i)
        DefnCheckIndex(warnings, where, DefnIntOf(array.at(i), -1), count, what);
}

// Fills key records of one channel; returns the keys kept (those with a time).
template <class T>
void DefnFillChannel(Curve<T>* curve, int32_t n, const Def::FieldHandle& keys, const Def::FieldHandle& times,
                     const Def::FieldHandle& variances)
{
    const int32_t variancesGiven = DefnCountOf(variances);
    // For n = 0 the curve is null and must not be touched. The count word of the first record was
    // set when the storage was built and is left alone here.
    for (int32_t i = 0; i < n; ++i) {
        Curve<T>& key = curve->Record(i);
        // Both times start as authored. The keys stay in the order of the definition until
        // Curve::Trigger sorts them, while the iterators expect ascending times.
        key.baseTime = key.time = DefnFloatOf(times.at(i), 0.0f);
        key.timeVariance = i < variancesGiven ? DefnFloatOf(variances.at(i), 0.0f) : 0.0f;
        float v[4] = {0, 0, 0, 0};
        DefnVectorAt(keys, i, v);
        key.value = T(v[0], v[1], v[2], v[3]);
    }
}

} // namespace

// Errors end the check with false; notes in warnings never change the result. error is cleared
// first, whereas warnings may be null and is only appended to, so a caller reusing the string
// keeps its earlier notes.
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
    // At most eight characters go into nine zeroed ones, so the text stays terminated. A longer
    // text cannot be cut down to an accepted version, as both are four characters long.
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
    // An absent array counts 0, so an index into it other than −1 is noted.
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
    // All four words are compared, so a single key (0, 0, 0, 1) is data.
    static const float zero[4] = {0, 0, 0, 0};
    const float* rests[] = {zero};
    return DefnChannelHasData(track.find("pos"), rests, 1);
}

bool TrackHasRotationData(const Def::FieldHandle& track)
{
    static const float identity[4] = {0, 0, 0, 1};
    // A single key holding a half turn about y is treated as rest as well: the channel then gets
    // no keys.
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

namespace {

struct DefnTrackCounts {
    int32_t np = 0, nr = 0, ns = 0;
    bool complete = true;
};

// The keys of each channel that have data and a time.
DefnTrackCounts DefnCountTrackKeys(const Def::FieldHandle& track, std::string* problem)
{
    DefnTrackCounts counts;
    // Gives the smaller of the key and time counts: 5 keys with 3 times keep the first 3, and
    // surplus times are ignored. A channel with no times at all ends with 0 keys and takes no
    // record.
    auto keysWithTimes = [&](bool hasData, const char* keys, const char* times) -> int32_t {
        if (!hasData)
            return 0;
        const int32_t n = DefnCountOf(track.find(keys));
        const int32_t t = DefnCountOf(track.find(times));
        if (t < n) {
            DefnNote(problem, std::string("\"") + times + "\" gives " + std::to_string(t) + " times for " +
                                  std::to_string(n) + " keys of \"" + keys + "\"; the keys without a time are dropped");
            counts.complete = false;
            return t;
        }
        return n;
    };
    counts.np = keysWithTimes(TrackHasPositionData(track), "pos", "postimes");
    counts.nr = keysWithTimes(TrackHasRotationData(track), "rot", "rottimes");
    counts.ns = keysWithTimes(TrackHasScaleData(track), "scale", "scaletimes");
    return counts;
}

// The counts must be those the storage was built with: larger ones would write into the next
// channel or past the block.
void DefnFillTrack(XformCurveConstantCurve* storage, const DefnTrackCounts& c, const Def::FieldHandle& track)
{
    DefnFillChannel(storage->Position(), c.np, track.find("pos"), track.find("postimes"), track.find("postimesvar"));
    DefnFillChannel(storage->Rotation(), c.nr, track.find("rot"), track.find("rottimes"), track.find("rottimesvar"));
    DefnFillChannel(storage->Scale(), c.ns, track.find("scale"), track.find("scaletimes"), track.find("scaletimesvar"));
}

void DefnTrackSettings(XformCurve& out, const Def::FieldHandle& track)
{
    if (DefnBoolOf(track.find("smoothing")))
        out.flags |= XformCurve::kSmoothing;
    out.loopLength = DefnFloatOf(track.find("looppoint"), -1.0f);
    // The comparison is exact: −1, which a missing looppoint also reads as, is the only value that
    // means no loop.
    if (out.loopLength != -1.0f)
        out.flags |= XformCurve::kLooping;
}

} // namespace

// The storage goes to the caller, who frees it with XformCurveConstantCurve::Destroy;
// sharedStorage is not set, so the track does not release it. out must not hold a shared reference
// on entry, because Init overwrites the pointer and key. A result of false means that keys were
// dropped for want of a time; the track is still built from the rest.
bool DefFieldHandleToAnimationTracks(XformCurve& out, const Def::FieldHandle& track, uint32_t storageKey,
                                     XformCurveConstantCurve*& storage, std::string* problem)
{
    const DefnTrackCounts counts = DefnCountTrackKeys(track, problem);
    storage = XformCurveConstantCurve::Create(counts.np, counts.nr, counts.ns);
    if (storage) {
        DefnFillTrack(storage, counts, track);
        out.Init(storage, storageKey, storage->ByteSize(), storage->Position(), storage->Rotation(), storage->Scale());
    } else {
        out.Init(nullptr, storageKey, 0, nullptr, nullptr, nullptr);
    }
    DefnTrackSettings(out, track);
    return counts.complete;
}

void DefFieldHandleToAnimationTracks(XformCurve& out, const Def::FieldHandle& track, uint32_t storageKey)
{
    // Has to come first: Init below replaces the key and pointer by which the old reference is
    // released.
    out.ReleaseShared();
    const DefnTrackCounts counts = DefnCountTrackKeys(track, nullptr);
    XformCurveConstantCurve* storage = nullptr;
    if (XformCurveConstantCurve::ByteSize(counts.np, counts.nr, counts.ns) > 0) {
        JovRefHashtable& table = SharedAnimationTracks();
        void* block = nullptr;
        const size_t bytes = XformCurveConstantCurve::AllocationSize(counts.np, counts.nr, counts.ns);
        // A result of 1 is taken to mean that the block is already built, so only its counts are
        // compared. Otherwise a non-null block is memory that this call must construct and fill. A
        // null block leaves the track without curves.
        if (JovRefHashtable::AddRef(&table, storageKey, bytes, &block) == 1) {
            storage = static_cast<XformCurveConstantCurve*>(block);
            // Keys of two assets whose ids lie close together can meet: a block
            // of other counts is not this track's, and the track stays still.
            if (!storage->HasCounts(counts.np, counts.nr, counts.ns)) {
                // The reference just taken is given back at once; sharedStorage stays false, so
                // the destructor would not do it.
                JovRefHashtable::Release(&table, storageKey);
                storage = nullptr;
            }
        } else if (block) {
            storage = XformCurveConstantCurve::Construct(block, counts.np, counts.nr, counts.ns);
            DefnFillTrack(storage, counts, track);
        }
    }
    if (storage) {
        out.Init(storage, storageKey, storage->ByteSize(), storage->Position(), storage->Rotation(), storage->Scale());
        // From here on the track holds one reference, which ReleaseShared gives back.
        out.sharedStorage = true;
    } else {
        out.Init(nullptr, storageKey, 0, nullptr, nullptr, nullptr);
    }
    DefnTrackSettings(out, track);
}

void DefFieldHandleToVecCreationRule(Emitter::V4AttrCreate& out, const Def::FieldHandle& rule)
{
    char name[16] = {};
    // Names are cut to 15 characters before the lookup, so rule names must differ within that
    // length.
    std::strncpy(name, DefnTextOf(rule.find("rule")), 15);
    out.rule = Emitter::V4AttrCreate::RuleFromName(name);
    out.channel = Bucket::StringToDataTypeV4(DefnTextOf(rule.find("attribute")));
    float v[4] = {0, 0, 0, 0};
    const Def::FieldHandle shape = rule.find("shapeScale");
    if (shape.mData)
        std::memcpy(v, shape.mData, 16);
    out.shapeScale = VintraMath::V4LoadUA(v);
    float w[4] = {0, 0, 0, 0};
    const Def::FieldHandle shapeVar = rule.find("shapeScaleVar");
    if (shapeVar.mData)
        std::memcpy(w, shapeVar.mData, 16);
    out.shapeScaleVar = VintraMath::V4LoadUA(w);
    out.magnitudeScale = DefnFloatOf(rule.find("magnitudeScale"), 0.0f);
    out.magnitudeScaleVar = DefnFloatOf(rule.find("magnitudeScaleVar"), 0.0f);
}

// Counts the links that lead to target in bucket order, the lifetime link before the eraser link
// of the same bucket, with n starting at 0. If bucket A has both links to target and a later
// bucket B the lifetime one, n = 0, 1 and 2 give A's lifetime emitter, A's eraser emitter and B's
// lifetime emitter, and n = 3 gives null. A null target would match links that are null.
Emitter* findReEmitter(const Bucket* target, const std::vector<Bucket*>& buckets, int32_t n)
{
    int32_t match = 0;
    for (const Bucket* bucket : buckets) {
        if (!bucket)
            continue;
        // match advances only when the bucket comparison holds, since && skips the increment
        // otherwise.
        if (bucket->lifetimeReemitBucket == target && match++ == n)
            return bucket->lifetimeEmitter;
        if (bucket->eraserReemitBucket == target && match++ == n)
            return bucket->eraserEmitter;
    }
    return nullptr;
}

} // namespace Morvek::fx
