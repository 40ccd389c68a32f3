// Packfiles as kit objects: kit objects described as packfile records and
// records made into kit objects, the readers and writers over both
// containers, and the kit's file streams; no Bullet of their own.
#include "hkPackfileSerialize.h"

#include "hkPackfileReflection.h"
#include "hkXmlPackfile.h"
#include "hkpCompoundShapes.h"
#include "hkpConstraintInstance.h"
#include "hkpGenericConstraintData.h"
#include "hkpJointConstraints.h"
#include "hkpMeshShapes.h"
#include "hkpPlaneShape.h"
#include "hkpRigidBody.h"
#include "hkpSpringAction.h"
#include "PackfileMessage.h"

#include <cmath>
#include <cstring>
#include <map>

namespace {

using hkPackfileDetail::setMessage;

// Overwrites four reals from index at onward, so the value must already hold at least at + 4 of
// them. This suits members of fixed size; lists of vectors go through putVectors, which appends.
void putVector(hkPackfileValue& v, const hkVector4& x, size_t at = 0)
{
    for (int k = 0; k < 4; ++k)
        v.m_reals[at + size_t(k)] = x(k);
}

// Packs a transform into 16 reals, column by column: the rotation columns start at 0, 4 and 8 and
// the translation at 12. Each column takes four reals though it has three meaningful ones, so
// column 2 fills 8 to 11. transformOf reads the same layout, and the two must change together.
void putTransform(hkPackfileValue& v, const hkTransform& t)
{
    for (int c = 0; c < 3; ++c)
        putVector(v, t.getRotation().getColumn(c), 4u * size_t(c));
    putVector(v, t.getTranslation(), 12);
}

// Appends to whatever the value already holds, four reals per vector, so it expects a list member
// that starts out empty. Three vectors give 12 reals, which vectorsOf turns back into three.
void putVectors(hkPackfileValue& v, const hkArray<hkVector4>& xs)
{
    for (const hkVector4& x : xs)
        for (int k = 0; k < 4; ++k)
            v.m_reals.push_back(x(k));
}

// Reads four reals from index at without a bounds check; the caller must know that the value is
// long enough.
hkVector4 vectorOf(const hkPackfileValue& v, size_t at = 0)
{
    return hkVector4(v.m_reals[at], v.m_reals[at + 1], v.m_reals[at + 2], v.m_reals[at + 3]);
}

// The inverse of putTransform: columns from 0, 4 and 8, translation from 12. The value must hold
// 16 reals.
hkTransform transformOf(const hkPackfileValue& v)
{
    hkTransform t;
    for (int c = 0; c < 3; ++c)
        t.getRotation().getColumn(c) = vectorOf(v, 4u * size_t(c));
    t.setTranslation(vectorOf(v, 12));
    return t;
}

// Cuts a flat list of reals into vectors of four. The test on i + 3 keeps vectorOf within the
// list: with 10 reals it accepts i = 0 and i = 4, stops at i = 8 because 11 is not below 10, and
// leaves the last two reals out. An empty list gives an empty array.
hkArray<hkVector4> vectorsOf(const hkPackfileValue& v)
{
    hkArray<hkVector4> out;
    for (size_t i = 0; i + 3 < v.m_reals.size(); i += 4)
        out.pushBack(vectorOf(v, i));
    return out;
}

// A quaternion as the kit normalises it: its squared length overflows for
// components near the float limit and leaves a NaN rotation, and a zero one
// has no direction to keep.
bool normalisable(const hkVector4& q)
{
    // The squares are what limits the range: components of 1e20 square to 1e40, beyond the 3.4e38
    // a float can hold, and the length becomes infinite. Components of 1e-30 square to zero in a
    // float, so such a quaternion counts as having no length although it is not zero.
    const hkReal length = std::sqrt(q.dot4(q));
    // Written as a negated comparison so that a NaN length is refused too: every comparison with
    // NaN is false, and length <= 0 would let it through.
    if (!(length > 0.0f) || !std::isfinite(length))
        return false;
    const hkReal inverse = 1.0f / length;
    // The scaled components are tested as well as the length, since it is these products that make
    // up the normalised rotation.
    for (int k = 0; k < 4; ++k)
        if (!std::isfinite(q(k) * inverse))
            return false;
    return true;
}

// The first value of a record that the reader refuses, "" when none: the
// writer asks the same so that it never writes a file the reader refuses.
std::string valueFault(const hkPackfileRecord& r)
{
    // m_values of the record and m_members of its class run in parallel, so the index of a bad
    // value also gives the name of its member for the message.
    for (size_t m = 0; m < r.m_values.size(); ++m)
        for (float f : r.m_values[m].m_reals)
            if (!std::isfinite(f))
                return std::string(r.m_class->m_name) + "::" + r.m_class->m_members[m].m_name + " is not finite";
    // The length test comes after the loop above, so the four reals are known to be finite here
    // and a failure can only mean a zero or overflowing length. It applies to classes derived from
    // the rigid body too, because isA is asked rather than the exact name.
    if (r.m_class->isA("hkpRigidBody") && !normalisable(vectorOf(r.get("rotation"))))
        return std::string(r.m_class->m_name) + "::rotation is no rotation: its length is zero or overflows";
    return {};
}

// ---------------------------------------------------------------- field bindings

// The members of a joint's data or a motor bound to its fields, for both directions.
struct Fields {
    // Each pair joins a packfile member name to the address of the field inside one particular
    // object. The table owns nothing and must not outlive that object. putFields reads through the
    // pointers and takeFields writes through them, so one table keeps both directions in step.
    std::vector<std::pair<const char*, hkVector4*>> m_vectors;
    std::vector<std::pair<const char*, hkReal*>> m_reals;
    std::vector<std::pair<const char*, bool*>> m_bools;
};

// Declared without a general body: each class listed in the tables below needs its own
// specialisation, and one that lacks it fails when the program is linked instead of silently
// binding no members.
template <class D>
Fields fieldsOf(D& d);

// The braces follow the order of the members of Fields: vectors, then reals, then bools. A joint
// without reals or bools leaves those lists empty.
template <>
Fields fieldsOf(hkpBallAndSocketConstraintData& d)
{
    return {{{"pivotA", &d.m_pivotA}, {"pivotB", &d.m_pivotB}}, {}, {}};
}

template <>
Fields fieldsOf(hkpHingeConstraintData& d)
{
    return {{{"pivotA", &d.m_pivotA}, {"pivotB", &d.m_pivotB}, {"axisA", &d.m_axisA}, {"axisB", &d.m_axisB}}, {}, {}};
}

// Binds the plain values only. The hinge's motor is another object, so both
// Describer::constraintData and Builder::constraintData handle it beside this table. Note that the
// member perpAxisA belongs to the field m_perpA.
template <>
Fields fieldsOf(hkpLimitedHingeConstraintData& d)
{
    return {{{"pivotA", &d.m_pivotA}, {"pivotB", &d.m_pivotB}, {"axisA", &d.m_axisA}, {"axisB", &d.m_axisB},
             {"perpAxisA", &d.m_perpA}, {"perpAxisB", &d.m_perpB}},
            {{"minAngle", &d.m_minAngle}, {"maxAngle", &d.m_maxAngle}, {"maxFrictionTorque", &d.m_maxFrictionTorque},
             {"targetAngle", &d.m_targetAngle}},
            {}};
}

// The packfile member springLength is the field m_restLength; the string is the file's name for it
// and must stay as it is even if the field is renamed.
template <>
Fields fieldsOf(hkpStiffSpringConstraintData& d)
{
    return {{{"pivotA", &d.m_pivotA}, {"pivotB", &d.m_pivotB}}, {{"springLength", &d.m_restLength}}, {}};
}

// Member and field names differ here too: maxFrictionForce is bound to m_maxFriction, and
// perpAxisA and perpAxisB to m_perpA and m_perpB.
template <>
Fields fieldsOf(hkpPrismaticConstraintData& d)
{
    return {{{"pivotA", &d.m_pivotA}, {"pivotB", &d.m_pivotB}, {"axisA", &d.m_axisA}, {"axisB", &d.m_axisB},
             {"perpAxisA", &d.m_perpA}, {"perpAxisB", &d.m_perpB}},
            {{"minLimit", &d.m_minLimit}, {"maxLimit", &d.m_maxLimit}, {"maxFrictionForce", &d.m_maxFriction}},
            {}};
}

template <>
Fields fieldsOf(hkpPulleyConstraintData& d)
{
    return {{{"pivotA", &d.m_pivotA}, {"pivotB", &d.m_pivotB}, {"pulleyPivotA", &d.m_pulleyPivotA},
             {"pulleyPivotB", &d.m_pulleyPivotB}},
            {{"leverageRatio", &d.m_leverageRatio}, {"ropeLength", &d.m_ropeLength}},
            {}};
}

// The three motors and the target rotation are not in this table; both constraintData methods
// treat them separately. The cone has an axis on the A side alone, so there is no coneAxisB to
// bind.
template <>
Fields fieldsOf(hkpRagdollConstraintData& d)
{
    return {{{"pivotA", &d.m_pivotA}, {"pivotB", &d.m_pivotB}, {"planeAxisA", &d.m_planeA}, {"planeAxisB", &d.m_planeB},
             {"twistAxisA", &d.m_twistA}, {"twistAxisB", &d.m_twistB}, {"coneAxisA", &d.m_coneAxisA}},
            {{"coneAngle", &d.m_coneAngle}, {"planeMinAngle", &d.m_planeMin}, {"planeMaxAngle", &d.m_planeMax},
             {"twistMinAngle", &d.m_twistMin}, {"twistMaxAngle", &d.m_twistMax}, {"maxFrictionTorque", &d.m_maxFrictionTorque},
             {"angularLimitsTauFactor", &d.m_limitTauFactor}},
            {}};
}

// The one class here with a bool: putFields stores it as the integer 0 or 1, and takeFields reads
// any integer other than zero as true.
template <>
Fields fieldsOf(hkpVelocityConstraintMotor& m)
{
    return {{},
            {{"minForce", &m.m_minForce}, {"maxForce", &m.m_maxForce}, {"tau", &m.m_tau}, {"velocityTarget", &m.m_velocityTarget}},
            {{"useVelocityTargetFromConstraintTargets", &m.m_useVelocityTargetFromConstraintTargets}}};
}

template <>
Fields fieldsOf(hkpPositionConstraintMotor& m)
{
    return {{},
            {{"minForce", &m.m_minForce}, {"maxForce", &m.m_maxForce}, {"tau", &m.m_tau}, {"damping", &m.m_damping},
             {"proportionalRecoveryVelocity", &m.m_proportionalRecoveryVelocity},
             {"constantRecoveryVelocity", &m.m_constantRecoveryVelocity}},
            {}};
}

template <>
Fields fieldsOf(hkpSpringDamperConstraintMotor& m)
{
    return {{},
            {{"minForce", &m.m_minForce}, {"maxForce", &m.m_maxForce}, {"springConstant", &m.m_springConstant},
             {"springDamping", &m.m_springDamping}},
            {}};
}

// A class whose members are all bound fields: its name, how to recognise, make and bind one.
template <class Base>
struct FieldClass {
    // Serves twice: as the class name of the record that is written and as the key by which
    // fieldClassNamed finds the entry on reading.
    const char* m_name;
    // Tests by dynamic_cast, so it also accepts objects of a class derived from the entry's own,
    // and answers false for null.
    bool (*m_is)(const Base*);
    // Returns a new object whose reference belongs to the caller.
    Base* (*m_make)();
    // Casts without checking. The object must have passed m_is of the same entry or come from its
    // m_make, otherwise the pointers in the table point at the wrong memory.
    Fields (*m_fields)(Base&);
};

// Builds one table entry for the class D. The lambdas capture nothing, which is what lets them
// turn into plain function pointers and keeps the entry a simple aggregate.
template <class Base, class D>
FieldClass<Base> fieldClass(const char* name)
{
    return {name, [](const Base* b) { return dynamic_cast<const D*>(b) != nullptr; }, []() -> Base* { return new D; },
            [](Base& b) { return fieldsOf(static_cast<D&>(b)); }};
}

// A joint class that consists of bound fields alone is added by a fieldsOf specialisation and a
// line here; writing and reading both pick it up from the table. The search takes the first entry
// that matches, so a class derived from another in the list would have to stand before it.
const FieldClass<hkpConstraintData> kJointClasses[] = {
    fieldClass<hkpConstraintData, hkpBallAndSocketConstraintData>("hkpBallAndSocketConstraintData"),
    fieldClass<hkpConstraintData, hkpHingeConstraintData>("hkpHingeConstraintData"),
    fieldClass<hkpConstraintData, hkpLimitedHingeConstraintData>("hkpLimitedHingeConstraintData"),
    fieldClass<hkpConstraintData, hkpStiffSpringConstraintData>("hkpStiffSpringConstraintData"),
    fieldClass<hkpConstraintData, hkpPrismaticConstraintData>("hkpPrismaticConstraintData"),
    fieldClass<hkpConstraintData, hkpPulleyConstraintData>("hkpPulleyConstraintData"),
    fieldClass<hkpConstraintData, hkpRagdollConstraintData>("hkpRagdollConstraintData"),
};

// Used by Describer::motor to find the entry by the object's type and by Builder::make to find it
// by class name. A motor class outside this list is reported as having no packfile form.
const FieldClass<hkpConstraintMotor> kMotorClasses[] = {
    fieldClass<hkpConstraintMotor, hkpVelocityConstraintMotor>("hkpVelocityConstraintMotor"),
    fieldClass<hkpConstraintMotor, hkpPositionConstraintMotor>("hkpPositionConstraintMotor"),
    fieldClass<hkpConstraintMotor, hkpSpringDamperConstraintMotor>("hkpSpringDamperConstraintMotor"),
};

// Expects the record's values to have their slots already, since it assigns to element 0 or to
// four reals in place. The table's pointers are only read, which is what allows the callers to
// bind a const object.
void putFields(hkPackfileRecord& r, const Fields& f)
{
    for (const auto& [member, from] : f.m_vectors)
        putVector(r.get(member), *from);
    for (const auto& [member, from] : f.m_reals)
        r.get(member).m_reals[0] = *from;
    for (const auto& [member, from] : f.m_bools)
        r.get(member).m_ints[0] = *from ? 1 : 0;
}

// The mirror of putFields: writes the record's values through the pointers into a freshly made
// object. Fields of that object which the table does not bind keep what the constructor gave them.
void takeFields(const hkPackfileRecord& r, const Fields& f)
{
    for (const auto& [member, to] : f.m_vectors)
        *to = vectorOf(r.get(member));
    for (const auto& [member, to] : f.m_reals)
        *to = r.get(member).m_reals[0];
    for (const auto& [member, to] : f.m_bools)
        *to = r.get(member).m_ints[0] != 0;
}

// A record whose class's members are all bound fields, for an object of one of the classes.
template <class Base, size_t N>
const FieldClass<Base>* fieldClassOf(const FieldClass<Base> (&classes)[N], const Base* object)
{
    // The first entry that recognises the object wins. A null object matches none, because
    // dynamic_cast of null is null, so the result is then null; constraintData relies on this when
    // it is handed no data.
    for (const FieldClass<Base>& c : classes)
        if (c.m_is(object))
            return &c;
    return nullptr;
}

// Compares whole names, so a class derived from a listed one is not found under its base. The
// result is null for a class without an entry, which the Builder takes as a sign to try its other
// classes.
template <class Base, size_t N>
const FieldClass<Base>* fieldClassNamed(const FieldClass<Base> (&classes)[N], const std::string& name)
{
    for (const FieldClass<Base>& c : classes)
        if (name == c.m_name)
            return &c;
    return nullptr;
}

// A generic constraint's axis state and its record, both ways.
void putAxisState(hkPackfileRecord& r, const hkpGenericConstraintData::AxisState& a)
{
    r.get("constrained").m_ints[0] = a.constrained ? 1 : 0;
    r.get("limited").m_ints[0] = a.limited ? 1 : 0;
    r.get("min").m_reals[0] = a.min;
    r.get("max").m_reals[0] = a.max;
    r.get("friction").m_reals[0] = a.friction;
    r.get("strength").m_reals[0] = a.strength;
}

// Reads back what putAxisState wrote, with any flag integer other than zero taken as true.
hkpGenericConstraintData::AxisState axisStateOf(const hkPackfileRecord& r)
{
    hkpGenericConstraintData::AxisState a;
    a.constrained = r.get("constrained").m_ints[0] != 0;
    a.limited = r.get("limited").m_ints[0] != 0;
    a.min = r.get("min").m_reals[0];
    a.max = r.get("max").m_reals[0];
    a.friction = r.get("friction").m_reals[0];
    a.strength = r.get("strength").m_reals[0];
    return a;
}

// ---------------------------------------------------------------- kit objects to records

class Describer {
public:
    // Fills the document given here, which must outlive the Describer. The kit objects are read in
    // place and must stay alive and unmoved while it works, since they are recognised by address.
    explicit Describer(hkPackfileDocument& doc) : m_doc(doc) {}

    // Describes the whole graph under the container. On a false result the document may be half
    // filled; hkPackfileWriter::describe clears it.
    bool root(const hkRootLevelContainer& root)
    {
        // The container's record must come first: the Builder reads its entries from object 0 and
        // makes the others from index 1 on.
        m_doc.m_objects.clear();
        const size_t at = add("hkRootLevelContainer");
        // The entries are gathered in a local list and stored at the end, because variant() adds
        // records to the document while the loop runs, and a reference into the container's record
        // would not be sure to survive that.
        std::vector<hkPackfileRecord> entries;
        for (const auto& e : root.getNamedVariants()) {
            hkPackfileRecord r(hkPackfileReflection::findClass("hkRootLevelContainerNamedVariant"));
            r.get("name").m_strings = {e.m_name};
            // This is the class name the Builder later compares with the class of the object's own
            // record, so an entry whose type name does not fit its object is refused on reading.
            r.get("className").m_strings = {e.getTypeName()};
            const int object = variant(e.m_object);
            // If a nested call has already given a more precise reason, fail() keeps that one and
            // this general message is dropped.
            if (object < 0)
                return fail("entry \"" + e.m_name + "\" holds an object without a packfile form");
            r.get("variant").m_objects[0] = object;
            entries.push_back(std::move(r));
        }
        m_doc.m_objects[at].get("namedVariants").m_structs = std::move(entries);
        // Nested failures do not stop the walk; they store an index of -1 and leave a message. So
        // success is judged here by the message and not by the indices.
        return m_error.empty();
    }

    const std::string& error() const { return m_error; }

private:
    // Keeps the first reason, which comes from the place where the trouble was found, and ignores
    // what callers further up add. It returns false so that a bool method can fail in one
    // statement.
    bool fail(const std::string& why)
    {
        if (m_error.empty())
            m_error = why;
        return false;
    }

    // Hands back an index and not a reference, since later additions to the document may move its
    // records. Code that describes other objects in between must call at() again.
    size_t add(const char* cls)
    {
        m_doc.m_objects.emplace_back(hkPackfileReflection::findClass(cls));
        return m_doc.m_objects.size() - 1;
    }
    hkPackfileRecord& at(size_t i) { return m_doc.m_objects[i]; }

    // Index of an already described object, -1 when it is new.
    int known(const void* object) const
    {
        // An object counts as known from the moment it is remembered, even while its members are
        // still being described. That is what ends the walk when objects refer back to each other.
        const auto it = m_index.find(object);
        return it == m_index.end() ? -1 : it->second;
    }
    // Adds the record and notes its index before the caller goes on to the members. Two bodies
    // that share a shape therefore get the same index, and the shape is written once. Lookups must
    // use a pointer of the same type as the one remembered, because with several base classes one
    // object can have different addresses.
    size_t remember(const void* object, const char* cls)
    {
        const size_t i = add(cls);
        m_index[object] = static_cast<int>(i);
        return i;
    }

    // Picks the describing method by the object's actual type. A null object fails all the casts
    // and gives -1, as does any type not tried here; root() then turns that into an error. An
    // action or a motor is reached through the object that holds it.
    int variant(const hkReferencedObject* object)
    {
        if (auto* d = dynamic_cast<const hkpPhysicsData*>(object))
            return physicsData(d);
        if (auto* s = dynamic_cast<const hkpPhysicsSystem*>(object))
            return system(s);
        if (auto* b = dynamic_cast<const hkpRigidBody*>(object))
            return body(b);
        if (auto* s = dynamic_cast<const hkpShape*>(object))
            return shape(s);
        if (auto* c = dynamic_cast<const hkpConstraintInstance*>(object))
            return constraint(c);
        if (auto* c = dynamic_cast<const hkpConstraintData*>(object))
            return constraintData(c);
        return -1;
    }

    int physicsData(const hkpPhysicsData* d)
    {
        if (int i = known(d); i >= 0)
            return i;
        // Remembered before its systems are described, so the data's record precedes theirs in the
        // document.
        const size_t i = remember(d, "hkpPhysicsData");
        std::vector<int> systems;
        for (const hkpPhysicsSystem* s : d->getPhysicsSystems())
            systems.push_back(system(s));
        // The record is looked up after the loop, since system() adds many records in between.
        at(i).get("systems").m_objects = systems;
        return static_cast<int>(i);
    }

    int system(const hkpPhysicsSystem* s)
    {
        if (int i = known(s); i >= 0)
            return i;
        const size_t i = remember(s, "hkpPhysicsSystem");
        // Phantoms are not skipped quietly: the message makes root() return false in the end,
        // although the rest of the system is still walked.
        if (!s->getPhantoms().empty())
            fail("system \"" + s->getName() + "\" holds phantoms, which have no packfile form");
        // Bodies come first, so that constraints and actions mostly find theirs already known. The
        // order has no effect on correctness: constraint() and action() describe a body themselves
        // when it is new.
        std::vector<int> bodies, constraints, actions;
        for (const hkpRigidBody* b : s->getRigidBodies())
            bodies.push_back(body(b));
        for (const hkpConstraintInstance* c : s->getConstraints())
            constraints.push_back(constraint(c));
        for (const hkpAction* a : s->getActions())
            actions.push_back(action(a));
        // The reference may be taken now, because nothing after this line adds a record.
        hkPackfileRecord& r = at(i);
        r.get("rigidBodies").m_objects = bodies;
        r.get("constraints").m_objects = constraints;
        r.get("actions").m_objects = actions;
        // An unnamed system leaves the string list as it was made; the Builder's name() answers
        // null for an empty list and then sets no name.
        if (!s->getName().empty())
            r.get("name").m_strings = {s->getName()};
        r.get("userData").m_ints[0] = static_cast<hkInt32>(s->getUserData());
        r.get("active").m_ints[0] = s->isActive() ? 1 : 0;
        return static_cast<int>(i);
    }

    int body(const hkpRigidBody* b)
    {
        if (int i = known(b); i >= 0)
            return i;
        const size_t i = remember(b, "hkpRigidBody");
        // The shape must be described before the reference r is taken below, as shape() can add
        // any number of records.
        const int shapeIndex = b->getShape() ? shape(b->getShape()) : -1;
        hkpRigidBodyCinfo info;
        // The values come from the body's construction info, the same structure that Builder::body
        // fills to make a body again, so a value added to one side needs its counterpart on the
        // other.
        b->getCinfo(info);
        hkPackfileRecord& r = at(i);
        if (b->getName())
            r.get("name").m_strings = {b->getName()};
        r.get("shape").m_objects[0] = shapeIndex;
        r.get("collisionFilterInfo").m_ints[0] = static_cast<hkInt32>(info.m_collisionFilterInfo);
        putVector(r.get("position"), info.m_position);
        // The quaternion goes out as four reals in the order of its vector, and Builder::body
        // passes them on in that order. valueFault checks its length before anything is written.
        putVector(r.get("rotation"), info.m_rotation.m_vec);
        putVector(r.get("linearVelocity"), info.m_linearVelocity);
        putVector(r.get("angularVelocity"), info.m_angularVelocity);
        // Three columns of four reals each, at 0, 4 and 8.
        for (int c = 0; c < 3; ++c)
            putVector(r.get("inertiaTensor"), info.m_inertiaTensor.getColumn(c), 4u * size_t(c));
        putVector(r.get("centerOfMass"), info.m_centerOfMass);
        const std::pair<const char*, hkReal> reals[] = {
            {"mass", info.m_mass},
            {"linearDamping", info.m_linearDamping},
            {"angularDamping", info.m_angularDamping},
            {"friction", info.m_friction},
            {"restitution", info.m_restitution},
            {"maxLinearVelocity", info.m_maxLinearVelocity},
            {"maxAngularVelocity", info.m_maxAngularVelocity},
            {"allowedPenetrationDepth", info.m_allowedPenetrationDepth}};
        for (const auto& [name, value] : reals)
            r.get(name).m_reals[0] = value;
        r.get("motionType").m_ints[0] = info.m_motionType;
        r.get("qualityType").m_ints[0] = info.m_qualityType;
        r.get("deactivatorType").m_ints[0] = info.m_deactivatorType;
        return static_cast<int>(i);
    }

    // A new record for the shape, its members filled by fill(record).
    template <class Fill>
    int record(const hkpShape* s, const char* cls, Fill fill)
    {
        // The record is added before fill runs, and fill receives a reference into the document.
        // It must therefore describe no further object: shapes with children gather the indices of
        // those children first, or do not use this helper.
        const size_t i = remember(s, cls);
        fill(at(i));
        return static_cast<int>(i);
    }
    // A shape around one child: the child is described first, then the shape's placement.
    template <class Fill>
    int wrapper(const hkpShape* s, const char* cls, const hkpShape* child, Fill fill)
    {
        // The wrapper's own record is added first, so it stands before its child in the document.
        // at(i) is called afresh after shape(child), which may have added records.
        const size_t i = remember(s, cls);
        const int c = shape(child);
        at(i).get("childShape").m_objects[0] = c;
        fill(at(i));
        return static_cast<int>(i);
    }

    // Tries the shape classes in turn and takes the first that fits. A class derived from an
    // earlier one in this chain would be written as that earlier class and lose its own members,
    // so its test has to stand before or inside the base's, as with the convex list below.
    int shape(const hkpShape* s)
    {
        using R = hkPackfileRecord;
        if (int i = known(s); i >= 0)
            return i;
        if (auto* x = dynamic_cast<const hkpSphereShape*>(s))
            return record(s, "hkpSphereShape", [&](R& r) { r.get("radius").m_reals[0] = x->getRadius(); });
        if (auto* x = dynamic_cast<const hkpBoxShape*>(s))
            return record(s, "hkpBoxShape", [&](R& r) {
                putVector(r.get("halfExtents"), x->getHalfExtents());
                r.get("radius").m_reals[0] = x->getRadius();
            });
        if (auto* x = dynamic_cast<const hkpCapsuleShape*>(s))
            return record(s, "hkpCapsuleShape", [&](R& r) {
                putVector(r.get("vertexA"), x->getVertex(0));
                putVector(r.get("vertexB"), x->getVertex(1));
                r.get("radius").m_reals[0] = x->getRadius();
            });
        if (auto* x = dynamic_cast<const hkpCylinderShape*>(s))
            return record(s, "hkpCylinderShape", [&](R& r) {
                putVector(r.get("vertexA"), x->getVertex(0));
                putVector(r.get("vertexB"), x->getVertex(1));
                r.get("cylinderRadius").m_reals[0] = x->getCylinderRadius();
                r.get("radius").m_reals[0] = x->getRadius();
            });
        if (auto* x = dynamic_cast<const hkpConvexVerticesShape*>(s))
            return record(s, "hkpConvexVerticesShape", [&](R& r) {
                // The vertices as the shape was given them and its plane equations are both
                // written, and Builder::shape passes both back to the constructor.
                hkArray<hkVector4> vertices;
                x->getOriginalVertices(vertices);
                putVectors(r.get("vertices"), vertices);
                putVectors(r.get("planeEquations"), x->getPlaneEquations());
                r.get("radius").m_reals[0] = x->getRadius();
            });
        if (auto* x = dynamic_cast<const hkpPlaneShape*>(s))
            return record(s, "hkpPlaneShape", [&](R& r) {
                putVector(r.get("plane"), x->getPlane());
                putVector(r.get("aabbCenter"), x->getAabbCenter());
                putVector(r.get("aabbHalfExtents"), x->getAabbHalfExtents());
            });
        if (auto* x = dynamic_cast<const hkpConvexTranslateShape*>(s))
            return wrapper(s, "hkpConvexTranslateShape", x->getChildShape(),
                           [&](R& r) { putVector(r.get("translation"), x->getTranslation()); });
        if (auto* x = dynamic_cast<const hkpConvexTransformShape*>(s))
            return wrapper(s, "hkpConvexTransformShape", x->getChildShape(),
                           [&](R& r) { putTransform(r.get("transform"), x->getTransform()); });
        if (auto* x = dynamic_cast<const hkpTransformShape*>(s))
            return wrapper(s, "hkpTransformShape", x->getChildShape(),
                           [&](R& r) { putTransform(r.get("transform"), x->getTransform()); });
        if (auto* x = dynamic_cast<const hkpListShape*>(s)) {
            // The list test above matches a convex list too, so the more specific class is asked
            // here and decides the record's name. The members are the same for both. It is s and
            // not x that is remembered, to match the pointer known() was asked with.
            const size_t i = remember(s, dynamic_cast<const hkpConvexListShape*>(s) ? "hkpConvexListShape" : "hkpListShape");
            std::vector<int> children;
            for (int k = 0; k < x->getNumChildShapes(); ++k)
                children.push_back(shape(x->getChildShape(k)));
            at(i).get("childShapes").m_objects = children;
            return static_cast<int>(i);
        }
        if (auto* x = dynamic_cast<const hkpSimpleMeshShape*>(s))
            return record(s, "hkpSimpleMeshShape", [&](R& r) {
                putVectors(r.get("vertices"), x->m_vertices);
                // Three integers per triangle, appended in order: triangle 2 occupies indices 6 to
                // 8.
                for (const auto& t : x->m_triangles)
                    r.get("triangles").m_ints.insert(r.get("triangles").m_ints.end(), {t.m_a, t.m_b, t.m_c});
                r.get("radius").m_reals[0] = x->m_radius;
            });
        if (auto* x = dynamic_cast<const hkpExtendedMeshShape*>(s)) {
            // Shape parts' children first: describing them adds records.
            std::vector<hkPackfileRecord> shapeParts;
            for (int p = 0; p < x->getNumShapesSubparts(); ++p) {
                const hkpExtendedMeshShape::ShapesSubpart& part = x->getShapesSubpartAt(p);
                hkPackfileRecord r(hkPackfileReflection::findClass("hkpStorageExtendedMeshShapeShapesSubpart"));
                // r is a local record and not yet part of the document, so shape(c) may add
                // records while r is being filled.
                for (const hkpShape* c : part.m_childShapes)
                    r.get("childShapes").m_objects.push_back(shape(c));
                putTransform(r.get("transform"), part.m_transform);
                shapeParts.push_back(std::move(r));
            }
            // Any extended mesh is written as the storage class, whatever its own class is,
            // because the record carries the vertices and indices themselves. On reading it comes
            // back as a mesh that owns its data.
            return record(s, "hkpStorageExtendedMeshShape", [&](R& r) {
                for (int p = 0; p < x->getNumTrianglesSubparts(); ++p) {
                    const hkpExtendedMeshShape::TrianglesSubpart& part = x->getTrianglesSubpartAt(p);
                    hkPackfileRecord& t = r.get("trianglesSubparts").m_structs.emplace_back(
                        hkPackfileReflection::findClass("hkpStorageExtendedMeshShapeTrianglesSubpart"));
                    hkArray<hkVector4> vertices;
                    // Vertices are asked of the mesh one at a time instead of copied as a block,
                    // so the record does not depend on the part's striding. An empty part gives an
                    // empty list.
                    for (int v = 0; v < part.m_numVertices; ++v)
                        x->getPartVertex(p, v, vertices.expandOne());
                    putVectors(t.get("vertices"), vertices);
                    // k counts corners: k = 7 is corner 1 of triangle 2, since 7 / 3 = 2 and 7 % 3
                    // = 1. getTriangleIndex gives plain integers whatever index width the part
                    // uses, and the file holds 32-bit ones.
                    for (int k = 0; k < 3 * part.m_numTriangleShapes; ++k)
                        t.get("indices").m_ints.push_back(x->getTriangleIndex(p, k / 3, k % 3));
                    t.get("flipAlternateTriangles").m_ints[0] = part.m_flipAlternateTriangles ? 1 : 0;
                    putVector(t.get("extrusion"), part.m_extrusion);
                }
                r.get("shapesSubparts").m_structs = std::move(shapeParts);
                r.get("radius").m_reals[0] = x->getRadius();
                r.get("numBitsForSubpartIndex").m_ints[0] = x->getNumBitsForSubpartIndex();
            });
        }
        if (auto* x = dynamic_cast<const hkpBvShape*>(s)) {
            // Both shapes are described before record() is called, as its fill must not add
            // records.
            const int bounds = shape(x->getBoundingVolumeShape());
            const int child = shape(x->getChildShape());
            return record(s, "hkpBvShape", [&](R& r) {
                r.get("boundingVolumeShape").m_objects[0] = bounds;
                r.get("childShape").m_objects[0] = child;
            });
        }
        // Only the collection is written. The code of the tree is not stored; Builder::shape
        // builds it again from the collection.
        if (auto* x = dynamic_cast<const hkpMoppBvTreeShape*>(s)) {
            const size_t i = remember(s, "hkpMoppBvTreeShape");
            const int child = shape(x->getShapeCollection());
            at(i).get("child").m_objects[0] = child;
            return static_cast<int>(i);
        }
        fail("a shape of type " + std::to_string(s->getType()) + " has no packfile form");
        return -1;
    }

    int constraint(const hkpConstraintInstance* c)
    {
        if (int i = known(c); i >= 0)
            return i;
        // Asked before the plain instance: everything below would accept a chain as well and would
        // lose its list of bodies. c, not chain, is the pointer remembered, as it is the one
        // known() looks up.
        if (auto* chain = dynamic_cast<const hkpConstraintChainInstance*>(c)) {
            const size_t i = remember(c, "hkpConstraintChainInstance");
            std::vector<int> bodies;
            for (const hkpEntity* e : chain->getChainedEntities()) {
                auto* b = dynamic_cast<const hkpRigidBody*>(e);
                // An entity that is no rigid body keeps its place as -1, so the positions of the
                // others along the chain do not shift.
                bodies.push_back(b ? body(b) : -1);
            }
            const int data = constraintData(chain->getData());
            at(i).get("chainedEntities").m_objects = bodies;
            at(i).get("data").m_objects[0] = data;
            if (c->getName())
                at(i).get("name").m_strings = {c->getName()};
            return static_cast<int>(i);
        }
        // The instance is remembered before its bodies and data, and all three indices are
        // collected before r is taken, because each of the calls may add records.
        const size_t i = remember(c, "hkpConstraintInstance");
        const int a = c->getRigidBodyA() ? body(c->getRigidBodyA()) : -1;
        // A constraint without a second body is valid and is written as -1; the Builder turns that
        // back into a null body.
        const int b = c->getRigidBodyB() ? body(c->getRigidBodyB()) : -1;
        const int data = constraintData(c->getData());
        hkPackfileRecord& r = at(i);
        r.get("entityA").m_objects[0] = a;
        r.get("entityB").m_objects[0] = b;
        r.get("data").m_objects[0] = data;
        if (c->getName())
            r.get("name").m_strings = {c->getName()};
        r.get("priority").m_ints[0] = c->getPriority();
        return static_cast<int>(i);
    }

    // All checks come before the record is added, so an action that cannot be written leaves no
    // empty record behind. The -1 it then returns goes into the system's list, and the message
    // makes the whole description fail.
    int action(const hkpAction* a)
    {
        if (int i = known(a); i >= 0)
            return i;
        auto* spring = dynamic_cast<const hkpSpringAction*>(a);
        if (!spring) {
            fail("an action of its own kind has no packfile form");
            return -1;
        }
        // Set to null first so that an entity the action does not fill in is seen as missing by
        // the check below.
        hkpEntity* entities[2] = {nullptr, nullptr};
        spring->getEntities(entities);
        auto* a0 = dynamic_cast<const hkpRigidBody*>(entities[0]);
        auto* a1 = dynamic_cast<const hkpRigidBody*>(entities[1]);
        if (!a0 || !a1) {
            fail("a spring action without two bodies has no packfile form");
            return -1;
        }
        // The bodies are described before the action is remembered, so that the reference r below
        // stays good while it is filled.
        const int bodies[2] = {body(a0), body(a1)};
        const size_t i = remember(a, "hkpSpringAction");
        hkPackfileRecord& r = at(i);
        r.get("entityA").m_objects[0] = bodies[0];
        r.get("entityB").m_objects[0] = bodies[1];
        putVector(r.get("positionAinA"), spring->getPositionAinA());
        putVector(r.get("positionBinB"), spring->getPositionBinB());
        r.get("restLength").m_reals[0] = spring->getRestLength();
        r.get("strength").m_reals[0] = spring->getStrength();
        r.get("damping").m_reals[0] = spring->getDamping();
        r.get("onCompression").m_ints[0] = spring->getOnCompression() ? 1 : 0;
        r.get("onExtension").m_ints[0] = spring->getOnExtension() ? 1 : 0;
        return static_cast<int>(i);
    }

    int motor(const hkpConstraintMotor* m)
    {
        // No motor is a normal state and not an error, so this returns -1 without a message.
        if (!m)
            return -1;
        if (int i = known(m); i >= 0)
            return i;
        const FieldClass<hkpConstraintMotor>* c = fieldClassOf(kMotorClasses, m);
        if (!c) {
            fail("a motor of type " + std::to_string(m->getType()) + " has no packfile form");
            return -1;
        }
        const size_t i = remember(m, c->m_name);
        putFields(at(i), c->m_fields(const_cast<hkpConstraintMotor&>(*m)));  // only read
        return static_cast<int>(i);
    }

    int constraintData(const hkpConstraintData* d)
    {
        if (int i = known(d); i >= 0)
            return i;
        // Sets several single reals of record i. It takes the index and looks the record up for
        // each value, so it can be called after other records have been added.
        const auto reals = [&](size_t i, std::initializer_list<std::pair<const char*, hkReal>> values) {
            for (const auto& [name, value] : values)
                at(i).get(name).m_reals[0] = value;
        };
        if (const FieldClass<hkpConstraintData>* joint = fieldClassOf(kJointClasses, d)) {
            // Motors first: describing them adds records.
            int motors[3] = {-1, -1, -1};
            hkRotation target;
            // A joint that is neither a limited hinge nor a ragdoll leaves all three slots at -1
            // and skips every motor step.
            if (auto* hinge = dynamic_cast<const hkpLimitedHingeConstraintData*>(d))
                motors[0] = motor(hinge->getMotor());
            if (auto* ragdoll = dynamic_cast<const hkpRagdollConstraintData*>(d)) {
                for (int k = 0; k < 3; ++k)
                    motors[k] = motor(ragdoll->getMotor(k));
                target = ragdoll->getTarget();
            }
            const size_t i = remember(d, joint->m_name);
            // The fields are only read here.
            putFields(at(i), joint->m_fields(const_cast<hkpConstraintData&>(*d)));
            if (dynamic_cast<const hkpLimitedHingeConstraintData*>(d))
                at(i).get("motor").m_objects[0] = motors[0];
            if (dynamic_cast<const hkpRagdollConstraintData*>(d)) {
                // The order matters: index 0 is the twist motor, 1 the plane motor and 2 the cone
                // motor. Builder::constraintData uses the same numbering, shifted by one.
                const char* names[] = {"twistMotor", "planeMotor", "coneMotor"};
                for (int k = 0; k < 3; ++k) {
                    at(i).get(names[k]).m_objects[0] = motors[k];
                    // Shares the loop with the motors because both count to three: column k of the
                    // target goes to reals 4k to 4k + 3.
                    putVector(at(i).get("target"), target.getColumn(k), 4u * size_t(k));
                }
            }
            return static_cast<int>(i);
        }
        if (auto* x = dynamic_cast<const hkpGenericConstraintData*>(d)) {
            const size_t i = remember(d, "hkpGenericConstraintData");
            // Holding r through the loops is fine here: the axes are added to lists inside this
            // record, and the document itself gets no new record in this branch.
            hkPackfileRecord& r = at(i);
            putVector(r.get("pivotA"), x->m_pivotA);
            putVector(r.get("pivotB"), x->m_pivotB);
            // An axis and its state live in two parallel lists and become one record, so the loop
            // ends with the shorter list: three axes with two states give two records.
            for (size_t k = 0; k < x->m_linearAxes.size() && k < x->m_linearStates.size(); ++k) {
                hkPackfileRecord& axis = r.get("linearAxes").m_structs.emplace_back(
                    hkPackfileReflection::findClass("hkpGenericConstraintDataLinearAxis"));
                putVector(axis.get("direction"), x->m_linearAxes[k].direction);
                axis.get("frame").m_ints[0] = x->m_linearAxes[k].frame;
                axis.get("id").m_ints[0] = x->m_linearAxes[k].id;
                putAxisState(axis, x->m_linearStates[k]);
            }
            for (int k = 0; k < 3; ++k) {
                putVector(r.get("angularBasisA"), x->m_angularBasisA.getColumn(k), 4u * size_t(k));
                putVector(r.get("angularBasisB"), x->m_angularBasisB.getColumn(k), 4u * size_t(k));
                // Exactly three angular axes are written, one for each basis column, and the
                // Builder refuses any other number.
                putAxisState(r.get("angularAxes").m_structs.emplace_back(
                                 hkPackfileReflection::findClass("hkpGenericConstraintDataAngularAxis")),
                             x->m_angularStates[k]);
            }
            r.get("coneAxis").m_ints[0] = x->m_coneAxis;
            r.get("twistAxis").m_ints[0] = x->m_twistAxis;
            r.get("twistPlaneAxis").m_ints[0] = x->m_twistPlaneAxis;
            reals(i, {{"coneAngle", x->m_coneAngle}, {"coneStrength", x->m_coneStrength}, {"twistMin", x->m_twistMin},
                      {"twistMax", x->m_twistMax}, {"twistStrength", x->m_twistStrength}});
            at(i).get("schemeEnded").m_ints[0] = x->m_schemeEnded ? 1 : 0;
            return static_cast<int>(i);
        }
        if (auto* x = dynamic_cast<const hkpBallSocketChainData*>(d)) {
            const size_t i = remember(d, "hkpBallSocketChainData");
            // The links are nested records inside this one and hold no object indices, so nothing
            // else needs describing while they are added.
            for (const auto& link : x->m_infos) {
                hkPackfileRecord& info = at(i).get("infos").m_structs.emplace_back(
                    hkPackfileReflection::findClass("hkpBallSocketChainDataConstraintInfo"));
                putVector(info.get("pivotInA"), link.m_pivotInA);
                putVector(info.get("pivotInB"), link.m_pivotInB);
            }
            reals(i, {{"tau", x->m_tau}, {"damping", x->m_damping}, {"cfm", x->m_cfm}, {"maxErrorDistance", x->m_maxErrorDistance}});
            return static_cast<int>(i);
        }
        if (auto* x = dynamic_cast<const hkpPoweredChainData*>(d)) {
            // Built in a local list because motor() adds records to the document. The chain's own
            // record is made after that, with the finished list moved in.
            std::vector<hkPackfileRecord> infos;
            for (const auto& link : x->m_infos) {
                hkPackfileRecord info(hkPackfileReflection::findClass("hkpPoweredChainDataConstraintInfo"));
                putVector(info.get("pivotInA"), link.m_pivotInA);
                putVector(info.get("pivotInB"), link.m_pivotInB);
                putVector(info.get("aTc"), link.m_aTc.m_vec);
                const char* names[] = {"motorX", "motorY", "motorZ"};
                for (int k = 0; k < 3; ++k)
                    info.get(names[k]).m_objects[0] = motor(link.m_motors[k]);
                infos.push_back(std::move(info));
            }
            const size_t i = remember(d, "hkpPoweredChainData");
            at(i).get("infos").m_structs = std::move(infos);
            reals(i, {{"tau", x->m_tau}, {"damping", x->m_damping}, {"cfmLinAdd", x->m_cfmLinAdd}, {"cfmAngAdd", x->m_cfmAngAdd}});
            return static_cast<int>(i);
        }
        if (auto* x = dynamic_cast<const hkpBreakableConstraintData*>(d)) {
            const size_t i = remember(d, "hkpBreakableConstraintData");
            // The wrapped data is an object of its own and may again be a wrapper. The outer
            // record is already remembered, so data that wraps itself would end the recursion at
            // known().
            const int wrapped = constraintData(x->getWrappedConstraintData());
            at(i).get("constraintData").m_objects[0] = wrapped;
            reals(i, {{"threshold", x->getThreshold()}});
            at(i).get("removeWhenBroken").m_ints[0] = x->getRemoveWhenBroken() ? 1 : 0;
            return static_cast<int>(i);
        }
        if (auto* x = dynamic_cast<const hkpMalleableConstraintData*>(d)) {
            const size_t i = remember(d, "hkpMalleableConstraintData");
            const int wrapped = constraintData(x->getWrappedConstraintData());
            at(i).get("constraintData").m_objects[0] = wrapped;
            reals(i, {{"strength", x->getStrength()}});
            return static_cast<int>(i);
        }
        // Null data also arrives here, since it passes none of the casts; it is reported as type
        // -1.
        fail("constraint data of type " + std::to_string(d ? d->getType() : -1) + " has no packfile form");
        return -1;
    }

    hkPackfileDocument& m_doc;
    // From the object's address to its record's index. It is what keeps shared objects single and
    // the walk finite.
    std::map<const void*, int> m_index;
    std::string m_error;
};

// ---------------------------------------------------------------- records to kit objects

class Builder {
public:
    // m_made and m_state run parallel to the document's objects. The document is only referred to
    // and must outlive the Builder. The strings go into a list owned by the caller, because the
    // made objects outlive the Builder too.
    Builder(const hkPackfileDocument& doc, std::deque<std::string>& names)
        : m_doc(doc), m_names(names), m_made(doc.m_objects.size(), nullptr), m_state(doc.m_objects.size(), 0)
    {
    }
    // Releases the Builder's own reference on each object it still holds, which cleans up after a
    // failed build. After release() the list is empty and nothing happens here.
    ~Builder()
    {
        for (hkReferencedObject* o : m_made)
            if (o)
                o->removeReference();
    }

    // Makes every object, including those no entry leads to, so one bad record anywhere makes the
    // file fail. It starts at 1, since object 0 is the root container and get() refuses to make
    // that one.
    bool all()
    {
        for (size_t i = 1; i < m_doc.m_objects.size(); ++i)
            if (!get(static_cast<int>(i)))
                return false;
        return true;
    }

    std::unique_ptr<hkRootLevelContainer> root()
    {
        auto root = std::make_unique<hkRootLevelContainer>();
        for (const hkPackfileRecord& e : m_doc.m_objects[0].get("namedVariants").m_structs) {
            const std::string name = e.get("name").m_strings.empty() ? std::string() : e.get("name").m_strings[0];
            const std::string cls = e.get("className").m_strings.empty() ? std::string() : e.get("className").m_strings[0];
            const int index = e.get("variant").m_objects[0];
            // Zero is refused along with negative indices: object 0 is the container itself, which
            // cannot be one of its own entries.
            if (index <= 0) {
                fail("entry \"" + name + "\" holds no object");
                return nullptr;
            }
            // The class an entry states is what readers cast the object to: it must be the object's own.
            if (!m_doc.m_objects[size_t(index)].m_class->isA(cls.c_str())) {
                fail("entry \"" + name + "\" says \"" + cls + "\" but holds a " + m_doc.m_objects[size_t(index)].m_class->m_name);
                return nullptr;
            }
            // After all() this merely looks up the object. The container is handed a pointer; the
            // Builder's own reference stays in m_made.
            hkReferencedObject* object = get(index);
            if (!object)
                return nullptr;
            root->add(name, cls, object);
        }
        return root;
    }

    // Hands the made objects over, one reference each.
    std::vector<hkReferencedObject*> release()
    {
        std::vector<hkReferencedObject*> out;
        out.swap(m_made);
        return out;
    }

    const std::string& error() const { return m_error; }

private:
    bool fail(const std::string& why)
    {
        if (m_error.empty())
            m_error = why;
        return false;
    }

    // Makes an object on first demand and returns the same one from then on, which is how shared
    // objects stay shared. The pointer is borrowed: the reference stays with m_made.
    hkReferencedObject* get(int index)
    {
        if (index < 0)
            return nullptr;
        const size_t i = size_t(index);
        // State 2 with a null object means an earlier attempt failed. The reason is already
        // recorded, so null is returned without a new message.
        if (m_state[i] == 2)
            return m_made[i];
        const hkPackfileRecord& r = m_doc.m_objects[i];
        // The object is still being made further up the call chain, so its members lead back to
        // it. Without this state the recursion would not end.
        if (m_state[i] == 1) {
            fail(std::string("a ") + r.m_class->m_name + " contains itself");
            return nullptr;
        }
        if (i == 0 || r.m_class->isA("hkRootLevelContainer")) {
            fail("a root-level container is held by another object");
            return nullptr;
        }
        // Checked before any constructor sees the values, so make() and its helpers can take the
        // record's own reals as finite and a body's rotation as one that can be normalised.
        if (const std::string fault = valueFault(r); !fault.empty()) {
            fail(fault);
            return nullptr;
        }
        // Counts only objects whose making is still in progress. With a limit of 200, the 200th
        // level is still made at a depth of 199 and the next is refused. Children that were made
        // earlier return above and add no depth.
        if (m_depth >= kMaxDepth) {
            fail("objects hold each other more than " + std::to_string(kMaxDepth) + " deep");
            return nullptr;
        }
        m_state[i] = 1;
        ++m_depth;
        hkReferencedObject* made = make(r);
        --m_depth;
        // Set after make() returns, whether or not it succeeded; m_made then tells the two cases
        // apart.
        m_state[i] = 2;
        m_made[i] = made;
        return made;
    }

    template <class T>
    T* child(const hkPackfileRecord& r, const char* member, size_t element = 0)
    {
        // An element past the end of the list is treated like a null index, so the caller needs no
        // separate check.
        const hkPackfileValue& v = r.get(member);
        const int index = element < v.m_objects.size() ? v.m_objects[element] : -1;
        if (index < 0) {
            fail(std::string(r.m_class->m_name) + "::" + member + " is null");
            return nullptr;
        }
        // Null either because the object could not be made or because it is of another type. In
        // the first case get() has left its reason and the message below is ignored; in the second
        // that message is the reason.
        T* object = dynamic_cast<T*>(get(index));
        if (!object)
            fail(std::string(r.m_class->m_name) + "::" + member + " cannot be made");
        return object;
    }

    const char* name(const hkPackfileRecord& r)
    {
        const hkPackfileValue& v = r.get("name");
        if (v.m_strings.empty())
            return nullptr;
        // The strings are kept in a deque because adding to its end leaves existing elements where
        // they are, so pointers returned earlier stay valid. In a vector a move could leave the
        // pointers to short strings dangling.
        m_names.push_back(v.m_strings[0]);
        return m_names.back().c_str();
    }

    static hkReal real(const hkPackfileRecord& r, const char* member) { return r.get(member).m_reals[0]; }
    static hkVector4 vec(const hkPackfileRecord& r, const char* member) { return vectorOf(r.get(member)); }

    // Checks all the reals of each member, so a vector fails if any of its four components is
    // negative. Negative zero passes, and NaN cannot occur since valueFault ran before.
    bool nonNegative(const hkPackfileRecord& r, std::initializer_list<const char*> members)
    {
        for (const char* m : members)
            for (float f : r.get(m).m_reals)
                if (f < 0.0f)
                    return fail(std::string(r.m_class->m_name) + "::" + m + " is negative");
        return true;
    }

    // Dispatches on the record's class and returns a new object with one reference, or null with a
    // message. Children come from child() and belong to m_made; on failure only the object begun
    // here is released.
    hkReferencedObject* make(const hkPackfileRecord& r)
    {
        const std::string cls = r.m_class->m_name;
        if (cls == "hkpPhysicsData") {
            auto* d = new hkpPhysicsData;
            for (size_t k = 0; k < r.get("systems").m_objects.size(); ++k) {
                auto* s = child<hkpPhysicsSystem>(r, "systems", k);
                if (!s) {
                    // Only the half-filled data is released. The systems already added are still
                    // held by m_made and are released by the destructor.
                    d->removeReference();
                    return nullptr;
                }
                d->addPhysicsSystem(s);
            }
            return d;
        }
        if (cls == "hkpPhysicsSystem") {
            auto* s = new hkpPhysicsSystem;
            // Stops all three loops at the first member that cannot be made, so that the cleanup
            // stands in a single place.
            bool ok = true;
            for (size_t k = 0; ok && k < r.get("rigidBodies").m_objects.size(); ++k)
                if (auto* b = child<hkpRigidBody>(r, "rigidBodies", k))
                    s->addRigidBody(b);
                else
                    ok = false;
            for (size_t k = 0; ok && k < r.get("constraints").m_objects.size(); ++k)
                if (auto* c = child<hkpConstraintInstance>(r, "constraints", k))
                    s->addConstraint(c);
                else
                    ok = false;
            for (size_t k = 0; ok && k < r.get("actions").m_objects.size(); ++k)
                if (auto* a = child<hkpAction>(r, "actions", k))
                    s->addAction(a);
                else
                    ok = false;
            if (!ok) {
                s->removeReference();
                return nullptr;
            }
            if (const char* n = name(r))
                s->setName(n);
            // The step through the unsigned 32-bit type prevents sign extension: a stored -1
            // becomes 4294967295, where a direct conversion to a 64-bit type would set the upper
            // bits as well. The file keeps the low 32 bits of the value.
            s->setUserData(static_cast<hkUlong>(static_cast<hkUint32>(r.get("userData").m_ints[0])));
            s->setActive(r.get("active").m_ints[0] != 0);
            return s;
        }
        if (cls == "hkpRigidBody")
            return body(r);
        // Asks isA, so all shape classes go to shape(), which refuses the ones it has no case for.
        if (r.m_class->isA("hkpShape"))
            return shape(r, cls);
        if (const FieldClass<hkpConstraintMotor>* motor = fieldClassNamed(kMotorClasses, cls)) {
            // The motor is made with its defaults, and every bound field is then overwritten from
            // the record.
            hkpConstraintMotor* m = motor->m_make();
            takeFields(r, motor->m_fields(*m));
            return m;
        }
        if (cls == "hkpSpringAction") {
            // Both bodies, or the spring does nothing.
            auto* a = child<hkpRigidBody>(r, "entityA");
            // The second body is not looked up when the first has failed; the first failure is the
            // one to report.
            auto* b = a ? child<hkpRigidBody>(r, "entityB") : nullptr;
            if (!b || !nonNegative(r, {"restLength", "strength", "damping"}))
                return nullptr;
            auto* spring = new hkpSpringAction(a, b);
            spring->setPositionsInBodySpace(vec(r, "positionAinA"), vec(r, "positionBinB"));
            spring->setRestLength(real(r, "restLength"));
            spring->setStrength(real(r, "strength"));
            spring->setDamping(real(r, "damping"));
            spring->setOnCompression(r.get("onCompression").m_ints[0] != 0);
            spring->setOnExtension(r.get("onExtension").m_ints[0] != 0);
            return spring;
        }
        if (cls == "hkpConstraintChainInstance") {
            auto* data = child<hkpConstraintChainData>(r, "data");
            if (!data)
                return nullptr;
            const size_t n = r.get("chainedEntities").m_objects.size();
            // A chain of n links joins n + 1 bodies: 3 links need 4. The count is checked before
            // anything is made, because the links come from the data object and the bodies from
            // this record.
            if (n != size_t(data->getNumLinks()) + 1) {
                fail("a chain of " + std::to_string(data->getNumLinks()) + " links holds " + std::to_string(n) + " bodies");
                return nullptr;
            }
            // All bodies are collected before the chain is created, so a body that fails leaves no
            // half-built chain to release.
            std::vector<hkpRigidBody*> bodies;
            for (size_t k = 0; k < n; ++k) {
                auto* b = child<hkpRigidBody>(r, "chainedEntities", k);
                if (!b)
                    return nullptr;
                bodies.push_back(b);
            }
            auto* chain = new hkpConstraintChainInstance(data);
            for (hkpRigidBody* b : bodies)
                chain->addEntity(b);
            chain->setName(name(r));
            return chain;
        }
        if (cls == "hkpConstraintInstance") {
            auto* a = child<hkpRigidBody>(r, "entityA");
            auto* data = a ? child<hkpConstraintData>(r, "data") : nullptr;
            if (!a || !data)
                return nullptr;
            // The second body is optional, so it is fetched with get() and not with child(), which
            // would report the null index as an error.
            const int bIndex = r.get("entityB").m_objects[0];
            auto* b = bIndex < 0 ? nullptr : dynamic_cast<hkpRigidBody*>(get(bIndex));
            if (bIndex >= 0 && !b)
                return nullptr;
            const int priority = r.get("priority").m_ints[0];
            auto* c = new hkpConstraintInstance(a, b, data, static_cast<hkpConstraintInstance::ConstraintPriority>(priority));
            c->setName(name(r));
            return c;
        }
        return constraintData(r, cls);
    }

    hkReferencedObject* body(const hkPackfileRecord& r)
    {
        // A body must have a shape; a null index fails in child(). The signs of the values are
        // checked before the info is filled.
        auto* shape = child<hkpShape>(r, "shape");
        if (!shape || !nonNegative(r, {"mass", "friction", "restitution", "maxLinearVelocity", "maxAngularVelocity"}))
            return nullptr;
        hkpRigidBodyCinfo info;
        info.m_shape = shape;
        info.m_collisionFilterInfo = static_cast<hkUint32>(r.get("collisionFilterInfo").m_ints[0]);
        info.m_position = vec(r, "position");
        const hkVector4 q = vec(r, "rotation");
        // The length was accepted by valueFault before make() was called, so the quaternion can be
        // normalised.
        info.m_rotation = hkQuaternion(q(0), q(1), q(2), q(3));
        info.m_linearVelocity = vec(r, "linearVelocity");
        info.m_angularVelocity = vec(r, "angularVelocity");
        for (int c = 0; c < 3; ++c)
            info.m_inertiaTensor.getColumn(c) = vectorOf(r.get("inertiaTensor"), 4u * size_t(c));
        info.m_centerOfMass = vec(r, "centerOfMass");
        info.m_mass = real(r, "mass");
        info.m_linearDamping = real(r, "linearDamping");
        info.m_angularDamping = real(r, "angularDamping");
        info.m_friction = real(r, "friction");
        info.m_restitution = real(r, "restitution");
        info.m_maxLinearVelocity = real(r, "maxLinearVelocity");
        info.m_maxAngularVelocity = real(r, "maxAngularVelocity");
        info.m_allowedPenetrationDepth = real(r, "allowedPenetrationDepth");
        info.m_motionType = static_cast<hkpMotion::MotionType>(r.get("motionType").m_ints[0]);
        info.m_qualityType = static_cast<hkpCollidableQualityType>(r.get("qualityType").m_ints[0]);
        info.m_deactivatorType = static_cast<hkpDeactivatorType>(r.get("deactivatorType").m_ints[0]);
        auto* b = new hkpRigidBody(info);
        b->setName(name(r));
        return b;
    }

    hkReferencedObject* shape(const hkPackfileRecord& r, const std::string& cls)
    {
        // One check for all shape classes. findMember is asked first because most classes have
        // only some of these members.
        for (const char* m : {"radius", "cylinderRadius", "halfExtents", "aabbHalfExtents"})
            if (r.m_class->findMember(m) >= 0 && !nonNegative(r, {m}))
                return nullptr;
        if (cls == "hkpSphereShape")
            return new hkpSphereShape(real(r, "radius"));
        if (cls == "hkpBoxShape")
            return new hkpBoxShape(vec(r, "halfExtents"), real(r, "radius"));
        if (cls == "hkpCapsuleShape")
            return new hkpCapsuleShape(vec(r, "vertexA"), vec(r, "vertexB"), real(r, "radius"));
        if (cls == "hkpCylinderShape")
            return new hkpCylinderShape(vec(r, "vertexA"), vec(r, "vertexB"), real(r, "cylinderRadius"), real(r, "radius"));
        if (cls == "hkpConvexVerticesShape") {
            const hkArray<hkVector4> vertices = vectorsOf(r.get("vertices"));
            // Must come before the next step, which takes the address of the first vertex.
            if (vertices.isEmpty()) {
                fail("a convex vertices shape has no vertices");
                return nullptr;
            }
            // The vertices are described by a pointer, a count and a stride of 16 bytes, which is
            // four 4-byte floats. The pointer leads into the local array, so that array has to
            // live until the constructor has run.
            const hkStridedVertices strided{vertices[0].m_quad, vertices.getSize(), 16};
            return new hkpConvexVerticesShape(strided, vectorsOf(r.get("planeEquations")), real(r, "radius"));
        }
        if (cls == "hkpPlaneShape")
            return new hkpPlaneShape(vec(r, "plane"), vec(r, "aabbCenter"), vec(r, "aabbHalfExtents"));
        if (cls == "hkpConvexTranslateShape" || cls == "hkpConvexTransformShape") {
            // Asks for a convex child, so a placement around a mesh or a list that is not convex
            // is refused here instead of reaching the constructor.
            auto* c = child<hkpConvexShape>(r, "childShape");
            if (!c)
                return nullptr;
            if (cls == "hkpConvexTranslateShape")
                return new hkpConvexTranslateShape(c, vec(r, "translation"));
            return new hkpConvexTransformShape(c, transformOf(r.get("transform")));
        }
        if (cls == "hkpTransformShape") {
            auto* c = child<hkpShape>(r, "childShape");
            return c ? new hkpTransformShape(c, transformOf(r.get("transform"))) : nullptr;
        }
        if (cls == "hkpListShape" || cls == "hkpConvexListShape") {
            const size_t n = r.get("childShapes").m_objects.size();
            // Refused before the children are made, so an empty list does not reach either
            // constructor.
            if (n == 0) {
                fail("a list shape has no children");
                return nullptr;
            }
            std::vector<const hkpShape*> children;
            std::vector<const hkpConvexShape*> convex;
            for (size_t k = 0; k < n; ++k) {
                auto* c = child<hkpShape>(r, "childShapes", k);
                if (!c)
                    return nullptr;
                children.push_back(c);
                convex.push_back(dynamic_cast<const hkpConvexShape*>(c));
            }
            if (cls == "hkpConvexListShape")
                return new hkpConvexListShape(convex.data(), static_cast<int>(n));
            return new hkpListShape(children.data(), static_cast<int>(n));
        }
        if (cls == "hkpSimpleMeshShape") {
            const hkArray<hkVector4> vertices = vectorsOf(r.get("vertices"));
            const std::vector<hkInt32>& indices = r.get("triangles").m_ints;
            // The loop that builds the triangles reads indices k to k + 2, which stays in range
            // only when the count is a multiple of three.
            if (indices.size() % 3) {
                fail("a simple mesh's triangle indices are not whole triples");
                return nullptr;
            }
            // Valid indices run from 0 to the vertex count less one: with 4 vertices, 3 passes and
            // 4 is refused. The check comes before the mesh is created, so there is nothing to
            // release.
            for (hkInt32 index : indices)
                if (index < 0 || index >= vertices.getSize()) {
                    fail("a simple mesh's triangle names vertex " + std::to_string(index) + " of "
                         + std::to_string(vertices.getSize()));
                    return nullptr;
                }
            auto* mesh = new hkpSimpleMeshShape(real(r, "radius"));
            mesh->m_vertices = vertices;
            for (size_t k = 0; k < indices.size(); k += 3)
                mesh->m_triangles.pushBack({indices[k], indices[k + 1], indices[k + 2]});
            return mesh;
        }
        if (cls == "hkpStorageExtendedMeshShape")
            return extendedMesh(r);
        if (cls == "hkpBvShape") {
            auto* bounds = child<hkpShape>(r, "boundingVolumeShape");
            auto* c = bounds ? child<hkpShape>(r, "childShape") : nullptr;
            return c ? new hkpBvShape(bounds, c) : nullptr;
        }
        if (cls == "hkpMoppBvTreeShape") {
            auto* collection = child<hkpShapeCollection>(r, "child");
            if (!collection)
                return nullptr;
            // The record holds no code for the tree, so it is built from the collection with
            // default settings each time a file is read. For large meshes this adds to the loading
            // time.
            hkpMoppCode* code = hkpMoppUtility::buildCode(collection, hkpMoppCompilerInput());
            auto* tree = new hkpMoppBvTreeShape(collection, code);
            // buildCode hands its result over with a reference. It is dropped only after the tree
            // has been given the code, as dropping it earlier could destroy the code first. No
            // code at all is allowed for.
            if (code)
                code->removeReference();
            return tree;
        }
        fail("class \"" + cls + "\" cannot be made");
        return nullptr;
    }

    // Every part's indices must name its own vertices; the mesh keeps its own copy of both.
    hkReferencedObject* extendedMesh(const hkPackfileRecord& r)
    {
        const int bits = r.get("numBitsForSubpartIndex").m_ints[0];
        if (bits < 1 || bits > 31) {
            fail("an extended mesh has " + std::to_string(bits) + " bits for its part index");
            return nullptr;
        }
        std::vector<hkpExtendedMeshShape::ShapesSubpart> shapeParts;
        for (const hkPackfileRecord& part : r.get("shapesSubparts").m_structs) {
            // The reference into the list stays good because child() adds nothing to shapeParts
            // while the part is being filled.
            hkpExtendedMeshShape::ShapesSubpart& made = shapeParts.emplace_back();
            for (size_t k = 0; k < part.get("childShapes").m_objects.size(); ++k) {
                auto* c = child<hkpConvexShape>(part, "childShapes", k);
                if (!c)
                    return nullptr;
                made.m_childShapes.pushBack(c);
            }
            made.m_transform = transformOf(part.get("transform"));
        }
        // A first pass that only checks. It runs before the mesh exists, so a bad index returns at
        // once, and the second pass can add the parts without looking back.
        for (const hkPackfileRecord& part : r.get("trianglesSubparts").m_structs) {
            const size_t vertices = part.get("vertices").m_reals.size() / 4;
            const std::vector<hkInt32>& indices = part.get("indices").m_ints;
            if (indices.size() % 3) {
                fail("an extended mesh part's indices are not whole triples");
                return nullptr;
            }
            for (hkInt32 index : indices)
                if (index < 0 || size_t(index) >= vertices) {
                    fail("an extended mesh part names vertex " + std::to_string(index) + " of " + std::to_string(vertices));
                    return nullptr;
                }
        }
        auto* mesh = new hkpStorageExtendedMeshShape(real(r, "radius"), bits);
        for (const hkPackfileRecord& part : r.get("trianglesSubparts").m_structs) {
            hkpExtendedMeshShape::TrianglesSubpart made;
            // The part describes the record's own arrays. Each vertex is 4 floats or 16 bytes, and
            // each triangle 3 indices of 4 bytes or 12. A part with 32 reals and 36 indices
            // therefore has 8 vertices and 12 triangles.
            made.m_vertexBase = part.get("vertices").m_reals.data();
            made.m_vertexStriding = 16;
            made.m_numVertices = static_cast<int>(part.get("vertices").m_reals.size() / 4);
            made.m_indexBase = part.get("indices").m_ints.data();
            made.m_stridingType = hkpExtendedMeshShape::INDICES_INT32;
            made.m_indexStriding = 12;
            made.m_numTriangleShapes = static_cast<int>(part.get("indices").m_ints.size() / 3);
            made.m_flipAlternateTriangles = part.get("flipAlternateTriangles").m_ints[0] != 0;
            made.m_extrusion = vec(part, "extrusion");
            mesh->addTrianglesSubpart(made);  // copied: the record's arrays are not kept
        }
        // The triangle parts go in first and the shape parts after them, each kind in the order of
        // the record, so the part numbers match those that were described.
        for (const auto& part : shapeParts)
            mesh->addShapesSubpart(part);
        return mesh;
    }

    hkReferencedObject* constraintData(const hkPackfileRecord& r, const std::string& cls)
    {
        if (const FieldClass<hkpConstraintData>* joint = fieldClassNamed(kJointClasses, cls)) {
            // Motors first, so a failure leaves nothing half made.
            const char* motorNames[] = {"motor", "twistMotor", "planeMotor", "coneMotor"};
            hkpConstraintMotor* motors[4] = {nullptr, nullptr, nullptr, nullptr};
            // A motor is optional: the slot stays null when the class has no such member or the
            // index is -1. Only a motor that is named but cannot be made ends the build.
            for (int k = 0; k < 4; ++k)
                if (r.m_class->findMember(motorNames[k]) >= 0 && r.get(motorNames[k]).m_objects[0] >= 0
                    && !(motors[k] = child<hkpConstraintMotor>(r, motorNames[k])))
                    return nullptr;
            hkpConstraintData* d = joint->m_make();
            takeFields(r, joint->m_fields(*d));
            // Slot 0 is the hinge's single motor, and slots 1 to 3 are the ragdoll's twist, plane
            // and cone motors. That is why the loop below passes motors[k + 1] for motor k.
            if (auto* hinge = dynamic_cast<hkpLimitedHingeConstraintData*>(d))
                hinge->setMotor(motors[0]);
            if (auto* ragdoll = dynamic_cast<hkpRagdollConstraintData*>(d)) {
                hkRotation target;
                for (int k = 0; k < 3; ++k) {
                    target.getColumn(k) = vectorOf(r.get("target"), 4u * size_t(k));
                    ragdoll->setMotor(k, motors[k + 1]);
                }
                ragdoll->setTarget(target);
            }
            return d;
        }
        if (cls == "hkpGenericConstraintData") {
            // Axis numbers index the angular bases: -1 (none) to 2.
            for (const char* member : {"coneAxis", "twistAxis", "twistPlaneAxis"})
                if (r.get(member).m_ints[0] < -1 || r.get(member).m_ints[0] > 2) {
                    fail(std::string("hkpGenericConstraintData::") + member + " names axis " + std::to_string(r.get(member).m_ints[0]));
                    return nullptr;
                }
            const auto& angular = r.get("angularAxes").m_structs;
            // The loop below reads three angular axes by index, so the count must be exact.
            if (angular.size() != 3) {
                fail("a generic constraint has " + std::to_string(angular.size()) + " angular axes, not 3");
                return nullptr;
            }
            auto* d = new hkpGenericConstraintData;
            d->m_pivotA = vec(r, "pivotA");
            d->m_pivotB = vec(r, "pivotB");
            for (const hkPackfileRecord& axis : r.get("linearAxes").m_structs) {
                const int frame = axis.get("frame").m_ints[0];
                // The number is turned into an enumerator further down, so it is checked first.
                // The data object exists by now and has to be released before returning.
                if (frame < 0 || frame > 2) {
                    d->removeReference();
                    fail("a generic constraint's linear axis has frame " + std::to_string(frame));
                    return nullptr;
                }
                // Axis and state are added in the same step, which keeps the two lists equally
                // long and aligned by index.
                d->m_linearAxes.push_back({vec(axis, "direction"), static_cast<hkpGenericConstraintData::Frame>(frame),
                                           axis.get("id").m_ints[0]});
                d->m_linearStates.push_back(axisStateOf(axis));
            }
            for (int k = 0; k < 3; ++k) {
                d->m_angularBasisA.getColumn(k) = vectorOf(r.get("angularBasisA"), 4u * size_t(k));
                d->m_angularBasisB.getColumn(k) = vectorOf(r.get("angularBasisB"), 4u * size_t(k));
                d->m_angularStates[k] = axisStateOf(angular[size_t(k)]);
            }
            d->m_coneAxis = r.get("coneAxis").m_ints[0];
            d->m_coneAngle = real(r, "coneAngle");
            d->m_coneStrength = real(r, "coneStrength");
            d->m_twistAxis = r.get("twistAxis").m_ints[0];
            d->m_twistPlaneAxis = r.get("twistPlaneAxis").m_ints[0];
            d->m_twistMin = real(r, "twistMin");
            d->m_twistMax = real(r, "twistMax");
            d->m_twistStrength = real(r, "twistStrength");
            d->m_schemeEnded = r.get("schemeEnded").m_ints[0] != 0;
            return d;
        }
        if (cls == "hkpBallSocketChainData") {
            auto* d = new hkpBallSocketChainData;
            // The number of links is not restricted here. It is compared with the number of bodies
            // when the chain instance that uses this data is made.
            for (const hkPackfileRecord& link : r.get("infos").m_structs)
                d->addConstraintInfoInBodySpace(vec(link, "pivotInA"), vec(link, "pivotInB"));
            d->m_tau = real(r, "tau");
            d->m_damping = real(r, "damping");
            d->m_cfm = real(r, "cfm");
            d->m_maxErrorDistance = real(r, "maxErrorDistance");
            return d;
        }
        if (cls == "hkpPoweredChainData") {
            auto* d = new hkpPoweredChainData;
            for (const hkPackfileRecord& link : r.get("infos").m_structs) {
                hkpConstraintMotor* motors[3];
                // All three motors are required for each link, unlike those of the hinge and the
                // ragdoll: child() treats a null index as a failure.
                for (int k = 0; k < 3; ++k)
                    if (!(motors[k] = child<hkpConstraintMotor>(link, k == 0 ? "motorX" : k == 1 ? "motorY" : "motorZ"))) {
                        d->removeReference();
                        return nullptr;
                    }
                const hkVector4 q = vec(link, "aTc");
                // valueFault checks the length of a body's rotation alone, so that of a link's
                // quaternion is checked here, before it is passed on as a rotation.
                if (!normalisable(q)) {
                    d->removeReference();
                    fail("a generic constraint's aTc is no rotation: its length is zero or overflows");
                    return nullptr;
                }
                d->addConstraintInfoInBodySpace(vec(link, "pivotInA"), vec(link, "pivotInB"), hkQuaternion(q(0), q(1), q(2), q(3)),
                                                motors[0], motors[1], motors[2]);
            }
            d->m_tau = real(r, "tau");
            d->m_damping = real(r, "damping");
            d->m_cfmLinAdd = real(r, "cfmLinAdd");
            d->m_cfmAngAdd = real(r, "cfmAngAdd");
            return d;
        }
        if (cls == "hkpBreakableConstraintData" || cls == "hkpMalleableConstraintData") {
            // The wrapped data is made before the wrapper, so a failure leaves nothing to release.
            auto* wrapped = child<hkpConstraintData>(r, "constraintData");
            if (!wrapped)
                return nullptr;
            if (cls == "hkpMalleableConstraintData") {
                auto* d = new hkpMalleableConstraintData(wrapped);
                d->setStrength(real(r, "strength"));
                return d;
            }
            auto* d = new hkpBreakableConstraintData(wrapped);
            d->setThreshold(real(r, "threshold"));
            d->setRemoveWhenBroken(r.get("removeWhenBroken").m_ints[0] != 0);
            return d;
        }
        // The end of the chain that begins in make(): a class that none of the earlier tests took
        // arrives here and is refused by name.
        fail("class \"" + cls + "\" cannot be made");
        return nullptr;
    }

    const hkPackfileDocument& m_doc;
    std::deque<std::string>& m_names;
    // One reference per object, null where an object is not made or has failed. Handed over by
    // release() or dropped by the destructor.
    std::vector<hkReferencedObject*> m_made;
    std::vector<int> m_state;  // 0 not made, 1 being made, 2 made (or failed)
    // Objects are made depth first; a file of deeply nested shapes must not exhaust the stack.
    static constexpr int kMaxDepth = 200;
    // The number of make() calls in progress; it is back at 0 whenever all() moves on to the next
    // object.
    int m_depth = 0;
    std::string m_error;
};

} // namespace

// ---------------------------------------------------------------- packfile data

hkPackfileData::hkPackfileData() = default;

hkPackfileData::~hkPackfileData()
{
    // The container is dropped before the objects its entries point to. The strings in m_names are
    // a member and are destroyed after this body has run, so they outlast the references released
    // here.
    m_contents.reset();
    // Later objects hold references on earlier ones only through their own members.
    for (auto it = m_objects.rbegin(); it != m_objects.rend(); ++it)
        if (*it)
            (*it)->removeReference();
}

hkPackfileData* hkPackfileData::build(const hkPackfileDocument& doc, std::string* message)
{
    // The check comes first because the Builder reads members and follows indices without testing
    // them against the document.
    if (!doc.check(message))
        return nullptr;
    auto* data = new hkPackfileData;
    // The data is created before anything is built, since the names of the objects are stored in
    // it.
    Builder builder(doc, data->m_names);
    // All objects are made before the container, so root() finds each of them ready. A null root
    // covers failures in either step, and the Builder holds the reason.
    std::unique_ptr<hkRootLevelContainer> root = builder.all() ? builder.root() : nullptr;
    if (!root) {
        setMessage(message, builder.error());
        data->removeReference();
        return nullptr;
    }
    data->m_contents = std::move(root);
    // From here on the data owns the references, and the Builder's destructor finds an empty list.
    // The caller receives the data with one reference.
    data->m_objects = builder.release();
    return data;
}

// ---------------------------------------------------------------- streams

hkIstream::hkIstream(const char* fileName)
    : m_stream(std::make_unique<std::ifstream>(fileName ? fileName : "", std::ios::binary))
{
}

// The bytes are copied into the stream, so the caller's buffer is not needed afterwards. Null data
// or a size that is not positive gives an empty stream.
hkIstream::hkIstream(const void* data, int size)
    : m_stream(std::make_unique<std::istringstream>(
          data && size > 0 ? std::string(static_cast<const char*>(data), static_cast<size_t>(size)) : std::string(),
          std::ios::binary))
{
}

bool hkIstream::isOk() const
{
    // A file stream must also be open. A stream over memory has no such state, so good() alone
    // decides for it.
    if (auto* file = dynamic_cast<std::ifstream*>(m_stream.get()))
        return file->is_open() && file->good();
    return m_stream->good();
}

// Opening truncates: an existing file of that name is emptied at once, before a writer has checked
// whether its contents can be written at all.
hkOstream::hkOstream(const char* fileName) : m_stream(fileName ? fileName : "", std::ios::binary | std::ios::trunc) {}

bool hkOstream::isOk() const { return m_stream.is_open() && m_stream.good(); }

// ---------------------------------------------------------------- readers

hkPackfileReader::~hkPackfileReader()
{
    if (m_data)
        m_data->removeReference();
}

// The only class that can be asked for is the root-level container. The pointer is borrowed from
// the loaded data, so it must not be used after the reader loads another file or is destroyed,
// unless the caller holds its own reference on the data.
void* hkPackfileReader::getContents(const char* className) const
{
    if (!m_data || !className || std::strcmp(className, "hkRootLevelContainer") != 0)
        return nullptr;
    return m_data->getContents();
}

// Puts the file name in front of the reason and returns failure, so a caller can store the message
// and return in one statement.
hkResult hkPackfileReader::failed(const char* fileName, const std::string& why)
{
    m_message = std::string("packfile \"") + (fileName ? fileName : "(unnamed)") + "\": " + why;
    return HK_FAILURE;
}

// Shared last step of both readers. It takes over the reference from build(), and the earlier data
// must already have been released, or that reference would be lost here.
hkResult hkPackfileReader::finish(const hkPackfileDocument& doc, const char* fileName)
{
    std::string why;
    hkPackfileData* data = hkPackfileData::build(doc, &why);
    if (!data)
        return failed(fileName, why);
    m_data = data;
    m_message.clear();
    return HK_SUCCESS;
}

hkResult hkBinaryPackfileReader::loadEntireFile(std::istream& in, const char* fileName)
{
    // The data of an earlier load is released before reading starts, so after a failed load the
    // reader holds nothing instead of the previous file's objects.
    if (m_data) {
        m_data->removeReference();
        m_data = nullptr;
    }
    // The container has to know the class names before it reads, so they are filled in first.
    hkPackfileContainer container;
    for (const hkPackfileClassInfo* c : hkPackfileReflection::getClasses())
        container.m_knownClassNames.push_back(c->m_name);
    // The container writes its message itself and is given the file name for it, so failed() is
    // not used here.
    if (!container.read(in, fileName, &m_message))
        return HK_FAILURE;
    hkPackfileDocument doc;
    std::string why;
    if (!doc.fromBinary(container, &why))
        return failed(fileName, why);
    return finish(doc, fileName);
}

hkResult hkBinaryPackfileReader::loadEntireFileInplace(const void* data, int size, const char* fileName)
{
    // Reads from a copy held by the stream. The caller's buffer is left unchanged and may be freed
    // after the call.
    hkIstream stream(data, size);
    return loadEntireFile(stream.getStreamReader(), fileName);
}

hkResult hkXmlPackfileReader::loadEntireFile(std::istream& in, const char* fileName)
{
    if (m_data) {
        m_data->removeReference();
        m_data = nullptr;
    }
    // The same path as in the binary reader with another first stage: text to XML packfile, to
    // document, to kit objects. From finish() on the two do not differ.
    hkXmlPackfile file;
    if (!file.read(in, fileName, &m_message))
        return HK_FAILURE;
    hkPackfileDocument doc;
    std::string why;
    if (!doc.fromXml(file, &why))
        return failed(fileName, why);
    return finish(doc, fileName);
}

// ---------------------------------------------------------------- writers

void hkPackfileWriter::setContents(const void* object, const hkClass& cls)
{
    // Only the two addresses are kept. The object and its class must stay alive until save() has
    // run.
    m_contents = object;
    m_class = &cls;
}

// Fills the document from the container, or clears it and returns false, so a caller never sees a
// half-described one.
bool hkPackfileWriter::describe(const hkRootLevelContainer& root, hkPackfileDocument& out, std::string* message)
{
    Describer describer(out);
    if (!describer.root(root)) {
        setMessage(message, describer.error());
        out.m_objects.clear();
        return false;
    }
    // Runs over all records after the description is complete, using the reader's own test of
    // values, so that such a fault appears when the file is saved and not when it is loaded.
    for (const hkPackfileRecord& r : out.m_objects)
        if (const std::string fault = valueFault(r); !fault.empty()) {
            setMessage(message, "not written, since the reader would refuse it: " + fault);
            out.m_objects.clear();
            return false;
        }
    return true;
}

bool hkPackfileWriter::document(hkPackfileDocument& out)
{
    // The contents are an untyped pointer, so the class given with them is the only evidence of
    // what they are. The cast below is valid only if that class is the true one.
    if (!m_contents || !m_class || std::strcmp(m_class->getName(), "hkRootLevelContainer") != 0) {
        m_message = "the contents to write are not a root-level container";
        return false;
    }
    return describe(*static_cast<const hkRootLevelContainer*>(m_contents), out, &m_message);
}

hkResult hkBinaryPackfileWriter::save(std::ostream& out, const Options& options)
{
    hkPackfileDocument doc;
    hkPackfileContainer container;
    // The steps run in order and stop at the first that fails, each having put its reason in
    // m_message. Nothing has been written to the stream at this point.
    if (!document(doc) || !doc.toBinary(container, options.m_layout, &m_message))
        return HK_FAILURE;
    // The tag and the version belong to the file and not to the objects, so they are set on the
    // container itself and must be in place before write().
    container.m_userTag = options.m_userTag;
    container.m_contentsVersion = options.m_contentsVersion;
    return container.write(out, &m_message) ? HK_SUCCESS : HK_FAILURE;
}

hkResult hkXmlPackfileWriter::save(std::ostream& out, const Options& options)
{
    hkPackfileDocument doc;
    hkXmlPackfile file;
    if (!document(doc) || !doc.toXml(file, &m_message))
        return HK_FAILURE;
    // Of the options only the contents version is used for XML; layout and user tag play no part
    // here.
    file.m_contentsVersion = options.m_contentsVersion;
    return file.write(out, &m_message) ? HK_SUCCESS : HK_FAILURE;
}

// ---------------------------------------------------------------- versions

hkVersionRegistry& hkVersionRegistry::getInstance()
{
    // Created on the first call and shared by all callers; the language guarantees that this
    // happens once even if threads arrive together.
    static hkVersionRegistry registry;
    return registry;
}

hkResult hkVersionUtil::updateToCurrentVersion(hkPackfileReader& reader, hkVersionRegistry&)
{
    // The loaded objects are not changed here. The result only tells whether the reader holds
    // data, so it has to be called after a successful load.
    return reader.getPackfileData() ? HK_SUCCESS : HK_FAILURE;
}
