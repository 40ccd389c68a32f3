#include "JovTech/System/ScriptEngine/Transitioner.h"

namespace Morvek::fx {

void Transitioner::Apply() const
{
    const VintraMath::V4 value = curve.eval(elapsed);
    if (kind == kFloat) {
        if (floatTarget)
            *floatTarget = value[0];
    } else if (kind == kVector) {
        if (vectorTarget)
            *vectorTarget = value;
    }
}

} // namespace Morvek::fx
