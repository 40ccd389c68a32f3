/*
 * Computes values for two kinds of motion: a keyed animation track sampled at a time, and a
 * position or rotation moved on by its velocity. Both functions return false when the element
 * lacks usable data, and then leave the output or the element unchanged. A third function
 * registers one trigger for the velocity attributes on the node kinds that it lists.
 */
#include "ui_runtime/kernel/KindOperations.h"

namespace Kivra {

bool EvaluateAnimationTrack(const CElement& track, const int32_t& time, float& value)
{
    const int32_t zero = 0;
    const int32_t n = *track.GetInt32Attribute(Slot::AnimationTrack::atkeycount, &zero, true);
    const int32_t* times = nullptr;
    const float *values = nullptr, *c1 = nullptr, *c2 = nullptr;
    uint32_t timeCount = 0, valueCount = 0, c1Count = 0, c2Count = 0;
    if (!track.ReadArrayAttribute(Slot::AnimationTrack::atkeytime, times, timeCount, false) ||
        !track.ReadArrayAttribute(Slot::AnimationTrack::atkeyvalue, values, valueCount, false) ||
        !track.ReadArrayAttribute(Slot::AnimationTrack::atkeyc1, c1, c1Count, false) ||
        !track.ReadArrayAttribute(Slot::AnimationTrack::atkeyc2, c2, c2Count, false))
        return false;
    // Has to come before the cast: a count of -1 would become 4294967295, and a count of 0 would
    // make keys - 1 wrap around.
    if (n <= 1)
        return false;
    // The key count comes from the file apart from the arrays: a count the
    // arrays do not hold would read past them.
    const uint32_t keys = uint32_t(n);
    if (timeCount < keys || valueCount < keys || c1Count < keys - 1 || c2Count < keys - 1)
        return false;
    int32_t k = n - 1;
    for (int32_t i = 1; i < n; ++i) {
        // Finds the segment that ends at or after the time. For keys at 0, 1000 and 2000, time
        // 1500 gives k = 1; time 2500 matches none, so k stays at 2 and the last value is used.
        if (time <= times[i]) {
            k = i - 1;
            break;
        }
    }
    if (k == n - 1) {
        value = values[n - 1];
        return true;
    }
    const double t0 = times[k], t1 = times[k + 1];
    // Two keys at the same time would make the division below divide by zero.
    if (t1 == t0)
        return false;
    const float u = 1.0f - float((t1 - double(time)) / (t1 - t0));
    if (u < 0) {
        // Reached for a time before the first key: at -100 with keys at 0 and 1000, u is about
        // -0.1 and the first value holds.
        value = values[k];
    } else if (u > 1) {
        value = values[k + 1];
    } else {
        const float v = 1.0f - u;
        // A cubic Bezier curve between two keys, with c1 and c2 as control values of segment k,
        // hence one fewer of them than keys. Time 250 between 0 and 1000 gives u = 0.25; with
        // values 0 and 1 and controls 0 and 1 the result is 0.15625.
        value = v * v * v * values[k] + 3 * u * v * v * c1[k] + 3 * u * u * v * c2[k] + u * u * u * values[k + 1];
    }
    return true;
}

bool IntegrateVelocity(CElement& element, const AttributeId& velocitySlot, int32_t elapsedMilliseconds)
{
    float dt = float(elapsedMilliseconds) * 0.001f;
    AttributeId target;
    if (velocitySlot == AttributeId(Slot::Node::positionvelocity)) {
        target = Slot::Node::position;
    } else if (velocitySlot == AttributeId(Slot::Node::rotationvelocity)) {
        target = Slot::Node::rotation;
        // Scales by pi / 180, so a velocity in degrees per second adds to a rotation in radians:
        // 90 over 500 ms adds about 0.785.
        dt *= 0.017453292f;
    } else {
        return false;
    }
    if (!element.IsA(KindBit::Node) || element.GetAttributeType(target, true) != VECTOR3)
        return false;
    SVector3Value position, velocity;
    if (!element.ReadVectorAttribute(target, position, true) || !element.ReadVectorAttribute(velocitySlot, velocity, true))
        return false;
    position.x += dt * velocity.x;
    position.y += dt * velocity.y;
    position.z += dt * velocity.z;
    element.SetVectorAttribute(target, position);
    return true;
}

void RegisterVelocityTriggers(CElementHub& hub, CElementAttributeTrigger* trigger)
{
    if (!trigger)
        return;
    // Two slots times six kinds make twelve registrations, all sharing the one trigger object.
    for (const AttributeId slot : {AttributeId(Slot::Node::positionvelocity), AttributeId(Slot::Node::rotationvelocity)}) {
        for (const uint32_t kind : {Attr::Kind::Camera, Attr::Kind::Light, Attr::Kind::Model, Attr::Kind::Text,
                                    Attr::Kind::Group, Attr::Kind::Component})
            hub.RegisterTrigger(kind, slot, trigger);
    }
}

} // namespace Kivra
