// Sound volumes: the audio sources each trigger volume controls, kept per
// volume for the audio manager, which starts their cues when something
// enters the volume and stops them when it leaves.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

namespace Morvek {

class PlaneManager {
public:
    PlaneManager();
    virtual ~PlaneManager();

    void AddSource(uint32_t volume, uint32_t source);          // each source once per volume
    const std::vector<uint32_t>& SourcesOf(uint32_t volume) const;   // empty for a volume with none
    void Reset();                                              // world unload: every volume forgotten

    // Switches the engine copies in at creation.
    bool option = false;

private:
    std::map<uint32_t, std::vector<uint32_t>> mSources;
};

extern PlaneManager* gpPlaneManager; // the process-wide manager; null until the engine creates it

} // namespace Morvek
