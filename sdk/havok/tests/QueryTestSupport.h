// Filters and scenes shared by the query and phantom tests.
#pragma once

#include "KitTestWorld.h"

// Refuses every pair and every ray that involves an object whose filter info is 13.
class VetoThirteen : public hkpCollisionFilter {
public:
    using hkpCollisionFilter::isCollisionEnabled;
    bool isCollisionEnabled(const hkpCollidable& a, const hkpCollidable& b) const override
    {
        return a.getCollisionFilterInfo() != 13 && b.getCollisionFilterInfo() != 13;
    }
    bool isCollisionEnabled(const hkpWorldRayCastInput&, const hkpCollidable& c) const override { return c.getCollisionFilterInfo() != 13; }
};

// Puts a filter list holding a VetoThirteen into the world.
inline void installVetoThirteen(hkpWorld* world)
{
    auto* list = new hkpCollisionFilterList;
    auto* veto = new VetoThirteen;
    list->addCollisionFilter(veto);
    veto->removeReference();
    world->setCollisionFilter(list);
    list->removeReference();
}

// Two boxes of half extent 0.5 at x = -2 (child 0) and x = +2 (child 1).
inline hkpShape* makeTwoBoxCompound()
{
    const hkpConvexShape* box = new hkpBoxShape(hkVector4(0.5f, 0.5f, 0.5f), 0.0f);
    const hkpShape* children[2] = {new hkpConvexTranslateShape(box, hkVector4(-2, 0, 0)),
                                   new hkpConvexTranslateShape(box, hkVector4(2, 0, 0))};
    box->removeReference();
    auto* list = new hkpListShape(children, 2);
    children[0]->removeReference();
    children[1]->removeReference();
    return list;
}

// A 10 x 10 grid of quads on y = 0 over [-5, 5], two triangles per quad:
// quad (i, j) holds triangle 2q below its diagonal (dz <= dx) and 2q + 1 above, q = 10 j + i.
inline hkpSimpleMeshShape* makeGridMesh()
{
    auto* mesh = new hkpSimpleMeshShape(0.05f);
    for (int j = 0; j <= 10; ++j)
        for (int i = 0; i <= 10; ++i)
            mesh->m_vertices.pushBack(hkVector4(hkReal(i - 5), 0, hkReal(j - 5)));
    const auto v = [](int i, int j) { return j * 11 + i; };
    for (int j = 0; j < 10; ++j)
        for (int i = 0; i < 10; ++i) {
            mesh->m_triangles.pushBack({v(i, j), v(i + 1, j), v(i + 1, j + 1)});
            mesh->m_triangles.pushBack({v(i, j), v(i + 1, j + 1), v(i, j + 1)});
        }
    return mesh;
}
