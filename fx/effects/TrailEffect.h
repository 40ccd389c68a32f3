// One motion trail (the ribbon behind a swung blade or a moving object) and
// the curves of its look: colour and texture coordinate over its length.
// Trails chain: the first trail of an owner leads the others.
#pragma once

#include "JovTech/Core/LibJOV/math/Quat.h"
#include "JovTech/Core/LibJOV/math/V4.h"
#include "JovTech/Core/LibJOV/math/Vector.h"

#include <cstdint>
#include <string>
#include <vector>

struct AssetCatalogItem;
namespace Def {
struct FieldHandle;
}

namespace Morvek::fx {

// Keys of (time, value), linear between them.
template <class T>
struct LinearTimeCurve {
    struct Key {
        float time = 0.0f;
        T value{};
    };
    std::vector<Key> keys;
    int lastKey = -1;  // index of the last key in use

    void reserve(size_t count) { keys.resize(count); }
    void set(size_t i, float time, const T& value)
    {
        if (i < keys.size())
            keys[i] = Key{time, value};
    }
};

// The keys of a definition's key array ({"time" float, "value"}), each 0 when missing or not a float.
void DefFieldHandleToCurveNoVariance(LinearTimeCurve<float>& curve, const Def::FieldHandle& keys);
void DefFieldHandleToColorCurveNoVariance(LinearTimeCurve<VintraMath::V4>& curve, const Def::FieldHandle& keys);
// A colour field's four floats, each kept in [0, 1] (negative or not a number: 0).
VintraMath::V4 DefColorToV4_Clamp0To1(const Def::FieldHandle& colour);

} // namespace Morvek::fx

class TrailEffect {
public:
    static constexpr int kMaxSegments = 247;

    // Keeps the trail's length while its samples per unit of time change:
    // the resolution becomes max(2, r / divisor), at most 32 / divisor.
    void SetResolution(int requested);
    void SetLeader(TrailEffect* leading) { leader = leading; }
    // The material by name ("ASSET_TYPE_MATERIAL"); a named texture overrides its "TrailOverride" texture.
    void SetMaterial(const char* materialName, const char* textureName);
    void Reset();
    // Switches the trail on or off and forgets what it recorded; switching
    // off a trail that keeps its samples does nothing.
    void SetActive(bool on);
    // The owner-local segment the ribbon follows: from the position along the
    // rotated Y axis, sized per axis by the scale; the trail list it shows.
    void Place(const VintraMath::Vec4& position, uint32_t trailListKey, const VintraMath::Quat& rotation,
               const VintraMath::Vec4& scale);

    enum Flags : uint32_t {
        kActive = 0x1,
        kCollides = 0x2,      // probes its sweep against the world
        kVisible = 0x4,
        kKeepsSamples = 0x8,  // always on: switching off is ignored
    };

    Morvek::fx::LinearTimeCurve<float> texCoordCurve;
    Morvek::fx::LinearTimeCurve<VintraMath::V4> colourCurve;
    int resolution = 8;
    int segmentCount = 16;
    int workingSegmentCount = 16;
    int subdivisionDivisor = 1;
    float taper = 0.0f, widthStart = 0.0f, widthStop = 0.0f, scrollSpeed = 0.0f;
    bool needsNormal = false;
    AssetCatalogItem* material = nullptr;
    std::string materialName, textureName;
    TrailEffect* next = nullptr;       // the next trail of the chain
    TrailEffect* leader = nullptr;     // the chain's first trail
    TrailEffect* nextFree = nullptr;   // the manager's free list
    uint32_t owner = 0;                // the owner entity
    uint32_t trailListKey = 0;         // kept on the first trail
    uint32_t nameCrc = 0;              // the trail's name within its owner
    uint32_t flags = kVisible;
    VintraMath::Vec4 segmentBase;      // owner-local ends of the segment the ribbon follows
    VintraMath::Vec4 segmentTip;
};
