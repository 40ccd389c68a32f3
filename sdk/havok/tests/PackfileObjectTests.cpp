// Physics packfiles as kit objects: a room of a floor, a ball and a door on a
// hinge written in binary and XML and read back, clones of loaded systems,
// and damaged files that make no objects.
#include "hkPackfileReflection.h"
#include "hkPackfileSerialize.h"
#include "hkXmlPackfile.h"
#include "hkpConstraintInstance.h"
#include "hkpGenericConstraintData.h"
#include "hkpSpringAction.h"
#include "hkpJointConstraints.h"
#include "hkpShapeUtilities.h"
#include "hkpWorld.h"

#include "KitTestWorld.h"
#include "PackfileTestStreams.h"
#include "tests/support/Mutator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <sstream>
#include <vector>

namespace {

// The floor, a ball and a door on a limited hinge, in one system of one
// physics data, under a root-level container.
struct Room {
    // The container keeps the data alive, the data its system, and the system its bodies and
    // hinge. The raw pointers below own nothing once the constructor has run, so they are good
    // just as long as this Room is.
    hkRootLevelContainer root;
    hkpPhysicsData* data = new hkpPhysicsData;
    hkpRigidBody* floor = nullptr;
    hkpRigidBody* ball = nullptr;
    hkpRigidBody* door = nullptr;
    hkpConstraintInstance* hinge = nullptr;

    // The order of adding is part of what the tests rely on: the system lists floor, ball and door
    // as bodies 0, 1 and 2. The numbered bodies, the XML ids and the lookups by occurrence below
    // all change if this order does.
    Room()
    {
        auto* system = new hkpPhysicsSystem;
        system->setName("room");
        system->setUserData(77);
        // Half a unit of half height centred at y = -0.5 puts the floor's top at y = 0. Its convex
        // radius of 0.05 is what later holds the ball a little above that.
        floor = body(new hkpBoxShape(hkVector4(5, 0.5f, 5), 0.05f), hkpMotion::MOTION_FIXED, hkVector4(0, -0.5f, 0), 0);
        floor->setName("floor");
        ball = body(new hkpSphereShape(0.5f), hkpMotion::MOTION_DYNAMIC, hkVector4(0, 2, 0), 2.0f);
        // The name holds the characters that XML must escape and a tab, so a writer or reader that
        // treats one of them as markup or plain space loses the body's name.
        ball->setName("ball <&>\"'\tone");
        ball->setFriction(0.3f);
        // With a half height of 1 around y = 1.2 the door's bottom stays at y = 0.2, clear of the
        // floor, so the hinge alone carries it. Its hinged edge is at x = 2 - 0.5 = 1.5.
        door = body(new hkpBoxShape(hkVector4(0.5f, 1, 0.05f), 0.0f), hkpMotion::MOTION_DYNAMIC, hkVector4(2, 1.2f, 0), 10.0f);
        door->setName("door");
        door->setCollisionFilterInfo(0x1f03);
        auto* hingeData = new hkpLimitedHingeConstraintData;
        // Both pivots name one world point, so the joint starts without a gap: the door's gives (2
        // - 0.5, 1.2, 0) and the floor's (1.5, -0.5 + 1.7, 0), both (1.5, 1.2, 0). Moving either
        // body means moving its pivot too. The matching axes start the door at angle zero.
        hingeData->setInBodySpace(hkVector4(-0.5f, 0, 0), hkVector4(1.5f, 1.7f, 0), hkVector4(0, 1, 0), hkVector4(0, 1, 0),
                                  hkVector4(1, 0, 0), hkVector4(1, 0, 0));
        // The two limits differ in size as well as sign, so a swap of the pair on the way through
        // a file shows in the checks.
        hingeData->setMinAngularLimit(-1.5f);
        hingeData->setMaxAngularLimit(0.25f);
        hinge = new hkpConstraintInstance(door, floor, hingeData);
        hinge->setName("door hinge");
        // The instance holds the hinge data from here on, so the reference from new is given up.
        // The same pattern follows for each object once its owner has it.
        hingeData->removeReference();
        for (hkpRigidBody* b : {floor, ball, door}) {
            system->addRigidBody(b);
            b->removeReference();
        }
        system->addConstraint(hinge);
        hinge->removeReference();
        data->addPhysicsSystem(system);
        system->removeReference();
        root.add("Physics Data", "hkpPhysicsData", data);
        data->removeReference();
    }

    // Takes over the caller's reference to the shape: the body takes its own hold when it is
    // constructed, and the caller's is dropped afterwards. The release must not come before the
    // construction, and a caller that wants to go on using the shape needs a reference of its own.
    // The body returned belongs to the caller.
    static hkpRigidBody* body(hkpShape* shape, hkpMotion::MotionType motion, const hkVector4& position, hkReal mass)
    {
        hkpRigidBodyCinfo info;
        info.m_shape = shape;
        info.m_position = position;
        info.m_motionType = motion;
        // The floor passes a mass of 0 and keeps the mass properties that the construction info
        // starts with. The ball and the door get mass and inertia worked out from their shapes.
        if (mass > 0)
            hkpInertiaTensorComputer::setShapeVolumeMassProperties(shape, mass, info);
        auto* b = new hkpRigidBody(info);
        shape->removeReference();
        return b;
    }
};

hkpPhysicsData* physicsDataOf(const hkPackfileReader& reader)
{
    // Gives null both when the file has no root container and when the root has no physics data,
    // so a caller that reads damaged files has one check to make. The object still belongs to the
    // reader's loaded data and goes with it.
    auto* root = static_cast<hkRootLevelContainer*>(reader.getContents("hkRootLevelContainer"));
    return root ? static_cast<hkpPhysicsData*>(root->findObjectByType("hkpPhysicsData")) : nullptr;
}

hkPackfileDocument describe(const hkRootLevelContainer& root)
{
    // Turns live objects into records that can be compared with ==. A failure is reported with
    // EXPECT, since ASSERT cannot leave a function that returns a value, and the document then
    // comes back as far as it was filled.
    hkPackfileDocument doc;
    std::string message;
    EXPECT_TRUE(hkPackfileWriter::describe(root, doc, &message)) << message;
    return doc;
}

// The writer comes as an rvalue so that a call can make one on the spot and use it for one file. A
// failed save marks the test as failed but still returns whatever text was put out.
std::string save(hkPackfileWriter&& writer, const hkRootLevelContainer& root, hkPackfileLayoutRules rules = {})
{
    static const hkClass rootClass("hkRootLevelContainer");
    writer.setContents(&root, rootClass);
    hkPackfileWriter::Options options;
    options.m_layout = rules;
    std::ostringstream out;
    EXPECT_EQ(writer.save(out, options), HK_SUCCESS) << writer.getMessage();
    return out.str();
}

// Text with the first occurrence of a part replaced.
std::string replaced(std::string text, const std::string& from, const std::string& to)
{
    // A part that is not found fails the test and leaves the text as it was; without the check on
    // npos, replace would throw out_of_range. The failure matters, because an unchanged text would
    // load well and hide that a case no longer damages anything.
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

// The class and signature attributes of a class's objects, the signature changed by the bits given.
std::string signatureText(const char* cls, hkUint32 flip)
{
    // The width of 8 counts the 0x, so 0x1234 comes out as 0x001234. This has to agree character
    // for character with what the XML writer puts out, or the search for it in the text finds
    // nothing. A flip of 0 gives the text to look for, any other value the one to put in its
    // place.
    char text[96];
    std::snprintf(text, sizeof(text), "class=\"%s\" signature=\"%#08x\"", cls,
                  static_cast<unsigned>(hkPackfileReflection::findClass(cls)->m_signature ^ flip));
    return text;
}

// One way of writing and reading the same objects. The layout rules reach the writer for the
// binary formats alone; the XML branch saves without them.
struct Format {
    const char* name;
    bool xml;
    hkPackfileLayoutRules rules;
};
// Positions count here: the damaged document test takes entries 0 and 2 as its one binary and its
// one XML format, so a new format belongs at the end.
const Format kFormats[] = {{"binary, little-endian", false, {4, 1, 0, 1}},
                           {"binary, big-endian", false, {4, 0, 1, 1}},
                           {"XML", true, {}}};

std::string written(const Format& f, const hkRootLevelContainer& root)
{
    return f.xml ? save(hkXmlPackfileWriter(), root) : save(hkBinaryPackfileWriter(), root, f.rules);
}

std::unique_ptr<hkPackfileReader> readerFor(const Format& f)
{
    // Must choose by the same flag as the writing side, and the mutation test casts the result to
    // the binary reader wherever this flag is false.
    if (f.xml)
        return std::make_unique<hkXmlPackfileReader>();
    return std::make_unique<hkBinaryPackfileReader>();
}

} // namespace

TEST(PackfileObjects, RoomWrittenInEachFormatReadsBackMemberEqual)
{
    // The room is described once as records, then written, read and described again in each
    // format, and the two descriptions must be equal. The getters are asked afterwards, since a
    // member that the description mistakes in the same way both times would pass the comparison.
    Room room;
    const hkPackfileDocument original = describe(room.root);
    ASSERT_EQ(original.m_objects.size(), 11u);  // root, data, system, 3 bodies, 3 shapes, instance, hinge data
    for (const Format& f : kFormats) {
        SCOPED_TRACE(f.name);
        const std::string bytes = written(f, room.root);
        auto reader = readerFor(f);
        // Starts as a failure, so a pipe helper that never ran the callback could not pass for a
        // successful load.
        hkResult result = HK_FAILURE;
        readThroughPipe(bytes, [&](std::istream& in) { result = reader->loadEntireFile(in, "room.hkx"); });
        ASSERT_EQ(result, HK_SUCCESS) << reader->getMessage();
        // The file is already of the current version, so the update has to succeed, and the
        // comparison further down shows that it left the contents as they were.
        EXPECT_EQ(hkVersionUtil::updateToCurrentVersion(*reader, hkVersionRegistry::getInstance()), HK_SUCCESS);

        auto* root = static_cast<hkRootLevelContainer*>(reader->getContents("hkRootLevelContainer"));
        ASSERT_NE(root, nullptr);
        // The contents are asked for by the class of the file's top object. Physics data is in the
        // file, but beneath the root, so asking for it directly gives null.
        EXPECT_EQ(reader->getContents("hkpPhysicsData"), nullptr);
        EXPECT_TRUE(describe(*root) == original);

        // The real objects behind the records.
        hkpPhysicsData* data = physicsDataOf(*reader);
        ASSERT_NE(data, nullptr);
        ASSERT_EQ(data->getPhysicsSystems().size(), 1u);
        const hkpPhysicsSystem* system = data->getPhysicsSystems()[0];
        EXPECT_EQ(system->getName(), "room");
        EXPECT_EQ(system->getUserData(), 77u);
        hkpRigidBody* floor = data->findRigidBodyByName("floor");
        hkpRigidBody* ball = data->findRigidBodyByName("ball <&>\"'\tone");
        hkpRigidBody* door = data->findRigidBodyByName("door");
        // An ASSERT, since the lines below go through these pointers and a lost name would
        // otherwise end in a crash instead of a failed test.
        ASSERT_TRUE(floor && ball && door);
        EXPECT_EQ(floor->getMotionType(), hkpMotion::MOTION_FIXED);
        ASSERT_EQ(floor->getShape()->getType(), HK_SHAPE_BOX);
        EXPECT_EQ(static_cast<const hkpBoxShape*>(floor->getShape())->getHalfExtents()(0), 5.0f);
        EXPECT_EQ(ball->getMotionType(), hkpMotion::MOTION_DYNAMIC);
        EXPECT_EQ(ball->getMass(), 2.0f);
        // Exact equality holds in XML too: 0.3f is written as 0.300000, and the float nearest to
        // that text is 0.3f again.
        EXPECT_EQ(ball->getFriction(), 0.3f);
        ASSERT_EQ(ball->getShape()->getType(), HK_SHAPE_SPHERE);
        EXPECT_EQ(door->getCollisionFilterInfo(), 0x1f03u);
        ASSERT_EQ(system->getConstraints().size(), 1u);
        const hkpConstraintInstance* hinge = system->getConstraints()[0];
        // Compares addresses, not values: the hinge must reach the very bodies that the system
        // lists, and a second copy of the door made for the hinge would fail here.
        EXPECT_EQ(hinge->getRigidBodyA(), door);
        EXPECT_EQ(hinge->getRigidBodyB(), floor);
        EXPECT_STREQ(hinge->getName(), "door hinge");
        ASSERT_EQ(hinge->getData()->getType(), hkpConstraintData::CONSTRAINT_TYPE_LIMITEDHINGE);
        const auto* hingeData = static_cast<const hkpLimitedHingeConstraintData*>(hinge->getData());
        EXPECT_EQ(hingeData->getMaxAngularLimit(), 0.25f);
        EXPECT_EQ(hingeData->m_pivotB(1), 1.7f);
    }
}

TEST(PackfileObjects, EveryShapeAndConstraintKindReadsBackMemberEqual)
{
    // One system gathers the shape and constraint kinds, and later checks find them by position.
    // The document is first sent through the files as bare records with hard values, then the
    // objects themselves are written, loaded and compared.
    hkRootLevelContainer root;
    auto* system = new hkpPhysicsSystem;
    // Takes over the caller's reference to the shape, like Room::body, and returns a pointer that
    // the system keeps alive. The order of the calls numbers the bodies: the list shape's is 0,
    // the convex list's 1 and the first mesh tree's 2.
    const auto addBody = [&](const hkpShape* shape, hkpMotion::MotionType motion) {
        hkpRigidBodyCinfo info;
        info.m_shape = shape;
        info.m_motionType = motion;
        info.m_restitution = 0.123456789f;  // more than six decimals
        auto* b = new hkpRigidBody(info);
        shape->removeReference();
        system->addRigidBody(b);
        b->removeReference();
        return b;
    };
    // The sphere and the capsule go into several parents, so the file has to carry shared shapes.
    // The test keeps its own reference to both until the last parent is built, which is why their
    // release comes so late.
    const hkpConvexShape* sphere = new hkpSphereShape(0.25f);
    const hkpConvexShape* capsule = new hkpCapsuleShape(hkVector4(0, -1, 0), hkVector4(0, 1, 0), 0.3f);
    const float corners[] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1};
    hkArray<hkVector4> planes;
    planes.pushBack(hkVector4(0, -1, 0, 0));
    // Four corners at a striding of 12 bytes, which is three tightly packed floats each.
    const hkpConvexShape* hull = new hkpConvexVerticesShape({corners, 4, 12}, planes, 0.01f);
    // The hull stands in this array itself, so the loop that releases the array's entries releases
    // it too, and it must not be released again by name.
    const hkpShape* list[] = {new hkpConvexTranslateShape(sphere, hkVector4(1, 2, 3)),
                              new hkpConvexTransformShape(capsule, hkTransform(hkQuaternion(hkVector4(1, 0, 0), 0.5f), hkVector4(4, 5, 6))),
                              hull,
                              new hkpCylinderShape(hkVector4(0, 0, 0), hkVector4(0, 2, 0), 0.5f, 0.02f)};
    const hkpConvexShape* convexList[] = {sphere, capsule};
    auto* mesh = new hkpSimpleMeshShape(0.0f);
    for (const hkVector4& v : {hkVector4(0, 0, 0), hkVector4(1, 0, 0), hkVector4(0, 0, 1), hkVector4(1, 0, 1)})
        mesh->m_vertices.pushBack(v);
    // The two triangles share the edge from vertex 1 to vertex 2 and together fill the unit square
    // at y = 0. Their number is checked again on the tree that is built after loading.
    mesh->m_triangles.pushBack({0, 1, 2});
    mesh->m_triangles.pushBack({1, 3, 2});
    hkpMoppCode* code = hkpMoppUtility::buildCode(mesh, hkpMoppCompilerInput());
    hkpRigidBody* a = addBody(new hkpListShape(list, 4), hkpMotion::MOTION_DYNAMIC);
    hkpRigidBody* b = addBody(new hkpConvexListShape(convexList, 2), hkpMotion::MOTION_KEYFRAMED);
    addBody(new hkpMoppBvTreeShape(mesh, code), hkpMotion::MOTION_FIXED);
    // The plane is passed straight to a wrapper, not to addBody, so the test's own reference is
    // left over and is dropped on its own below.
    const hkpShape* plane = new hkpPlaneShape(hkVector4(0, 1, 0, 0), hkVector4(0, 0, 0), hkVector4(9, 1, 9));
    addBody(new hkpTransformShape(plane, hkTransform(hkQuaternion::getIdentity(), hkVector4(0, -3, 0))), hkpMotion::MOTION_FIXED);
    plane->removeReference();
    // An extended mesh over arrays of its caller, with 16-bit indices, and a part of convex shapes.
    const float partVertices[] = {0, 0, 0, 9, 1, 0, 0, 9, 0, 1, 1, 9};  // x y z and a spare float each
    const uint16_t partIndices[] = {0, 1, 2, 1, 3, 2};
    auto* parted = new hkpExtendedMeshShape(0.01f, 10);
    hkpExtendedMeshShape::TrianglesSubpart triangles;
    triangles.m_vertexBase = partVertices;
    triangles.m_numVertices = 4;
    // Twelve bytes are three floats, so the twelve floats of the array are read as the four
    // vertices (0, 0, 0), (9, 1, 0), (0, 9, 0) and (1, 1, 9). The highest index used, 3, names the
    // last of them.
    triangles.m_vertexStriding = 12;
    triangles.m_indexBase = partIndices;
    triangles.m_stridingType = hkpExtendedMeshShape::INDICES_INT16;
    // Three 16-bit indices to a triangle make 6 bytes, so the six indices give exactly the two
    // triangles stated below.
    triangles.m_indexStriding = 6;
    triangles.m_numTriangleShapes = 2;
    triangles.m_flipAlternateTriangles = true;
    parted->addTrianglesSubpart(triangles);
    hkpExtendedMeshShape::ShapesSubpart shapesPart;
    shapesPart.m_childShapes.pushBack(sphere);
    shapesPart.m_transform.setTranslation(hkVector4(0, 0, 4));
    parted->addShapesSubpart(shapesPart);
    hkpMoppCode* partedCode = hkpMoppUtility::buildCode(parted, hkpMoppCompilerInput());
    addBody(new hkpMoppBvTreeShape(parted, partedCode), hkpMotion::MOTION_FIXED);
    parted->removeReference();
    if (partedCode)
        partedCode->removeReference();
    const hkpShape* bounds = new hkpSphereShape(3.0f);
    addBody(new hkpBvShape(bounds, capsule), hkpMotion::MOTION_DYNAMIC);
    bounds->removeReference();
    // The parents have taken their own references by now. This drops the test's hold on the four
    // list entries, and the lines after it the hold on the shapes and codes that were kept by
    // name.
    for (const hkpShape* s : list)
        s->removeReference();
    mesh->removeReference();
    code->removeReference();
    sphere->removeReference();
    capsule->removeReference();

    // The positions are used further down: 2 is the stiff spring that gets no second body, 0 and 1
    // are wrapped by other data, and after the generic data at 6 the limited hinge lands at 7,
    // where the read-back check looks for it. New kinds are best added behind these.
    std::vector<hkpConstraintData*> datas = {new hkpBallAndSocketConstraintData, new hkpHingeConstraintData,
                                             new hkpStiffSpringConstraintData,   new hkpPrismaticConstraintData,
                                             new hkpPulleyConstraintData,        new hkpRagdollConstraintData};
    static_cast<hkpStiffSpringConstraintData*>(datas[2])->setInBodySpace(hkVector4(0, 1, 0), hkVector4(0, -1, 0), 2.5f);
    static_cast<hkpPrismaticConstraintData*>(datas[3])->setMaxLinearLimit(3.0f);
    static_cast<hkpPulleyConstraintData*>(datas[4])->setLeverageRatio(2.0f);
    auto* ragdoll = static_cast<hkpRagdollConstraintData*>(datas[5]);
    ragdoll->setAsymmetricConeAngle(-0.2f, 0.9f);
    ragdoll->setTarget(hkRotation(hkQuaternion(hkVector4(0, 0, 1), 0.4f)));
    auto* position = new hkpPositionConstraintMotor;
    position->m_tau = 0.6f;
    auto* velocity = new hkpVelocityConstraintMotor(1.5f, 30.0f);
    velocity->m_useVelocityTargetFromConstraintTargets = true;
    auto* spring = new hkpSpringDamperConstraintMotor(200.0f, 5.0f, 80.0f);
    // The spring motor here and the velocity motor on the next line go into the powered chain as
    // well, so the file must refer to one motor from two places.
    ragdoll->setMotor(0, spring);
    ragdoll->setMotor(2, velocity);  // the plane axis keeps no motor
    auto* generic = new hkpGenericConstraintData;
    hkpConstraintConstructionKit kit;
    // The kit writes its steps into the generic data between begin and end, so the calls in
    // between are one sequence and the data is complete after end.
    kit.begin(generic);
    kit.setPivotA(hkVector4(0, 1, 0));
    kit.setLinearDofWorld(hkVector4(0, 1, 0), 4);
    kit.constrainAllLinearDof();
    kit.setLinearLimit(4, -0.5f, 0.5f);
    kit.setAngularBasisA(hkRotation(hkQuaternion(hkVector4(1, 0, 0), 0.3f)));
    kit.setStrength(0.25f);
    kit.setConeLimit(0, 0.6f);
    kit.setTwistLimit(0, 1, -0.2f, 0.3f);
    kit.setAngularFriction(2, 3.0f);
    kit.end();
    datas.push_back(generic);
    auto* hinge = new hkpLimitedHingeConstraintData;
    hinge->setMotor(position);
    hinge->m_targetAngle = 0.7f;
    datas.push_back(hinge);
    // The wrapped data also keeps an instance of its own, so two objects point at it in the file.
    // The wrappers must be made before the loop below gives up the test's references to entries 0
    // and 1.
    auto* breakable = new hkpBreakableConstraintData(datas[0]);
    breakable->setThreshold(40.0f);
    breakable->setRemoveWhenBroken(true);
    auto* malleable = new hkpMalleableConstraintData(datas[1]);
    malleable->setStrength(0.5f);
    datas.push_back(breakable);
    datas.push_back(malleable);
    for (hkpConstraintData* d : datas) {
        // The stiff spring alone gets a null second body, so that an instance tied to no second
        // body goes through the files too.
        auto* c = new hkpConstraintInstance(a, d == datas[2] ? nullptr : b, d, hkpConstraintInstance::PRIORITY_TOI);
        system->addConstraint(c);
        c->removeReference();
        d->removeReference();
    }
    // Chains of the two moving bodies.
    auto* links = new hkpBallSocketChainData;
    // One link joins two bodies. A chain needs one body more than it has links, and the damaged
    // files below show that two links with two bodies are refused.
    links->addConstraintInfoInBodySpace(hkVector4(0, 1, 0), hkVector4(0, -1, 0));
    links->m_cfm = 0.01f;
    auto* powered = new hkpPoweredChainData;
    // The motors fill slots 0, 1 and 2 in this order, so the position motor is slot 2, the one
    // compared with the hinge's motor after loading.
    powered->addConstraintInfoInBodySpace(hkVector4(1, 0, 0), hkVector4(-1, 0, 0), hkQuaternion(hkVector4(0, 1, 0), 0.2f),
                                          spring, velocity, position);
    // The powered chain comes second and is thereby the system's last constraint, which the
    // read-back check finds with back().
    for (hkpConstraintChainData* chainData : std::initializer_list<hkpConstraintChainData*>{links, powered}) {
        auto* chain = new hkpConstraintChainInstance(chainData);
        chain->addEntity(a);
        chain->addEntity(b);
        chain->setName("chain");
        system->addConstraint(chain);
        chain->removeReference();
        chainData->removeReference();
    }
    // The motors are released after the ragdoll, the hinge and the powered chain have each taken
    // hold of them; any earlier and the later users could be given a freed motor.
    for (hkpConstraintMotor* m : std::initializer_list<hkpConstraintMotor*>{position, velocity, spring})
        m->removeReference();
    auto* springAction = new hkpSpringAction(a, b);
    springAction->setPositionsInBodySpace(hkVector4(0, 0.5f, 0), hkVector4(0, -0.5f, 0));
    springAction->setStrength(55.0f);
    springAction->setOnCompression(false);
    system->addAction(springAction);
    springAction->removeReference();
    auto* data = new hkpPhysicsData;
    data->addPhysicsSystem(system);
    system->removeReference();
    root.add("Physics Data", "hkpPhysicsData", data);
    data->removeReference();

    const hkPackfileDocument original = describe(root);
    // Every bit of a real survives the file, in the records as they are written.
    hkPackfileDocument exact = original;
    // Values that a short decimal text would spoil: 0.1 and a third have no exact binary form,
    // 1e-30 would print as zero with six decimals, the zero is negative, 3.4e38 is just under the
    // largest float, and 1e-45f rounds to the smallest one above zero.
    const float awkward[] = {0.1f, 1.0f / 3.0f, -0.0f, 1e-30f, 3.4e38f, 0.123456789f, -7.0f, 1e-45f};
    // The bodies are picked out by having a rotation member. The eight awkward values are filled
    // up with 0.5 to the twelve reals that the member is given. No object is made from these
    // records, so the numbers need not form a possible inertia tensor.
    for (hkPackfileRecord& r : exact.m_objects)
        if (r.m_class->findMember("rotation") >= 0)
            r.get("inertiaTensor").m_reals.assign(awkward, awkward + 8), r.get("inertiaTensor").m_reals.resize(12, 0.5f);
    for (const Format& f : kFormats) {
        SCOPED_TRACE(f.name);
        // This round trip stays with the documents and their containers and uses neither reader
        // nor writer objects. It tests the number formats apart from the making of physics
        // objects.
        std::stringstream file;
        hkPackfileDocument back;
        std::string message;
        if (f.xml) {
            hkXmlPackfile xml, read;
            ASSERT_TRUE(exact.toXml(xml, &message) && xml.write(file, &message)) << message;
            ASSERT_TRUE(read.read(file, "exact.hk.xml", &message) && back.fromXml(read, &message)) << message;
        } else {
            hkPackfileContainer binary, read;
            ASSERT_TRUE(exact.toBinary(binary, f.rules, &message) && binary.write(file, &message)) << message;
            ASSERT_TRUE(read.read(file, "exact.hkx", &message) && back.fromBinary(read, &message)) << message;
        }
        EXPECT_TRUE(back == exact);
    }

    for (const Format& f : kFormats) {
        SCOPED_TRACE(f.name);
        // Now the objects themselves go through the file, and describing what was loaded must give
        // the records taken before writing.
        std::istringstream in(written(f, root));
        auto reader = readerFor(f);
        ASSERT_EQ(reader->loadEntireFile(in, "kinds.hkx"), HK_SUCCESS) << reader->getMessage();
        auto* back = static_cast<hkRootLevelContainer*>(reader->getContents("hkRootLevelContainer"));
        EXPECT_TRUE(describe(*back) == original);
        // A tree read back has a tree built for it.
        const hkpPhysicsSystem* s = physicsDataOf(*reader)->getPhysicsSystems()[0];
        const auto* tree = static_cast<const hkpMoppBvTreeShape*>(s->getRigidBodies()[2]->getShape());
        ASSERT_EQ(tree->getType(), HK_SHAPE_MOPP);
        ASSERT_NE(tree->getMoppCode(), nullptr);
        // The code is counted after loading and must cover the mesh's two triangles.
        EXPECT_EQ(tree->getMoppCode()->getNumTriangles(), 2);
        // Motors shared by several joints stay one motor.
        const auto& joints = s->getConstraints();
        const auto* chainData = static_cast<const hkpPoweredChainData*>(joints.back()->getData());
        // The dynamic_cast guards the fixed position 7: if the list of constraint data above is
        // reordered, the test stops here instead of reading another kind as a hinge.
        const auto* readHinge = dynamic_cast<const hkpLimitedHingeConstraintData*>(joints[7]->getData());
        ASSERT_NE(readHinge, nullptr);
        ASSERT_EQ(chainData->m_infos.size(), 1u);
        // The same address in the chain and the hinge shows that the reader made one motor for
        // both references. Two equal copies would pass the comparison of values but not this.
        EXPECT_EQ(chainData->m_infos[0].m_motors[2], readHinge->getMotor());
        EXPECT_EQ(static_cast<const hkpConstraintChainInstance*>(joints.back())->getChainedEntities().size(), 2u);
        ASSERT_EQ(s->getActions().size(), 1u);
        hkpEntity* springBodies[2];
        s->getActions()[0]->getEntities(springBodies);
        // The order of the two bodies counts, since each has its own attachment point on the
        // spring.
        EXPECT_EQ(springBodies[0], s->getRigidBodies()[0]);
        EXPECT_EQ(springBodies[1], s->getRigidBodies()[1]);
    }
}

TEST(PackfileObjects, BinaryWriterBytesCarryTheHeaderTagsAndClassNames)
{
    Room room;
    // Big-endian rules are used so that the most significant byte of each number comes first and
    // the expected bytes can be written down in reading order.
    const std::string b = save(hkBinaryPackfileWriter(), room.root, {4, 0, 1, 1});
    // The three section headers start at 64, 112 and 160, 48 bytes apart, so the third ends at
    // 208. The objects' bytes must come after that.
    ASSERT_GT(b.size(), 208u);
    EXPECT_EQ(b.substr(0, 8), std::string("\x57\xe0\xe0\x57\x10\xc0\xc0\x10", 8));
    // The length is passed because the text has zero bytes in it; without it the string would end
    // at the first one and compare as empty.
    EXPECT_EQ(b.substr(12, 4), std::string("\0\0\0\x05", 4));  // big-endian file version
    // The four rules passed to save above, one byte each and in the same order.
    EXPECT_EQ(b.substr(16, 4), std::string("\x04\x00\x01\x01", 4));
    // Fourteen characters of version text and two zero bytes fill the 16 byte stretch that is
    // compared.
    EXPECT_EQ(b.substr(40, 16), std::string("Havok-5.5.0-r1\0\0", 16));
    EXPECT_EQ(b.substr(56, 8), std::string(8, '\xff'));
    // A tag is compared over 20 bytes, padding included: 14 characters and 6 zeros here, 9 and 11
    // for the second section, 8 and 12 for the third. Leftover bytes behind a tag would be caught.
    EXPECT_EQ(b.substr(64, 20), std::string("__classnames__\0\0\0\0\0\0", 20));
    EXPECT_EQ(b.substr(112, 20), std::string("__types__", 9) + std::string(11, '\0'));
    EXPECT_EQ(b.substr(160, 20), std::string("__data__", 8) + std::string(12, '\0'));
    // Each class name follows its signature and 0x09.
    const hkPackfileClassInfo* body = hkPackfileReflection::findClass("hkpRigidBody");
    const hkUint32 sig = body->m_signature;
    // The signature is taken apart from its highest byte down, to match the big-endian file. The
    // zero added in the search makes sure that the whole name is found and not the start of a
    // longer one.
    const std::string entry = std::string{char(sig >> 24), char(sig >> 16), char(sig >> 8), char(sig), '\x09'} + "hkpRigidBody";
    EXPECT_NE(b.find(entry + '\0'), std::string::npos);
}

TEST(PackfileObjects, XmlWriterTextHasTheDeclarationIdsEscapesAndZeroComments)
{
    Room room;
    const std::string text = save(hkXmlPackfileWriter(), room.root);
    // Searching backwards from position 0 can match at the very start alone, so this checks that
    // the text begins with these lines.
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"ascii\"?>\n<hkpackfile classversion=\"5\" contentsversion=\"Havok-5.5.0-r1\">\n", 0), 0u);
    EXPECT_NE(text.find("<hkobject name=\"#0001\" class=\"hkRootLevelContainer\""), std::string::npos);
    // The tab must come out as a character reference; XML readers may turn a bare tab into a space
    // in some places, and the name would no longer match.
    EXPECT_NE(text.find("<hkcstring>ball &lt;&amp;&gt;&quot;&apos;&#9;one</hkcstring>"), std::string::npos);
    EXPECT_NE(text.find("<hkparam name=\"motionType\">MOTION_FIXED</hkparam>"), std::string::npos);
    EXPECT_NE(text.find("<hkparam name=\"friction\">0.300000</hkparam>"), std::string::npos);
    EXPECT_NE(text.find("<!-- zero linearVelocity -->"), std::string::npos);
    // Ids count the objects from #0001: root, data and system take the first three, then each body
    // is followed by its shape. The bodies are therefore 4, 6 and 8, and the ball's shape is
    // #0007, which the damaged XML texts below count on.
    EXPECT_NE(text.find("<hkparam name=\"rigidBodies\" numelements=\"3\">#0004 #0006 #0008</hkparam>"), std::string::npos);
}

TEST(PackfileObjects, ClonedSystemIsIndependentOfItsSource)
{
    Room room;
    auto reader = std::make_unique<hkBinaryPackfileReader>();
    std::istringstream in(save(hkBinaryPackfileWriter(), room.root));
    ASSERT_EQ(reader->loadEntireFile(in, "room.hkx"), HK_SUCCESS) << reader->getMessage();
    hkpPhysicsSystem* source = physicsDataOf(*reader)->getPhysicsSystems()[0];
    hkpPhysicsSystem* clone = source->clone();
    // Copies the list of pointers but takes no references, so these bodies last as long as the
    // reader's data does.
    const std::vector<hkpRigidBody*> sourceBodies = source->getRigidBodies();

    ASSERT_EQ(clone->getRigidBodies().size(), 3u);
    ASSERT_EQ(clone->getConstraints().size(), 1u);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_NE(clone->getRigidBodies()[i], sourceBodies[i]);
    const hkpConstraintInstance* hinge = clone->getConstraints()[0];
    EXPECT_NE(hinge, source->getConstraints()[0]);
    // The cloned hinge must join the cloned door, body 2, and the cloned floor, body 0. A clone
    // that copied the pointers as they were would still hold on to the source's bodies.
    EXPECT_EQ(hinge->getRigidBodyA(), clone->getRigidBodies()[2]);
    EXPECT_EQ(hinge->getRigidBodyB(), clone->getRigidBodies()[0]);

    // Changes to the clone leave the source alone.
    clone->getRigidBodies()[1]->setFriction(0.9f);
    clone->getRigidBodies()[1]->setPosition(hkVector4(7, 7, 7));
    // Taking the floor out moves the ball from position 1 to 0, which is why the ball is looked up
    // at 0 after stepping. The source must still list its three bodies.
    clone->removeRigidBody(clone->getRigidBodies()[0]);
    EXPECT_EQ(sourceBodies[1]->getFriction(), 0.3f);
    EXPECT_EQ(sourceBodies[1]->getPosition()(0), 0.0f);
    EXPECT_EQ(source->getRigidBodies().size(), 3u);

    // The clone outlives the loaded data and simulates on its own.
    reader.reset();
    // With the reader gone, source and sourceBodies point at freed objects and must not be used
    // from here on.
    WorldPtr world = makeTestWorld();
    // The bodies are added one by one and the hinge is left out, since its floor is no longer a
    // body of the clone.
    for (hkpRigidBody* body : clone->getRigidBodies())
        world->addEntity(body);
    stepWorld(world.get(), 10);
    // The ball was put at y = 7 with nothing beneath it, so a few steps of falling must bring it
    // lower. A body that kept needing the loaded data would not get this far.
    EXPECT_LT(clone->getRigidBodies()[0]->getPosition()(1), 7.0f);
    // The bodies leave the world before the clone that owns them is released.
    for (hkpRigidBody* body : clone->getRigidBodies())
        world->removeEntity(body);
    clone->removeReference();
}

TEST(PackfileObjects, ClonesOfALoadedSystemJoinAWorldWholeAndLeaveIt)
{
    Room room;
    hkXmlPackfileReader reader;
    std::istringstream in(save(hkXmlPackfileWriter(), room.root));
    ASSERT_EQ(reader.loadEntireFile(in, "room.hk.xml"), HK_SUCCESS) << reader.getMessage();
    const hkpPhysicsSystem* source = physicsDataOf(reader)->getPhysicsSystems()[0];
    WorldPtr world = makeTestWorld();
    hkpPhysicsSystem* first = source->clone();
    hkpPhysicsSystem* second = source->clone();
    // Both clones start in the same place. Three units along z keep the two balls of radius 0.5
    // from touching, so each can settle by itself.
    second->getRigidBodies()[1]->setPosition(hkVector4(0, 2, 3));  // its ball beside the first one's

    EXPECT_TRUE(world->addPhysicsSystem(first));
    EXPECT_TRUE(world->addPhysicsSystem(second));
    // Three bodies and one hinge from each of the two clones.
    EXPECT_EQ(world->getNumEntities(), 6);
    EXPECT_EQ(world->getNumConstraints(), 2);
    // A refused system must leave the world as it was, so the count is checked again after the
    // call.
    EXPECT_FALSE(world->addPhysicsSystem(first));  // its members are in the world already
    EXPECT_EQ(world->getNumEntities(), 6);
    // The clones went into the world in place of the source, whose bodies must still belong to
    // none and can be cloned again.
    for (const hkpRigidBody* body : source->getRigidBodies())
        EXPECT_EQ(body->getWorld(), nullptr);

    stepWorld(world.get(), 120);
    // Each ball came to rest on its floor, and each door still hangs on its hinge.
    for (const hkpPhysicsSystem* s : {first, second}) {
        // The rest height is the ball's radius of 0.5 plus the floor's convex radius of 0.05. The
        // tolerance leaves room for how deep the solver lets contacts settle.
        EXPECT_NEAR(s->getRigidBodies()[1]->getPosition()(1), 0.55f, 0.03f);  // on the floor's convex radius
        const auto* hinge = static_cast<const hkpLimitedHingeConstraintData*>(s->getConstraints()[0]->getData());
        // Each pivot is kept in its own body's space. Brought into world space they should be the
        // same point while the hinge holds, and the distance left between them is how far the
        // joint has come apart.
        hkVector4 onDoor, onFloor;
        s->getRigidBodies()[2]->getTransform().transformPosition(hinge->m_pivotA, onDoor);
        s->getRigidBodies()[0]->getTransform().transformPosition(hinge->m_pivotB, onFloor);
        // Subtracts in place, so onDoor holds the gap between the pivots from here on and no
        // longer a position.
        onDoor.sub4(onFloor);
        EXPECT_LT(onDoor.length3(), 0.05f);
    }

    // Removing one system must take out its own three bodies and its hinge and leave the other
    // system's where they are.
    world->removePhysicsSystem(first);
    EXPECT_EQ(world->getNumEntities(), 3);
    EXPECT_EQ(world->getNumConstraints(), 1);
    EXPECT_EQ(first->getRigidBodies()[0]->getWorld(), nullptr);
    world->removePhysicsSystem(second);
    EXPECT_EQ(world->getNumEntities(), 0);
    // The clones are the test's own references and are given up after the world has let go of both
    // systems.
    first->removeReference();
    second->removeReference();
}

TEST(PackfileObjects, DamagedFilesMakeNoObjectsAndNameTheFile)
{
    Room room;
    const hkPackfileDocument doc = describe(room.root);
    // Finds the nth object of a class in the undamaged document, counting from 0. The count goes
    // down on a class match alone, since the && stops before it otherwise: asking for body 1
    // passes over the floor and returns the ball. Without a match the result is -1, which must not
    // be used as a position.
    const auto index = [&](const char* cls, int nth = 0) {
        for (size_t i = 0; i < doc.m_objects.size(); ++i)
            if (std::strcmp(doc.m_objects[i].m_class->m_name, cls) == 0 && nth-- == 0)
                return static_cast<int>(i);
        return -1;
    };
    const int ball = index("hkpRigidBody", 1);
    const int sphere = index("hkpSphereShape");

    // Documents whose every value has its form but cannot make their objects,
    // written in both formats.
    struct DocCase {
        const char* name;
        // Works on a fresh copy of the document, so the cases do not build on one another. New
        // records go at the end, which keeps positions found in the undamaged document true for
        // the copy.
        std::function<void(hkPackfileDocument&)> damage;
        // A piece of the message that names this very damage, so a file refused for some other
        // reason does not pass.
        const char* expected;
    };
    // In the records a reference is a position in the document's object list, and -1 is null.
    // Several cases append a record and refer to it by the list's size just before the append,
    // which becomes its position.
    const DocCase docCases[] = {
        {"body without a shape", [&](hkPackfileDocument& d) { d.m_objects[size_t(ball)].get("shape").m_objects[0] = -1; },
         "hkpRigidBody::shape is null"},
        {"negative radius", [&](hkPackfileDocument& d) { d.m_objects[size_t(sphere)].get("radius").m_reals[0] = -1; },
         "radius is negative"},
        {"infinite mass", [&](hkPackfileDocument& d) { d.m_objects[size_t(ball)].get("mass").m_reals[0] = INFINITY; },
         "mass is not finite"},
        // Finite, but its squared length overflows: the body would stand at a NaN place.
        {"rotation of 1e30s", [&](hkPackfileDocument& d) { d.m_objects[size_t(ball)].get("rotation").m_reals.assign(4, 1e30f); },
         "rotation is no rotation"},
        {"rotation of zeros", [&](hkPackfileDocument& d) { d.m_objects[size_t(ball)].get("rotation").m_reals.assign(4, 0.0f); },
         "rotation is no rotation"},
        {"entry class that is not its object's",
         [&](hkPackfileDocument& d) { d.m_objects[0].get("namedVariants").m_structs[0].get("className").m_strings = {"hkpRigidBody"}; },
         "says \"hkpRigidBody\""},
        {"list shape that holds itself",
         [&](hkPackfileDocument& d) {
             // The new list's position is the present size of the object list, and its one child
             // is that same position, so following the children never ends unless the reader
             // notices the loop.
             hkPackfileRecord list(hkPackfileReflection::findClass("hkpListShape"));
             list.get("childShapes").m_objects = {static_cast<int>(d.m_objects.size())};
             d.m_objects[size_t(ball)].get("shape").m_objects[0] = static_cast<int>(d.m_objects.size());
             d.m_objects.push_back(list);
         },
         "contains itself"},
        {"shapes nested deeper than the reader makes",
         [&](hkPackfileDocument& d) {
             // The first wrapper holds the sphere and each later one the wrapper appended before
             // it; the ball then gets the outermost. There is no loop here, just a depth that a
             // reader calling itself for each child could not be allowed to follow to the end.
             for (int k = 0; k < 1000; ++k) {
                 hkPackfileRecord wrapper(hkPackfileReflection::findClass("hkpConvexTranslateShape"));
                 wrapper.get("childShape").m_objects[0] = k == 0 ? sphere : static_cast<int>(d.m_objects.size()) - 1;
                 d.m_objects.push_back(wrapper);
             }
             d.m_objects[size_t(ball)].get("shape").m_objects[0] = static_cast<int>(d.m_objects.size()) - 1;
         },
         "deep"},
        {"chain with fewer bodies than its links need",
         [&](hkPackfileDocument& d) {
             hkPackfileRecord links(hkPackfileReflection::findClass("hkpBallSocketChainData"));
             // Two links need three bodies, and the chain names two, the ball and the door, which
             // is two positions further on since the ball's shape lies between them.
             links.get("infos").m_structs.resize(2, hkPackfileRecord(hkPackfileReflection::findClass("hkpBallSocketChainDataConstraintInfo")));
             hkPackfileRecord chain(hkPackfileReflection::findClass("hkpConstraintChainInstance"));
             chain.get("chainedEntities").m_objects = {ball, ball + 2};
             // Read before the links are appended, the size is the links' position; read again
             // after it, for the system's constraints, it is the chain's own. With 11 objects
             // these are 11 and 12, and changing the order of the appends would cross the
             // references.
             chain.get("data").m_objects[0] = static_cast<int>(d.m_objects.size());
             d.m_objects.push_back(links);
             d.m_objects[size_t(index("hkpPhysicsSystem"))].get("constraints").m_objects.push_back(static_cast<int>(d.m_objects.size()));
             d.m_objects.push_back(chain);
         },
         "a chain of 2 links holds 2 bodies"},
        {"generic constraint naming a fourth angular axis",
         [&](hkPackfileDocument& d) {
             hkPackfileRecord generic(hkPackfileReflection::findClass("hkpGenericConstraintData"));
             // Three axes are the number the reader wants, numbered 0 to 2, so the cone axis of 3
             // is what is left to object to.
             generic.get("angularAxes").m_structs.resize(3, hkPackfileRecord(hkPackfileReflection::findClass("hkpGenericConstraintDataAngularAxis")));
             generic.get("coneAxis").m_ints[0] = 3;
             d.m_objects[size_t(index("hkpConstraintInstance"))].get("data").m_objects[0] = static_cast<int>(d.m_objects.size());
             d.m_objects.push_back(generic);
         },
         "coneAxis names axis 3"},
        {"generic constraint with two angular axes",
         [&](hkPackfileDocument& d) {
             hkPackfileRecord generic(hkPackfileReflection::findClass("hkpGenericConstraintData"));
             generic.get("angularAxes").m_structs.resize(2, hkPackfileRecord(hkPackfileReflection::findClass("hkpGenericConstraintDataAngularAxis")));
             d.m_objects[size_t(index("hkpConstraintInstance"))].get("data").m_objects[0] = static_cast<int>(d.m_objects.size());
             d.m_objects.push_back(generic);
         },
         "2 angular axes, not 3"},
        {"extended mesh part index past its vertices",
         [&](hkPackfileDocument& d) {
             hkPackfileRecord mesh(hkPackfileReflection::findClass("hkpStorageExtendedMeshShape"));
             // Bits for the part index are given so that the refusal comes from the vertex index.
             // The case after this one leaves them at zero to test that check.
             mesh.get("numBitsForSubpartIndex").m_ints[0] = 12;
             hkPackfileRecord& part = mesh.get("trianglesSubparts").m_structs.emplace_back(
                 hkPackfileReflection::findClass("hkpStorageExtendedMeshShapeTrianglesSubpart"));
             // Four reals to a vertex make eight reals two vertices, numbered 0 and 1, so the
             // index 2 is the first one past the end.
             part.get("vertices").m_reals.assign(8, 0.0f);
             part.get("indices").m_ints = {0, 1, 2};
             d.m_objects[size_t(ball)].get("shape").m_objects[0] = static_cast<int>(d.m_objects.size());
             d.m_objects.push_back(mesh);
         },
         "names vertex 2 of 2"},
        {"extended mesh with no bits for its part index",
         [&](hkPackfileDocument& d) {
             d.m_objects[size_t(ball)].get("shape").m_objects[0] = static_cast<int>(d.m_objects.size());
             d.m_objects.emplace_back(hkPackfileReflection::findClass("hkpStorageExtendedMeshShape"));
         },
         "0 bits"},
        {"mesh triangle past its vertices",
         [&](hkPackfileDocument& d) {
             hkPackfileRecord mesh(hkPackfileReflection::findClass("hkpSimpleMeshShape"));
             // Twelve reals are three vertices, so the triangle's last index, 3, is just past the
             // end. An index right at the limit catches a comparison that is off by one.
             mesh.get("vertices").m_reals.assign(12, 0.0f);
             mesh.get("triangles").m_ints = {0, 1, 3};
             d.m_objects[size_t(ball)].get("shape").m_objects[0] = static_cast<int>(d.m_objects.size());
             d.m_objects.push_back(mesh);
         },
         "names vertex 3 of 3"},
    };
    for (const DocCase& c : docCases) {
        SCOPED_TRACE(c.name);
        hkPackfileDocument damaged = doc;
        c.damage(damaged);
        hkPackfileContainer container;
        hkXmlPackfile xml;
        std::string message;
        // Writing must succeed: these damages are in what the values mean, and the refusal is
        // expected when the reader makes the objects, not here.
        ASSERT_TRUE(damaged.toBinary(container, {}, &message)) << message;
        ASSERT_TRUE(damaged.toXml(xml, &message)) << message;
        std::ostringstream binaryOut, xmlOut;
        ASSERT_TRUE(container.write(binaryOut, &message));
        ASSERT_TRUE(xml.write(xmlOut, &message));
        for (const Format& f : {kFormats[0], kFormats[2]}) {
            auto reader = readerFor(f);
            std::istringstream in(f.xml ? xmlOut.str() : binaryOut.str());
            EXPECT_EQ(reader->loadEntireFile(in, "damaged.hkx"), HK_FAILURE);
            // Besides the failure, the reader may not hand out anything half made, neither as data
            // nor as contents.
            EXPECT_EQ(reader->getPackfileData(), nullptr);
            EXPECT_EQ(reader->getContents("hkRootLevelContainer"), nullptr);
            EXPECT_NE(reader->getMessage().find("\"damaged.hkx\""), std::string::npos) << reader->getMessage();
            EXPECT_NE(reader->getMessage().find(c.expected), std::string::npos) << reader->getMessage();
        }
    }

    // Binary containers whose pointers, counts or classes are wrong.
    hkPackfileContainer good;
    std::string message;
    ASSERT_TRUE(doc.toBinary(good, {}, &message)) << message;
    // Section 2 holds the objects and section 0 the class names, in the order of the section
    // headers tested above.
    hkPackfileSection& data = good.m_sections[2];
    const hkPackfileClassInfo* bodyClass = hkPackfileReflection::findClass("hkpRigidBody");
    // The fixups that name each object's class come in the order of the document's objects, so a
    // position in the document also finds the object's place in the section.
    const hkUint32 ballAt = data.m_virtualFixups[size_t(ball)].m_object;
    const hkUint32 shapeSlot = ballAt + bodyClass->getMemberOffset(bodyClass->findMember("shape"));
    // Finds the entry that says where the pointer stored at a slot leads, and returns it by
    // reference so that a case can redirect it. A slot without an entry yields the first one of
    // the section.
    const auto fixupAt = [](hkPackfileSection& s, hkUint32 slot) -> hkPackfileSection::LocalFixup& {
        for (auto& f : s.m_localFixups)
            if (f.m_pointer == slot)
                return f;
        return s.m_localFixups[0];
    };
    struct BinaryCase {
        const char* name;
        // Gets a copy of the good container and changes its bytes or fixups directly, for damage
        // that a document of records could not express.
        std::function<void(hkPackfileContainer&)> damage;
        const char* expected;
    };
    const BinaryCase binaryCases[] = {
        {"pointer into the middle of an object", [&](hkPackfileContainer& c) { fixupAt(c.m_sections[2], shapeSlot).m_target += 4; },
         "where no object starts"},
        {"pointer at an object of another class",
         [&](hkPackfileContainer& c) {
             // The pointer leads to the true start of an object this time, so the reader must
             // compare classes and not just places.
             fixupAt(c.m_sections[2], shapeSlot).m_target = c.m_sections[2].m_virtualFixups[size_t(index("hkpConstraintInstance"))].m_object;
         },
         "points at a hkpConstraintInstance"},
        {"array longer than its section",
         [&](hkPackfileContainer& c) {
             // The system's bytes begin with an array, its pointer at offset 0 and its count 4
             // bytes on. Two bytes of 0xff make the count 65535 or more in either byte order, far
             // beyond what the section holds.
             const hkUint32 count = c.m_sections[2].m_virtualFixups[size_t(index("hkpPhysicsSystem"))].m_object + 4;
             c.m_sections[2].m_data[count] = 0xff;
             c.m_sections[2].m_data[count + 1] = 0xff;
         },
         "more than its section has room for"},
        {"array without its pointer",
         [&](hkPackfileContainer& c) {
             // The count stays while the entry for the array's pointer is taken away, so the array
             // claims elements that are nowhere.
             const hkUint32 slot = c.m_sections[2].m_virtualFixups[size_t(index("hkpPhysicsSystem"))].m_object;
             auto& fixups = c.m_sections[2].m_localFixups;
             fixups.erase(std::find_if(fixups.begin(), fixups.end(), [&](const auto& f) { return f.m_pointer == slot; }));
         },
         "points nowhere"},
        {"class written with another layout", [&](hkPackfileContainer& c) { c.m_sections[0].m_data[0] ^= 0x40; },
         "another layout"},
        {"class the reader does not know",
         [&](hkPackfileContainer& c) {
             // The offset leads to the name itself, and its letter 3 is the S of Sphere. One
             // letter is exchanged for another, so the lengths and the offsets of the other names
             // still hold.
             const hkUint32 at = c.m_sections[2].m_virtualFixups[size_t(sphere)].m_className;
             c.m_sections[0].m_data[at + 3] = 'X';  // "hkpXphereShape"
         },
         "unknown class"},
    };
    for (const BinaryCase& c : binaryCases) {
        SCOPED_TRACE(c.name);
        hkPackfileContainer damaged = good;
        c.damage(damaged);
        std::ostringstream out;
        ASSERT_TRUE(damaged.write(out, &message)) << message;
        hkBinaryPackfileReader reader;
        const std::string bytes = out.str();
        // Loaded straight from memory, where the document cases went through a stream, so both
        // ways into the reader are covered. The length is passed along because the bytes contain
        // zeros.
        EXPECT_EQ(reader.loadEntireFileInplace(bytes.data(), static_cast<int>(bytes.size()), "damaged.hkx"), HK_FAILURE);
        EXPECT_EQ(reader.getPackfileData(), nullptr);
        EXPECT_NE(reader.getMessage().find("\"damaged.hkx\""), std::string::npos) << reader.getMessage();
        EXPECT_NE(reader.getMessage().find(c.expected), std::string::npos) << reader.getMessage();
    }

    // XML texts with wrong members, values and references.
    const std::string text = save(hkXmlPackfileWriter(), room.root);
    struct XmlCase {
        const char* name;
        // The whole file with one place changed, made from the good text when the table is built.
        std::string text;
        const char* expected;
    };
    // Each replacement hits the first occurrence in the file, which need not be the ball's. The
    // vector case finds the ball's position of (0, 2, 0), #0007 is the ball's shape, #0004 is the
    // floor body, and #9999 is far beyond the room's 11 objects.
    const XmlCase xmlCases[] = {
        {"unknown member", replaced(text, "name=\"friction\"", "name=\"grip\""), "has no member \"grip\""},
        {"member given twice", replaced(text, "name=\"restitution\"", "name=\"friction\""), "is given twice"},
        {"real that is no number", replaced(text, ">0.300000<", ">0.3x<"), "is not a real"},
        {"vector of two components", replaced(text, "(0.000000 2.000000 0.000000 0.000000)", "(0.000000 2.000000)"),
         "vector"},
        {"unknown enumeration name", replaced(text, "MOTION_FIXED", "MOTION_FLOATING"), "no value \"MOTION_FLOATING\""},
        {"shape reference to a body", replaced(text, "<hkparam name=\"shape\">#0007", "<hkparam name=\"shape\">#0004"),
         "points at a hkpRigidBody"},
        {"reference to no object", replaced(text, "<hkparam name=\"shape\">#0007", "<hkparam name=\"shape\">#9999"), "#9999"},
        {"wrong numelements", replaced(text, "numelements=\"3\"", "numelements=\"4\""), "numelements"},
        {"foreign element", replaced(text, "<hkparam name=\"mass\">", "<hkfoo/><hkparam name=\"mass\">"), "Unhandled tag in XML"},
        {"signature of another layout", replaced(text, signatureText("hkpSphereShape", 0), signatureText("hkpSphereShape", 1)),
         "another layout"},
    };
    for (const XmlCase& c : xmlCases) {
        SCOPED_TRACE(c.name);
        hkXmlPackfileReader reader;
        std::istringstream in(c.text);
        EXPECT_EQ(reader.loadEntireFile(in, "damaged.hk.xml"), HK_FAILURE);
        EXPECT_EQ(reader.getPackfileData(), nullptr);
        EXPECT_NE(reader.getMessage().find("\"damaged.hk.xml\""), std::string::npos) << reader.getMessage();
        EXPECT_NE(reader.getMessage().find(c.expected), std::string::npos) << reader.getMessage();
    }
}

TEST(PackfileObjects, WritersRefuseABodyTheReaderWouldRefuse)
{
    Room room;
    // The square of 1e30 is 1e60, far above the largest float of about 3.4e38, so the length
    // becomes infinite and no unit quaternion can be made from it.
    room.ball->setRotation(hkQuaternion(1e30f, 1e30f, 1e30f, 1e30f));
    static const hkClass rootClass("hkRootLevelContainer");
    // Both writers are reached through their base class and must refuse alike. They are made with
    // new here and deleted at the end of each pass.
    for (hkPackfileWriter* writer : std::initializer_list<hkPackfileWriter*>{new hkBinaryPackfileWriter, new hkXmlPackfileWriter}) {
        std::ostringstream out;
        writer->setContents(&room.root, rootClass);
        EXPECT_EQ(writer->save(out, {}), HK_FAILURE);
        // The kit leaves the body at a NaN place and rotation.
        EXPECT_NE(writer->getMessage().find("not written, since the reader would refuse it: hkpRigidBody::"), std::string::npos)
            << writer->getMessage();
        // The refusal has to come before the first byte is put out, so that a failed save does not
        // leave half a file behind.
        EXPECT_TRUE(out.str().empty());
        delete writer;
    }
}

TEST(PackfileObjects, WritersRefuseObjectsWithoutAPackfileForm)
{
    Room room;
    // A spring to no second body can exist in a world's objects, but the writers have no record
    // for it.
    auto* spring = new hkpSpringAction(room.ball, nullptr);
    room.data->getPhysicsSystems()[0]->addAction(spring);
    spring->removeReference();
    static const hkClass rootClass("hkRootLevelContainer");
    static const hkClass dataClass("hkpPhysicsData");
    for (hkPackfileWriter* writer : std::initializer_list<hkPackfileWriter*>{new hkBinaryPackfileWriter, new hkXmlPackfileWriter}) {
        std::ostringstream out;
        writer->setContents(&room.root, rootClass);
        EXPECT_EQ(writer->save(out, {}), HK_FAILURE);
        EXPECT_NE(writer->getMessage().find("spring action without two bodies has no packfile form"), std::string::npos)
            << writer->getMessage();
        // The same writer is used again with other contents, which replace the first. The room
        // still has its spring, so the message also shows that the kind of the top object is
        // checked before what lies beneath it.
        writer->setContents(room.data, dataClass);
        EXPECT_EQ(writer->save(out, {}), HK_FAILURE);
        EXPECT_NE(writer->getMessage().find("not a root-level container"), std::string::npos) << writer->getMessage();
        // Checked after both attempts, so neither may have written anything.
        EXPECT_TRUE(out.str().empty());
        delete writer;
    }
}

// Mutated files in every format, each in a block of exactly its length:
// refused with a message naming the file, or loaded into systems that join a
// world, step with every body at a finite place, and leave it.
TEST(PackfileObjects, MutatedFilesAreRefusedOrLoadSystemsThatStepInAWorld)
{
    Room room;
    for (const Format& f : kFormats) {
        SCOPED_TRACE(f.name);
        const std::string good = written(f, room.root);
        int loaded = 0, refused = 0;
        // The callback runs once for each mutated copy, and a return inside it ends that copy
        // alone, not the test. The messages carry the copy's own description, so that a failing
        // mutation can be recognised.
        Mutate::Mutator(std::string_view(good), f.rules.m_littleEndian).ForEach(1500, [&](const Mutate::Copy& copy) {
            auto reader = readerFor(f);
            hkResult result;
            if (f.xml) {
                // The XML reader takes a stream, so the text is copied for it. The binary reader
                // works directly on the copy's block.
                std::istringstream in(std::string(copy.text()));
                result = reader->loadEntireFile(in, "fuzz.hkx");
            } else {
                result = static_cast<hkBinaryPackfileReader&>(*reader).loadEntireFileInplace(copy.data(), int(copy.size()), "fuzz.hkx");
            }
            // A refusal is a good outcome, provided that no data is handed out and the message
            // names the file.
            if (result != HK_SUCCESS) {
                ++refused;
                EXPECT_EQ(reader->getPackfileData(), nullptr) << copy.what();
                EXPECT_NE(reader->getMessage().find("\"fuzz.hkx\""), std::string::npos) << copy.what() << ": " << reader->getMessage();
                return;
            }
            ++loaded;
            const hkpPhysicsData* data = physicsDataOf(*reader);
            // A change to the root's entries can leave a file that loads but has no physics data
            // to be found. It counts as loaded, and there is nothing to step.
            if (!data)
                return;
            // A new world for each copy, so bodies or speeds from one mutation cannot disturb the
            // next.
            WorldPtr world = makeTestWorld();
            std::vector<hkpPhysicsSystem*> systems;
            for (const hkpPhysicsSystem* s : data->getPhysicsSystems()) {
                // Clones go into the world, and the reader's own systems stay as they were loaded.
                systems.push_back(s->clone());
                world->addPhysicsSystem(systems.back());
            }
            stepWorld(world.get(), 3);
            for (hkpPhysicsSystem* s : systems) {
                // Damage that passed the reader, such as a strange but finite size or speed, may
                // still end as a NaN or an infinity once the solver has used it, so the places are
                // checked after stepping.
                for (const hkpRigidBody* body : s->getRigidBodies())
                    for (int k = 0; k < 3; ++k)
                        EXPECT_TRUE(std::isfinite(body->getPosition()(k))) << copy.what() << " " << body->getName();
                // Each system leaves the world before its reference is given up, and both happen
                // before the world itself goes at the end of the callback.
                world->removePhysicsSystem(s);
                s->removeReference();
            }
        });
        // Both outcomes must have occurred. If each copy were refused the stepping would never be
        // tested, and if each one loaded the refusals would not be, with the test still passing.
        EXPECT_GT(loaded, 0);
        EXPECT_GT(refused, 0);
    }
}
