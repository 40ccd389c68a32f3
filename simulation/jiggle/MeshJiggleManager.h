// Jiggle bones: secondary motion of bones on springs.
#pragma once

#include <cstdint>

namespace Morvek {

class MeshJiggleManager {
public:
    MeshJiggleManager();
    virtual ~MeshJiggleManager();

    virtual void ReactAll();

    // Switches the engine copies in at creation.
    bool enabled = true;
    bool optionB = false;
};

extern MeshJiggleManager* gpMeshJiggleManager; // the process-wide manager; null until the engine creates it

} // namespace Morvek
