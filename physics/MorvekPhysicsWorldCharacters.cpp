// The physics world's characters: their phantoms joining and leaving the kit world.
#include "physics/MorvekPhysicsCharacter_Havok.h"
#include "physics/MorvekPhysicsWorld_Havok.h"

#include "hkpWorld.h"

// Moves a character's phantom into and out of the kit world and keeps the character's own world
// pointer in step. The phantom's getWorld decides both ways, so adding one already here or
// removing one that is elsewhere returns false. SetWorld runs only after addPhantom succeeds, or
// once removePhantom has run.
bool MorvekPhysicsWorld_Havok::AddCharacter(MorvekPhysicsCharacter_Havok* character)
{
    hkpSimpleShapePhantom* phantom = character ? character->GetPhantom() : nullptr;
    if (m_world == nullptr || phantom == nullptr || phantom->getWorld() == m_world)
        return false;
    bool accepted;
    {
        Lock();
        accepted = phantom->getWorld() == nullptr && m_world->addPhantom(phantom) != nullptr;
        Unlock();
    }
    if (accepted)
        character->SetWorld(this);
    character->WorldAdded();
    return accepted;
}

bool MorvekPhysicsWorld_Havok::RemoveCharacter(MorvekPhysicsCharacter_Havok* character)
{
    hkpSimpleShapePhantom* phantom = character ? character->GetPhantom() : nullptr;
    if (m_world == nullptr || phantom == nullptr || phantom->getWorld() != m_world)
        return false;
    Lock();
    m_world->removePhantom(phantom);
    Unlock();
    character->SetWorld(nullptr);
    return true;
}
