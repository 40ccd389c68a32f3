// The physics kit's triangle meshes (simple and extended) and the MOPP tree
// that makes a mesh fast to collide with.
#pragma once

#include "hkpShape.h"

// Vertices and index triples held by the shape; fill the arrays before the
// shape is first used by a body or a tree.
class hkpSimpleMeshShape : public hkpShapeCollection {
public:
    struct Triangle {
        int m_a = 0;
        int m_b = 0;
        int m_c = 0;
    };

    explicit hkpSimpleMeshShape(hkReal radius = hkConvexShapeDefaultRadius)
        : hkpShapeCollection(HK_SHAPE_TRIANGLE_COLLECTION), m_radius(radius) {}
    int getNumChildShapes() const override { return m_triangles.getSize(); }

    hkArray<hkVector4> m_vertices;
    hkArray<Triangle> m_triangles;
    hkReal m_radius;

protected:
    hkpShapeBackend* createBackend() const override;
};

// A mesh of parts: triangle parts over caller-owned strided vertex and index
// arrays, and shape parts of convex shapes under one transform.
class hkpExtendedMeshShape : public hkpShapeCollection {
public:
    enum IndexStridingType : int { INDICES_INVALID = 0, INDICES_INT16 = 1, INDICES_INT32 = 2 };

    struct TrianglesSubpart {
        const float* m_vertexBase = nullptr;
        int m_vertexStriding = 16;  // bytes between vertices
        int m_numVertices = 0;
        const void* m_indexBase = nullptr;
        IndexStridingType m_stridingType = INDICES_INT32;
        int m_indexStriding = 12;  // bytes between triangles
        int m_numTriangleShapes = 0;
        bool m_flipAlternateTriangles = false;
        hkVector4 m_extrusion;
        int m_triangleOffset = -1;
        hkUint8 m_materialIndexStridingType = 0;
        const void* m_materialIndexBase = nullptr;
        int m_materialIndexStriding = 0;
        const void* m_materialBase = nullptr;
        int m_materialStriding = 0;
        int m_numMaterials = 0;
    };

    struct ShapesSubpart {
        hkArray<const hkpShape*> m_childShapes;
        hkTransform m_transform;
    };

    explicit hkpExtendedMeshShape(hkReal radius = hkConvexShapeDefaultRadius, int numBitsForSubpartIndex = 12);
    ~hkpExtendedMeshShape() override;

    virtual void addTrianglesSubpart(const TrianglesSubpart& part);
    virtual void addShapesSubpart(const ShapesSubpart& part);  // takes a reference to each child
    int getNumTrianglesSubparts() const { return m_trianglesSubparts.getSize(); }
    const TrianglesSubpart& getTrianglesSubpartAt(int i) const { return m_trianglesSubparts[i]; }
    int getNumShapesSubparts() const { return m_shapesSubparts.getSize(); }
    const ShapesSubpart& getShapesSubpartAt(int i) const { return m_shapesSubparts[i]; }
    int getNumChildShapes() const override;  // triangles of every part plus the shapes of shape parts
    hkReal getRadius() const { return m_radius; }
    int getNumBitsForSubpartIndex() const { return m_numBitsForSubpartIndex; }
    // Corner k (0 to 2) of triangle t of triangle part p, read with the part's strides and index type.
    void getTriangleVertex(int p, int t, int k, hkVector4& out) const;
    // Index k (0 to 2) of triangle t of part p as the part stores it (-1 past its triangles).
    int getTriangleIndex(int p, int t, int k) const;
    // Vertex i of part p (zero past its vertices).
    void getPartVertex(int p, int i, hkVector4& out) const;

protected:
    hkpShapeBackend* createBackend() const override;

    hkArray<TrianglesSubpart> m_trianglesSubparts;
    hkArray<ShapesSubpart> m_shapesSubparts;

private:
    hkReal m_radius;
    int m_numBitsForSubpartIndex;
};

// An extended mesh that keeps its own copy of every part's vertices and indices.
class hkpStorageExtendedMeshShape : public hkpExtendedMeshShape {
public:
    using hkpExtendedMeshShape::hkpExtendedMeshShape;
    void addTrianglesSubpart(const TrianglesSubpart& part) override;

private:
    std::vector<std::vector<float>> m_vertexStorage;
    std::vector<std::vector<int32_t>> m_indexStorage;
};

// Settings of the tree builder; the defaults suit every mesh.
struct hkpMoppCompilerInput {
    hkReal m_absoluteFitToleranceOfTriangles = 1.0f;
    hkReal m_relativeFitToleranceOfInternalNodes = 0.5f;
    bool m_useShapeKeys = true;
    bool m_targetKind3 = false;  // the tree laid out for the third save kind's target
};

// The built tree of a mesh.
class hkpMoppCode : public hkReferencedObject {
public:
    explicit hkpMoppCode(int numTriangles, bool targetKind3 = false)
        : m_numTriangles(numTriangles), m_targetKind3(targetKind3) {}
    int getNumTriangles() const { return m_numTriangles; }
    bool isForTargetKind3() const { return m_targetKind3; }

private:
    int m_numTriangles;
    bool m_targetKind3;
};

class hkpMoppUtility {
public:
    // A new tree (one reference, the caller's) for the collection, or null for none.
    static hkpMoppCode* buildCode(const hkpShapeCollection* collection, const hkpMoppCompilerInput& input);
};

// A mesh (or list) with its tree; holds one reference to each.
class hkpMoppBvTreeShape : public hkpShape {
public:
    hkpMoppBvTreeShape(const hkpShapeCollection* collection, const hkpMoppCode* code);
    ~hkpMoppBvTreeShape() override;
    const hkpShapeCollection* getShapeCollection() const { return m_collection; }
    const hkpMoppCode* getMoppCode() const { return m_code; }

protected:
    hkpShapeBackend* createBackend() const override;

private:
    const hkpShapeCollection* m_collection;
    const hkpMoppCode* m_code;
};
