// The visual-script system: block-based scripts that listen for named events
// on entities. The engine steps it once per frame, first in the think pass.
#pragma once

#include "JovTech/System/ScriptEngine/ScriptTypes.h"

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

struct McGuffinDef;

namespace Morvek {

// A visual script: an asset (kind 0), or the inline definition of marker
// `index` of a marker-set asset (kind 1) or of a prefab asset (kind 2).
struct McGuffinRef {
    uint32_t key = 0;
    uint32_t kind = 0;
    uint32_t index = 0;
};

// A script waiting for its owner or for the entities of its spawner.
struct McGuffinRegistration {
    uint32_t markerFolderCrc = 0;
    McGuffinRef ref;
};

class McGuffinSystem {
public:
    McGuffinSystem();
    virtual ~McGuffinSystem();

    virtual void Update(float dt);        // the per-frame step
    virtual void PostLoadWorld();
    virtual void UnloadWorld();
    // A named event from the sender to the receiver (each 0 for none).
    virtual void RouteEvent(uint32_t eventCrc, RenID sender, RenID receiver);
    // Writes the documentation of every block kind to a text file; false when
    // the file cannot be written.
    static bool WriteBlockDocumentation(const char* path);

    // Starts the script for the owner (0: the world); the slot, or -1 when nothing started.
    virtual int StartScript(RenID owner, uint32_t folderCrc, const McGuffinRef& ref);
    // Started when the owner exists, or for each entity the spawner spawns.
    virtual void RegisterOwnerScript(uint32_t ownerFolderCrc, uint32_t ownerNameCrc, uint32_t markerFolderCrc,
                                     const McGuffinRef& ref);
    virtual void RegisterSpawnerScript(uint32_t spawnerFolderCrc, uint32_t spawnerNameCrc, uint32_t markerFolderCrc,
                                       const McGuffinRef& ref);
    virtual void StartScriptsForSpawnedRen(RenID ren);
    // A node block for a spline event point; null when the function is no block function.
    virtual void* CreateNodeForEvent(const void* eventPoint, const char* function, const char* parameters);
    // The inline definition of marker `index` of a marker-set asset: deep-copied
    // on first use, then the cached copy; null when there is none.
    const McGuffinDef* GetInlineDef(uint32_t setKey, uint32_t index);
    void ClearInlineDefs();

    using Key = std::pair<uint32_t, uint32_t>;  // (folder CRC, name CRC)
    const std::multimap<Key, McGuffinRegistration>& OwnerScripts() const { return mOwnerScripts; }
    const std::multimap<Key, McGuffinRegistration>& SpawnerScripts() const { return mSpawnerScripts; }

private:
    std::multimap<Key, McGuffinRegistration> mOwnerScripts;
    std::multimap<Key, McGuffinRegistration> mSpawnerScripts;
    std::map<Key, McGuffinDef*> mInlineDefs;  // by (marker-set key, index)
};

extern McGuffinSystem* gpMcGuffinSystem; // null until the engine creates it

// A named event from the sender to the receiver (0: none): the scripts'
// message handler hears it, then the visual scripts. The description says
// what the event means to a reader of the caller and goes nowhere.
void SendNamedEvent(const char* name, RenID sender, RenID receiver, const char* description);

} // namespace Morvek
