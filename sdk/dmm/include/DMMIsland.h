// An island of a kit object: the tets joined through shared nodes, with the
// nodes they use. The object works its islands out again whenever its tets
// change; an island lives until then.
#pragma once

#include "DMMTypes.h"

namespace Pixelux {

class Island {
public:
    uint32_t GetIslandState() const;  // kIslandMoving, kIslandAnchored, kIslandFrozen
    uint32_t GetNumNodes() const { return m_nodeCount; }
    uint32_t GetNumTets() const { return m_tetCount; }
    Node* const* BeginNodes() const { return m_nodes; }  // in node order
    Node* const* EndNodes() const { return m_nodes + m_nodeCount; }
    Tet* const* BeginTets() const { return m_tets; }     // in tet order
    Tet* const* EndTets() const { return m_tets + m_tetCount; }
    bool GetBoundingBox(Vector* min, Vector* max) const;  // current node positions; false (empty box) without nodes
    Object* GetObject() const { return m_object; }

private:
    friend class Object;
    friend struct kit::Stepper;

    Object* m_object = nullptr;
    Node** m_nodes = nullptr;
    Tet** m_tets = nullptr;
    uint32_t m_nodeCount = 0;
    uint32_t m_tetCount = 0;
};

}  // namespace Pixelux
