// Destructible objects as navigation tests set them: which Rens have one,
// their progress, where a downward ray finds each (by its x) and whether
// each still holds the floor it is asked about; the object tests counted.
#pragma once

#include "simulation/destruction/DMMManager.h"

#include <map>

namespace NavTest {

class RecordingDMM : public Morvek::DMMManager {
public:
    struct Object {
        float x = 0.0f;
        float progress = 0.0f;
        bool holds = true;
    };

    bool IsActive() const override { return true; }
    bool HasDestructible(Morvek::RenID ren) const override { return objects.count(ren) && Morvek::RenIsValid(ren); }
    float GetProgressPercent(Morvek::RenID ren) const override
    {
        const auto it = objects.find(ren);
        return it != objects.end() ? it->second.progress : 0.0f;
    }
    bool CastRay(const VintraMath::Vec4& from, const VintraMath::Vec4&, uint32_t filter, uint32_t castFlags,
                 Morvek::RenID* hit) override
    {
        lastFilter = filter;
        lastCastFlags = castFlags;
        for (const auto& [ren, object] : objects) {
            if (object.x == from.x) {
                *hit = ren;
                return true;
            }
        }
        return false;
    }
    bool CastRayAgainstObject(Morvek::RenID ren, const VintraMath::Vec4&, const VintraMath::Vec4&) override
    {
        ++tests[ren];
        const auto it = objects.find(ren);
        return it != objects.end() && it->second.holds;
    }

    std::map<Morvek::RenID, Object> objects;
    std::map<Morvek::RenID, int> tests;
    uint32_t lastFilter = 0, lastCastFlags = 0;
};

} // namespace NavTest
