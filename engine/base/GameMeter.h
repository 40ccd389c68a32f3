// A bounded quantity with locks: an entity's health and similar meters.
#pragma once

#include <cstdint>

namespace Morvek {

constexpr uint32_t kMeterLockOnEmpty = 0x1;     // reaching 0 sets kMeterLockIncrease
constexpr uint32_t kMeterLockDecrease = 0x2;
constexpr uint32_t kMeterLockIncrease = 0x4;    // also the mark of an emptied meter
constexpr uint32_t kMeterLockAll = 0x8;
constexpr uint32_t kMeterAutoRefill = 0x10;     // the game component refills it every update

struct GameMeter {
    uint32_t flags = 0;
    float value = 0.0f;
    float maximum = 0.0f;
    float minimum = 0.0f;

    void SetValue(float v);         // clamped to [minimum, maximum]; not while every change is locked
    void SetMax(float v);           // negative gives 0
    float GetValue() const { return value; }
    float GetMax() const { return maximum; }
    float GetFraction() const { return value / maximum; }
    void Refill();                  // value = maximum unless increases are locked
    void Empty();                   // value = 0 unless decreases are locked
    float AddValue(float amount);   // returns old - new; 0 when refused
    void Clear();                   // all four fields 0
};

} // namespace Morvek
