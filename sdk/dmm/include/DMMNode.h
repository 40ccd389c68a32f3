// A node of a kit object: its position, rest (material) position, velocity,
// state word and user data, the tets that use it and its neighbours (the
// other nodes of those tets), and the pushes an application gives it. The
// pushes are gathered here until the next step uses them.
#pragma once

#include "DMMTypes.h"

namespace Pixelux {

class Node {
public:
    const Vector& GetPos() const { return m_pos; }
    void SetPos(const Vector& p) { m_pos = p; }
    const Vector& GetPosMaterial() const { return m_posMaterial; }  // rest position in the material frame
    void SetPosMaterial(const Vector& p) { m_posMaterial = p; }
    const Vector& GetVel() const { return m_vel; }
    void SetVel(const Vector& v) { m_vel = v; }
    float GetMass() const;  // a quarter of the rest volume times density of every tet using the node

    // Sets the velocity that reaches target over dt, and the next step moves
    // the node there whatever else pushes it; a dt that is not above zero
    // places the node at the target at rest.
    void MoveToward(const Vector& target, float dt);
    // Pushes for the next step, which clears them: a vuror is a force over
    // the step, a repulsor an impulse of direction x strength, a dragger
    // blends the velocity towards direction x magnitude at factor per
    // second, and a fracture request splits the node when its length
    // reaches the toughness, along the plane the vector is normal to.
    void AddVuror(const Vector& force) { Accumulate(m_vuror, force, 1.0f); }
    void AddRepulsor(const Vector& direction, float near, float far, float strength);
    void AddDragger(const Vector& direction, float magnitude, float factor);
    void Fracture(const Vector& fracture);

    // What has been gathered since the last ClearPushes.
    const Vector& GetVuror() const { return m_vuror; }
    const Vector& GetRepulsor() const { return m_repulsor; }  // sum of direction x strength
    uint32_t GetRepulsorCount() const { return m_repulsorCount; }
    const Vector& GetDragger() const { return m_dragger; }    // sum of direction x magnitude x factor
    bool IsDriven() const { return m_driven; }                // MoveToward since the last ClearPushes
    uint32_t GetDraggerCount() const { return m_draggerCount; }
    const Vector& GetFracture() const { return m_fracture; }  // sum of the fracture vectors
    uint32_t GetFractureCount() const { return m_fractureCount; }
    void ClearPushes();

    uint32_t GetNodeState() const { return m_state; }
    void SetNodeState(uint32_t bits) { m_state |= bits; }
    void ClearNodeState(uint32_t bits) { m_state &= ~bits; }

    void SetUserData(void* data) { m_userData = data; }
    void* GetUserData() const { return m_userData; }

    Tet* const* BeginTets() const;       // the tets using this node, in tet order
    Tet* const* EndTets() const;
    Node* const* BeginNeighbors() const; // each other node of those tets once
    Node* const* EndNeighbors() const;

    Object* GetObject() const { return m_object; }
    uint32_t GetIndex() const { return m_index; }  // place in the object's node array

private:
    friend class Object;
    friend struct kit::Stepper;
    static void Accumulate(Vector& sum, const Vector& v, float scale);

    Vector m_pos;  // first: the object's node positions are walked from here by stride
    Vector m_posMaterial;
    Vector m_vel;
    Vector m_vuror;
    Vector m_repulsor;
    Vector m_dragger;
    Vector m_fracture;
    uint32_t m_repulsorCount = 0;
    uint32_t m_draggerCount = 0;
    uint32_t m_fractureCount = 0;
    uint32_t m_state = 0;
    void* m_userData = nullptr;
    Object* m_object = nullptr;
    uint32_t m_index = 0;
    uint32_t m_tetCount = 0;
    uint32_t m_neighborCount = 0;
    Tet** m_tets = nullptr;
    Node** m_neighbors = nullptr;
    // The stepping's own: the dragger's target velocity (sum of direction x
    // magnitude) and rate (sum of factors), where the node was when the step
    // began (its last finite position), and its inverse mass in this step.
    Vector m_dragTarget;
    float m_dragRate = 0.0f;
    Vector m_lastFinite;
    float m_invMass = 0.0f;
    bool m_driven = false;
};

}  // namespace Pixelux
