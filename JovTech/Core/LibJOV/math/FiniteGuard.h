#pragma once
// A write point's keeper of finite values: positions, orientations, view
// values, velocities. A value with a NaN or infinite lane is not taken; the
// write point keeps the last good value it had instead, and the first
// refusal of each guard is written to standard error with the entity, so a
// single bad frame neither sticks nor floods the log.

#include <cstdint>
#include <type_traits>

namespace VintraMath {

bool IsFinite(const float* values, int count);   // no lane NaN or infinite

class FiniteGuard {
public:
    // True when the count values are all finite. Otherwise the values are
    // replaced by lastGood's (when given and finite itself, else left as
    // they are for the caller to mend) and, the first time for this guard,
    // "<what>: entity <entity> was given a NaN or infinite value; ..." is
    // logged. Returns false for a refused value.
    bool Keep(float* values, const float* lastGood, int count, const char* what, uint32_t entity);
    // The same test and log for a write point that refuses the value and
    // keeps what it has; the values are not changed.
    bool Check(const float* values, int count, const char* what, uint32_t entity);
    // The same for a record made only of floats (Vec4, Mat44, TQPair, Quat).
    template <class T>
    bool Keep(T& value, const T& lastGood, const char* what, uint32_t entity);
    template <class T>
    bool Check(const T& value, const char* what, uint32_t entity);   // logs once, changes nothing

    bool HasLogged() const { return mLogged; }   // a refusal has been logged
    void Rearm() { mLogged = false; }            // the next refusal is logged again

private:
    bool mLogged = false;
};

template <class T>
bool FiniteGuard::Keep(T& value, const T& lastGood, const char* what, uint32_t entity)
{
    static_assert(std::is_trivially_copyable_v<T> && sizeof(T) % sizeof(float) == 0, "a record of floats");
    return Keep(reinterpret_cast<float*>(&value), reinterpret_cast<const float*>(&lastGood), int(sizeof(T) / sizeof(float)),
                what, entity);
}

template <class T>
bool FiniteGuard::Check(const T& value, const char* what, uint32_t entity)
{
    static_assert(std::is_trivially_copyable_v<T> && sizeof(T) % sizeof(float) == 0, "a record of floats");
    return Check(reinterpret_cast<const float*>(&value), int(sizeof(T) / sizeof(float)), what, entity);
}

} // namespace VintraMath
