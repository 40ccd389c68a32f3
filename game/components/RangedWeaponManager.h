// Ranged weapons carried by characters.
#pragma once

#include <cstdint>

namespace Morvek {

class RangedWeaponManager {
public:
    RangedWeaponManager();
    virtual ~RangedWeaponManager();

    virtual void ReactAll();
};

extern RangedWeaponManager* gpRangedWeaponManager; // the process-wide manager; null until the engine creates it

} // namespace Morvek
