// Reading the definition blocks of a visual effect (".vfx", root block
// DT_VISUALFX_ASSETS) at run time: the checks an asset passes before
// anything is built from it, and the conversion of a transform track block
// into an XformCurve with its key storage. Blocks are read through field
// handles; counts come from the blocks' own arrays, so a short or missing
// array is reported, never read past.
#pragma once

#include "fx/particles/EffectCurves.h"
#include "fx/particles/Emitter.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Def {
struct FieldHandle;
}

namespace Morvek::fx {

// The fixed name of the effect asset type and its root block type.
inline constexpr uint32_t kVisualFxAssetType = 0xb83dc71cu;  // NameCrc("ASSET_TYPE_VISUALFX")
inline constexpr const char* kVisualFxRootType = "DT_VISUALFX_ASSETS";

// Whether the DT_VISUALFX_ASSETS block may be built into an effect: a block
// is given, it has at least one bucket and one effect block, and its
// "version" (first eight characters) is "0001" or "1337". False with the
// reason in error otherwise. Index fields naming objects that do not exist
// (a bucket's emitters, erasers and fields, its re-emitters and re-emit
// buckets, a render pass's bucket, a heat emitter's sources, a sum field's
// parts) do not refuse the asset; each is listed in warnings, and the
// import skips them.
bool CheckEffectDefinition(const void* assets, std::string& error, std::string* warnings = nullptr);

// The key counts a DT_VISUALFX_XFORMTRACK block gives its three curves: a
// channel without data (no key, or one key equal to its rest value in all
// four words: position (0, 0, 0, 0); rotation (0, 0, 0, 1) or (0, 1, 0, 0);
// scale (1, 1, 1, 1)) has none.
bool TrackHasPositionData(const Def::FieldHandle& track);
bool TrackHasRotationData(const Def::FieldHandle& track);
bool TrackHasScaleData(const Def::FieldHandle& track);

// Converts a DT_VISUALFX_XFORMTRACK block into out with new key storage
// under storageKey, returned in storage (null for a track without data; the
// caller destroys it with XformCurveConstantCurve::Destroy after the last
// track using it). Key i takes its time from the channel's times array and
// its variance from the variance array (0 when that array is shorter). A
// channel whose times array is shorter than its keys keeps only the keys
// that have a time; that is reported in problem (when given) and the call
// returns false, with the track still usable.
bool DefFieldHandleToAnimationTracks(XformCurve& out, const Def::FieldHandle& track, uint32_t storageKey,
                                     XformCurveConstantCurve*& storage, std::string* problem = nullptr);

// The same with the storage shared through the effect manager's
// animation-track table under storageKey: the first conversion of a key
// builds and fills it, later ones take one more reference and write
// nothing. A track without data gets no storage and takes no reference.
// The track gives its reference back when it is destroyed.
void DefFieldHandleToAnimationTracks(XformCurve& out, const Def::FieldHandle& track, uint32_t storageKey);

// A DT_VISUALFX_VECCREATIONRULE block: the rule by exact name ("zero",
// "randomSprayUp", "randomBurstUp", "randomSphere", "randomBox"; else 0),
// the channel "pos" or "vel" (else "pos"), the shape and magnitude scales.
void DefFieldHandleToVecCreationRule(Emitter::V4AttrCreate& out, const Def::FieldHandle& rule);

class Bucket;
// The emitter of the n-th re-emission link (from 0) into target, walking
// the buckets in order, each's lifetime link before its eraser link; null
// past the last (or when that bucket names no emitter).
Emitter* findReEmitter(const Bucket* target, const std::vector<Bucket*>& buckets, int32_t n);

} // namespace Morvek::fx
