// The game's music.
#pragma once

#include <cstdint>

namespace Morvek {

class MusicManager {
public:
    MusicManager();
    virtual ~MusicManager();


    // Switches the engine copies in at creation.
    bool option = false;
};

extern MusicManager* gpMusicManager; // the process-wide manager; null until the engine creates it

} // namespace Morvek
