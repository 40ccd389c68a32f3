// The kit's own reflection of the classes physics packfiles carry, and the
// packfile document: every object of a file as a record of member values,
// independent of the container it travels in.
//
// A class has a name, a 32-bit signature, a parent (for pointer checks) and
// members in order. Binary layout of an object (pointer size 4): members in
// order, each at the next multiple of its alignment; 32-bit integers, enums,
// reals, pointers and string pointers take 4 bytes (aligned 4), booleans one
// byte, vectors 16 bytes (aligned 16, a fixed count of them in a row), arrays
// 12 bytes (a pointer, the element count, then the count with bit 31 set as
// the capacity word). The object's size is rounded up to its largest alignment.
// Objects start on 16 bytes; each object's strings and array elements follow
// it, each block on 16 bytes. Pointers are local fixups; every object has a
// virtual fixup naming its class.
//
// The classes and their members:
//   hkRootLevelContainer        namedVariants: array of hkRootLevelContainerNamedVariant
//   hkRootLevelContainerNamedVariant (embedded) name, className: strings; variant: object
//   hkpPhysicsData              systems: array of hkpPhysicsSystem
//   hkpPhysicsSystem            rigidBodies, constraints, actions: arrays; name: string; userData: int; active: bool
//   hkpRigidBody                name, shape, collisionFilterInfo, then the construction info: position,
//                               rotation (x y z w), linearVelocity, angularVelocity, inertiaTensor (3 columns),
//                               centerOfMass, mass, linearDamping, angularDamping, friction, restitution,
//                               maxLinearVelocity, maxAngularVelocity, allowedPenetrationDepth,
//                               motionType, qualityType, deactivatorType (enums)
//   hkpSphereShape              radius
//   hkpBoxShape                 halfExtents, radius
//   hkpCapsuleShape             vertexA, vertexB, radius
//   hkpCylinderShape            vertexA, vertexB, cylinderRadius, radius
//   hkpConvexVerticesShape      vertices, planeEquations: vector arrays; radius
//   hkpPlaneShape               plane, aabbCenter, aabbHalfExtents
//   hkpConvexTranslateShape     childShape (convex), translation
//   hkpConvexTransformShape     childShape (convex), transform (3 rotation columns, translation)
//   hkpTransformShape           childShape, transform
//   hkpListShape                childShapes
//   hkpConvexListShape          childShapes (convex)
//   hkpSimpleMeshShape          vertices, triangles (index triples), radius
//   hkpMoppBvTreeShape          child (a shape collection); the tree is built anew on loading
//   hkpStorageExtendedMeshShape trianglesSubparts (vertices, indices as triples, flipAlternateTriangles,
//                               extrusion), shapesSubparts (childShapes, transform), radius,
//                               numBitsForSubpartIndex; any extended mesh is written in this form
//   hkpBvShape                  boundingVolumeShape, childShape
//   hkpConstraintInstance       entityA, entityB (null: the world), data, name, priority
//   hkpBallAndSocketConstraintData   pivotA, pivotB
//   hkpHingeConstraintData           pivotA, pivotB, axisA, axisB
//   hkpLimitedHingeConstraintData    pivots, axes, perpAxisA, perpAxisB, minAngle, maxAngle, maxFrictionTorque,
//                                    motor, targetAngle
//   hkpStiffSpringConstraintData     pivotA, pivotB, springLength
//   hkpPrismaticConstraintData       pivots, axes, perpendicular axes, minLimit, maxLimit, maxFrictionForce
//   hkpPulleyConstraintData          pivotA, pivotB, pulleyPivotA, pulleyPivotB, leverageRatio, ropeLength
//   hkpRagdollConstraintData         pivots, plane and twist axes, coneAxisA, coneAngle, plane and twist
//                                    limits, maxFrictionTorque, angularLimitsTauFactor, target (3 columns),
//                                    twistMotor, planeMotor, coneMotor
//   hkpBreakableConstraintData       constraintData, threshold, removeWhenBroken
//   hkpMalleableConstraintData       constraintData, strength
//   hkpConstraintChainInstance       chainedEntities, data (chain data), name
//   hkpBallSocketChainData           infos (pivotInA, pivotInB), tau, damping, cfm, maxErrorDistance
//   hkpPoweredChainData              infos (pivotInA, pivotInB, aTc, motorX, motorY, motorZ), tau, damping,
//                                    cfmLinAdd, cfmAngAdd
//   hkpVelocityConstraintMotor       minForce, maxForce, tau, velocityTarget, useVelocityTargetFromConstraintTargets
//   hkpPositionConstraintMotor       minForce, maxForce, tau, damping, proportionalRecoveryVelocity,
//                                    constantRecoveryVelocity
//   hkpSpringDamperConstraintMotor   minForce, maxForce, springConstant, springDamping
//   hkpGenericConstraintData         pivotA, pivotB, linearAxes (direction, frame, id, constrained, limited, min,
//                                    max, friction, strength), angularBasisA, angularBasisB, angularAxes (three:
//                                    constrained, limited, min, max, friction, strength), coneAxis, coneAngle,
//                                    coneStrength, twistAxis, twistPlaneAxis, twistMin, twistMax, twistStrength,
//                                    schemeEnded
//   hkpSpringAction                  entityA, entityB, positionAinA, positionBinB, restLength, strength, damping,
//                                    onCompression, onExtension
// Other actions and phantoms have no packfile form.
#pragma once

#include "hkBase.h"

#include <string>
#include <vector>

class hkPackfileContainer;
class hkXmlPackfile;
struct hkPackfileLayoutRules;

enum class hkPackfileMemberType : hkUint8 {
    INT32,
    ENUM,           // 32-bit, written in XML by name
    BOOL,           // one byte
    REAL,
    VECTOR4,        // m_count vectors in a row
    OBJECT,         // pointer to an object of m_class (or derived)
    CSTRING,        // pointer to a zero-terminated string, or null
    INT32_ARRAY,
    VECTOR4_ARRAY,
    OBJECT_ARRAY,   // pointers to objects of m_class
    STRUCT_ARRAY,   // embedded records of the struct class m_class
};

struct hkPackfileEnumItem {
    int m_value;
    const char* m_name;
};

struct hkPackfileMember {
    const char* m_name;
    hkPackfileMemberType m_type;
    const char* m_class = nullptr;             // OBJECT, OBJECT_ARRAY and STRUCT_ARRAY
    int m_count = 1;                           // VECTOR4
    const hkPackfileEnumItem* m_enum = nullptr;  // ENUM: items up to one with a null name
};

struct hkPackfileClassInfo {
    const char* m_name;
    hkUint32 m_signature;
    const char* m_parent;  // null at the top of a family
    bool m_embedded;       // a struct that lives only inside arrays of other objects
    std::vector<hkPackfileMember> m_members;

    // Binary layout for pointer size 4.
    hkUint32 getSize() const;
    hkUint32 getAlignment() const;
    hkUint32 getMemberOffset(int member) const;
    int findMember(const char* name) const;  // -1 when none

    bool isA(const char* className) const;  // this class or one of its parents
};

class hkPackfileReflection {
public:
    static const hkPackfileClassInfo* findClass(const std::string& name);
    static const std::vector<const hkPackfileClassInfo*>& getClasses();
};

struct hkPackfileRecord;

// One member's value. Every value of a member type has the same form:
//   INT32, ENUM, BOOL: one integer;  REAL: one real;  VECTOR4: 4 × m_count reals;
//   OBJECT: one object index (-1 for null);  CSTRING: no string (null) or one;
//   INT32_ARRAY: integers;  VECTOR4_ARRAY: 4 reals per element;
//   OBJECT_ARRAY: object indices;  STRUCT_ARRAY: records.
struct hkPackfileValue {
    std::vector<hkInt32> m_ints;
    std::vector<hkReal> m_reals;
    std::vector<int> m_objects;
    std::vector<std::string> m_strings;
    std::vector<hkPackfileRecord> m_structs;

    bool operator==(const hkPackfileValue& o) const;
    static hkPackfileValue zero(const hkPackfileMember& member);  // the member's zero value
};

struct hkPackfileRecord {
    const hkPackfileClassInfo* m_class = nullptr;
    std::vector<hkPackfileValue> m_values;  // one per member of the class

    explicit hkPackfileRecord(const hkPackfileClassInfo* cls = nullptr);  // every member zero
    bool operator==(const hkPackfileRecord& o) const;
    hkPackfileValue& get(const char* member);              // the class must have it
    const hkPackfileValue& get(const char* member) const;
};

// The objects of a file; object 0 is the contents (the root-level container).
class hkPackfileDocument {
public:
    std::vector<hkPackfileRecord> m_objects;

    bool operator==(const hkPackfileDocument& o) const { return m_objects == o.m_objects; }

    // Every value has its member's form, every object index names an object
    // of a class the member accepts, and object 0 is a root-level container.
    bool check(std::string* message) const;

    // The binary container: class names, an empty types section and the data.
    bool toBinary(hkPackfileContainer& out, const hkPackfileLayoutRules& rules, std::string* message) const;
    bool fromBinary(const hkPackfileContainer& in, std::string* message);
    // The XML container: one data section, object n + 1 named "#%04i".
    bool toXml(hkXmlPackfile& out, std::string* message) const;
    bool fromXml(const hkXmlPackfile& in, std::string* message);
};
