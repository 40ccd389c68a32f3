// The destruction system: breaking and bending materials.
#pragma once

#include "engine/entity/Ren.h"

#include "JovTech/Core/LibJOV/math/Vector.h"

#include <cstdint>

namespace Morvek {

class DMMManager {
public:
    DMMManager();
    virtual ~DMMManager();

    virtual void PreStep();
    virtual void Simulate(float dt, void* scratch, uint32_t size);
    virtual void Think();
    virtual void React();
    virtual void Submit();
    virtual bool IsActive() const;              // the simulation runs while the manager is enabled
    virtual void CreateCharacterProxies(int count);
    virtual void ReleaseCharacterProxies();
    virtual void ResetCharacterProxies();      // every proxy back on the free list
    virtual void FinishWorldPopulation();      // prepares the destruction objects a world load made

    // Switches the engine copies in at creation.
    int proxyCount = 0;
    bool enabled = false;
    int mode = 0; // 0, 1 or 2, from the start-up options
    bool option = false;

    // The entity's destruction object; false when none was made.
    virtual bool CreateDestructionObject(RenID, const float* scale) { (void)scale; return false; }
    virtual bool HasAffectorRecord(RenID) const { return false; }

    // The level's sound table by file name; false when there is none of
    // that name. The tables go again when the world unloads.
    virtual bool LoadSoundTable(const char* name) { (void)name; return false; }
    virtual void ClearLevelSoundTables() {}

    // What navigation and cover points ask of the destructible objects.
    // Without the simulation there are none: nothing is hit, no progress.
    virtual bool HasDestructible(RenID) const { return false; }      // the entity has a destructible object
    virtual float GetProgressPercent(RenID) const { return 0.0f; }   // its destruction progress, 0 to 100
    // The closest destructible object the segment hits (its Ren in hitRen);
    // filter and castFlags are the cast input's words, passed on unchanged.
    virtual bool CastRay(const VintraMath::Vec4& from, const VintraMath::Vec4& to, uint32_t filter, uint32_t castFlags,
                         RenID* hitRen)
    {
        (void)from, (void)to, (void)filter, (void)castFlags;
        if (hitRen)
            *hitRen = kNoRen;
        return false;
    }
    // True when the segment hits that one destructible object.
    virtual bool CastRayAgainstObject(RenID object, const VintraMath::Vec4& from, const VintraMath::Vec4& to)
    {
        (void)object, (void)from, (void)to;
        return false;
    }
};

extern DMMManager* gpDMMManager; // the process-wide manager; null until the engine creates it

} // namespace Morvek
