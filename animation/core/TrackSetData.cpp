#include "animation/core/TrackSetData.h"

#include "JovTech/Core/LibJOV/JovMemory.h"
#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/PackBytes.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <new>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Morvek::Animation {

using VintraMath::Quat;
using VintraMath::TQPair;
using VintraMath::Vec4;

namespace {

inline uint16_t LoadU16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
inline int16_t LoadS16(const uint8_t* p) { return int16_t(LoadU16(p)); }
inline uint32_t LoadU32(const uint8_t* p) { return LoadU32LE(p); }
inline int32_t LoadS32(const uint8_t* p) { return int32_t(LoadU32LE(p)); }
inline float LoadF32(const uint8_t* p) { return std::bit_cast<float>(LoadU32LE(p)); }

const float kInv32767 = std::bit_cast<float>(0x38000100u);
const TQPair kIdentity(Vec4(0, 0, 0, 0), Quat(0, 0, 0, 1));

// Header fields.
constexpr size_t kOffTag = 8, kOffNameOffset = 16, kOffTrackCount = 20, kOffDuration = 24, kOffTableSize = 36,
                 kOffBase = 44, kOffRecords = 48, kOffKeyTimeBase = 52, kOffKeyDataBase = 56, kOffTableName = 60;
constexpr size_t kTableStart = 36;

// The reciprocal-square-root estimate of the vector unit (about 12 bits).
inline float RecipSqrtEstimate(float x)
{
#if defined(__SSE__)
    return _mm_cvtss_f32(_mm_rsqrt_ss(_mm_set_ss(x)));
#else
    return 1.0f / std::sqrt(x);
#endif
}

// w of a unit quaternion from x, y, z; never negative.
inline float ReconstructW(float x, float y, float z)
{
    const float t = std::fabs(1.0f - (x * x + y * y + z * z));
    return t == 0.0f ? 0.0f : t * RecipSqrtEstimate(t);
}

int TimeKind(uint16_t format)
{
    switch (format & kFormatTimeMask) {
    case kFormatTimeU8: return 1;
    case kFormatTimeU16: return 2;
    default: return 4;  // float seconds (00 reads as 01)
    }
}

constexpr bool Has(uint16_t format, uint16_t bit) { return (format & bit) != 0; }
constexpr bool IsPacked(uint16_t format) { return (format & kFormatPackedClass) == kFormatPackedClass; }
constexpr int TranslationWidth(uint16_t format) { return (format >> 12) & 3; }
constexpr int RotationWidth(uint16_t format) { return (format >> 10) & 3; }
// A table, not std::popcount: the build's baseline processor has no
// population-count instruction, and the library call showed in every sample.
constexpr int kPresentCount[8] = {0, 1, 1, 2, 1, 2, 2, 3};
constexpr int PresentCount(unsigned bits3) { return kPresentCount[bits3 & 7u]; }
constexpr unsigned TranslationPresent(uint16_t format) { return format & 7u; }
constexpr unsigned RotationPresent(uint16_t format) { return (format >> 4) & 7u; }

// Unsigned frame number of float key seconds: the truncation of
// max(30 t + 0.5, 0), saturating.
uint32_t FloatKeyFrame(float t)
{
    const float f = 30.0f * t + 0.5f;
    if (!(f > 0.0f))
        return 0;
    if (f >= 4294967296.0f)
        return 0xFFFFFFFFu;
    return uint32_t(f);
}

uint32_t KeyFrame(uint16_t format, const uint8_t* keyTimes, int key)
{
    switch (TimeKind(format)) {
    case 1: return keyTimes[key];
    case 2: return LoadU16(keyTimes + 2 * key);
    default: return FloatKeyFrame(LoadF32(keyTimes + 4 * key));
    }
}

// Sign-corrected blend, not normalised.
inline VintraMath::V4 BlendRotations(VintraMath::V4 const& q0, VintraMath::V4 const& q1, float w)
{
    using namespace VintraMath;
    const float d = V4Dot4(q0, q1);
    const float w0 = d < 0.0f ? w - 1.0f : 1.0f - w;
    return V4MulAdd(q1, V4Splat(w), V4Mul(q0, V4Splat(w0)));
}

// The header of a packed track, parsed.
struct PackedHeader {
    float scale = 1.0f;
    int tCount = 0, rCount = 0;
    int tComp[3] = {}, rComp[3] = {};  // which of x, y, z each field fills
    uint16_t tBase[3] = {}, rBase[3] = {};
    uint8_t tWidth[3] = {}, rWidth[3] = {};
    int bytes = 0, tBits = 0, rBits = 0;
};

void ParsePackedHeader(PackedHeader& h, uint16_t format, const uint8_t* data)
{
    const uint8_t* p = data;
    if (Has(format, kFormatHasTranslation)) {
        for (int c = 0; c < 3; ++c)
            if (TranslationPresent(format) & (4u >> c))
                h.tComp[h.tCount++] = c;
        h.scale = LoadF32(p);
        p += 4;
        for (int i = 0; i < h.tCount; ++i, p += 2)
            h.tBase[i] = LoadU16(p);
        for (int i = 0; i < h.tCount; ++i, ++p) {
            h.tWidth[i] = *p;
            h.tBits += *p;
        }
    }
    if (Has(format, kFormatHasRotation)) {
        for (int c = 0; c < 3; ++c)
            if (RotationPresent(format) & (4u >> c))
                h.rComp[h.rCount++] = c;
        for (int i = 0; i < h.rCount; ++i, p += 2)
            h.rBase[i] = LoadU16(p);
        for (int i = 0; i < h.rCount; ++i, ++p) {
            h.rWidth[i] = *p;
            h.rBits += *p;
        }
    }
    h.bytes = int(p - data);
}

// A field of n bits (0 to 16) at bit position `bit`, most significant bit
// first, as the signed 16-bit component it stands for. Only the bytes the
// field covers are read.
int16_t ReadPackedField(const uint8_t* stream, uint64_t bit, int n, uint16_t base)
{
    if (n == 0)
        return int16_t(base);
    const uint8_t* p = stream + bit / 8;
    const unsigned shift = unsigned(bit % 8);
    const unsigned last = (shift + unsigned(n) - 1) / 8;  // 0, 1 or 2
    uint32_t w24 = uint32_t(p[0]) << 16;
    if (last >= 1)
        w24 |= uint32_t(p[1]) << 8;
    if (last >= 2)
        w24 |= p[2];
    const uint32_t window = (w24 >> (8 - shift)) & 0xFFFFu;
    const uint32_t f = window >> (16 - n);
    return int16_t(uint16_t(f - ((1u << (n - 1)) - 1u) + base));
}

void DecodePackedKey(TQPair& out, PackedHeader const& h, uint16_t format, const uint8_t* keyData, int key,
                     TQPair const& def)
{
    const uint8_t* stream = keyData + h.bytes;
    uint64_t bit = uint64_t(key) * uint64_t(h.tBits + h.rBits);
    const bool hasT = Has(format, kFormatHasTranslation), hasR = Has(format, kFormatHasRotation);
    if (hasT) {
        float t[3] = {0, 0, 0};
        for (int i = 0; i < h.tCount; ++i) {
            t[h.tComp[i]] = float(ReadPackedField(stream, bit, h.tWidth[i], h.tBase[i])) * kInv32767 * h.scale;
            bit += h.tWidth[i];
        }
        out.t = Vec4(t[0], t[1], t[2], 0.0f);
    } else {
        out.t = def.t;
    }
    if (hasR) {
        float r[3] = {0, 0, 0};
        for (int i = 0; i < h.rCount; ++i) {
            r[h.rComp[i]] = float(ReadPackedField(stream, bit, h.rWidth[i], h.rBase[i])) * kInv32767;
            bit += h.rWidth[i];
        }
        out.q = Quat(r[0], r[1], r[2], ReconstructW(r[0], r[1], r[2]));
    } else {
        out.q = def.q;
    }
}

constexpr int TranslationBytes(uint16_t format)
{
    if (!Has(format, kFormatHasTranslation))
        return 0;
    if (!Has(format, kFormatTranslationPresence)) {
        switch (format & 0xF) {
        case 1: return 16;
        case 2: return 6;
        default: return -1;
        }
    }
    switch (TranslationWidth(format)) {
    case kFormatWidth16: return 2 * PresentCount(TranslationPresent(format));
    case kFormatWidthFloat: return 4 * PresentCount(TranslationPresent(format));
    default: return -1;
    }
}

constexpr int RotationBytes(uint16_t format)
{
    if (!Has(format, kFormatHasRotation))
        return 0;
    if (!Has(format, kFormatRotationPresence)) {
        switch ((format >> 4) & 0xF) {
        case 1: return 16;
        case 2: return 8;
        case 3: return 6;
        default: return -1;
        }
    }
    switch (RotationWidth(format)) {
    case kFormatWidth16: return 2 * PresentCount(RotationPresent(format));
    case kFormatWidthFloat: return 4 * PresentCount(RotationPresent(format));
    default: return -1;
    }
}

bool HasScaleHeader(uint16_t format)
{
    if (!Has(format, kFormatHasTranslation))
        return false;
    return Has(format, kFormatTranslationPresence) ? TranslationWidth(format) == kFormatWidth16 : (format & 0xF) == 2;
}

void DecodePlainTranslation(Vec4& t, uint16_t format, const uint8_t* p, float scale)
{
    if (!Has(format, kFormatTranslationPresence)) {
        if ((format & 0xF) == 1) {
            t = Vec4(LoadF32(p), LoadF32(p + 4), LoadF32(p + 8), LoadF32(p + 12));
        } else {
            t = Vec4(float(LoadS16(p)) * kInv32767 * scale, float(LoadS16(p + 2)) * kInv32767 * scale,
                     float(LoadS16(p + 4)) * kInv32767 * scale, 0.0f);
        }
        return;
    }
    float v[3] = {0, 0, 0};
    const bool half = TranslationWidth(format) == kFormatWidth16;
    for (int c = 0; c < 3; ++c) {
        if (!(TranslationPresent(format) & (4u >> c)))
            continue;
        v[c] = half ? float(LoadS16(p)) * kInv32767 * scale : LoadF32(p);
        p += half ? 2 : 4;
    }
    t = Vec4(v[0], v[1], v[2], 0.0f);
}

void DecodePlainRotation(Quat& q, uint16_t format, const uint8_t* p)
{
    if (!Has(format, kFormatRotationPresence)) {
        switch ((format >> 4) & 0xF) {
        case 1: q = Quat(LoadF32(p), LoadF32(p + 4), LoadF32(p + 8), LoadF32(p + 12)); return;
        case 2:
            q = Quat(float(LoadS16(p)) * kInv32767, float(LoadS16(p + 2)) * kInv32767,
                     float(LoadS16(p + 4)) * kInv32767, float(LoadS16(p + 6)) * kInv32767);
            return;
        default: {
            const float x = float(LoadS16(p)) * kInv32767, y = float(LoadS16(p + 2)) * kInv32767,
                        z = float(LoadS16(p + 4)) * kInv32767;
            q = Quat(x, y, z, ReconstructW(x, y, z));
            return;
        }
        }
    }
    float v[3] = {0, 0, 0};
    const bool half = RotationWidth(format) == kFormatWidth16;
    for (int c = 0; c < 3; ++c) {
        if (!(RotationPresent(format) & (4u >> c)))
            continue;
        v[c] = half ? float(LoadS16(p)) * kInv32767 : LoadF32(p);
        p += half ? 2 : 4;
    }
    q = Quat(v[0], v[1], v[2], ReconstructW(v[0], v[1], v[2]));
}

} // namespace

// --- the record beside a block ---------------------------------------------

ClipBlockRecord ReadClipBlockRecord(const void* block)
{
    ClipBlockRecord r;
    std::memcpy(&r, static_cast<const uint8_t*>(block) - sizeof r, sizeof r);
    return r;
}

void WriteClipBlockRecord(void* block, ClipBlockRecord const& record)
{
    std::memcpy(static_cast<uint8_t*>(block) - sizeof record, &record, sizeof record);
}

// --- formats -------------------------------------------------------------

int HeaderBytesOfFormat(uint16_t format)
{
    if (!IsKnownTrackFormat(format))
        return -1;
    if (IsPacked(format)) {
        const int t = Has(format, kFormatHasTranslation) ? 4 + 3 * PresentCount(TranslationPresent(format)) : 0;
        const int r = Has(format, kFormatHasRotation) ? 3 * PresentCount(RotationPresent(format)) : 0;
        return t + r;
    }
    return HasScaleHeader(format) ? 4 : 0;
}

namespace {

constexpr bool KnownFormat(uint16_t format)
{
    const bool hasT = Has(format, kFormatHasTranslation), hasR = Has(format, kFormatHasRotation);
    if (!hasT && !hasR)
        return false;
    if (IsPacked(format))
        return (!hasT || Has(format, kFormatTranslationPresence)) && (!hasR || Has(format, kFormatRotationPresence));
    return TranslationBytes(format) >= 0 && RotationBytes(format) >= 0;
}

} // namespace

bool IsKnownTrackFormat(uint16_t format) { return KnownFormat(format); }

TrackKeyLayout DescribeTrackKeys(uint16_t format, const uint8_t* keyData)
{
    TrackKeyLayout layout;
    if (!IsKnownTrackFormat(format))
        return layout;
    layout.timeBytes = TimeKind(format);
    if (IsPacked(format)) {
        PackedHeader h;
        ParsePackedHeader(h, format, keyData);
        for (int i = 0; i < h.tCount; ++i)
            if (h.tWidth[i] > 16)
                return layout;
        for (int i = 0; i < h.rCount; ++i)
            if (h.rWidth[i] > 16)
                return layout;
        layout.headerBytes = h.bytes;
        layout.translationBits = h.tBits;
        layout.rotationBits = h.rBits;
    } else {
        layout.headerBytes = HeaderBytesOfFormat(format);
        layout.translationBits = 8 * TranslationBytes(format);
        layout.rotationBits = 8 * RotationBytes(format);
    }
    layout.valid = true;
    return layout;
}

// --- tracks ----------------------------------------------------------------

uint32_t TimeToFrameTime(float seconds)
{
    const float u = (seconds * 30.0f) * 65536.0f;
    if (!(u > 0.0f))
        return 0;  // also NaN
    if (u >= 4294967296.0f)
        return 0xFFFFFFFFu;
    return uint32_t(u);
}

float GetKeyTime(uint16_t format, const uint8_t* keyTimes, int key)
{
    switch (TimeKind(format)) {
    case 1: return float(keyTimes[key]) * kFrameDuration;
    case 2: return float(LoadU16(keyTimes + 2 * key)) * kFrameDuration;
    default: return LoadF32(keyTimes + 4 * key);
    }
}

namespace {

// FindKeyIndex for a time kind in frames.
template <int Kind>
inline uint32_t KeyFrameOf(const uint8_t* keyTimes, int key)
{
    if constexpr (Kind == 1)
        return keyTimes[key];
    else if constexpr (Kind == 2)
        return LoadU16(keyTimes + 2 * key);
    else
        return FloatKeyFrame(LoadF32(keyTimes + 4 * key));
}

template <int Kind>
inline int FindFrameKeyIndex(uint32_t f, const uint8_t* keyTimes, int keyCount)
{
    if (f < KeyFrameOf<Kind>(keyTimes, 0))
        return -1;
    int lo = 0, hi = keyCount, mid = keyCount >> 1;
    while (lo < mid) {
        const uint32_t k = KeyFrameOf<Kind>(keyTimes, mid);
        if (k == f)
            return mid;
        if (f < k)
            hi = mid;
        else
            lo = mid;
        mid = (lo + hi) >> 1;
    }
    return mid;
}

} // namespace

int FindKeyIndex(int frame, uint16_t format, const uint8_t* keyTimes, int keyCount)
{
    if (keyCount <= 0)
        return -1;
    switch (TimeKind(format)) {
    case 1: return FindFrameKeyIndex<1>(uint32_t(frame), keyTimes, keyCount);
    case 2: return FindFrameKeyIndex<2>(uint32_t(frame), keyTimes, keyCount);
    default: break;
    }
    const float time = float(uint32_t(frame)) * kFrameDuration;
    if (LoadF32(keyTimes) > time)
        return -1;
    int lo = 0, hi = keyCount, mid = keyCount >> 1;
    while (lo < mid) {
        const float k = LoadF32(keyTimes + 4 * mid);
        if (k > time) {
            hi = mid;
            mid = (mid + lo) >> 1;
        } else if (k < time) {
            lo = mid;
            mid = (mid + hi) >> 1;
        } else {
            break;
        }
    }
    return mid;
}

// How a plain track's translation or rotation is stored, worked out once
// per sample instead of once per key and component. The cases decode as
// DecodePlainTranslation and DecodePlainRotation do, operation for
// operation; mixed presence patterns go to them.
enum class PlainLayout : uint8_t { kNone, kFloat4, kShort3, kFloat3, kShort4, kGeneral };

constexpr PlainLayout TranslationLayout(uint16_t format)
{
    if (!Has(format, kFormatHasTranslation))
        return PlainLayout::kNone;
    if (!Has(format, kFormatTranslationPresence))
        return (format & 0xF) == 1 ? PlainLayout::kFloat4 : PlainLayout::kShort3;
    if (TranslationPresent(format) != 7u)
        return PlainLayout::kGeneral;
    return TranslationWidth(format) == kFormatWidth16 ? PlainLayout::kShort3 : PlainLayout::kFloat3;
}

constexpr PlainLayout RotationLayout(uint16_t format)
{
    if (!Has(format, kFormatHasRotation))
        return PlainLayout::kNone;
    if (!Has(format, kFormatRotationPresence)) {
        switch ((format >> 4) & 0xF) {
        case 1: return PlainLayout::kFloat4;
        case 2: return PlainLayout::kShort4;
        default: return PlainLayout::kShort3;
        }
    }
    if (RotationPresent(format) != 7u)
        return PlainLayout::kGeneral;
    return RotationWidth(format) == kFormatWidth16 ? PlainLayout::kShort3 : PlainLayout::kFloat3;
}

inline float Short(const uint8_t* p) { return float(LoadS16(p)) * kInv32767; }

inline void DecodeTranslationAs(PlainLayout layout, Vec4& t, uint16_t format, const uint8_t* p, float scale)
{
    switch (layout) {
    case PlainLayout::kFloat4: t = Vec4(LoadF32(p), LoadF32(p + 4), LoadF32(p + 8), LoadF32(p + 12)); return;
    case PlainLayout::kShort3: t = Vec4(Short(p) * scale, Short(p + 2) * scale, Short(p + 4) * scale, 0.0f); return;
    case PlainLayout::kFloat3: t = Vec4(LoadF32(p), LoadF32(p + 4), LoadF32(p + 8), 0.0f); return;
    default: DecodePlainTranslation(t, format, p, scale); return;
    }
}

inline void DecodeRotationAs(PlainLayout layout, Quat& q, uint16_t format, const uint8_t* p)
{
    switch (layout) {
    case PlainLayout::kFloat4: q = Quat(LoadF32(p), LoadF32(p + 4), LoadF32(p + 8), LoadF32(p + 12)); return;
    case PlainLayout::kShort4: q = Quat(Short(p), Short(p + 2), Short(p + 4), Short(p + 6)); return;
    case PlainLayout::kShort3: {
        const float x = Short(p), y = Short(p + 2), z = Short(p + 4);
        q = Quat(x, y, z, ReconstructW(x, y, z));
        return;
    }
    case PlainLayout::kFloat3: {
        const float x = LoadF32(p), y = LoadF32(p + 4), z = LoadF32(p + 8);
        q = Quat(x, y, z, ReconstructW(x, y, z));
        return;
    }
    default: DecodePlainRotation(q, format, p); return;
    }
}

void DecodeKey(TQPair& out, uint16_t format, const uint8_t* keyData, int keyIndex, TQPair const& def)
{
    const bool hasT = Has(format, kFormatHasTranslation), hasR = Has(format, kFormatHasRotation);
    if ((!hasT && !hasR) || !IsKnownTrackFormat(format))
        return;
    if (IsPacked(format)) {
        PackedHeader h;
        ParsePackedHeader(h, format, keyData);
        DecodePackedKey(out, h, format, keyData, keyIndex, def);
        return;
    }
    const int tBytes = TranslationBytes(format), rBytes = RotationBytes(format);
    const int header = HasScaleHeader(format) ? 4 : 0;
    const float scale = header ? LoadF32(keyData) : 1.0f;
    const uint8_t* key = keyData + header + size_t(keyIndex) * size_t(tBytes + rBytes);
    if (hasT)
        DecodePlainTranslation(out.t, format, key, scale);
    else
        out.t = def.t;
    if (hasR)
        DecodePlainRotation(out.q, format, key + tBytes);
    else
        out.q = def.q;
}

namespace {

// --- sampling fast paths -----------------------------------------------------
//
// Each decodes keys k and k + 1 of one track with the work that depends on the
// format alone done once, and computes what DecodeKey gives for both keys,
// operation for operation.

// A plain track's layouts fixed at compile time; kGeneral (a mixed presence
// pattern) reads the format word.
template <PlainLayout TL>
inline int TranslationBytesOf(uint16_t format)
{
    switch (TL) {
    case PlainLayout::kNone: return 0;
    case PlainLayout::kFloat4: return 16;
    case PlainLayout::kShort3: return 6;
    case PlainLayout::kFloat3: return 12;
    default: return TranslationBytes(format);
    }
}

template <PlainLayout RL>
inline int RotationBytesOf(uint16_t format)
{
    switch (RL) {
    case PlainLayout::kNone: return 0;
    case PlainLayout::kFloat4: return 16;
    case PlainLayout::kShort4: return 8;
    case PlainLayout::kShort3: return 6;
    case PlainLayout::kFloat3: return 12;
    default: return RotationBytes(format);
    }
}

template <PlainLayout TL, PlainLayout RL>
void DecodePlainPair(TQPair& a, TQPair& b, uint16_t format, const uint8_t* keyData, int k0, TQPair const& def)
{
    const int tBytes = TranslationBytesOf<TL>(format), rBytes = RotationBytesOf<RL>(format);
    const bool header = TL == PlainLayout::kShort3 || (TL == PlainLayout::kGeneral && HasScaleHeader(format));
    const float scale = header ? LoadF32(keyData) : 1.0f;
    const size_t stride = size_t(tBytes + rBytes);
    const uint8_t* key = keyData + (header ? 4 : 0) + size_t(k0) * stride;
    if constexpr (TL == PlainLayout::kNone) {
        a.t = def.t;
        b.t = def.t;
    } else {
        DecodeTranslationAs(TL, a.t, format, key, scale);
        DecodeTranslationAs(TL, b.t, format, key + stride, scale);
    }
    if constexpr (RL == PlainLayout::kNone) {
        a.q = def.q;
        b.q = def.q;
    } else {
        DecodeRotationAs(RL, a.q, format, key + tBytes);
        DecodeRotationAs(RL, b.q, format, key + stride + tBytes);
    }
}

using PlainSampler = void (*)(TQPair&, TQPair&, uint16_t, const uint8_t*, int, TQPair const&);

template <PlainLayout TL>
constexpr PlainSampler PlainSamplerOf(PlainLayout rl)
{
    switch (rl) {
    case PlainLayout::kNone: return DecodePlainPair<TL, PlainLayout::kNone>;
    case PlainLayout::kFloat4: return DecodePlainPair<TL, PlainLayout::kFloat4>;
    case PlainLayout::kShort3: return DecodePlainPair<TL, PlainLayout::kShort3>;
    case PlainLayout::kFloat3: return DecodePlainPair<TL, PlainLayout::kFloat3>;
    case PlainLayout::kShort4: return DecodePlainPair<TL, PlainLayout::kShort4>;
    default: return DecodePlainPair<TL, PlainLayout::kGeneral>;
    }
}

constexpr PlainSampler PlainSamplerOf(PlainLayout tl, PlainLayout rl)
{
    switch (tl) {
    case PlainLayout::kNone: return PlainSamplerOf<PlainLayout::kNone>(rl);
    case PlainLayout::kFloat4: return PlainSamplerOf<PlainLayout::kFloat4>(rl);
    case PlainLayout::kShort3: return PlainSamplerOf<PlainLayout::kShort3>(rl);
    case PlainLayout::kFloat3: return PlainSamplerOf<PlainLayout::kFloat3>(rl);
    default: return PlainSamplerOf<PlainLayout::kGeneral>(rl);
    }
}

// The layouts of a plain track, looked up by its format word's low 14 bits
// (the time kind does not change them) instead of worked out per sample:
// 1 + 6 x translation layout + rotation layout, 0 for a format outside the
// encodings.
constexpr int kLayoutCount = 6;
constexpr int kPlainFormatBits = 0x3FFF;
constexpr int PlainLayoutsOf(PlainLayout tl, PlainLayout rl) { return 1 + kLayoutCount * int(tl) + int(rl); }

// A byte for each format word's low 14 bits.
struct FormatByteTable {
    uint8_t of[kPlainFormatBits + 1];
};

constexpr FormatByteTable MakePlainLayoutTable()
{
    FormatByteTable table{};
    for (int f = 0; f <= kPlainFormatBits; ++f) {
        const uint16_t format = uint16_t(f);
        table.of[f] = !IsPacked(format) && KnownFormat(format)
                          ? uint8_t(PlainLayoutsOf(TranslationLayout(format), RotationLayout(format)))
                          : 0;
    }
    return table;
}
constexpr FormatByteTable kPlainLayouts = MakePlainLayoutTable();

struct PlainSamplerTable {
    PlainSampler of[1 + kLayoutCount * kLayoutCount];
};

constexpr PlainSamplerTable MakePlainSamplerTable()
{
    PlainSamplerTable table{};
    for (int t = 0; t < kLayoutCount; ++t)
        for (int r = 0; r < kLayoutCount; ++r)
            table.of[PlainLayoutsOf(PlainLayout(t), PlainLayout(r))] = PlainSamplerOf(PlainLayout(t), PlainLayout(r));
    return table;
}
constexpr PlainSamplerTable kPlainSamplers = MakePlainSamplerTable();

// The stored components of a presence pattern (x, y, z as bits 2, 1, 0), in
// storage order.
constexpr uint8_t kPresentComponents[8][3] = {{0, 0, 0}, {2, 0, 0}, {1, 0, 0}, {1, 2, 0},
                                              {0, 0, 0}, {0, 2, 0}, {0, 1, 0}, {0, 1, 2}};

// --- bit-packed keys -----------------------------------------------------------
//
// The sampler stages a packed key as the signed 16-bit components its fields
// stand for (what ReadPackedField gives), eight 32-bit lanes: translation x,
// y, z and a spare 0, rotation x, y, z and a spare 0, a component the track
// does not store 0. Its floats are those DecodePackedKey makes, operation for
// operation: the integer times 1/32767, then times the translation scale for
// a stored translation component (an unstored one stays +0 whatever the
// scale); the rotation's w is rebuilt from x, y and z.

// What a channel of a packed track stores: nothing, all three components, or
// some of them (then the format word says which, at run time).
enum class PackedChannel : uint8_t { kAbsent, kAll, kSome };

constexpr PackedChannel TranslationChannel(uint16_t format)
{
    if (!Has(format, kFormatHasTranslation))
        return PackedChannel::kAbsent;
    return TranslationPresent(format) == 7u ? PackedChannel::kAll : PackedChannel::kSome;
}

constexpr PackedChannel RotationChannel(uint16_t format)
{
    if (!Has(format, kFormatHasRotation))
        return PackedChannel::kAbsent;
    return RotationPresent(format) == 7u ? PackedChannel::kAll : PackedChannel::kSome;
}

template <PackedChannel C>
inline unsigned PresentOf(unsigned present)
{
    return C == PackedChannel::kAll ? 7u : C == PackedChannel::kAbsent ? 0u : present;
}

// Half the range of n bits less one, 2^(n − 1) − 1, and 0 for no bits.
constexpr uint16_t kHalfRange[17] = {0, 0, 1, 3, 7, 15, 31, 63, 127, 255, 511, 1023, 2047, 4095, 8191, 16383, 32767};

// The field of n bits (1 to 16) at bit `bit` of `bytes`, eight of them
// readable from the byte of its first bit, biased by ReadPackedField's base
// minus half the range (modulo 2^16): the signed component.
inline int32_t ExtractField(const uint8_t* bytes, unsigned bit, unsigned n, uint16_t bias)
{
    uint64_t word;
    std::memcpy(&word, bytes + bit / 8, sizeof word);
    word = __builtin_bswap64(word);  // most significant bit first
    return int16_t(uint16_t(uint32_t((word << (bit % 8)) >> (64 - n)) + bias));
}

// Keys k0 and k0 + 1 of a packed track of keyCount keys staged in key0 and
// key1, the lanes of an absent channel left alone, and its translation scale
// (1 without translation). The header is read as ParsePackedHeader reads it;
// a field of no bits is its base in both keys. False, nothing staged, for a
// track with a field over 16 bits (a built set may hold one), which
// DecodePackedKey reads.
template <PackedChannel TC, PackedChannel RC>
__attribute__((always_inline)) inline bool StagePackedPair(int32_t* key0, int32_t* key1, float& scale,
                                                           uint16_t format, const uint8_t* keyData, int k0,
                                                           int keyCount)
{
    const unsigned tPresent = PresentOf<TC>(TranslationPresent(format));
    const unsigned rPresent = PresentOf<RC>(RotationPresent(format));
    const int nT = TC == PackedChannel::kAll ? 3 : PresentCount(tPresent);
    const int nR = RC == PackedChannel::kAll ? 3 : PresentCount(rPresent);
    const uint8_t* p = keyData;
    scale = 1.0f;
    if constexpr (TC != PackedChannel::kAbsent) {
        scale = LoadF32(p);
        p += 4;
    }
    const uint8_t* tBases = p;
    const uint8_t* tWidths = p + 2 * nT;
    const uint8_t* rBases = p + 3 * nT;
    const uint8_t* rWidths = rBases + 2 * nR;
    const uint8_t* stream = rBases + 3 * nR;
    unsigned keyBits = 0, widest = 0;
#pragma GCC unroll 3
    for (int i = 0; i < nT; ++i) {
        keyBits += tWidths[i];
        widest |= tWidths[i];
    }
#pragma GCC unroll 3
    for (int i = 0; i < nR; ++i) {
        keyBits += rWidths[i];
        widest |= rWidths[i];
    }
    // Widths of 16 or less, or-ed together, exceed 16 only when one of them is 16
    // and another neither 0 nor 16; only then is each width tested.
    if (widest > 16) {
        bool wide = false;
        for (int i = 0; i < nT; ++i)
            wide |= tWidths[i] > 16;
        for (int i = 0; i < nR; ++i)
            wide |= rWidths[i] > 16;
        if (wide)
            return false;
    }
    // Fields are read eight bytes at a time, from the byte of their first bit:
    // straight from the track while those bytes lie in its stream, from a
    // zero-padded copy of the two keys' bytes near its end.
    const uint64_t first = uint64_t(k0) * keyBits;
    unsigned bit = unsigned(first % 8);
    const uint8_t* bytes = stream + first / 8;
    uint8_t copy[48];
    if (first / 8 + (bit + 2 * keyBits + 63) / 8 > (uint64_t(keyCount) * keyBits + 7) / 8) {
        std::memset(copy, 0, sizeof copy);
        std::memcpy(copy, bytes, (bit + 2 * keyBits + 7) / 8);
        bytes = copy;
    }
    auto field = [&](int lane, const uint8_t* base, unsigned n) __attribute__((always_inline)) {
        const uint16_t bias = uint16_t(LoadU16(base) - kHalfRange[n]);
        if (n == 0) {
            key0[lane] = key1[lane] = int16_t(bias);
        } else {
            key0[lane] = ExtractField(bytes, bit, n, bias);
            key1[lane] = ExtractField(bytes, bit + keyBits, n, bias);
        }
        bit += n;
    };
    if constexpr (TC != PackedChannel::kAbsent) {
        if constexpr (TC == PackedChannel::kSome)
            key0[0] = key0[1] = key0[2] = key1[0] = key1[1] = key1[2] = 0;
        key0[3] = key1[3] = 0;
#pragma GCC unroll 3
        for (int i = 0; i < nT; ++i)
            field(kPresentComponents[tPresent][i], tBases + 2 * i, tWidths[i]);
    }
    if constexpr (RC != PackedChannel::kAbsent) {
        if constexpr (RC == PackedChannel::kSome)
            key0[4] = key0[5] = key0[6] = key1[4] = key1[5] = key1[6] = 0;
        key0[7] = key1[7] = 0;
#pragma GCC unroll 3
        for (int i = 0; i < nR; ++i)
            field(4 + kPresentComponents[rPresent][i], rBases + 2 * i, rWidths[i]);
    }
    return true;
}

// StagePackedPair through the track's layout: the key of its fields of no
// bits copied, then only the fields of one bit or more read.
__attribute__((always_inline)) inline void StagePackedPairByLayout(int32_t* key0, int32_t* key1,
                                                                   PackedTrackLayout const& layout,
                                                                   const uint8_t* keyData, int k0)
{
    for (int i = 0; i < 8; ++i)
        key0[i] = key1[i] = layout.constants[i];
    const unsigned keyBits = layout.keyBits;
    const uint64_t first = uint64_t(k0) * keyBits;
    const unsigned lead = unsigned(first % 8);
    const uint8_t* bytes = keyData + layout.headerBytes + first / 8;
    uint8_t copy[48];
    if (k0 >= layout.directKeys) {
        std::memset(copy, 0, sizeof copy);
        std::memcpy(copy, bytes, (lead + 2 * keyBits + 7) / 8);
        bytes = copy;
    }
    if (keyBits - 1 < 28) {
        // Both keys lie in the eight bytes from the first: one read for all
        // their fields.
        uint64_t word;
        std::memcpy(&word, bytes, sizeof word);
        word = __builtin_bswap64(word);
        for (int i = 0; i < layout.count; ++i) {
            const unsigned bit = lead + layout.offset[i], shift = layout.shift[i], lane = layout.lane[i];
            const uint16_t bias = layout.bias[i];
            key0[lane] = int16_t(uint16_t(uint32_t((word << bit) >> shift) + bias));
            key1[lane] = int16_t(uint16_t(uint32_t((word << (bit + keyBits)) >> shift) + bias));
        }
        return;
    }
    if (keyBits <= 57) {
        // Each key lies in the eight bytes from its first: one read a key.
        const unsigned lead1 = (lead + keyBits) % 8;
        uint64_t word0, word1;
        std::memcpy(&word0, bytes, sizeof word0);
        std::memcpy(&word1, bytes + (lead + keyBits) / 8, sizeof word1);
        word0 = __builtin_bswap64(word0);
        word1 = __builtin_bswap64(word1);
        for (int i = 0; i < layout.count; ++i) {
            const unsigned offset = layout.offset[i], shift = layout.shift[i], lane = layout.lane[i];
            const uint16_t bias = layout.bias[i];
            key0[lane] = int16_t(uint16_t(uint32_t((word0 << (lead + offset)) >> shift) + bias));
            key1[lane] = int16_t(uint16_t(uint32_t((word1 << (lead1 + offset)) >> shift) + bias));
        }
        return;
    }
    for (int i = 0; i < layout.count; ++i) {
        const unsigned bit = lead + layout.offset[i], shift = layout.shift[i], lane = layout.lane[i];
        const uint16_t bias = layout.bias[i];
        uint64_t w0, w1;
        std::memcpy(&w0, bytes + bit / 8, sizeof w0);
        std::memcpy(&w1, bytes + (bit + keyBits) / 8, sizeof w1);
        key0[lane] = int16_t(uint16_t(uint32_t((__builtin_bswap64(w0) << (bit % 8)) >> shift) + bias));
        key1[lane] = int16_t(uint16_t(uint32_t((__builtin_bswap64(w1) << ((bit + keyBits) % 8)) >> shift) + bias));
    }
}

// A staged key as DecodePackedKey gives it.
template <PackedChannel TC, PackedChannel RC>
inline void PackedKeyOf(TQPair& out, const int32_t* key, float scale, uint16_t format, TQPair const& def)
{
    if constexpr (TC == PackedChannel::kAbsent) {
        out.t = def.t;
    } else {
        const unsigned present = PresentOf<TC>(TranslationPresent(format));
        float t[3];
        for (int c = 0; c < 3; ++c)
            t[c] = float(key[c]) * kInv32767 * ((present & (4u >> c)) ? scale : 1.0f);
        out.t = Vec4(t[0], t[1], t[2], 0.0f);
    }
    if constexpr (RC == PackedChannel::kAbsent) {
        out.q = def.q;
    } else {
        const float x = float(key[4]) * kInv32767, y = float(key[5]) * kInv32767, z = float(key[6]) * kInv32767;
        out.q = Quat(x, y, z, ReconstructW(x, y, z));
    }
}

template <PackedChannel TC, PackedChannel RC>
void DecodePackedPairAs(TQPair& a, TQPair& b, uint16_t format, const uint8_t* keyData, int k0, int keyCount,
                        TQPair const& def, const PackedTrackLayout* layout)
{
    int32_t keys[2][8];
    float scale = TC == PackedChannel::kAbsent ? 1.0f : LoadF32(keyData);
    if (layout && layout->usable) {
        StagePackedPairByLayout(keys[0], keys[1], *layout, keyData, k0);
    } else if (!StagePackedPair<TC, RC>(keys[0], keys[1], scale, format, keyData, k0, keyCount)) {
        PackedHeader h;
        ParsePackedHeader(h, format, keyData);
        DecodePackedKey(a, h, format, keyData, k0, def);
        DecodePackedKey(b, h, format, keyData, k0 + 1, def);
        return;
    }
    PackedKeyOf<TC, RC>(a, keys[0], scale, format, def);
    PackedKeyOf<TC, RC>(b, keys[1], scale, format, def);
}

// Keys k and k + 1 of a bit-packed track of keyCount keys, each what
// DecodePackedKey gives; the track stores at least one channel.
void DecodePackedKeyPair(TQPair& a, TQPair& b, uint16_t format, const uint8_t* keyData, int k0, int keyCount,
                         TQPair const& def, const PackedTrackLayout* layout)
{
    constexpr PackedChannel kAbsent = PackedChannel::kAbsent, kAll = PackedChannel::kAll, kSome = PackedChannel::kSome;
    const PackedChannel tc = TranslationChannel(format), rc = RotationChannel(format);
    switch (3 * int(tc) + int(rc)) {
    case 3 * int(kAbsent) + int(kAll): DecodePackedPairAs<kAbsent, kAll>(a, b, format, keyData, k0, keyCount, def, layout); return;
    case 3 * int(kAbsent) + int(kSome): DecodePackedPairAs<kAbsent, kSome>(a, b, format, keyData, k0, keyCount, def, layout); return;
    case 3 * int(kAll) + int(kAbsent): DecodePackedPairAs<kAll, kAbsent>(a, b, format, keyData, k0, keyCount, def, layout); return;
    case 3 * int(kAll) + int(kAll): DecodePackedPairAs<kAll, kAll>(a, b, format, keyData, k0, keyCount, def, layout); return;
    case 3 * int(kAll) + int(kSome): DecodePackedPairAs<kAll, kSome>(a, b, format, keyData, k0, keyCount, def, layout); return;
    case 3 * int(kSome) + int(kAbsent): DecodePackedPairAs<kSome, kAbsent>(a, b, format, keyData, k0, keyCount, def, layout); return;
    case 3 * int(kSome) + int(kAll): DecodePackedPairAs<kSome, kAll>(a, b, format, keyData, k0, keyCount, def, layout); return;
    case 3 * int(kSome) + int(kSome): DecodePackedPairAs<kSome, kSome>(a, b, format, keyData, k0, keyCount, def, layout); return;
    default: a = b = def; return;
    }
}

// The first key of the pair to blend, given the index of the key search,
// and the weight of the second.
template <int Kind>
inline int KeyPairFromIndex(int i, uint32_t frameTime, const uint8_t* keyTimes, int keyCount, float& weight);

// The first key of the pair to blend and the weight of the second.
template <int Kind>
inline int KeyPairAt(uint32_t frameTime, const uint8_t* keyTimes, int keyCount, float& weight)
{
    int i;
    if constexpr (Kind == 4)
        i = FindKeyIndex(int(frameTime >> 16), kFormatTimeFloat, keyTimes, keyCount);
    else
        i = FindFrameKeyIndex<Kind>(frameTime >> 16, keyTimes, keyCount);
    return KeyPairFromIndex<Kind>(i, frameTime, keyTimes, keyCount, weight);
}

// KeyPairAt for a track whose key frames rise (when `rising`), trying first
// the key the search found for another track (`hint`, then this track's).
// Where each key's frame is later than the one before, the search finds the
// one key at or before the frame whose next key (if any) is after it, so a
// hint that is such a key is what the search would find. The tracks of a
// clip are mostly keyed on the same frames.
template <int Kind>
inline int HintedKeyPairAt(uint32_t frameTime, const uint8_t* keyTimes, int keyCount, bool rising, int& hint,
                           float& weight)
{
    const uint32_t f = frameTime >> 16;
    int i = hint;
    if (!(rising && i >= 0 && i < keyCount && KeyFrameOf<Kind>(keyTimes, i) <= f &&
          (i == keyCount - 1 || f < KeyFrameOf<Kind>(keyTimes, i + 1))))
        i = FindFrameKeyIndex<Kind>(f, keyTimes, keyCount);
    hint = i;
    return KeyPairFromIndex<Kind>(i, frameTime, keyTimes, keyCount, weight);
}

template <int Kind>
inline int KeyPairFromIndex(int i, uint32_t frameTime, const uint8_t* keyTimes, int keyCount, float& weight)
{
    weight = 0.0f;
    if (i >= keyCount - 1) {
        weight = 1.0f;
        return keyCount - 2;
    }
    if (i < 0)
        return 0;
    const uint32_t f0 = KeyFrameOf<Kind>(keyTimes, i), f1 = KeyFrameOf<Kind>(keyTimes, i + 1);
    // Keys on one frame (or out of order) cannot come from a checked load; a
    // built set may hold them, and then the first key holds.
    if (f1 > f0)
        weight = float((frameTime - (f0 << 16)) / (f1 - f0)) * (1.0f / 65536.0f);
    return i;
}

} // namespace

namespace {

__attribute__((always_inline)) inline int KeyPairOf(uint16_t format, uint32_t frameTime, const uint8_t* keyTimes, int keyCount, float& weight)
{
    switch (TimeKind(format)) {
    case 1: return KeyPairAt<1>(frameTime, keyTimes, keyCount, weight);
    case 2: return KeyPairAt<2>(frameTime, keyTimes, keyCount, weight);
    default: return KeyPairAt<4>(frameTime, keyTimes, keyCount, weight);
    }
}

// A track's sample at the frame time. Most formats' sample is LerpTQPairs of
// two keys: then the keys and the weight of the second come back (true) for
// the caller to blend; the others' sample comes back in out (false).
__attribute__((always_inline)) inline bool SampleOrKeyPair(TQPair& out, TQPair& a, TQPair& b, float& weight, uint16_t format, const uint8_t* keyTimes,
                     const uint8_t* keyData, int keyCount, uint32_t frameTime, TQPair const& def,
                     const PackedTrackLayout* layout)
{
    using namespace VintraMath;
    // Tracks of fewer than two keys only come from run-time builders: one key
    // holds, none leaves the default.
    if (keyCount < 2) {
        out = def;
        if (keyCount == 1)
            DecodeKey(out, format, keyData, 0, def);
        return false;
    }
    const int k0 = KeyPairOf(format, frameTime, keyTimes, keyCount, weight);
    if (IsPacked(format)) {
        const bool hasT = Has(format, kFormatHasTranslation), hasR = Has(format, kFormatHasRotation);
        if (!hasR && !IsKnownTrackFormat(format)) {
            a = b = def;  // no key of it decodes
            return true;
        }
        DecodePackedKeyPair(a, b, format, keyData, k0, keyCount, def, layout);
        if (hasR && !hasT) {
            out.t = def.t;
            out.q = Quat(BlendRotations(a.q.ToV4(), b.q.ToV4(), weight));
            return false;
        }
        return true;
    }
    switch (format & 0x3FF) {
    case kFormatRotation16: {
        const uint8_t* p = keyData + 8 * size_t(k0);
        const V4 s = V4Splat(kInv32767);
        const V4 q0 = V4Mul(V4(float(LoadS16(p)), float(LoadS16(p + 2)), float(LoadS16(p + 4)), float(LoadS16(p + 6))), s);
        const V4 q1 = V4Mul(V4(float(LoadS16(p + 8)), float(LoadS16(p + 10)), float(LoadS16(p + 12)), float(LoadS16(p + 14))), s);
        out.t = def.t;
        out.q = Quat(BlendRotations(q0, q1, weight));
        return false;
    }
    case kFormatRawBoth: {
        const uint8_t* p = keyData + 32 * size_t(k0);
        float f[16];
        std::memcpy(f, p, sizeof f);  // little-endian floats, as the machine's
        const V4 t0 = V4LoadUA(f), t1 = V4LoadUA(f + 8);
        out.t = Vec4(V4MulAdd(V4Sub(t1, t0), V4Splat(weight), t0));
        out.q = Quat(BlendRotations(V4LoadUA(f + 4), V4LoadUA(f + 12), weight));
        return false;
    }
    case kFormatRawRotation: {
        float f[8];
        std::memcpy(f, keyData + 16 * size_t(k0), sizeof f);
        out.t = def.t;
        out.q = Quat(BlendRotations(V4LoadUA(f), V4LoadUA(f + 4), weight));
        return false;
    }
    default: break;
    }
    const int layouts = kPlainLayouts.of[format & kPlainFormatBits];
    if (layouts == 0) {
        a = b = def;
        return true;
    }
    kPlainSamplers.of[layouts](a, b, format, keyData, k0, def);
    return true;
}

#if VINTRAMATH_SSE
// The keys of four plain tracks of one format side by side: each lane
// decodes as DecodePlainPair does, rebuilds w as ReconstructW does (the
// packed estimate gives each lane what the scalar one gives it) and blends as
// LerpTQPairs does, operation for operation, so every result has the bits
// SampleTrackKeys gives it.
using FourSampler = bool (*)(TrackKeys const*, const int*, const float*, TQPair* const*);

// A key as eight floats, translation then rotation; w is left at 0 for the
// three-component rotations, rebuilt four at a time.
template <PlainLayout TL>
inline void DecodeTranslationInto(float* t, const uint8_t* p, float scale, Vec4 const& def)
{
    if constexpr (TL == PlainLayout::kNone) {
        t[0] = def.x, t[1] = def.y, t[2] = def.z, t[3] = def.w;
    } else if constexpr (TL == PlainLayout::kFloat4) {
        t[0] = LoadF32(p), t[1] = LoadF32(p + 4), t[2] = LoadF32(p + 8), t[3] = LoadF32(p + 12);
    } else if constexpr (TL == PlainLayout::kShort3) {
        t[0] = Short(p) * scale, t[1] = Short(p + 2) * scale, t[2] = Short(p + 4) * scale, t[3] = 0.0f;
    } else {
        t[0] = LoadF32(p), t[1] = LoadF32(p + 4), t[2] = LoadF32(p + 8), t[3] = 0.0f;
    }
}

template <PlainLayout RL>
inline void DecodeRotationInto(float* q, const uint8_t* p, Quat const& def)
{
    if constexpr (RL == PlainLayout::kNone) {
        q[0] = def.x, q[1] = def.y, q[2] = def.z, q[3] = def.w;
    } else if constexpr (RL == PlainLayout::kFloat4) {
        q[0] = LoadF32(p), q[1] = LoadF32(p + 4), q[2] = LoadF32(p + 8), q[3] = LoadF32(p + 12);
    } else if constexpr (RL == PlainLayout::kShort4) {
        q[0] = Short(p), q[1] = Short(p + 2), q[2] = Short(p + 4), q[3] = Short(p + 6);
    } else if constexpr (RL == PlainLayout::kShort3) {
        q[0] = Short(p), q[1] = Short(p + 2), q[2] = Short(p + 4), q[3] = 0.0f;
    } else {
        q[0] = LoadF32(p), q[1] = LoadF32(p + 4), q[2] = LoadF32(p + 8), q[3] = 0.0f;
    }
}

// Four floats at `at` of four keys as registers, one component each, lane k
// from key k.
inline void LoadColumns(const float (*keys)[8], int at, __m128& x, __m128& y, __m128& z, __m128& w)
{
    x = _mm_load_ps(keys[0] + at);
    y = _mm_load_ps(keys[1] + at);
    z = _mm_load_ps(keys[2] + at);
    w = _mm_load_ps(keys[3] + at);
    _MM_TRANSPOSE4_PS(x, y, z, w);
}

// ReconstructW of four rotations.
inline __m128 ReconstructFourW(__m128 x, __m128 y, __m128 z)
{
    const __m128 s = _mm_add_ps(_mm_add_ps(_mm_mul_ps(x, x), _mm_mul_ps(y, y)), _mm_mul_ps(z, z));
    const __m128 t = _mm_andnot_ps(_mm_set1_ps(-0.0f), _mm_sub_ps(_mm_set1_ps(1.0f), s));
    return _mm_andnot_ps(_mm_cmpeq_ps(t, _mm_setzero_ps()), _mm_mul_ps(t, _mm_rsqrt_ps(t)));
}

// Keys a and b of four tracks as columns, lane k from track k: a[0] to a[3]
// translation x, y, z, w, a[4] to a[7] rotation x, y, z, w.
struct FourKeyPairs {
    __m128 a[8], b[8];
};

// LerpTQPairs of four key pairs with their weights, out[k] from lane k:
// t = (b - a) s + a; the rotations' dot product summed as (x + z) + (y + w);
// their blend b s + a wa with wa = 1 - s, negated when the dot product is
// negative; then times 1/sqrt(n) of its squared length, a correctly rounded
// square root and division.
__attribute__((always_inline)) inline void LerpFourPairs(FourKeyPairs const& k, const float* weight,
                                                         TQPair* const* out)
{
    const __m128 s = _mm_loadu_ps(weight);
    __m128 tx = _mm_add_ps(_mm_mul_ps(_mm_sub_ps(k.b[0], k.a[0]), s), k.a[0]);
    __m128 ty = _mm_add_ps(_mm_mul_ps(_mm_sub_ps(k.b[1], k.a[1]), s), k.a[1]);
    __m128 tz = _mm_add_ps(_mm_mul_ps(_mm_sub_ps(k.b[2], k.a[2]), s), k.a[2]);
    __m128 tw = _mm_add_ps(_mm_mul_ps(_mm_sub_ps(k.b[3], k.a[3]), s), k.a[3]);
    const __m128 d = _mm_add_ps(_mm_add_ps(_mm_mul_ps(k.a[4], k.b[4]), _mm_mul_ps(k.a[6], k.b[6])),
                                _mm_add_ps(_mm_mul_ps(k.a[5], k.b[5]), _mm_mul_ps(k.a[7], k.b[7])));
    const __m128 flip = _mm_and_ps(_mm_cmplt_ps(d, _mm_setzero_ps()), _mm_set1_ps(-0.0f));
    const __m128 wa = _mm_xor_ps(_mm_sub_ps(_mm_set1_ps(1.0f), s), flip);
    const __m128 rx = _mm_add_ps(_mm_mul_ps(k.b[4], s), _mm_mul_ps(k.a[4], wa));
    const __m128 ry = _mm_add_ps(_mm_mul_ps(k.b[5], s), _mm_mul_ps(k.a[5], wa));
    const __m128 rz = _mm_add_ps(_mm_mul_ps(k.b[6], s), _mm_mul_ps(k.a[6], wa));
    const __m128 rw = _mm_add_ps(_mm_mul_ps(k.b[7], s), _mm_mul_ps(k.a[7], wa));
    const __m128 n = _mm_add_ps(_mm_add_ps(_mm_mul_ps(rx, rx), _mm_mul_ps(rz, rz)),
                                _mm_add_ps(_mm_mul_ps(ry, ry), _mm_mul_ps(rw, rw)));
    const __m128 r = _mm_div_ps(_mm_set1_ps(1.0f), _mm_sqrt_ps(n));
    __m128 qx = _mm_mul_ps(rx, r), qy = _mm_mul_ps(ry, r), qz = _mm_mul_ps(rz, r), qw = _mm_mul_ps(rw, r);
    _MM_TRANSPOSE4_PS(tx, ty, tz, tw);
    _MM_TRANSPOSE4_PS(qx, qy, qz, qw);
    _mm_store_ps(&out[0]->t.x, tx);
    _mm_store_ps(&out[0]->q.x, qx);
    _mm_store_ps(&out[1]->t.x, ty);
    _mm_store_ps(&out[1]->q.x, qy);
    _mm_store_ps(&out[2]->t.x, tz);
    _mm_store_ps(&out[2]->q.x, qz);
    _mm_store_ps(&out[3]->t.x, tw);
    _mm_store_ps(&out[3]->q.x, qw);
}

// BlendRotations of four key pairs' rotations (not renormalised), each
// translation the track's default: b s + a wa, wa = 1 - s negated when the
// dot product is negative.
__attribute__((always_inline)) inline void BlendFourRotations(FourKeyPairs const& k, const float* weight,
                                                              TrackKeys const* tracks, TQPair* const* out)
{
    const __m128 s = _mm_loadu_ps(weight);
    const __m128 d = _mm_add_ps(_mm_add_ps(_mm_mul_ps(k.a[4], k.b[4]), _mm_mul_ps(k.a[6], k.b[6])),
                                _mm_add_ps(_mm_mul_ps(k.a[5], k.b[5]), _mm_mul_ps(k.a[7], k.b[7])));
    const __m128 flip = _mm_and_ps(_mm_cmplt_ps(d, _mm_setzero_ps()), _mm_set1_ps(-0.0f));
    const __m128 wa = _mm_xor_ps(_mm_sub_ps(_mm_set1_ps(1.0f), s), flip);
    __m128 qx = _mm_add_ps(_mm_mul_ps(k.b[4], s), _mm_mul_ps(k.a[4], wa));
    __m128 qy = _mm_add_ps(_mm_mul_ps(k.b[5], s), _mm_mul_ps(k.a[5], wa));
    __m128 qz = _mm_add_ps(_mm_mul_ps(k.b[6], s), _mm_mul_ps(k.a[6], wa));
    __m128 qw = _mm_add_ps(_mm_mul_ps(k.b[7], s), _mm_mul_ps(k.a[7], wa));
    _MM_TRANSPOSE4_PS(qx, qy, qz, qw);
    const __m128 q[4] = {qx, qy, qz, qw};
    for (int i = 0; i < 4; ++i) {
        _mm_store_ps(&out[i]->t.x, _mm_loadu_ps(&tracks[i].def->t.x));
        _mm_store_ps(&out[i]->q.x, q[i]);
    }
}

// A key of three 16-bit translation and three 16-bit rotation components
// (12 bytes, none read past them) as DecodePlainPair's kShort3 cases make
// it: each translation component times 1/32767 then times the scale, each
// rotation component times 1/32767, 0 in both fourth lanes (w is rebuilt
// later).
__attribute__((always_inline)) inline void DecodeShortKey(const uint8_t* p, __m128 scale, __m128& t, __m128& r)
{
    int32_t tail;
    std::memcpy(&tail, p + 8, 4);
    const __m128i v = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), _mm_cvtsi32_si128(tail));
    const __m128i ti = _mm_srai_epi32(_mm_unpacklo_epi16(v, v), 16);  // t x, y, z and rotation x
    const __m128i rv = _mm_srli_si128(v, 6);
    const __m128i ri = _mm_srai_epi32(_mm_unpacklo_epi16(rv, rv), 16);  // rotation x, y, z and 0
    const __m128 inv = _mm_set1_ps(kInv32767);
    const __m128 xyz = _mm_castsi128_ps(_mm_set_epi32(0, -1, -1, -1));
    t = _mm_and_ps(_mm_mul_ps(_mm_mul_ps(_mm_cvtepi32_ps(ti), inv), scale), xyz);
    r = _mm_mul_ps(_mm_cvtepi32_ps(ri), inv);
}

template <PlainLayout TL, PlainLayout RL>
bool SampleFourPlain(TrackKeys const* tracks, const int* k0, const float* weight, TQPair* const* out)
{
    if constexpr (TL == PlainLayout::kShort3 && RL == PlainLayout::kShort3) {
        // Decoded in registers, four components at once, instead of one
        // float at a time through memory.
        FourKeyPairs pairs;
        __m128 ta[4], ra[4], tb[4], rb[4];
#pragma GCC unroll 4
        for (int k = 0; k < 4; ++k) {
            TrackKeys const& track = tracks[k];
            const __m128 scale = _mm_set1_ps(LoadF32(track.keyData));
            const uint8_t* p = track.keyData + 4 + size_t(k0[k]) * 12;
            DecodeShortKey(p, scale, ta[k], ra[k]);
            DecodeShortKey(p + 12, scale, tb[k], rb[k]);
        }
        _MM_TRANSPOSE4_PS(ta[0], ta[1], ta[2], ta[3]);
        _MM_TRANSPOSE4_PS(ra[0], ra[1], ra[2], ra[3]);
        _MM_TRANSPOSE4_PS(tb[0], tb[1], tb[2], tb[3]);
        _MM_TRANSPOSE4_PS(rb[0], rb[1], rb[2], rb[3]);
        for (int c = 0; c < 4; ++c) {
            pairs.a[c] = ta[c];
            pairs.a[4 + c] = ra[c];
            pairs.b[c] = tb[c];
            pairs.b[4 + c] = rb[c];
        }
        pairs.a[7] = ReconstructFourW(pairs.a[4], pairs.a[5], pairs.a[6]);
        pairs.b[7] = ReconstructFourW(pairs.b[4], pairs.b[5], pairs.b[6]);
        LerpFourPairs(pairs, weight, out);
        return true;
    }
    alignas(16) float keys[2][4][8];
#pragma GCC unroll 4
    for (int k = 0; k < 4; ++k) {
        TrackKeys const& track = tracks[k];
        const int tBytes = TranslationBytesOf<TL>(track.format), rBytes = RotationBytesOf<RL>(track.format);
        constexpr bool header = TL == PlainLayout::kShort3;
        const float scale = header ? LoadF32(track.keyData) : 1.0f;
        const size_t stride = size_t(tBytes + rBytes);
        const uint8_t* p = track.keyData + (header ? 4 : 0) + size_t(k0[k]) * stride;
        for (int j = 0; j < 2; ++j, p += stride) {
            DecodeTranslationInto<TL>(keys[j][k], p, scale, track.def->t);
            DecodeRotationInto<RL>(keys[j][k] + 4, p + tBytes, track.def->q);
        }
    }
    FourKeyPairs pairs;
    LoadColumns(keys[0], 0, pairs.a[0], pairs.a[1], pairs.a[2], pairs.a[3]);
    LoadColumns(keys[1], 0, pairs.b[0], pairs.b[1], pairs.b[2], pairs.b[3]);
    LoadColumns(keys[0], 4, pairs.a[4], pairs.a[5], pairs.a[6], pairs.a[7]);
    LoadColumns(keys[1], 4, pairs.b[4], pairs.b[5], pairs.b[6], pairs.b[7]);
    if constexpr (RL == PlainLayout::kShort3 || RL == PlainLayout::kFloat3) {
        pairs.a[7] = ReconstructFourW(pairs.a[4], pairs.a[5], pairs.a[6]);
        pairs.b[7] = ReconstructFourW(pairs.b[4], pairs.b[5], pairs.b[6]);
    }
    LerpFourPairs(pairs, weight, out);
    return true;
}

// The keys of four packed tracks of one format side by side: each staged as
// StagePackedPair stages it, its floats made four at a time as PackedKeyOf
// makes them, blended as SampleTrackKeys blends the track's keys (LerpTQPairs,
// or BlendRotations for a track of rotations alone). False, nothing sampled,
// when one of them has a field over 16 bits.
template <PackedChannel TC, PackedChannel RC>
bool SampleFourPacked(TrackKeys const* tracks, const int* k0, const float* weight, TQPair* const* out)
{
    alignas(16) int32_t keys[2][4][8];
    alignas(16) float scale[4];
#pragma GCC unroll 4
    for (int k = 0; k < 4; ++k) {
        TrackKeys const& track = tracks[k];
        if (track.layout && track.layout->usable) {
            scale[k] = TC == PackedChannel::kAbsent ? 1.0f : LoadF32(track.keyData);
            StagePackedPairByLayout(keys[0][k], keys[1][k], *track.layout, track.keyData, k0[k]);
        } else if (!StagePackedPair<TC, RC>(keys[0][k], keys[1][k], scale[k], track.format, track.keyData, k0[k],
                                            track.keyCount)) {
            return false;
        }
    }
    const __m128 inv = _mm_set1_ps(kInv32767), one = _mm_set1_ps(1.0f), scales = _mm_load_ps(scale);
    const unsigned tPresent = PresentOf<TC>(TranslationPresent(tracks[0].format));
    FourKeyPairs pairs;
    auto columns = [&](const int32_t (*key)[8], __m128* c) __attribute__((always_inline)) {
        if constexpr (TC != PackedChannel::kAbsent) {
            LoadColumns(reinterpret_cast<const float(*)[8]>(key), 0, c[0], c[1], c[2], c[3]);
            c[0] = _mm_mul_ps(_mm_mul_ps(_mm_cvtepi32_ps(_mm_castps_si128(c[0])), inv), (tPresent & 4u) ? scales : one);
            c[1] = _mm_mul_ps(_mm_mul_ps(_mm_cvtepi32_ps(_mm_castps_si128(c[1])), inv), (tPresent & 2u) ? scales : one);
            c[2] = _mm_mul_ps(_mm_mul_ps(_mm_cvtepi32_ps(_mm_castps_si128(c[2])), inv), (tPresent & 1u) ? scales : one);
            c[3] = _mm_setzero_ps();
        }
        if constexpr (RC == PackedChannel::kAbsent) {
            c[4] = _mm_loadu_ps(&tracks[0].def->q.x);
            c[5] = _mm_loadu_ps(&tracks[1].def->q.x);
            c[6] = _mm_loadu_ps(&tracks[2].def->q.x);
            c[7] = _mm_loadu_ps(&tracks[3].def->q.x);
            _MM_TRANSPOSE4_PS(c[4], c[5], c[6], c[7]);
        } else {
            LoadColumns(reinterpret_cast<const float(*)[8]>(key), 4, c[4], c[5], c[6], c[7]);
            c[4] = _mm_mul_ps(_mm_cvtepi32_ps(_mm_castps_si128(c[4])), inv);
            c[5] = _mm_mul_ps(_mm_cvtepi32_ps(_mm_castps_si128(c[5])), inv);
            c[6] = _mm_mul_ps(_mm_cvtepi32_ps(_mm_castps_si128(c[6])), inv);
            c[7] = ReconstructFourW(c[4], c[5], c[6]);
        }
    };
    columns(keys[0], pairs.a);
    columns(keys[1], pairs.b);
    if constexpr (TC == PackedChannel::kAbsent)
        BlendFourRotations(pairs, weight, tracks, out);
    else
        LerpFourPairs(pairs, weight, out);
    return true;
}

// Whether a translation and a rotation layout have a four-wide sampler:
// not the ones that go track by track (mixed presence patterns, general
// layouts) nor a track of neither channel. Asked as a constant of its own,
// since a function's address cannot be compared with null in every
// compiler's constant evaluation (GCC refuses it without optimisation).
constexpr bool HasFourSampler(PlainLayout tl, PlainLayout rl)
{
    const bool translation = tl == PlainLayout::kNone || tl == PlainLayout::kFloat4 || tl == PlainLayout::kShort3 ||
                             tl == PlainLayout::kFloat3;
    const bool rotation = rl != PlainLayout::kGeneral;
    return translation && rotation && !(tl == PlainLayout::kNone && rl == PlainLayout::kNone);
}

// The four-wide sampler of a translation and a rotation layout; null where
// HasFourSampler says none.
template <PlainLayout TL>
constexpr FourSampler FourSamplerOf(PlainLayout rl)
{
    if (!HasFourSampler(TL, rl))
        return nullptr;
    switch (rl) {
    case PlainLayout::kNone:
        if constexpr (TL != PlainLayout::kNone)
            return SampleFourPlain<TL, PlainLayout::kNone>;
        break;
    case PlainLayout::kFloat4: return SampleFourPlain<TL, PlainLayout::kFloat4>;
    case PlainLayout::kShort3: return SampleFourPlain<TL, PlainLayout::kShort3>;
    case PlainLayout::kFloat3: return SampleFourPlain<TL, PlainLayout::kFloat3>;
    case PlainLayout::kShort4: return SampleFourPlain<TL, PlainLayout::kShort4>;
    default: break;
    }
    return nullptr;
}

struct FourSamplerTable {
    FourSampler of[1 + kLayoutCount * kLayoutCount];
};

constexpr FourSamplerTable MakeFourSamplerTable()
{
    FourSamplerTable table{};
    for (int r = 0; r < kLayoutCount; ++r) {
        const PlainLayout rl = PlainLayout(r);
        table.of[PlainLayoutsOf(PlainLayout::kNone, rl)] = FourSamplerOf<PlainLayout::kNone>(rl);
        table.of[PlainLayoutsOf(PlainLayout::kFloat4, rl)] = FourSamplerOf<PlainLayout::kFloat4>(rl);
        table.of[PlainLayoutsOf(PlainLayout::kShort3, rl)] = FourSamplerOf<PlainLayout::kShort3>(rl);
        table.of[PlainLayoutsOf(PlainLayout::kFloat3, rl)] = FourSamplerOf<PlainLayout::kFloat3>(rl);
    }
    return table;
}
constexpr FourSamplerTable kFourSamplers = MakeFourSamplerTable();

// The four-wide sampler of a packed track by what its channels store
// (3 x translation + rotation); null without a channel.
template <PackedChannel TC>
constexpr FourSampler PackedFourSamplerOf(PackedChannel rc)
{
    switch (rc) {
    case PackedChannel::kAbsent:
        if constexpr (TC == PackedChannel::kAbsent)
            return nullptr;
        else
            return SampleFourPacked<TC, PackedChannel::kAbsent>;
    case PackedChannel::kAll: return SampleFourPacked<TC, PackedChannel::kAll>;
    default: return SampleFourPacked<TC, PackedChannel::kSome>;
    }
}

constexpr FourSampler kPackedFourSamplers[9] = {
    PackedFourSamplerOf<PackedChannel::kAbsent>(PackedChannel::kAbsent),
    PackedFourSamplerOf<PackedChannel::kAbsent>(PackedChannel::kAll),
    PackedFourSamplerOf<PackedChannel::kAbsent>(PackedChannel::kSome),
    PackedFourSamplerOf<PackedChannel::kAll>(PackedChannel::kAbsent),
    PackedFourSamplerOf<PackedChannel::kAll>(PackedChannel::kAll),
    PackedFourSamplerOf<PackedChannel::kAll>(PackedChannel::kSome),
    PackedFourSamplerOf<PackedChannel::kSome>(PackedChannel::kAbsent),
    PackedFourSamplerOf<PackedChannel::kSome>(PackedChannel::kAll),
    PackedFourSamplerOf<PackedChannel::kSome>(PackedChannel::kSome),
};

// The four-wide sampler of every format's low 14 bits (the time kind does
// not change it), as an index into kFourSamplersByIndex: the plain layouts'
// samplers, then the packed ones by what their channels store; 0 (null) for
// the formats sampled track by track: those of the plain fast paths (blended
// without renormalising), plain tracks of mixed presence patterns and
// formats outside the encodings.
constexpr int kPackedSamplersAt = 1 + kLayoutCount * kLayoutCount;

struct FourSamplerList {
    FourSampler of[kPackedSamplersAt + 9];
};

constexpr FourSamplerList MakeFourSamplerList()
{
    FourSamplerList list{};
    for (int i = 0; i < kPackedSamplersAt; ++i)
        list.of[i] = kFourSamplers.of[i];
    for (int i = 0; i < 9; ++i)
        list.of[kPackedSamplersAt + i] = kPackedFourSamplers[i];
    return list;
}
constexpr FourSamplerList kFourSamplersByIndex = MakeFourSamplerList();

constexpr FormatByteTable MakeFourSamplerIndexTable()
{
    FormatByteTable table{};
    for (int f = 0; f <= kPlainFormatBits; ++f) {
        const uint16_t format = uint16_t(f);
        const unsigned code = format & 0x3FFu;
        if (IsPacked(format)) {
            if (KnownFormat(format))
                table.of[f] =
                    uint8_t(kPackedSamplersAt + 3 * int(TranslationChannel(format)) + int(RotationChannel(format)));
        } else if (code != kFormatRotation16 && code != kFormatRawBoth && code != kFormatRawRotation &&
                   HasFourSampler(TranslationLayout(format), RotationLayout(format))) {
            table.of[f] = kPlainLayouts.of[f];
        }
    }
    return table;
}
constexpr FormatByteTable kFourSamplerIndex = MakeFourSamplerIndexTable();

inline FourSampler FourSamplerOfFormat(uint16_t format)
{
    return kFourSamplersByIndex.of[kFourSamplerIndex.of[format & kPlainFormatBits]];
}
#endif

} // namespace

void SampleTrackKeys(TQPair& out, uint16_t format, const uint8_t* keyTimes, const uint8_t* keyData, int keyCount,
                     uint32_t frameTime, TQPair const& def)
{
    TQPair a, b;
    float weight = 0.0f;
    if (SampleOrKeyPair(out, a, b, weight, format, keyTimes, keyData, keyCount, frameTime, def, nullptr))
        VintraMath::LerpTQPairs(out, a, b, weight);
}

void SampleTrackKeysWithLayout(TQPair& out, TrackKeys const& track, uint32_t frameTime)
{
    TQPair a, b;
    float weight = 0.0f;
    if (SampleOrKeyPair(out, a, b, weight, track.format, track.keyTimes, track.keyData, track.keyCount, frameTime,
                        *track.def, track.layout))
        VintraMath::LerpTQPairs(out, a, b, weight);
}

bool SamplesFourTracksAtOnce(uint16_t format)
{
#if VINTRAMATH_SSE
    return FourSamplerOfFormat(format) != nullptr;
#else
    (void)format;
    return false;
#endif
}

void SampleFourTracks(TrackKeys const tracks[4], uint32_t frameTime, TQPair* const out[4], int* keyHint)
{
#if VINTRAMATH_SSE
    // Side by side when the four are tracks of one format of two keys or
    // more that FourSamplerOfFormat samples so, and (packed) none has a field
    // over 16 bits.
    const uint16_t format = tracks[0].format;
    const FourSampler four = FourSamplerOfFormat(format);
    const bool together = four != nullptr && (tracks[1].format == format) & (tracks[2].format == format) &
                                                 (tracks[3].format == format) & (tracks[0].keyCount >= 2) &
                                                 (tracks[1].keyCount >= 2) & (tracks[2].keyCount >= 2) &
                                                 (tracks[3].keyCount >= 2);
    if (together) {
        int k0[4];
        float weight[4];
        const int kind = TimeKind(format);
        int unused = -1;
        int& hint = keyHint ? *keyHint : unused;
#pragma GCC unroll 4
        for (int k = 0; k < 4; ++k) {
            TrackKeys const& track = tracks[k];
            const bool rising = track.risingTimes || (track.layout && track.layout->risingTimes);
            if (kind == 1)
                k0[k] = HintedKeyPairAt<1>(frameTime, track.keyTimes, track.keyCount, rising, hint, weight[k]);
            else if (kind == 2)
                k0[k] = HintedKeyPairAt<2>(frameTime, track.keyTimes, track.keyCount, rising, hint, weight[k]);
            else
                k0[k] = KeyPairAt<4>(frameTime, track.keyTimes, track.keyCount, weight[k]);
        }
        if (four(tracks, k0, weight, out))
            return;
    }
#endif
    for (int k = 0; k < 4; ++k)
        SampleTrackKeysWithLayout(*out[k], tracks[k], frameTime);
}

void SampleTrackKeysAtTime(TQPair& out, uint16_t format, const uint8_t* keyTimes, const uint8_t* keyData,
                           int keyCount, float time, TQPair const& def)
{
    SampleTrackKeys(out, format, keyTimes, keyData, keyCount, TimeToFrameTime(time), def);
}

float GetTrackLastKeyTime(const uint8_t* record)
{
    const int count = LoadS16(record + 12);
    if (count < 1)
        return 0.0f;
    return GetKeyTime(LoadU16(record + 14), record + LoadS32(record + 4), count - 1);
}

// --- the block -------------------------------------------------------------

float TrackSetData::GetDuration() const { return LoadF32(mBlock + kOffDuration); }
int TrackSetData::GetTrackCount() const { return LoadS32(mBlock + kOffTrackCount); }
uint32_t TrackSetData::GetTag() const { return LoadU32(mBlock + kOffTag); }
const char* TrackSetData::GetName() const
{
    return reinterpret_cast<const char*>(mBlock + LoadU32(mBlock + kOffNameOffset));
}

const uint8_t* TrackSetData::GetTrackRecord(int index) const
{
    return mBlock + kTableStart + LoadU32(mBlock + kOffBase) + LoadU32(mBlock + kOffRecords) +
           kTrackRecordSize * size_t(index);
}

uint32_t TrackSetData::GetTrackBoneCrc(int index) const { return LoadU32(GetTrackRecord(index)); }
uint16_t TrackSetData::GetTrackFormat(int index) const { return LoadU16(GetTrackRecord(index) + 14); }
int TrackSetData::GetTrackKeyCount(int index) const { return LoadS16(GetTrackRecord(index) + 12); }
const uint8_t* TrackSetData::GetTrackKeyTimes(int index) const
{
    const uint8_t* r = GetTrackRecord(index);
    return r + LoadS32(r + 4);
}
const uint8_t* TrackSetData::GetTrackKeyData(int index) const
{
    const uint8_t* r = GetTrackRecord(index);
    return r + LoadS32(r + 8);
}

int TrackSetData::FindTrackIndex(uint32_t boneCrc) const
{
    const int count = GetTrackCount();
    for (int i = 0; i < count; ++i)
        if (GetTrackBoneCrc(i) == boneCrc)
            return i;
    return -1;
}

int TrackSetData::FindTrackIndex(const char* boneName) const { return FindTrackIndex(NameCrc(boneName)); }

bool TrackSetData::SampleTrack(int index, float time, TQPair const* def, TQPair& out) const
{
    if (index < 0 || index >= GetTrackCount())
        return false;
    const uint8_t* r = GetTrackRecord(index);
    const uint16_t format = LoadU16(r + 14);
    const PackedTrackLayout* layouts = IsPacked(format) ? PackedLayoutsOf(mBlock) : nullptr;
    if (layouts == nullptr) {
        SampleTrackKeysAtTime(out, format, r + LoadS32(r + 4), r + LoadS32(r + 8), LoadS16(r + 12), time,
                              def ? *def : kIdentity);
        return true;
    }
    const TrackKeys track{format, r + LoadS32(r + 4), r + LoadS32(r + 8), LoadS16(r + 12), def ? def : &kIdentity,
                          layouts + index};
    SampleTrackKeysWithLayout(out, track, TimeToFrameTime(time));
    return true;
}

bool TrackSetData::SampleTrackByName(const char* boneName, float time, TQPair const* def, TQPair& out) const
{
    return SampleTrack(FindTrackIndex(boneName), time, def, out);
}

float TrackSetData::ComputeDuration() const
{
    float longest = 0.0f;
    const int count = GetTrackCount();
    for (int i = 0; i < count; ++i)
        longest = std::fmax(longest, GetTrackLastKeyTime(GetTrackRecord(i)));
    return longest;
}

// --- packed layouts ----------------------------------------------------------

namespace {

constexpr size_t kOffLayouts = 28;  // header words 28 and 32, spare in this layout

// Whether the track's keys are on frames each later than the one before.
bool KeyFramesRise(uint16_t format, const uint8_t* keyTimes, int keyCount)
{
    const int kind = TimeKind(format);
    if (kind != 1 && kind != 2)
        return false;
    for (int i = 1; i < keyCount; ++i)
        if (kind == 1 ? KeyFrameOf<1>(keyTimes, i - 1) >= KeyFrameOf<1>(keyTimes, i)
                      : KeyFrameOf<2>(keyTimes, i - 1) >= KeyFrameOf<2>(keyTimes, i))
            return false;
    return true;
}

PackedTrackLayout LayoutOfTrack(uint16_t format, const uint8_t* keyTimes, const uint8_t* keyData, int keyCount)
{
    PackedTrackLayout layout;
    if (!IsPacked(format) || !IsKnownTrackFormat(format))
        return layout;
    layout.risingTimes = KeyFramesRise(format, keyTimes, keyCount);
    PackedHeader h;
    ParsePackedHeader(h, format, keyData);
    for (int i = 0; i < h.tCount; ++i)
        if (h.tWidth[i] > 16)
            return layout;
    for (int i = 0; i < h.rCount; ++i)
        if (h.rWidth[i] > 16)
            return layout;
    unsigned bit = 0;
    auto add = [&](int lane, uint16_t base, unsigned width) {
        if (width == 0) {
            layout.constants[lane] = int16_t(base);
            return;
        }
        layout.bias[layout.count] = uint16_t(base - kHalfRange[width]);
        layout.lane[layout.count] = uint8_t(lane);
        layout.offset[layout.count] = uint8_t(bit);
        layout.shift[layout.count] = uint8_t(64 - width);
        ++layout.count;
        bit += width;
    };
    for (int i = 0; i < h.tCount; ++i)
        add(h.tComp[i], h.tBase[i], h.tWidth[i]);
    for (int i = 0; i < h.rCount; ++i)
        add(4 + h.rComp[i], h.rBase[i], h.rWidth[i]);
    layout.keyBits = uint8_t(bit);
    layout.headerBytes = uint8_t(h.bytes);
    // A field is read as the eight bytes from its first one: a pair from key
    // k reads bytes up to (k x keyBits + 2 keyBits + 63) / 8, which must lie
    // in the stream. A track whose fields all have no bits still reads its
    // first eight bytes, and its stream is empty: no pair of it is direct.
    const uint64_t streamBytes = (uint64_t(keyCount > 0 ? keyCount : 0) * bit + 7) / 8;
    int direct = 0;
    while (direct < 0xFFFF && (uint64_t(direct) * bit + 2 * bit + 63) / 8 <= streamBytes)
        ++direct;
    layout.directKeys = uint16_t(direct);
    layout.usable = 1;
    return layout;
}

} // namespace

void AttachPackedLayouts(uint8_t* block)
{
    ClipBlockRecord record = ReadClipBlockRecord(block);
    if (!(record.flags & kClipBlockRelocated) || (record.flags & kClipBlockPackedLayouts))
        return;
    const TrackSetData clip(block);
    const int count = clip.GetTrackCount();
    bool any = false;
    for (int i = 0; i < count && !any; ++i)
        any = LayoutOfTrack(clip.GetTrackFormat(i), clip.GetTrackKeyTimes(i), clip.GetTrackKeyData(i),
                            clip.GetTrackKeyCount(i))
                  .usable;
    if (!any)
        return;
    auto* layouts = static_cast<PackedTrackLayout*>(jov_alloc(alignof(PackedTrackLayout),
                                                              sizeof(PackedTrackLayout) * size_t(count), 5,
                                                              "PackedTrackLayouts", __FILE__, __LINE__));
    if (layouts == nullptr)
        return;
    for (int i = 0; i < count; ++i)
        new (layouts + i) PackedTrackLayout(LayoutOfTrack(clip.GetTrackFormat(i), clip.GetTrackKeyTimes(i),
                                                          clip.GetTrackKeyData(i), clip.GetTrackKeyCount(i)));
    std::memcpy(block + kOffLayouts, &layouts, sizeof layouts);
    record.flags |= kClipBlockPackedLayouts;
    WriteClipBlockRecord(block, record);
}

void NoteRisingKeyFrames(uint8_t* block)
{
    ClipBlockRecord record = ReadClipBlockRecord(block);
    if (!(record.flags & kClipBlockRelocated) || (record.flags & kClipBlockRisingKeys))
        return;
    const TrackSetData clip(block);
    const int count = clip.GetTrackCount();
    for (int i = 0; i < count; ++i) {
        const uint16_t format = clip.GetTrackFormat(i);
        const int kind = TimeKind(format);
        if ((kind == 1 || kind == 2) && !KeyFramesRise(format, clip.GetTrackKeyTimes(i), clip.GetTrackKeyCount(i)))
            return;
    }
    record.flags |= kClipBlockRisingKeys;
    WriteClipBlockRecord(block, record);
}

void FreePackedLayouts(uint8_t* block)
{
    ClipBlockRecord record = ReadClipBlockRecord(block);
    if (!(record.flags & kClipBlockPackedLayouts))
        return;
    jov_free(const_cast<PackedTrackLayout*>(PackedLayoutsOf(block)));
    std::memset(block + kOffLayouts, 0, sizeof(void*));
    record.flags &= ~kClipBlockPackedLayouts;
    WriteClipBlockRecord(block, record);
}

const PackedTrackLayout* PackedLayoutsOf(const uint8_t* block)
{
    if (!(ReadClipBlockRecord(block).flags & kClipBlockPackedLayouts))
        return nullptr;
    const PackedTrackLayout* layouts;
    std::memcpy(&layouts, block + kOffLayouts, sizeof layouts);
    return layouts;
}

bool TrackSetData::Validate(const uint8_t* block, size_t size, std::string* why)
{
    auto fail = [why](std::string text) {
        if (why)
            *why = std::move(text);
        return false;
    };
    if (size < kTrackSetHeaderSize)
        return fail("the clip block is shorter than its header");
    if (size > size_t(INT32_MAX))
        return fail("the clip block is too large");  // relocated offsets are signed 32-bit
    if (LoadU32(block) != kTrackSetMagic)
        return fail("the clip block does not begin with \"anim\"");
    const uint32_t tableSize = LoadU32(block + kOffTableSize);
    const int32_t trackCount = LoadS32(block + kOffTrackCount);
    const uint64_t table = kTableStart + uint64_t(tableSize);
    if (trackCount < 0)
        return fail("the clip has a negative track count");
    const uint64_t records = table + LoadU32(block + kOffRecords);
    const uint64_t recordsEnd = records + uint64_t(trackCount) * kTrackRecordSize;
    if (!RangeFits(records, uint64_t(trackCount) * kTrackRecordSize, size))
        return fail("the clip's track records lie outside the block");
    // Relocation rewrites header words and each record's offsets in place, so
    // what this check reads must lie apart from them, or the clip that passed
    // would hold other values once loaded.
    if (trackCount > 0 && records < kTrackSetHeaderSize)
        return fail("the clip's track records overlap its header");
    auto overlapsRewritten = [&](uint64_t at, uint64_t length) {
        return at < kTrackSetHeaderSize || (trackCount > 0 && at < recordsEnd && records < at + length);
    };
    const uint64_t name = table + LoadU32(block + kOffTableName);
    const void* nameEnd = name < size ? std::memchr(block + name, 0, size - name) : nullptr;
    if (nameEnd == nullptr)
        return fail("the clip's name lies outside the block");
    if (overlapsRewritten(name, uint64_t(static_cast<const uint8_t*>(nameEnd) - block) + 1 - name))
        return fail("the clip's name overlaps its header or track records");
    const uint64_t timeBase = table + LoadU32(block + kOffKeyTimeBase);
    const uint64_t dataBase = table + LoadU32(block + kOffKeyDataBase);
    for (int32_t i = 0; i < trackCount; ++i) {
        const uint8_t* r = block + records + kTrackRecordSize * uint64_t(i);
        const std::string track = "track " + std::to_string(i);
        const int count = LoadS16(r + 12);
        const uint16_t format = LoadU16(r + 14);
        if (count < 2)
            return fail(track + " has fewer than two keys");
        const int header = HeaderBytesOfFormat(format);
        if (header < 0)
            return fail(track + " has the unknown format word " + std::to_string(format));
        const uint64_t times = timeBase + LoadU32(r + 4);
        const uint64_t data = dataBase + LoadU32(r + 8);
        if (!RangeFits(data, uint64_t(header), size))
            return fail(track + "'s key data lies outside the block");
        if (overlapsRewritten(data, uint64_t(header)))
            return fail(track + "'s key data overlaps the clip's header or track records");
        const TrackKeyLayout layout = DescribeTrackKeys(format, block + data);
        if (!layout.valid)
            return fail(track + " has a packed field wider than 16 bits");
        const uint64_t keyBits = uint64_t(layout.translationBits + layout.rotationBits) * uint64_t(count);
        if (!RangeFits(data, uint64_t(layout.headerBytes) + (keyBits + 7) / 8, size))
            return fail(track + "'s key data lies outside the block");
        if (overlapsRewritten(data, uint64_t(layout.headerBytes) + (keyBits + 7) / 8))
            return fail(track + "'s key data overlaps the clip's header or track records");
        if (!RangeFits(times, uint64_t(layout.timeBytes) * uint64_t(count), size))
            return fail(track + "'s key times lie outside the block");
        if (overlapsRewritten(times, uint64_t(layout.timeBytes) * uint64_t(count)))
            return fail(track + "'s key times overlap the clip's header or track records");
        for (int k = 1; k < count; ++k) {
            if (layout.timeBytes == 4) {
                const float a = LoadF32(block + times + 4 * uint64_t(k - 1)), b = LoadF32(block + times + 4 * uint64_t(k));
                if (!std::isfinite(a) || !std::isfinite(b) || FloatKeyFrame(b) <= FloatKeyFrame(a))
                    return fail(track + "'s key times do not rise from frame to frame");
            } else if (KeyFrame(format, block + times, k) <= KeyFrame(format, block + times, k - 1)) {
                return fail(track + "'s key times do not rise");
            }
        }
    }
    return true;
}

bool TrackSetData::Relocate(uint8_t* block)
{
    ClipBlockRecord record = ReadClipBlockRecord(block);
    if (record.flags & kClipBlockRelocated)
        return false;
    const uint32_t tableSize = LoadU32(block + kOffTableSize);
    const uint64_t table = kTableStart + uint64_t(tableSize);
    StoreU32LE(block + kOffBase, tableSize);
    StoreU32LE(block + kOffNameOffset, uint32_t(table + LoadU32(block + kOffTableName)));
    const uint64_t records = table + LoadU32(block + kOffRecords);
    const uint64_t timeBase = table + LoadU32(block + kOffKeyTimeBase);
    const uint64_t dataBase = table + LoadU32(block + kOffKeyDataBase);
    const int32_t count = LoadS32(block + kOffTrackCount);
    for (int32_t i = 0; i < count; ++i) {
        const uint64_t at = records + kTrackRecordSize * uint64_t(i);
        uint8_t* r = block + at;
        StoreU32LE(r + 4, uint32_t(int64_t(timeBase + LoadU32(r + 4)) - int64_t(at)));
        StoreU32LE(r + 8, uint32_t(int64_t(dataBase + LoadU32(r + 8)) - int64_t(at)));
    }
    StoreU32LE(block + kOffDuration, std::bit_cast<uint32_t>(TrackSetData(block).ComputeDuration()));
    record.flags |= kClipBlockRelocated;
    WriteClipBlockRecord(block, record);
    return true;
}

} // namespace Morvek::Animation
