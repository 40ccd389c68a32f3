#include "engine/base/GameMeter.h"

#include <algorithm>

namespace Morvek {

namespace {

float Clamp(float v, float minimum, float maximum)
{
    return std::min(std::max(v, minimum), maximum);
}

} // namespace

void GameMeter::SetValue(float v)
{
    if (flags & kMeterLockAll)
        return;
    value = Clamp(v, minimum, maximum);
}

void GameMeter::SetMax(float v)
{
    maximum = v < 0.0f ? 0.0f : v;
}

void GameMeter::Refill()
{
    if (flags & (kMeterLockIncrease | kMeterLockAll))
        return;
    value = maximum;
}

void GameMeter::Empty()
{
    if (flags & (kMeterLockDecrease | kMeterLockAll))
        return;
    value = 0.0f;
    if (flags & kMeterLockOnEmpty)
        flags |= kMeterLockIncrease;
}

float GameMeter::AddValue(float amount)
{
    const uint32_t lockMask = amount < 0.0f ? (kMeterLockDecrease | kMeterLockAll) : (kMeterLockIncrease | kMeterLockAll);
    // An empty meter that does not lock on empty takes changes whatever its locks.
    if ((flags & lockMask) && !(value == 0.0f && !(flags & kMeterLockOnEmpty)))
        return 0.0f;
    const float old = value;
    value = Clamp(value + amount, minimum, maximum);
    if (value == 0.0f && (flags & kMeterLockOnEmpty))
        flags |= kMeterLockIncrease;
    return old - value;
}

void GameMeter::Clear()
{
    flags = 0;
    value = maximum = minimum = 0.0f;
}

} // namespace Morvek
