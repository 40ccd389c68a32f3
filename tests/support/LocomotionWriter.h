#pragma once
// Locomotion definition files for tests: the definition's own fields and its
// named contexts, each a list of (field, value) pairs written as the
// ".locomotion.xml" definition text the definition reader takes.

#include <string>
#include <utility>
#include <vector>

namespace LocomotionWrite {

using Fields = std::vector<std::pair<std::string, std::string>>;   // field name, value text

struct Context {
    std::string name;          // written as mContextName
    Fields fields;
};

struct Locomotion {
    Fields fields;             // the definition's own fields (the contexts' defaults among them)
    std::vector<Context> contexts;
};

std::string Path(const std::string& name);   // "Shared/Locomotion/<name>.locomotion.xml"
std::string Write(const Locomotion& locomotion);

// Two contexts, "Nav" and "Combat": Nav plays every chore the player's
// locomotion uses, leaves its speed fields at -1 (the definition's values)
// and sets mfNormalNavSpeedFactorOld to -0.5 and a strafe turn limit of 3.14
// (radians); Combat names only its moving chore and leaves every float at
// its start-up value. The definition's defaults give MaxSpeed 4, a strafe
// turn limit of 180 (degrees) and an idle turn of pi radians per second.
Locomotion NavAndCombat();

} // namespace LocomotionWrite
