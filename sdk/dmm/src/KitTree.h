// The box tree over an object's tets that the stepping's contact search
// walks, for the kit's own sources. A leaf's box is its tet's node box grown
// by the contact margin; its data is the tet's index.
#pragma once

#include "DMMTet.h"
#include "DMMNode.h"

#include <BulletCollision/BroadphaseCollision/btDbvt.h>

namespace Pixelux::kit {

inline constexpr float kContactMargin = 0.02f;

inline btDbvtVolume TetVolume(const Tet& tet)
{
    btVector3 lo(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT);
    btVector3 hi(-BT_LARGE_FLOAT, -BT_LARGE_FLOAT, -BT_LARGE_FLOAT);
    for (int c = 0; c < 4; ++c) {
        const Vector& p = tet.GetNode(c)->GetPos();
        const btVector3 q(p.x, p.y, p.z);
        lo.setMin(q);
        hi.setMax(q);
    }
    const btVector3 grow(kContactMargin, kContactMargin, kContactMargin);
    return btDbvtVolume::FromMM(lo - grow, hi + grow);
}

inline void* InsertTetLeaf(btDbvt* tree, const Tet& tet, int index)
{
    btDbvtNode* leaf = tree->insert(TetVolume(tet), nullptr);
    leaf->dataAsInt = index;
    return leaf;
}

}  // namespace Pixelux::kit
