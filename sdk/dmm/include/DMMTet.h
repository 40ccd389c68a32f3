// A tetrahedron of a kit object: four nodes (their order gives its
// orientation, which the caller keeps positive), its material, its island,
// a group id, user data and the byte offset of its record in the
// application's changed-tet output.
#pragma once

#include "DMMTypes.h"

namespace Pixelux {

inline constexpr uint32_t kNoChangedTetOffset = 0xFFFFFFFFu;

class Tet {
public:
    Node* GetNode(int corner) const { return corner >= 0 && corner < 4 ? m_nodes[corner] : nullptr; }
    Object* GetObjectA() const { return m_object; }
    Material* GetMaterial() const { return m_material; }
    void SetMaterial(Material* material) { m_material = material; }
    Island* GetIsland() const;  // null only for a tet no longer in its object
    int GetGroupId() const { return m_groupId; }
    void SetGroupId(int id) { m_groupId = id; }
    void SetUserData(void* data) { m_userData = data; }
    void* GetUserData() const { return m_userData; }

    void SetChangedTetOffset(uint32_t byteOffset) { m_changedOffset = byteOffset; }
    uint32_t GetChangedTetOffset() const { return m_changedOffset; }  // kNoChangedTetOffset until set

    // Squared strain of the tet's shape (the Green strain's Frobenius norm,
    // squared): elastic against the shape it has yielded to, total against
    // its rest shape (the nodes' material positions). The two agree until the
    // material yields; both are 0 at rest and for a flat rest shape.
    void ComputeStrainScalars(float* elasticSquared, float* totalSquared) const;

    void PrepareTet() {}  // the kit has nothing to prepare per tet

private:
    friend class Object;
    friend struct kit::Stepper;

    Node* m_nodes[4] = {};
    Object* m_object = nullptr;
    Material* m_material = nullptr;
    Island* m_island = nullptr;
    void* m_userData = nullptr;
    int m_groupId = 0;
    uint32_t m_changedOffset = kNoChangedTetOffset;
    // The shape the tet has yielded to: its three edges from corner 0 as
    // columns, row-major; valid once m_hasPlastic is set (until then the rest
    // shape stands for it). m_strain is its last elastic strain squared.
    float m_plastic[9] = {};
    bool m_hasPlastic = false;
    float m_strain = 0.0f;
};

}  // namespace Pixelux
