#include "JovTech/System/ScriptEngine/Transitioner.h"

namespace Morvek::fx {

namespace {

float EndTime(const LinearTimeCurve4<VintraMath::V4>& curve)
{
    return curve.times[curve.lastKey < 0 ? 0 : curve.lastKey > 3 ? 3 : curve.lastKey];
}

} // namespace

Transitioner::Transitioner(float* target, const LinearTimeCurve4<VintraMath::V4>& ramp, int source, bool removeAtEnd)
    : kind(kFloat), advance(source), floatTarget(target), curve(ramp), duration(EndTime(ramp)), removeWhenDone(removeAtEnd)
{
}

Transitioner::Transitioner(VintraMath::V4* target, const LinearTimeCurve4<VintraMath::V4>& ramp, int source,
                           bool removeAtEnd)
    : kind(kVector), advance(source), vectorTarget(target), curve(ramp), duration(EndTime(ramp)),
      removeWhenDone(removeAtEnd)
{
}

void Transitioner::Apply() const
{
    // A delayed transition leaves its target alone until its first key.
    if (elapsed < curve.times[0])
        return;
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
