// Kit objects from tetrahedral meshes.
#include "DMMBuild.h"

#include <utility>

namespace dmm {
namespace {

// Signed volume product of the tet's edges: positive for the orientation the kit takes.
float OrientedVolume(const Pixelux::Node* a, const Pixelux::Node* b, const Pixelux::Node* c, const Pixelux::Node* d)
{
    const Pixelux::Vector& p0 = a->GetPos();
    const Pixelux::Vector& p1 = b->GetPos();
    const Pixelux::Vector& p2 = c->GetPos();
    const Pixelux::Vector& p3 = d->GetPos();
    // The cross product of the edges a to d and a to c, dotted with the edge a to b, gives six
    // times the signed volume. With a at the origin and b, c, d one unit along x, y and z, it is
    // -1; exchanging a and b makes it +1.
    const float ux = p3.x - p0.x, uy = p3.y - p0.y, uz = p3.z - p0.z;
    const float vx = p2.x - p0.x, vy = p2.y - p0.y, vz = p2.z - p0.z;
    const float wx = p1.x - p0.x, wy = p1.y - p0.y, wz = p1.z - p0.z;
    return (uy * vz - uz * vy) * wx + (uz * vx - ux * vz) * wy + (ux * vy - uy * vx) * wz;
}

constexpr float kSmallestVolume = 1.1920929e-7f;

}  // namespace

Pixelux::Object* BuildObject(Pixelux::Scene* scene, const float* positions, uint32_t count, const int32_t* indices,
                             uint32_t tetCount, uint32_t nodeAllowance)
{
    if (!scene || (count > 0 && !positions) || (tetCount > 0 && !indices))
        return nullptr;
    // An allowance below count is raised to count, so the node loop cannot run past it and mesh
    // index i is node i.
    Pixelux::Object* object = scene->CreateObject(nodeAllowance > count ? nodeAllowance : count, tetCount);
    if (!object)
        return nullptr;
    for (uint32_t i = 0; i < count; ++i)
        object->CreateNode(Pixelux::Vector{positions[3 * i], positions[3 * i + 1], positions[3 * i + 2], 0.0f});
    Pixelux::Node* nodes = object->BeginNodes();
    for (uint32_t t = 0; t < tetCount; ++t) {
        const int32_t* q = indices + 4 * t;
        bool inside = true;
        // The sign is tested before the cast, since a negative index would turn into a huge
        // unsigned one.
        for (int c = 0; c < 4; ++c)
            inside = inside && q[c] >= 0 && uint32_t(q[c]) < count;
        if (!inside)
            continue;
        Pixelux::Node* n[4] = {nodes + q[0], nodes + q[1], nodes + q[2], nodes + q[3]};
        // Written as a negated comparison so that a NaN volume counts as too small. A tet still
        // flat after the swap is left out, so the object can end with fewer than tetCount tets.
        if (!(OrientedVolume(n[0], n[1], n[2], n[3]) > kSmallestVolume)) {
            std::swap(n[0], n[1]);
            if (!(OrientedVolume(n[0], n[1], n[2], n[3]) > kSmallestVolume))
                continue;
        }
        object->CreateTet(n[0], n[1], n[2], n[3]);
    }
    return object;
}

}  // namespace dmm
