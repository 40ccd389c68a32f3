// The destruction system: breaking and bending materials.
#pragma once

#include "engine/entity/Ren.h"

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
};

extern DMMManager* gpDMMManager; // the process-wide manager; null until the engine creates it

} // namespace Morvek
