// What nodes, tets and islands work out from their object: a node's mass and
// adjacency, a tet's strain against its rest shape, an island's state and box.
#include "DMMNode.h"

#include "DMMMaterial.h"
#include "DMMObject.h"
#include "KitBox.h"

#include <cfloat>
#include <cmath>

namespace Pixelux {
namespace {

struct Mat3 {
    float m[3][3];
};

// Columns are the edges from corner 0 to corners 1, 2 and 3.
Mat3 EdgeMatrix(const Vector& p0, const Vector& p1, const Vector& p2, const Vector& p3)
{
    const Vector* corners[3] = {&p1, &p2, &p3};
    Mat3 e{};
    for (int c = 0; c < 3; ++c) {
        e.m[0][c] = corners[c]->x - p0.x;
        e.m[1][c] = corners[c]->y - p0.y;
        e.m[2][c] = corners[c]->z - p0.z;
    }
    return e;
}

float Determinant(const Mat3& a)
{
    return a.m[0][0] * (a.m[1][1] * a.m[2][2] - a.m[1][2] * a.m[2][1]) -
           a.m[0][1] * (a.m[1][0] * a.m[2][2] - a.m[1][2] * a.m[2][0]) +
           a.m[0][2] * (a.m[1][0] * a.m[2][1] - a.m[1][1] * a.m[2][0]);
}

Mat3 Inverse(const Mat3& a, float det)
{
    const float k = 1.0f / det;
    Mat3 r{};
    r.m[0][0] = (a.m[1][1] * a.m[2][2] - a.m[1][2] * a.m[2][1]) * k;
    r.m[0][1] = (a.m[0][2] * a.m[2][1] - a.m[0][1] * a.m[2][2]) * k;
    r.m[0][2] = (a.m[0][1] * a.m[1][2] - a.m[0][2] * a.m[1][1]) * k;
    r.m[1][0] = (a.m[1][2] * a.m[2][0] - a.m[1][0] * a.m[2][2]) * k;
    r.m[1][1] = (a.m[0][0] * a.m[2][2] - a.m[0][2] * a.m[2][0]) * k;
    r.m[1][2] = (a.m[0][2] * a.m[1][0] - a.m[0][0] * a.m[1][2]) * k;
    r.m[2][0] = (a.m[1][0] * a.m[2][1] - a.m[1][1] * a.m[2][0]) * k;
    r.m[2][1] = (a.m[0][1] * a.m[2][0] - a.m[0][0] * a.m[2][1]) * k;
    r.m[2][2] = (a.m[0][0] * a.m[1][1] - a.m[0][1] * a.m[1][0]) * k;
    return r;
}

Mat3 Multiply(const Mat3& a, const Mat3& b)
{
    Mat3 r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j];
    return r;
}

}  // namespace

void Node::Accumulate(Vector& sum, const Vector& v, float scale)
{
    sum.x += v.x * scale;
    sum.y += v.y * scale;
    sum.z += v.z * scale;
}

float Node::GetMass() const
{
    float mass = 0.0f;
    for (Tet* const* t = BeginTets(); t != EndTets(); ++t) {
        const Tet& tet = **t;
        const Mat3 rest = EdgeMatrix(tet.GetNode(0)->m_posMaterial, tet.GetNode(1)->m_posMaterial,
                                     tet.GetNode(2)->m_posMaterial, tet.GetNode(3)->m_posMaterial);
        const float density = tet.GetMaterial() ? tet.GetMaterial()->Get(kDensity) : 0.0f;
        mass += std::fabs(Determinant(rest)) / 6.0f * density * 0.25f;
    }
    return mass;
}

void Node::MoveToward(const Vector& target, float dt)
{
    if (!(dt > 0.0f)) {
        m_pos = target;
        m_vel = Vector{0.0f, 0.0f, 0.0f, m_vel.w};
        return;
    }
    m_vel.x = (target.x - m_pos.x) / dt;
    m_vel.y = (target.y - m_pos.y) / dt;
    m_vel.z = (target.z - m_pos.z) / dt;
}

void Node::AddRepulsor(const Vector& direction, float, float, float strength)
{
    Accumulate(m_repulsor, direction, strength);
    ++m_repulsorCount;
}

void Node::AddDragger(const Vector& direction, float magnitude, float factor)
{
    Accumulate(m_dragger, direction, magnitude * factor);
    ++m_draggerCount;
}

void Node::Fracture(const Vector& fracture)
{
    Accumulate(m_fracture, fracture, 1.0f);
    ++m_fractureCount;
}

void Node::ClearPushes()
{
    m_vuror = m_repulsor = m_dragger = m_fracture = Vector{};
    m_repulsorCount = m_draggerCount = m_fractureCount = 0;
}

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
    float strain = 0.0f;
    const Mat3 rest = EdgeMatrix(m_nodes[0]->GetPosMaterial(), m_nodes[1]->GetPosMaterial(),
                                 m_nodes[2]->GetPosMaterial(), m_nodes[3]->GetPosMaterial());
    const float det = Determinant(rest);
    if (std::isfinite(det) && std::fabs(det) > FLT_MIN) {
        const Mat3 now = EdgeMatrix(m_nodes[0]->GetPos(), m_nodes[1]->GetPos(), m_nodes[2]->GetPos(),
                                    m_nodes[3]->GetPos());
        const Mat3 f = Multiply(now, Inverse(rest, det));  // deformation gradient
        // Green strain E = (F^T F - I) / 2, summed squared.
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) {
                float c = f.m[0][i] * f.m[0][j] + f.m[1][i] * f.m[1][j] + f.m[2][i] * f.m[2][j];
                const float e = 0.5f * (c - (i == j ? 1.0f : 0.0f));
                strain += e * e;
            }
        }
    }
    if (elasticSquared)
        *elasticSquared = strain;
    if (totalSquared)
        *totalSquared = strain;
}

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
