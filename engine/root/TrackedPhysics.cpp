/*
 * Keeps two flat lists, entities and constraints, searched linearly by pointer or name CRC.
 * Entries leave singly through the listener callbacks, which only forget the pointer, or together
 * through the Destroy methods, which delete the objects themselves. Both routes can meet, as
 * deleting an object may call back into the same list, so a slot is emptied before its object is
 * deleted.
 */
#include "engine/root/TrackedPhysics.h"

#include "JovTech/Core/LibJOV/NameCrc.h"

#include <algorithm>

bool MorvekEngine::TrackedPhysics::AddConstraint(MorvekPhysicsConstraint_Base* constraint, const char* firstName,
                                                 const char* secondName)
{
    // A repeated pointer is refused and keeps the names it was first added with.
    for (const ConstraintRecord& record : trackedConstraints)
        if (record.constraint == constraint)
            return false;
    trackedConstraints.push_back({constraint, firstName ? NameCrc(firstName) : 0u, secondName ? NameCrc(secondName) : 0u});
    return true;
}

bool MorvekEngine::TrackedPhysics::AddEntity(MorvekPhysicsEntity_Base* entity)
{
    if (std::find(trackedEntities.begin(), trackedEntities.end(), entity) != trackedEntities.end())
        return false;
    trackedEntities.push_back(entity);
    return true;
}

MorvekPhysicsConstraint_Base* MorvekEngine::TrackedPhysics::FindConstraint(uint32_t firstNameCrc,
                                                                           uint32_t secondNameCrc) const
{
    // Records without a first name store 0, so a search for 0 would return some arbitrary unnamed
    // constraint.
    if (firstNameCrc == 0)
        return nullptr;
    // Both CRCs must match in the order they were given: a constraint added as (A, B) isn't found
    // as (B, A), and one added with A alone needs 0 as the second CRC. Among equal pairs the
    // oldest wins.
    for (const ConstraintRecord& record : trackedConstraints)
        if (record.firstNameCrc == firstNameCrc && record.secondNameCrc == secondNameCrc)
            return record.constraint;
    return nullptr;
}

void MorvekEngine::TrackedPhysics::EntityDestroyed(MorvekPhysicsEntity_Base* entity)
{
    const auto it = std::find(trackedEntities.begin(), trackedEntities.end(), entity);
    if (it != trackedEntities.end())
        trackedEntities.erase(it);
}

void MorvekEngine::TrackedPhysics::ConstraintDestroyed(MorvekPhysicsConstraint_Base* constraint)
{
    const auto it = std::find_if(trackedConstraints.begin(), trackedConstraints.end(),
                                 [constraint](const ConstraintRecord& r) { return r.constraint == constraint; });
    if (it != trackedConstraints.end())
        trackedConstraints.erase(it);
}

// Each record's pointer is cleared before its object goes, so the kit's
// destroyed callback finds no match and the walk stays valid.
void MorvekEngine::TrackedPhysics::DestroyConstraints()
{
    for (size_t i = 0; i < trackedConstraints.size(); ++i) {
        MorvekPhysicsConstraint_Base* constraint = trackedConstraints[i].constraint;
        trackedConstraints[i].constraint = nullptr;
        delete constraint;
    }
    trackedConstraints.clear();
}

void MorvekEngine::TrackedPhysics::DestroyEntities()
{
    for (size_t i = 0; i < trackedEntities.size(); ++i) {
        MorvekPhysicsEntity_Base* entity = trackedEntities[i];
        // If the slot still held the pointer, the callback would erase it and shift the rest down:
        // deleting entry 0 of three would move entry 1 into its place, and the loop would go on at
        // 1 and miss it.
        trackedEntities[i] = nullptr;
        delete entity;
    }
    trackedEntities.clear();
}
