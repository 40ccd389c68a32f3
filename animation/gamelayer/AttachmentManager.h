// Attachments of entities to bones and attach points.
#pragma once

#include "engine/entity/Ren.h"

#include "JovTech/Core/LibJOV/math/Matrix.h"
#include "JovTech/Core/LibJOV/math/Vector.h"

#include <cstdint>
#include <map>
#include <vector>

namespace Morvek {

class AttachmentManager {
public:
    AttachmentManager();
    virtual ~AttachmentManager();

    virtual void ReactAll(); // applies the pending attachment updates
    virtual void DestroyComp(RenID ren);  // drops the entity's component, if it has one
    virtual void DestroyAllComps();       // drops every component (world unload)

    // Attachments of children to their parents: at the child's current
    // relative transform, at a point on one of the parent's bones (local
    // position and Euler degrees), or at a world-space point that keeps the
    // child where it is (a child attached elsewhere is moved over).
    virtual void AttachRen(RenID parent, RenID child);
    virtual void AttachToBonePoint(RenID parent, uint32_t pointCrc, uint32_t boneCrc, const VintraMath::Vec4& position,
                                   const VintraMath::Vec4& eulerDegrees, RenID child);
    virtual void AttachToWorldPoint(RenID parent, uint32_t pointCrc, uint32_t boneCrc, const VintraMath::Mat44& world,
                                    RenID child);
    virtual void PropagateSectorToAttached(RenID root);  // every entity attached below the root takes its sectors
    RenID GetParent(RenID child) const;                   // 0 when not attached
    uint32_t GetAttachPoint(RenID child) const;           // the point's name CRC, 0 for a relative attachment
    std::vector<RenID> AttachmentRoots() const;           // parents that are not attached themselves

    // The attachment component of an actor, and its refresh once the actor is complete.
    virtual void CreateComp(RenID) {}
    virtual void RefreshComp(RenID) {}

private:
    struct Link {
        RenID parent = 0;
        uint32_t point = 0;
    };
    std::map<RenID, Link> mLinks;  // child to its parent

};

extern AttachmentManager* gpAttachmentManager; // the process-wide manager; null until the engine creates it

} // namespace Morvek
