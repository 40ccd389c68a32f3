// The characters' components: one CharacterComp per character Ren, created
// by actor load and initialised once all its components exist; their
// per-frame think, move and react steps and radius queries over them.
#pragma once

#include "engine/entity/CompGrid.h"
#include "engine/entity/CompsInRadius.h"
#include "engine/entity/Ren.h"
#include "engine/entity/SortedCompPtrList.h"
#include "game/components/CharacterComp.h"

#include "JovTech/Core/LibJOV/JOVPoolAllocator.h"
#include "JovTech/Core/LibJOV/math/Vector.h"

#include <cstdint>

namespace Morvek {

struct NavCompCache;

constexpr uint32_t kCharacterCompPoolChunk = 256;   // the first chunk's slots; later chunks hold half as many

// What the manager's walks read of a character before they reach its
// component, beside it in the manager's list: a character without actions
// has nothing to move or react, and the move and react walks pass it by
// this record alone. Its action set keeps it in step.
struct CharacterPassRecord {
    bool hasActions = false;
};

class CharacterManager {
public:
    CharacterManager();
    virtual ~CharacterManager();   // destroys every component

    virtual void ThinkAll(float dt);   // nothing for a frame time of 0
    virtual void MoveAll();
    virtual void ReactAll();

    // The entity's character component (actor load): created (an existing
    // one is kept), then bound to its siblings.
    virtual void CreateCharacterComp(RenID ren);
    virtual void InitCharacterComp(RenID ren);
    CharacterComp* GetCharacterComp(RenID ren) const;   // null when the Ren has none
    bool DestroyCharacterComp(RenID ren);               // false when it had none
    void DestroyAll();
    size_t Count() const { return mComps.size(); }

    // Characters in the world within the radius, at most max of them.
    int GetCharactersInRadius(const VintraMath::Vec4& centre, float radius, CompsInRadius<CharacterComp>& out,
                              int max) const;
    // The same, without fromRen and only those whose social relation from it is relation.
    int GetCharactersOfRelationInRadius(const VintraMath::Vec4& centre, RenID fromRen, float radius, int relation,
                                        CompsInRadius<CharacterComp>& out, int max) const;

    // The node the character last stood on, kept by its character component; null without one.
    virtual NavCompCache* GetNavCompCache(RenID) { return nullptr; }

private:
    // In owner order, asking ahead for as much of each component as
    // hotBytesOf gives; a step may create or destroy characters.
    template <class Step>
    void ForEach(size_t (*hotBytesOf)(const CharacterComp&), Step&& step);
    // The same over the characters that have actions.
    template <class Step>
    void ForEachWithActions(Step&& step);
    static void ActionsChanged(void* comp, bool hasAnyAction);   // the action set's listener

    void FreeComp(CharacterComp* comp);

    // The components side by side in chunks, in the order they were made,
    // so that the per-frame steps walk memory forward rather than over the heap.
    JOVPoolAllocator mCompPool;
    SortedCompPtrList<CharacterComp, CharacterPassRecord> mComps;
    mutable CompGridIndex mGrid;   // the characters by place, for the radius searches
};

inline CharacterComp* CharacterManager::GetCharacterComp(RenID ren) const
{
    return const_cast<CharacterComp*>(mComps.find(ren));
}

extern CharacterManager* gpCharacterManager; // the process-wide manager; null until the engine creates it

// The Ren's character component through the process-wide manager; null without one.
CharacterComp* FindCharacterComp(RenID ren);

// Gives the animation layer's block selection the characters' selection
// tags: the list of the character's component, the side of its front
// attacker, its grapple partner and that partner's own tag.
void BindCharacterAnimServices();

} // namespace Morvek
