// The game's music.
#pragma once

#include <cstdint>

namespace Morvek {

class MusicManager {
public:
    MusicManager();
    virtual ~MusicManager();

    virtual bool LoadMusicSet(const char* name) { (void)name; return false; }  // the level's music set; false without it

    // Switches the engine copies in at creation.
    bool option = false;
};

extern MusicManager* gpMusicManager; // the process-wide manager; null until the engine creates it

} // namespace Morvek
