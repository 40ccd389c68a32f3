// What nodes, tets and islands work out from their object: a node's mass and
// adjacency, a tet's strain against its rest shape, an island's state and box.
#include "DMMNode.h"

#include "DMMMaterial.h"
#include "DMMObject.h"
#include "KitBox.h"
#include "KitMath.h"

#include <cfloat>
#include <cmath>

namespace Pixelux {
using kit::Determinant;
using kit::EdgeMatrix;
using kit::Mat3;

// Only x, y and z are summed; the w of the sum keeps its value.
void Node::Accumulate(Vector& sum, const Vector& v, float scale)
{
    sum.x += v.x * scale;
    sum.y += v.y * scale;
    sum.z += v.z * scale;
}

// Each corner of a tet carries a quarter of its mass, so the node's mass is the sum of those
// quarters over its tets. A node in no tet weighs 0.
float Node::GetMass() const
{
    float mass = 0.0f;
    for (Tet* const* t = BeginTets(); t != EndTets(); ++t) {
        const Tet& tet = **t;
        // The shape comes from the rest positions, so the mass doesn't change as the node moves.
        const Mat3 rest = EdgeMatrix(tet.GetNode(0)->m_posMaterial, tet.GetNode(1)->m_posMaterial,
                                     tet.GetNode(2)->m_posMaterial, tet.GetNode(3)->m_posMaterial);
        const float density = tet.GetMaterial() ? tet.GetMaterial()->Get(kDensity) : 0.0f;
        // The determinant is six times the signed volume, so fabs makes the corner order
        // irrelevant. With edges 1, 1 and 1 at right angles and density 1, a tet weighs 1/6 and
        // adds 1/24 here.
        mass += std::fabs(Determinant(rest)) / 6.0f * density * 0.25f;
    }
    return mass;
}

// With a positive dt the position stays and the velocity is set to cover the distance in dt: 2
// units in 0.5 give 4. Otherwise the node jumps to the target and stops, without being marked as
// driven.
void Node::MoveToward(const Vector& target, float dt)
{
    // Written as a negation so that a NaN dt also takes the jump instead of the division.
    if (!(dt > 0.0f)) {
        m_pos = target;
        m_vel = Vector{0.0f, 0.0f, 0.0f, m_vel.w};
        return;
    }
    m_vel.x = (target.x - m_pos.x) / dt;
    m_vel.y = (target.y - m_pos.y) / dt;
    m_vel.z = (target.z - m_pos.z) / dt;
    m_driven = true;
}

// Only direction and strength count; the two unnamed values are ignored.
void Node::AddRepulsor(const Vector& direction, float, float, float strength)
{
    Accumulate(m_repulsor, direction, strength);
    ++m_repulsorCount;
}

// Keeps the weighted push, the unweighted target and the summed factor apart. Magnitude 10 with
// factor 0.5 adds 5 times the direction to m_dragger, 10 times to m_dragTarget and 0.5 to
// m_dragRate.
void Node::AddDragger(const Vector& direction, float magnitude, float factor)
{
    Accumulate(m_dragger, direction, magnitude * factor);
    Accumulate(m_dragTarget, direction, magnitude);
    m_dragRate += factor;
    ++m_draggerCount;
}

void Node::Fracture(const Vector& fracture)
{
    Accumulate(m_fracture, fracture, 1.0f);
    ++m_fractureCount;
}

// This also ends the drive that MoveToward began, so a driven node needs a new call after it.
void Node::ClearPushes()
{
    m_vuror = m_repulsor = m_dragger = m_fracture = m_dragTarget = Vector{};
    m_repulsorCount = m_draggerCount = m_fractureCount = 0;
    m_dragRate = 0.0f;
    m_driven = false;
}

// The first call after a change rebuilds the whole object's adjacency; the pointer leads into a
// pool that the next rebuild fills again.
Tet* const* Node::BeginTets() const
{
    m_object->EnsureTopology();
    return m_tets;
}

Tet* const* Node::EndTets() const
{
    m_object->EnsureTopology();
    return m_tets + m_tetCount;
}

Node* const* Node::BeginNeighbors() const
{
    m_object->EnsureTopology();
    return m_neighbors;
}

Node* const* Node::EndNeighbors() const
{
    m_object->EnsureTopology();
    return m_neighbors + m_neighborCount;
}

Island* Tet::GetIsland() const
{
    if (!m_object)
        return nullptr;
    m_object->EnsureTopology();
    return m_island;
}

void Tet::ComputeStrainScalars(float* elasticSquared, float* totalSquared) const
{
    const Mat3 now = EdgeMatrix(m_nodes[0]->GetPos(), m_nodes[1]->GetPos(), m_nodes[2]->GetPos(), m_nodes[3]->GetPos());
    const Mat3 rest = EdgeMatrix(m_nodes[0]->GetPosMaterial(), m_nodes[1]->GetPosMaterial(),
                                 m_nodes[2]->GetPosMaterial(), m_nodes[3]->GetPosMaterial());
    const float total = kit::StrainSquared(now, rest);
    // Without a plastic shape the two strains are the same, so the second matrix inversion is
    // spared.
    const float elastic = m_hasPlastic ? kit::StrainSquared(now, kit::FromRows(m_plastic)) : total;
    if (elasticSquared)
        *elasticSquared = elastic;
    if (totalSquared)
        *totalSquared = total;
}

// One anchored or frozen node marks its whole island.
uint32_t Island::GetIslandState() const
{
    uint32_t state = 0;
    for (uint32_t i = 0; i < m_nodeCount; ++i) {
        const uint32_t nodeState = m_nodes[i]->GetNodeState();
        if (nodeState & kNodeAnchored)
            state |= kIslandAnchored;
        if (nodeState & kNodeFrozen)
            state |= kIslandFrozen;
    }
    const uint32_t still = kObjectAsleep | kObjectDeactivated | kObjectFrozen;
    // Moving is what remains: no anchored or frozen node, and an object that is neither asleep,
    // deactivated nor frozen.
    if (!(state & (kIslandAnchored | kIslandFrozen)) && m_object && !(m_object->GetObjectState() & still))
        state |= kIslandMoving;
    return state;
}

bool Island::GetBoundingBox(Vector* min, Vector* max) const
{
    kit::EmptyBox(min, max);
    for (uint32_t i = 0; i < m_nodeCount; ++i)
        kit::GrowBox(min, max, m_nodes[i]->GetPos());
    return m_nodeCount > 0;
}

}  // namespace Pixelux
