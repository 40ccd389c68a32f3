// Melee weapons carried by characters: their react step and render submission.
#pragma once

#include <cstdint>

namespace Morvek {

class MeleeWeaponManager {
public:
    MeleeWeaponManager();
    virtual ~MeleeWeaponManager();

    virtual void ReactAll();
    virtual void SubmitAll(int pass); // 0 the pre-pass, 1 the main pass
};

extern MeleeWeaponManager* gpMeleeWeaponManager; // the process-wide manager; null until the engine creates it

} // namespace Morvek
