#pragma once
// Overlays lay a second animation over the playing one on chosen bones only,
// each bone with its own factor: a local blend of the bone's parent-relative
// transform, or a world blend that keeps the overlay bone's orientation
// relative to bone 0 whatever the base pose's parents do.

#include "JovTech/Core/LibJOV/math/TQPair.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"

#include <cstdint>
#include <vector>

namespace Morvek::Animation {

class BoneIndexSet;
class CrcIndexMap;

struct OverlayBones {
    static constexpr int kMaxBones = 75;
    enum Mode : uint8_t { kLocalFull = 1, kLocal = 2, kWorld = 4 };

    float weights[kMaxBones] = {};
    uint8_t bones[kMaxBones] = {};   // ascending
    uint8_t modes[kMaxBones] = {};
    int count = 0;
    int rootEntry = -1;              // the unique shallowest entry, or −1
    bool overflow = false;           // more than 75 bones qualified
    bool ready = false;
};

// The name CRC of each bone of an overlay definition, in definition order
// (0 for a bone without a name): worked out once when a block binds it.
std::vector<uint32_t> PrepareOverlayBoneCrcs(DefAnimOverlay const& overlay);

namespace Task {

struct InitOverlay {
    struct BoneInfo {
        float weight;
        int bone;
        int mode;
    };
    struct Params {
        const DefAnimOverlayBone* elements = nullptr;
        int elementCount = 0;
        const uint32_t* boneCrcs = nullptr;   // per element, from PrepareOverlayBoneCrcs; null: hash the names
        const CrcIndexMap* boneMap = nullptr;
        const int* parents = nullptr;
        int boneCount = 0;             // main bones at level 0: bounds the parent walks
        OverlayBones* table = nullptr;
        BoneIndexSet* subset = nullptr;
    };
    // Fills the table from the overlay's bones (sorted by bone) and the
    // subset with them and the ancestors of world-mode bones; a subset that
    // would pass 150 bones is left empty and not valid.
    static void Run(Params const& p);
};

// The entry whose bone is nearest bone 0, −1 when two share the smallest depth.
int FindOverlayRootEntry(OverlayBones const& table, const int* parents, int boneCount);

struct ApplyOverlayParams {
    const VintraMath::TQPair* base = nullptr;     // parent-relative
    const VintraMath::TQPair* baseRoot = nullptr;
    const VintraMath::TQPair* overlay = nullptr;  // parent-relative
    const int* parents = nullptr;
    int boneCount = 0;                            // the skeleton's main count at its current level
    const OverlayBones* table = nullptr;
    float weight = 0.0f;
    VintraMath::TQPair* out = nullptr;            // may be the base
};
void ApplyOverlay(ApplyOverlayParams const& p);

} // namespace Task
} // namespace Morvek::Animation
