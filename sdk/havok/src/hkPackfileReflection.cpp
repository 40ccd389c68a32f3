// The packfile class table, the document's checks, and its encoding into
// and decoding from the binary and XML containers, in plain C++.
#include "hkPackfileReflection.h"

#include "hkPackfileContainer.h"
#include "hkXmlPackfile.h"
#include "PackfileMessage.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <map>

namespace {

using T = hkPackfileMemberType;

// An enum table ends at the item whose name is null, not at a value, because 0 is also a real
// value here. Values may have gaps, as between 1 and 6: the binary form stores the number itself,
// and the XML form looks up its name and falls back to the plain number.
const hkPackfileEnumItem kMotionTypes[] = {{0, "MOTION_INVALID"}, {1, "MOTION_DYNAMIC"},         {6, "MOTION_KEYFRAMED"},
                                           {7, "MOTION_FIXED"},   {8, "MOTION_THIN_BOX_INERTIA"}, {0, nullptr}};
const hkPackfileEnumItem kQualityTypes[] = {{-1, "HK_COLLIDABLE_QUALITY_INVALID"}, {0, "HK_COLLIDABLE_QUALITY_FIXED"},
                                            {1, "HK_COLLIDABLE_QUALITY_KEYFRAMED"}, {2, "HK_COLLIDABLE_QUALITY_DEBRIS"},
                                            {3, "HK_COLLIDABLE_QUALITY_MOVING"},   {4, "HK_COLLIDABLE_QUALITY_CRITICAL"},
                                            {5, "HK_COLLIDABLE_QUALITY_BULLET"},   {0, nullptr}};
const hkPackfileEnumItem kDeactivatorTypes[] = {
    {0, "DEACTIVATOR_INVALID"}, {1, "DEACTIVATOR_NEVER"}, {2, "DEACTIVATOR_SPATIAL"}, {0, nullptr}};
const hkPackfileEnumItem kFrames[] = {{0, "FRAME_A"}, {1, "FRAME_B"}, {2, "FRAME_WORLD"}, {0, nullptr}};
const hkPackfileEnumItem kPriorities[] = {{0, "PRIORITY_INVALID"}, {1, "PRIORITY_PSI"}, {2, "PRIORITY_TOI"}, {0, nullptr}};

// These three helpers keep the table below short. A count above 1 makes one member of several
// consecutive vectors, so vec("transform", 4) is 16 reals and 64 bytes.
hkPackfileMember vec(const char* name, int count = 1) { return {name, T::VECTOR4, nullptr, count}; }
hkPackfileMember real(const char* name) { return {name, T::REAL}; }
hkPackfileMember object(const char* name, const char* cls) { return {name, T::OBJECT, cls}; }

// A signature that changes with the class's name and the names and types of its members.
hkUint32 signatureOf(const hkPackfileClassInfo& c)
{
    // The hash takes each byte by xor and then multiply, in the FNV-1a manner, so the order of the
    // members counts as well. The parent, the embedded flag and the enum items take no part:
    // changing those leaves the signature as it was. A member's class enters by name only.
    hkUint32 h = 2166136261u;
    const auto mix = [&](const char* s) {
        for (; s && *s; ++s)
            h = (h ^ hkUint8(*s)) * 16777619u;
        // The closing 0xff keeps neighbouring strings apart: without it "ab" followed by "c" would
        // hash like "a" followed by "bc". A null string adds just this mark.
        h = (h ^ 0xffu) * 16777619u;
    };
    mix(c.m_name);
    for (const auto& m : c.m_members) {
        mix(m.m_name);
        // The type sits above the low eight bits and the count within them, so turning one vector
        // into three changes the signature even when the name stays.
        h = (h ^ (hkUint32(m.m_type) << 8 | hkUint32(m.m_count))) * 16777619u;
        mix(m.m_class);
    }
    return h;
}

// Builds the table that the checks and both encodings work from. An entry gives the name, a
// signature of 0 to be filled in below, the parent, whether the class is embedded, and its
// members. Member order fixes the binary layout and the signature, so reordering or renaming a
// member makes files written earlier unreadable here. Members of a parent are not inherited: a
// class lists each value it stores itself. A STRUCT_ARRAY member has to name an embedded class of
// this table.
std::vector<hkPackfileClassInfo> buildClasses()
{
    const hkPackfileMember pivots[] = {vec("pivotA"), vec("pivotB")};
    std::vector<hkPackfileClassInfo> c = {
        {"hkRootLevelContainerNamedVariant", 0, nullptr, true,
         {{"name", T::CSTRING}, {"className", T::CSTRING}, object("variant", nullptr)}},
        {"hkRootLevelContainer", 0, nullptr, false, {{"namedVariants", T::STRUCT_ARRAY, "hkRootLevelContainerNamedVariant"}}},
        {"hkpPhysicsData", 0, nullptr, false, {{"systems", T::OBJECT_ARRAY, "hkpPhysicsSystem"}}},
        {"hkpPhysicsSystem", 0, nullptr, false,
         {{"rigidBodies", T::OBJECT_ARRAY, "hkpRigidBody"},
          {"constraints", T::OBJECT_ARRAY, "hkpConstraintInstance"},
          {"actions", T::OBJECT_ARRAY, "hkpAction"},
          {"name", T::CSTRING},
          {"userData", T::INT32},
          {"active", T::BOOL}}},
        {"hkpRigidBody", 0, nullptr, false,
         {{"name", T::CSTRING}, object("shape", "hkpShape"), {"collisionFilterInfo", T::INT32}, vec("position"),
          vec("rotation"), vec("linearVelocity"), vec("angularVelocity"), vec("inertiaTensor", 3), vec("centerOfMass"),
          real("mass"), real("linearDamping"), real("angularDamping"), real("friction"), real("restitution"),
          real("maxLinearVelocity"), real("maxAngularVelocity"), real("allowedPenetrationDepth"),
          {"motionType", T::ENUM, nullptr, 1, kMotionTypes}, {"qualityType", T::ENUM, nullptr, 1, kQualityTypes},
          {"deactivatorType", T::ENUM, nullptr, 1, kDeactivatorTypes}}},

        {"hkpShape", 0, nullptr, false, {}},
        {"hkpConvexShape", 0, "hkpShape", false, {}},
        {"hkpShapeCollection", 0, "hkpShape", false, {}},
        {"hkpSphereShape", 0, "hkpConvexShape", false, {real("radius")}},
        {"hkpBoxShape", 0, "hkpConvexShape", false, {vec("halfExtents"), real("radius")}},
        {"hkpCapsuleShape", 0, "hkpConvexShape", false, {vec("vertexA"), vec("vertexB"), real("radius")}},
        {"hkpCylinderShape", 0, "hkpConvexShape", false,
         {vec("vertexA"), vec("vertexB"), real("cylinderRadius"), real("radius")}},
        {"hkpConvexVerticesShape", 0, "hkpConvexShape", false,
         {{"vertices", T::VECTOR4_ARRAY}, {"planeEquations", T::VECTOR4_ARRAY}, real("radius")}},
        {"hkpPlaneShape", 0, "hkpShape", false, {vec("plane"), vec("aabbCenter"), vec("aabbHalfExtents")}},
        {"hkpConvexTranslateShape", 0, "hkpConvexShape", false, {object("childShape", "hkpConvexShape"), vec("translation")}},
        {"hkpConvexTransformShape", 0, "hkpConvexShape", false, {object("childShape", "hkpConvexShape"), vec("transform", 4)}},
        {"hkpTransformShape", 0, "hkpShape", false, {object("childShape", "hkpShape"), vec("transform", 4)}},
        {"hkpListShape", 0, "hkpShapeCollection", false, {{"childShapes", T::OBJECT_ARRAY, "hkpShape"}}},
        {"hkpConvexListShape", 0, "hkpShapeCollection", false, {{"childShapes", T::OBJECT_ARRAY, "hkpConvexShape"}}},
        {"hkpSimpleMeshShape", 0, "hkpShapeCollection", false,
         {{"vertices", T::VECTOR4_ARRAY}, {"triangles", T::INT32_ARRAY}, real("radius")}},
        {"hkpMoppBvTreeShape", 0, "hkpShape", false, {object("child", "hkpShapeCollection")}},
        {"hkpStorageExtendedMeshShapeTrianglesSubpart", 0, nullptr, true,
         {{"vertices", T::VECTOR4_ARRAY}, {"indices", T::INT32_ARRAY}, {"flipAlternateTriangles", T::BOOL}, vec("extrusion")}},
        {"hkpStorageExtendedMeshShapeShapesSubpart", 0, nullptr, true,
         {{"childShapes", T::OBJECT_ARRAY, "hkpConvexShape"}, vec("transform", 4)}},
        {"hkpStorageExtendedMeshShape", 0, "hkpShapeCollection", false,
         {{"trianglesSubparts", T::STRUCT_ARRAY, "hkpStorageExtendedMeshShapeTrianglesSubpart"},
          {"shapesSubparts", T::STRUCT_ARRAY, "hkpStorageExtendedMeshShapeShapesSubpart"}, real("radius"),
          {"numBitsForSubpartIndex", T::INT32}}},
        {"hkpBvShape", 0, "hkpShape", false,
         {object("boundingVolumeShape", "hkpShape"), object("childShape", "hkpShape")}},

        {"hkpConstraintInstance", 0, nullptr, false,
         {object("entityA", "hkpRigidBody"), object("entityB", "hkpRigidBody"), object("data", "hkpConstraintData"),
          {"name", T::CSTRING}, {"priority", T::ENUM, nullptr, 1, kPriorities}}},
        {"hkpConstraintData", 0, nullptr, false, {}},
        {"hkpBallAndSocketConstraintData", 0, "hkpConstraintData", false, {pivots[0], pivots[1]}},
        {"hkpHingeConstraintData", 0, "hkpConstraintData", false, {pivots[0], pivots[1], vec("axisA"), vec("axisB")}},
        {"hkpLimitedHingeConstraintData", 0, "hkpConstraintData", false,
         {pivots[0], pivots[1], vec("axisA"), vec("axisB"), vec("perpAxisA"), vec("perpAxisB"), real("minAngle"),
          real("maxAngle"), real("maxFrictionTorque"), object("motor", "hkpConstraintMotor"), real("targetAngle")}},
        {"hkpStiffSpringConstraintData", 0, "hkpConstraintData", false, {pivots[0], pivots[1], real("springLength")}},
        {"hkpPrismaticConstraintData", 0, "hkpConstraintData", false,
         {pivots[0], pivots[1], vec("axisA"), vec("axisB"), vec("perpAxisA"), vec("perpAxisB"), real("minLimit"),
          real("maxLimit"), real("maxFrictionForce")}},
        {"hkpPulleyConstraintData", 0, "hkpConstraintData", false,
         {pivots[0], pivots[1], vec("pulleyPivotA"), vec("pulleyPivotB"), real("leverageRatio"), real("ropeLength")}},
        {"hkpRagdollConstraintData", 0, "hkpConstraintData", false,
         {pivots[0], pivots[1], vec("planeAxisA"), vec("planeAxisB"), vec("twistAxisA"), vec("twistAxisB"),
          vec("coneAxisA"), real("coneAngle"), real("planeMinAngle"), real("planeMaxAngle"), real("twistMinAngle"),
          real("twistMaxAngle"), real("maxFrictionTorque"), real("angularLimitsTauFactor"), vec("target", 3),
          object("twistMotor", "hkpConstraintMotor"), object("planeMotor", "hkpConstraintMotor"),
          object("coneMotor", "hkpConstraintMotor")}},
        {"hkpGenericConstraintDataLinearAxis", 0, nullptr, true,
         {vec("direction"), {"frame", T::ENUM, nullptr, 1, kFrames}, {"id", T::INT32}, {"constrained", T::BOOL},
          {"limited", T::BOOL}, real("min"), real("max"), real("friction"), real("strength")}},
        {"hkpGenericConstraintDataAngularAxis", 0, nullptr, true,
         {{"constrained", T::BOOL}, {"limited", T::BOOL}, real("min"), real("max"), real("friction"), real("strength")}},
        {"hkpGenericConstraintData", 0, "hkpConstraintData", false,
         {pivots[0], pivots[1], {"linearAxes", T::STRUCT_ARRAY, "hkpGenericConstraintDataLinearAxis"},
          vec("angularBasisA", 3), vec("angularBasisB", 3),
          {"angularAxes", T::STRUCT_ARRAY, "hkpGenericConstraintDataAngularAxis"}, {"coneAxis", T::INT32},
          real("coneAngle"), real("coneStrength"), {"twistAxis", T::INT32}, {"twistPlaneAxis", T::INT32},
          real("twistMin"), real("twistMax"), real("twistStrength"), {"schemeEnded", T::BOOL}}},
        {"hkpBreakableConstraintData", 0, "hkpConstraintData", false,
         {object("constraintData", "hkpConstraintData"), real("threshold"), {"removeWhenBroken", T::BOOL}}},
        {"hkpMalleableConstraintData", 0, "hkpConstraintData", false,
         {object("constraintData", "hkpConstraintData"), real("strength")}},

        {"hkpConstraintChainInstance", 0, "hkpConstraintInstance", false,
         {{"chainedEntities", T::OBJECT_ARRAY, "hkpRigidBody"}, object("data", "hkpConstraintChainData"), {"name", T::CSTRING}}},
        {"hkpConstraintChainData", 0, "hkpConstraintData", false, {}},
        {"hkpBallSocketChainDataConstraintInfo", 0, nullptr, true, {vec("pivotInA"), vec("pivotInB")}},
        {"hkpBallSocketChainData", 0, "hkpConstraintChainData", false,
         {{"infos", T::STRUCT_ARRAY, "hkpBallSocketChainDataConstraintInfo"}, real("tau"), real("damping"), real("cfm"),
          real("maxErrorDistance")}},
        {"hkpPoweredChainDataConstraintInfo", 0, nullptr, true,
         {vec("pivotInA"), vec("pivotInB"), vec("aTc"), object("motorX", "hkpConstraintMotor"),
          object("motorY", "hkpConstraintMotor"), object("motorZ", "hkpConstraintMotor")}},
        {"hkpPoweredChainData", 0, "hkpConstraintChainData", false,
         {{"infos", T::STRUCT_ARRAY, "hkpPoweredChainDataConstraintInfo"}, real("tau"), real("damping"), real("cfmLinAdd"),
          real("cfmAngAdd")}},

        {"hkpAction", 0, nullptr, false, {}},
        {"hkpSpringAction", 0, "hkpAction", false,
         {object("entityA", "hkpRigidBody"), object("entityB", "hkpRigidBody"), vec("positionAinA"), vec("positionBinB"),
          real("restLength"), real("strength"), real("damping"), {"onCompression", T::BOOL}, {"onExtension", T::BOOL}}},

        {"hkpConstraintMotor", 0, nullptr, false, {}},
        {"hkpVelocityConstraintMotor", 0, "hkpConstraintMotor", false,
         {real("minForce"), real("maxForce"), real("tau"), real("velocityTarget"),
          {"useVelocityTargetFromConstraintTargets", T::BOOL}}},
        {"hkpPositionConstraintMotor", 0, "hkpConstraintMotor", false,
         {real("minForce"), real("maxForce"), real("tau"), real("damping"), real("proportionalRecoveryVelocity"),
          real("constantRecoveryVelocity")}},
        {"hkpSpringDamperConstraintMotor", 0, "hkpConstraintMotor", false,
         {real("minForce"), real("maxForce"), real("springConstant"), real("springDamping")}},
    };
    // The signatures are computed last because each one needs the finished entry.
    for (auto& cls : c)
        cls.m_signature = signatureOf(cls);
    return c;
}

const std::vector<hkPackfileClassInfo>& classTable()
{
    // The table is built once, on first use, and never changes afterwards. Records keep pointers
    // into it and compare classes by address, so the entries must not move or be copied.
    static const std::vector<hkPackfileClassInfo> table = buildClasses();
    return table;
}

// Rounds v up to a multiple of a, which must be a power of two for the mask to work: 13 with 16
// gives 28 & ~15 = 16, and 16 stays 16.
hkUint32 alignUp(hkUint32 v, hkUint32 a) { return (v + a - 1) & ~(a - 1); }

hkUint32 memberAlignment(const hkPackfileMember& m)
{
    // Only vectors stored in place need 16. A VECTOR4_ARRAY member is just a header and takes 4
    // like the pointers, while its elements get their alignment from the block they are written
    // to.
    return m.m_type == T::VECTOR4 ? 16 : m.m_type == T::BOOL ? 1 : 4;
}

hkUint32 memberSize(const hkPackfileMember& m)
{
    switch (m.m_type) {
    case T::BOOL: return 1;
    case T::VECTOR4: return 16u * hkUint32(m.m_count);
    case T::INT32_ARRAY:
    case T::VECTOR4_ARRAY:
    case T::OBJECT_ARRAY:
    // An array member is a header of three 32-bit words: pointer, element count, and the count
    // once more with its top bit set. The elements live in a block of their own.
    case T::STRUCT_ARRAY: return 12;
    // Integers, enums, reals, object pointers and string pointers each take one 32-bit word.
    default: return 4;
    }
}

bool isArray(T t) { return t == T::INT32_ARRAY || t == T::VECTOR4_ARRAY || t == T::OBJECT_ARRAY || t == T::STRUCT_ARRAY; }

using hkPackfileDetail::setMessage;

std::string memberName(const hkPackfileClassInfo* cls, const hkPackfileMember& m)
{
    return std::string(cls->m_name) + "::" + m.m_name;
}

// ---------------------------------------------------------------- checks

bool checkRecord(const hkPackfileRecord& r, const hkPackfileDocument& doc, bool embedded, std::string& error)
{
    if (!r.m_class || r.m_class->m_embedded != embedded || r.m_values.size() != r.m_class->m_members.size()) {
        error = "an object has no class or the wrong number of members";
        return false;
    }
    for (size_t i = 0; i < r.m_values.size(); ++i) {
        const hkPackfileMember& m = r.m_class->m_members[i];
        const hkPackfileValue& v = r.m_values[i];
        const std::string where = memberName(r.m_class, m);
        // These are the sizes the five stores of a value must have for its type. All five are
        // compared, so a REAL that also carries an integer is refused, not just one without its
        // real.
        size_t ints = 0, reals = 0, objects = 0, strings = 0, structs = 0;
        switch (m.m_type) {
        case T::INT32: case T::ENUM: case T::BOOL: ints = 1; break;
        case T::REAL: reals = 1; break;
        case T::VECTOR4: reals = 4u * size_t(m.m_count); break;
        case T::OBJECT: objects = 1; break;
        // A string member holds no string for a null pointer or one string for text. With two
        // strings the expected size stays 1 and the comparison below fails.
        case T::CSTRING: strings = std::min<size_t>(v.m_strings.size(), 1); break;
        case T::INT32_ARRAY: ints = v.m_ints.size(); break;
        // The reals of a vector array must come in fours: with 7 of them the expected size is 7 -
        // 3 = 4, which differs from 7, so the value is refused.
        case T::VECTOR4_ARRAY: reals = v.m_reals.size() - v.m_reals.size() % 4; break;
        case T::OBJECT_ARRAY: objects = v.m_objects.size(); break;
        case T::STRUCT_ARRAY: structs = v.m_structs.size(); break;
        }
        if (v.m_ints.size() != ints || v.m_reals.size() != reals || v.m_objects.size() != objects
            || v.m_strings.size() != strings || v.m_structs.size() != structs) {
            error = where + " does not hold a value of its type";
            return false;
        }
        // The binary form ends a string at its first zero byte, so anything after an inner zero
        // would be lost on the way back.
        if (!v.m_strings.empty() && v.m_strings[0].find('\0') != std::string::npos) {
            error = where + " holds a zero character";
            return false;
        }
        for (int index : v.m_objects) {
            // Only -1 stands for a null reference; any other negative index is an error.
            // References may point forwards, backwards or at the object itself.
            if (index == -1)
                continue;
            if (index < 0 || static_cast<size_t>(index) >= doc.m_objects.size()) {
                error = where + " refers to object " + std::to_string(index) + " of " + std::to_string(doc.m_objects.size());
                return false;
            }
            const hkPackfileClassInfo* target = doc.m_objects[size_t(index)].m_class;
            // A member without a class, such as "variant", accepts any object. A target that has
            // no class passes here and is refused when the document's loop reaches that object
            // itself.
            if (m.m_class && target && !target->isA(m.m_class)) {
                error = where + " points at a " + target->m_name + ", not a " + m.m_class;
                return false;
            }
        }
        for (const hkPackfileRecord& s : v.m_structs) {
            // Elements must be of exactly the declared class, not one derived from it, because the
            // encoder steps through the block with the size of the first element's class.
            if (s.m_class != hkPackfileReflection::findClass(m.m_class)) {
                error = where + " holds a record of another class";
                return false;
            }
            if (!checkRecord(s, doc, true, error))
                return false;
        }
    }
    return true;
}

// ---------------------------------------------------------------- reals as text

std::string realText(float v)
{
    char text[128];
    // Infinities and NaN have no decimals to add, and a NaN never equals itself, so the loop below
    // would run to its end for nothing.
    if (!std::isfinite(v)) {
        std::snprintf(text, sizeof(text), "%f", double(v));
        return text;
    }
    // Six decimals as usual; more only where six would lose the value.
    for (int digits = 6; digits <= 60; ++digits) {
        // For 0.1f six decimals are enough, giving 0.100000. For 1e-7f six give 0.000000, which
        // reads back as 0, so a seventh is added and 0.0000001 is kept. Negative zero keeps its
        // sign as -0.000000.
        std::snprintf(text, sizeof(text), "%.*f", digits, double(v));
        if (std::strtof(text, nullptr) == v)
            break;
    }
    return text;
}

bool parseReal(const std::string& text, float& out)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    out = std::strtof(text.c_str(), &end);
    // The whole text must be used up, so "1.5x" is refused. A number too large for a float is
    // accepted as infinity, since only the end position is tested.
    return *end == 0;
}

bool parseInt(const std::string& text, hkInt32& out)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so an old error would
    // otherwise make a good number fail.
    errno = 0;
    // Base 0 accepts hexadecimal with 0x and reads a leading zero as octal, so "0x10" is 16 and
    // "010" is 8.
    const long long v = std::strtoll(text.c_str(), &end, 0);
    // The range covers signed and unsigned 32-bit numbers alike. The casts below keep the bits, so
    // "4294967295" and "-1" both give -1.
    if (*end || errno || v < INT32_MIN || v > UINT32_MAX)
        return false;
    out = static_cast<hkInt32>(static_cast<hkUint32>(v));
    return true;
}

std::string vectorsText(const float* r, int count)
{
    std::string out;
    for (int i = 0; i < count; ++i) {
        if (i)
            out += ' ';
        out += '(';
        for (int k = 0; k < 4; ++k)
            out += (k ? " " : "") + realText(r[4 * i + k]);
        out += ')';
    }
    return out;
}

// Splits a value into parenthesised groups (their inside) or bare tokens.
bool splitValue(const std::string& text, std::vector<std::string>& groups, std::vector<bool>& grouped)
{
    size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (std::strchr(" \t\r\n", c)) {
            ++i;
        } else if (c == '(') {
            const size_t close = text.find(')', i);
            if (close == std::string::npos)
                return false;
            groups.push_back(text.substr(i + 1, close - i - 1));
            grouped.push_back(true);
            i = close + 1;
        } else {
            size_t end = i;
            while (end < text.size() && !std::strchr(" \t\r\n()", text[end]))
                ++end;
            // This refuses a closing parenthesis without an opening one. It also keeps the loop
            // moving: with ')' as the current character the token would be empty and i would never
            // advance.
            if (end < text.size() && text[end] == ')')
                return false;
            groups.push_back(text.substr(i, end - i));
            grouped.push_back(false);
            i = end;
        }
    }
    return true;
}

// Appends four reals for each parenthesised group to out, without clearing it first. With
// exactCount false, count is ignored and any number of groups will do, even none. A failure can
// leave some reals behind, so the caller has to give up the value.
bool parseVectors(const std::string& text, int count, std::vector<hkReal>& out, bool exactCount)
{
    std::vector<std::string> groups;
    std::vector<bool> grouped;
    if (!splitValue(text, groups, grouped) || (exactCount && groups.size() != size_t(count)))
        return false;
    for (size_t g = 0; g < groups.size(); ++g) {
        std::vector<std::string> parts, unused;
        std::vector<bool> flags;
        // A vector may have three or four numbers. The fourth defaults to 0, so "(1 2 3)" becomes
        // 1, 2, 3, 0.
        if (!grouped[g] || !splitValue(groups[g], parts, flags) || parts.size() < 3 || parts.size() > 4)
            return false;
        for (size_t k = 0; k < 4; ++k) {
            float v = 0.0f;
            if (k < parts.size() && (flags[k] || !parseReal(parts[k], v)))
                return false;
            out.push_back(v);
        }
    }
    return true;
}

bool allPositiveZero(const std::vector<hkReal>& reals)
{
    // Negative zero does not count as zero here, because the XML zero marker reads back as
    // positive zero and the sign would be lost. An empty list counts as all zero, which lets the
    // caller ask this of members that hold no reals.
    return std::all_of(reals.begin(), reals.end(), [](float f) { return f == 0.0f && !std::signbit(f); });
}

std::string idText(int index)
{
    char text[32];
    // Indices start at 0 and ids at 1, so object 0 is written as #0001. Four digits are a minimum,
    // not a limit: index 12344 gives #12345.
    std::snprintf(text, sizeof(text), "#%04i", index + 1);
    return text;
}

} // namespace

// ---------------------------------------------------------------- classes

hkUint32 hkPackfileClassInfo::getAlignment() const
{
    // The result is 16 when some vector is stored in place, otherwise 4, even for a class that
    // holds nothing larger than a bool.
    hkUint32 a = 4;
    for (const auto& m : m_members)
        a = std::max(a, memberAlignment(m));
    return a;
}

// Walks the members up to the wanted one, aligning each before adding the size of the ones in
// front. In hkpSpringAction the two entity pointers are at 0 and 4, positionAinA moves from 8 to
// 16, positionBinB is at 32, and the reals begin at 48. The index must be valid; the -1 from
// findMember is not.
hkUint32 hkPackfileClassInfo::getMemberOffset(int member) const
{
    hkUint32 at = 0;
    for (int i = 0; i <= member; ++i) {
        at = alignUp(at, memberAlignment(m_members[size_t(i)]));
        if (i < member)
            at += memberSize(m_members[size_t(i)]);
    }
    return at;
}

hkUint32 hkPackfileClassInfo::getSize() const
{
    // A class without members still takes 4 bytes. With a size of 0 its block would add nothing,
    // and the next object would start at the same offset.
    if (m_members.empty())
        return 4;
    const int last = static_cast<int>(m_members.size()) - 1;
    // Rounding the size to the alignment keeps every element of an array of records aligned.
    // hkpBoxShape ends at 16 + 4 = 20 and so takes 32.
    return alignUp(getMemberOffset(last) + memberSize(m_members.back()), getAlignment());
}

int hkPackfileClassInfo::findMember(const char* name) const
{
    for (size_t i = 0; i < m_members.size(); ++i)
        if (std::strcmp(m_members[i].m_name, name) == 0)
            return static_cast<int>(i);
    return -1;
}

// A class counts as its own kind, and then the parents are followed by name: hkpBoxShape is an
// hkpConvexShape and an hkpShape. A parent name that is not in the table ends the walk.
bool hkPackfileClassInfo::isA(const char* className) const
{
    for (const hkPackfileClassInfo* c = this; c; c = c->m_parent ? hkPackfileReflection::findClass(c->m_parent) : nullptr)
        if (std::strcmp(c->m_name, className) == 0)
            return true;
    return false;
}

// Returns a pointer into the one class table, which stays valid until the program ends, or null
// for an unknown name. Equal names give equal pointers, which the record comparisons and checks
// build on.
const hkPackfileClassInfo* hkPackfileReflection::findClass(const std::string& name)
{
    for (const auto& c : classTable())
        if (name == c.m_name)
            return &c;
    return nullptr;
}

const std::vector<const hkPackfileClassInfo*>& hkPackfileReflection::getClasses()
{
    // The list keeps the order of the table and is made once, so callers can hold the reference.
    static const std::vector<const hkPackfileClassInfo*> all = [] {
        std::vector<const hkPackfileClassInfo*> v;
        for (const auto& c : classTable())
            v.push_back(&c);
        return v;
    }();
    return all;
}

// ---------------------------------------------------------------- values and records

bool hkPackfileValue::operator==(const hkPackfileValue& o) const
{
    // Reals compare as floats: 0 equals negative zero, and a value holding a NaN is not even equal
    // to itself. Objects compare by index, so two documents with the same objects in another order
    // are different.
    return m_ints == o.m_ints && m_reals == o.m_reals && m_objects == o.m_objects && m_strings == o.m_strings
        && m_structs == o.m_structs;
}

// Gives a value the sizes checkRecord expects: one entry for a single number, 4 * count reals for
// vectors, -1 for a null object, and empty stores for strings and arrays. The decoders write
// straight into entry 0 of the single values and append to the arrays, so they rely on starting
// from this.
hkPackfileValue hkPackfileValue::zero(const hkPackfileMember& member)
{
    hkPackfileValue v;
    switch (member.m_type) {
    case T::INT32: case T::ENUM: case T::BOOL: v.m_ints = {0}; break;
    case T::REAL: v.m_reals = {0.0f}; break;
    case T::VECTOR4: v.m_reals.assign(4u * size_t(member.m_count), 0.0f); break;
    case T::OBJECT: v.m_objects = {-1}; break;
    default: break;
    }
    return v;
}

hkPackfileRecord::hkPackfileRecord(const hkPackfileClassInfo* cls) : m_class(cls)
{
    // Values stand in the same order as the members of the class, and code throughout pairs them
    // by index. Without a class the record stays empty and does not pass the document's check.
    if (cls)
        for (const auto& m : cls->m_members)
            m_values.push_back(hkPackfileValue::zero(m));
}

bool hkPackfileRecord::operator==(const hkPackfileRecord& o) const
{
    return m_class == o.m_class && m_values == o.m_values;
}

hkPackfileValue& hkPackfileRecord::get(const char* member)
{
    // An unknown name gives -1, which becomes a huge index, so at() throws std::out_of_range. The
    // record must have a class.
    return m_values.at(static_cast<size_t>(m_class->findMember(member)));
}

const hkPackfileValue& hkPackfileRecord::get(const char* member) const
{
    return m_values.at(static_cast<size_t>(m_class->findMember(member)));
}

bool hkPackfileDocument::check(std::string* message) const
{
    // Object 0 has to be the root-level container because both encoders write it first and the
    // binary form names it as the contents. Further containers after it are allowed.
    if (m_objects.empty() || !m_objects[0].m_class || std::strcmp(m_objects[0].m_class->m_name, "hkRootLevelContainer") != 0) {
        setMessage(message, "the contents are not a root-level container");
        return false;
    }
    std::string error;
    for (const hkPackfileRecord& r : m_objects)
        if (!checkRecord(r, *this, false, error)) {
            setMessage(message, error);
            return false;
        }
    return true;
}

// ---------------------------------------------------------------- binary

namespace {

// Lays out a checked document as one data section. Two things are put off: the blocks for strings
// and array elements wait in m_pending until the record they belong to is written, and object
// pointers wait in m_objectSlots until every object has a position. The document must stay
// unchanged meanwhile, since queued steps point into it. An encoder serves for one call, as encode
// moves its bytes and fixups out.
class BinaryEncoder {
public:
    BinaryEncoder(const hkPackfileDocument& doc, bool little) : m_doc(doc), m_little(little) {}

    void encode(hkPackfileSection& data)
    {
        for (const hkPackfileRecord& r : m_doc.m_objects) {
            const hkUint32 at = block(r.m_class->getSize());
            m_objectAt.push_back(at);
            members(r, at);
            // The queue is emptied before the next object, so an object's strings and arrays
            // follow it directly. A step may queue more steps, for instance strings inside array
            // elements; these go to the back and are handled in this same loop. Each step is taken
            // off the queue before it runs because running it can change the queue.
            while (!m_pending.empty()) {
                auto next = std::move(m_pending.front());
                m_pending.pop_front();
                next();
            }
        }
        // Only now are all positions known. Resolving the pointers earlier would fail for
        // references to later objects and for cycles.
        for (const auto& [slot, index] : m_objectSlots)
            m_local.push_back({slot, m_objectAt[size_t(index)]});
        data.m_data = std::move(m_bytes);
        data.m_localFixups = std::move(m_local);
    }

    // Offsets in document order, filled in by encode; before that call the list is empty.
    const std::vector<hkUint32>& objectPositions() const { return m_objectAt; }

private:
    // Each block starts at a multiple of 16: with 20 bytes written, the next one is at 32. The new
    // bytes are zero, which provides the padding, the null pointers and the ends of strings.
    // Growing can move the buffer, so the rest of the encoder keeps offsets, never pointers into
    // m_bytes.
    hkUint32 block(size_t size)
    {
        const hkUint32 at = alignUp(static_cast<hkUint32>(m_bytes.size()), 16);
        m_bytes.resize(at + size);
        return at;
    }
    void put32(hkUint32 at, hkUint32 v)
    {
        // The number 0x11223344 is stored as 44 33 22 11 in little-endian order and as 11 22 33 44
        // otherwise.
        for (int i = 0; i < 4; ++i)
            m_bytes[at + hkUint32(i)] = static_cast<hkUint8>(v >> (m_little ? 8 * i : 8 * (3 - i)));
    }
    void putReal(hkUint32 at, float f)
    {
        hkUint32 bits;
        // Copying the bits instead of converting keeps negative zero and NaN exactly as they were.
        std::memcpy(&bits, &f, 4);
        put32(at, bits);
    }

    // Writes one record at base, whose block must already exist and be large enough. It serves
    // objects and the elements of record arrays alike. Anything that needs a block of its own is
    // only queued here.
    void members(const hkPackfileRecord& r, hkUint32 base)
    {
        for (size_t i = 0; i < r.m_values.size(); ++i) {
            const hkPackfileMember& m = r.m_class->m_members[i];
            const hkPackfileValue& v = r.m_values[i];
            const hkUint32 at = base + r.m_class->getMemberOffset(static_cast<int>(i));
            switch (m.m_type) {
            case T::INT32:
            case T::ENUM: put32(at, static_cast<hkUint32>(v.m_ints[0])); break;
            case T::BOOL: m_bytes[at] = v.m_ints[0] ? 1 : 0; break;
            case T::REAL:
            case T::VECTOR4:
                for (size_t k = 0; k < v.m_reals.size(); ++k)
                    putReal(at + 4 * hkUint32(k), v.m_reals[k]);
                break;
            case T::OBJECT:
                // A null reference leaves its four bytes zero and gets no fixup, and the absence
                // of a fixup is what the decoder reads as null.
                if (v.m_objects[0] >= 0)
                    m_objectSlots.emplace_back(at, v.m_objects[0]);
                break;
            case T::CSTRING:
                if (!v.m_strings.empty()) {
                    const std::string* text = &v.m_strings[0];
                    m_pending.push_back([this, at, text] {
                        // The extra byte is the terminator, already zero from the new block. An
                        // empty string thus still gets a block and a fixup, which tells it apart
                        // from a null string. The block has to be made before the address of
                        // m_bytes is taken, because making it can move the buffer.
                        const hkUint32 to = block(text->size() + 1);
                        std::memcpy(m_bytes.data() + to, text->data(), text->size());
                        m_local.push_back({at, to});
                    });
                }
                break;
            default: array(m, v, at); break;
            }
        }
    }

    void array(const hkPackfileMember& m, const hkPackfileValue& v, hkUint32 at)
    {
        const size_t n = m.m_type == T::INT32_ARRAY     ? v.m_ints.size()
                       : m.m_type == T::VECTOR4_ARRAY   ? v.m_reals.size() / 4
                       : m.m_type == T::OBJECT_ARRAY    ? v.m_objects.size()
                                                        : v.m_structs.size();
        // The header is written at once, also for an empty array, which then has no block and no
        // fixup. For three elements the words are 3 and 0x80000003. The pointer word at offset 0
        // stays zero and is described by the fixup.
        put32(at + 4, static_cast<hkUint32>(n));
        put32(at + 8, static_cast<hkUint32>(n) | 0x80000000u);
        if (n == 0)
            return;
        // The references outlive the queue: m belongs to the class table and v to the document.
        // The array must not be empty at this point, as the first element supplies the class.
        m_pending.push_back([this, &m, &v, at, n] {
            const hkPackfileClassInfo* element = m.m_type == T::STRUCT_ARRAY ? v.m_structs[0].m_class : nullptr;
            // Records step by their rounded size, vectors by 16, integers and object pointers by
            // 4.
            const hkUint32 stride = element ? element->getSize() : m.m_type == T::VECTOR4_ARRAY ? 16 : 4;
            const hkUint32 to = block(size_t(stride) * n);
            m_local.push_back({at, to});
            for (size_t i = 0; i < n; ++i) {
                const hkUint32 e = to + stride * hkUint32(i);
                if (m.m_type == T::INT32_ARRAY)
                    put32(e, static_cast<hkUint32>(v.m_ints[i]));
                else if (m.m_type == T::VECTOR4_ARRAY)
                    for (hkUint32 k = 0; k < 4; ++k)
                        putReal(e + 4 * k, v.m_reals[4 * i + k]);
                else if (m.m_type == T::OBJECT_ARRAY) {
                    if (v.m_objects[i] >= 0)
                        m_objectSlots.emplace_back(e, v.m_objects[i]);
                } else
                    members(v.m_structs[i], e);
            }
        });
    }

    const hkPackfileDocument& m_doc;
    bool m_little;
    std::vector<hkUint8> m_bytes;
    std::vector<hkPackfileSection::LocalFixup> m_local;
    // Pairs of the slot that holds a pointer and the index of the object it points at.
    std::vector<std::pair<hkUint32, int>> m_objectSlots;
    std::vector<hkUint32> m_objectAt;
    std::deque<std::function<void()>> m_pending;
};

// The class of an object a file names, when it has a packfile form and the layout it was written in.
const hkPackfileClassInfo* objectClass(const std::string& name, hkUint32 signature, std::string* message)
{
    const hkPackfileClassInfo* cls = hkPackfileReflection::findClass(name);
    // Embedded classes exist only inside arrays of records, and classes without members, such as
    // hkpShape, serve as common parents for isA. Neither is accepted as an object read from a
    // file.
    if (!cls || cls->m_embedded || cls->m_members.empty()) {
        setMessage(message, "an object of class \"" + name + "\" has no packfile form");
        return nullptr;
    }
    // Offsets are worked out from the table, so with other members or another order the bytes
    // would be read as the wrong values.
    if (signature != cls->m_signature) {
        setMessage(message, "class \"" + name + "\" was written with another layout");
        return nullptr;
    }
    return cls;
}

// Takes the decoded records when they pass the document's checks.
bool adopt(hkPackfileDocument& doc, std::vector<hkPackfileRecord>&& records, std::string* message)
{
    // The records go in first because the checks resolve references through m_objects. If they
    // fail the document is emptied, so a caller never sees contents that did not pass.
    doc.m_objects = std::move(records);
    if (!doc.check(message)) {
        doc.m_objects.clear();
        return false;
    }
    return true;
}

// What the decoders share: the first fault they found.
class Decoder {
public:
    const std::string& error() const { return m_error; }

protected:
    // Always returns false, so a decoding step can record its reason and give up in one statement.
    bool fail(const std::string& why)
    {
        m_error = why;
        return false;
    }

    std::string m_error;
};

// Reads records from a container with the same table of offsets the encoder uses. The map takes an
// offset in the contents' section to the index of the object that starts there, and must be
// complete before the first record is read. The container and the map are held by reference and
// must outlive the decoder.
class BinaryDecoder : public Decoder {
public:
    BinaryDecoder(const hkPackfileContainer& c, int section, const std::map<hkUint32, int>& objects)
        : m_c(c), m_section(section), m_objects(objects), m_little(c.m_layoutRules.m_littleEndian != 0)
    {
    }

    bool members(hkPackfileRecord& r, int section, hkUint32 base)
    {
        const auto& bytes = m_c.m_sections[size_t(section)].m_data;
        // One test covers every fixed part of the record, including the array headers, so the
        // reads below need none of their own. The sum is made in 64 bits because base near the
        // 32-bit limit would wrap round and seem to fit.
        if (uint64_t(base) + r.m_class->getSize() > bytes.size())
            return fail(std::string("a ") + r.m_class->m_name + " runs past the end of its section");
        for (size_t i = 0; i < r.m_values.size(); ++i) {
            const hkPackfileMember& m = r.m_class->m_members[i];
            hkPackfileValue& v = r.m_values[i];
            const hkUint32 at = base + r.m_class->getMemberOffset(static_cast<int>(i));
            const std::string where = memberName(r.m_class, m);
            switch (m.m_type) {
            case T::INT32:
            case T::ENUM: v.m_ints[0] = static_cast<hkInt32>(get32(bytes, at)); break;
            // Any byte other than zero becomes 1, so equal truths compare equal whatever number
            // the file used.
            case T::BOOL: v.m_ints[0] = bytes[at] ? 1 : 0; break;
            case T::REAL:
            case T::VECTOR4:
                // The record's zero value already has the right number of reals, one for a REAL
                // and 4 * count for vectors.
                for (size_t k = 0; k < v.m_reals.size(); ++k)
                    v.m_reals[k] = getReal(bytes, at + 4 * hkUint32(k));
                break;
            case T::OBJECT:
                if (!objectAt(section, at, v.m_objects[0], where))
                    return false;
                break;
            case T::CSTRING: {
                const hkUint8* p = m_c.getPointer(section, at);
                // Without a target the list of strings stays empty, which is how a null string is
                // held.
                if (!p)
                    break;
                int s;
                hkUint32 off;
                if (!m_c.locate(p, s, off))
                    return fail(where + " points outside the file");
                const auto& target = m_c.m_sections[size_t(s)].m_data;
                // The search starts at the string and stops at the end of its section, so text
                // without a terminator is reported instead of read beyond the data. Strings may
                // lie in a section other than the record's.
                const void* zero = std::memchr(target.data() + off, 0, target.size() - off);
                if (!zero)
                    return fail(where + " is not terminated inside its section");
                v.m_strings.emplace_back(reinterpret_cast<const char*>(p), static_cast<const hkUint8*>(zero) - p);
                break;
            }
            default:
                if (!array(m, v, section, at, where))
                    return false;
                break;
            }
        }
        return true;
    }

private:
    hkUint32 get32(const std::vector<hkUint8>& b, hkUint32 at) const
    {
        const hkUint8* p = b.data() + at;
        return m_little ? hkUint32(p[0]) | hkUint32(p[1]) << 8 | hkUint32(p[2]) << 16 | hkUint32(p[3]) << 24
                        : hkUint32(p[3]) | hkUint32(p[2]) << 8 | hkUint32(p[1]) << 16 | hkUint32(p[0]) << 24;
    }
    float getReal(const std::vector<hkUint8>& b, hkUint32 at) const
    {
        const hkUint32 bits = get32(b, at);
        float f;
        std::memcpy(&f, &bits, 4);
        return f;
    }

    // The object a pointer slot points at: -1 without a fixup, else it must be the start of an object.
    bool objectAt(int section, hkUint32 slot, int& index, const std::string& where)
    {
        index = -1;
        const hkUint8* p = m_c.getPointer(section, slot);
        if (!p)
            return true;
        int s;
        hkUint32 off;
        // The map knows offsets of the contents' section only. The same offset in another section
        // would match the wrong object.
        if (!m_c.locate(p, s, off) || s != m_section)
            return fail(where + " points outside the data");
        const auto it = m_objects.find(off);
        if (it == m_objects.end())
            return fail(where + " points at " + std::to_string(off) + ", where no object starts");
        index = it->second;
        return true;
    }

    bool array(const hkPackfileMember& m, hkPackfileValue& v, int section, hkUint32 at, const std::string& where)
    {
        const auto& bytes = m_c.m_sections[size_t(section)].m_data;
        const hkUint32 n = get32(bytes, at + 4);
        // An empty array is accepted whatever its pointer says.
        if (n == 0)
            return true;
        const hkUint8* p = m_c.getPointer(section, at);
        int s;
        hkUint32 off;
        if (!p || !m_c.locate(p, s, off))
            return fail(where + " holds " + std::to_string(n) + " elements but points nowhere");
        const hkPackfileClassInfo* element = m.m_type == T::STRUCT_ARRAY ? hkPackfileReflection::findClass(m.m_class) : nullptr;
        const hkUint32 stride = element ? element->getSize() : m.m_type == T::VECTOR4_ARRAY ? 16 : 4;
        const auto& target = m_c.m_sections[size_t(s)].m_data;
        // The product needs 64 bits: 0x20000000 vectors of 16 bytes wrap to 0 in 32 bits and would
        // seem to fit. Testing before the loop also stops a false count from growing the value
        // without limit.
        if (uint64_t(off) + uint64_t(stride) * n > target.size())
            return fail(where + " holds " + std::to_string(n) + " elements, more than its section has room for");
        for (hkUint32 i = 0; i < n; ++i) {
            const hkUint32 e = off + stride * i;
            if (m.m_type == T::INT32_ARRAY)
                v.m_ints.push_back(static_cast<hkInt32>(get32(target, e)));
            else if (m.m_type == T::VECTOR4_ARRAY)
                for (hkUint32 k = 0; k < 4; ++k)
                    v.m_reals.push_back(getReal(target, e + 4 * k));
            else if (m.m_type == T::OBJECT_ARRAY) {
                // The slot now lies in the section that holds the elements, which need not be the
                // section of the header, so s is passed on.
                if (!objectAt(s, e, v.m_objects.emplace_back(), where))
                    return false;
            } else if (!members(v.m_structs.emplace_back(element), s, e))
                return false;
        }
        return true;
    }

    const hkPackfileContainer& m_c;
    int m_section;
    const std::map<hkUint32, int>& m_objects;
    bool m_little;
};

} // namespace

bool hkPackfileDocument::toBinary(hkPackfileContainer& out, const hkPackfileLayoutRules& rules, std::string* message) const
{
    // The check comes before anything is written, so a refused document leaves out untouched.
    if (!check(message))
        return false;
    out = hkPackfileContainer{};
    out.m_layoutRules = rules;
    // The positions matter, not just the tags: the fixups below name section 0 for class names,
    // and section 2 holds the contents. The middle section stays empty.
    out.m_sections.resize(3);
    out.m_sections[0].m_tag = "__classnames__";
    out.m_sections[1].m_tag = "__types__";
    out.m_sections[2].m_tag = "__data__";
    BinaryEncoder encoder(*this, rules.m_littleEndian != 0);
    // The encoder must run before its positions are used, both for the fixups and for the
    // contents' offset.
    encoder.encode(out.m_sections[2]);
    std::map<const hkPackfileClassInfo*, hkUint32> names;
    for (size_t i = 0; i < m_objects.size(); ++i) {
        const hkPackfileClassInfo* cls = m_objects[i].m_class;
        // Each class name is stored once, however many objects share it. The map keeps the offset
        // that its fixups refer to.
        if (!names.count(cls))
            names[cls] = out.m_sections[0].addClassName(cls->m_signature, cls->m_name, rules.m_littleEndian != 0);
        // One virtual fixup for each object ties its offset to its class name. The list doubles as
        // the directory from which fromBinary finds the objects.
        out.m_sections[2].m_virtualFixups.push_back({encoder.objectPositions()[i], 0, names[cls]});
    }
    out.m_contentsSectionIndex = 2;
    out.m_contentsSectionOffset = encoder.objectPositions()[0];
    out.m_contentsClassNameSectionIndex = 0;
    out.m_contentsClassNameSectionOffset = names[m_objects[0].m_class];
    return true;
}

bool hkPackfileDocument::fromBinary(const hkPackfileContainer& in, std::string* message)
{
    m_objects.clear();
    const int section = static_cast<int>(in.m_contentsSectionIndex);
    // Contents are needed to know which section holds the objects, so an index outside the list
    // ends the reading here.
    if (section < 0 || static_cast<size_t>(section) >= in.m_sections.size()) {
        setMessage(message, "the file has no contents");
        return false;
    }
    // Objects are the virtual fixups of the contents' section, the contents first.
    const hkPackfileSection& data = in.m_sections[size_t(section)];
    std::vector<std::pair<hkUint32, const hkPackfileClassInfo*>> found;
    for (size_t i = 0; i < data.m_virtualFixups.size() && i < data.m_objectClassNames.size(); ++i) {
        // The signature before the class name says which layout the object was written in.
        const hkPackfileSection::VirtualFixup& f = data.m_virtualFixups[i];
        const hkUint8* sig = in.m_sections[f.m_classSection].m_data.data() + f.m_className - 5;
        const bool little = in.m_layoutRules.m_littleEndian != 0;
        const hkUint32 signature = little ? hkUint32(sig[0]) | hkUint32(sig[1]) << 8 | hkUint32(sig[2]) << 16 | hkUint32(sig[3]) << 24
                                          : hkUint32(sig[3]) | hkUint32(sig[2]) << 8 | hkUint32(sig[1]) << 16 | hkUint32(sig[0]) << 24;
        const hkPackfileClassInfo* cls = objectClass(data.m_objectClassNames[i], signature, message);
        if (!cls)
            return false;
        found.emplace_back(data.m_virtualFixups[i].m_object, cls);
    }
    // Puts the contents at index 0, where the document's check expects the root-level container,
    // and keeps the other objects in file order. Offsets 0, 64, 128 with the contents at 64 become
    // 64, 0, 128.
    std::stable_partition(found.begin(), found.end(), [&](const auto& f) { return f.first == in.m_contentsSectionOffset; });
    if (found.empty() || found[0].first != in.m_contentsSectionOffset) {
        setMessage(message, "the contents are no listed object");
        return false;
    }
    std::map<hkUint32, int> objects;
    for (size_t i = 0; i < found.size(); ++i)
        if (!objects.emplace(found[i].first, static_cast<int>(i)).second) {
            setMessage(message, "two objects start at " + std::to_string(found[i].first));
            return false;
        }
    // Every object is in the map by now, so a record may point at one that is decoded later.
    BinaryDecoder decoder(in, section, objects);
    std::vector<hkPackfileRecord> records;
    // Records are made in the order of the found list, which keeps the indices in the map valid.
    for (const auto& [at, cls] : found)
        if (!decoder.members(records.emplace_back(cls), section, at)) {
            setMessage(message, decoder.error());
            return false;
        }
    // The decoder only makes sure that a pointer hits the start of an object. Whether that object
    // is of the class the member asks for is decided by the check in here.
    return adopt(*this, std::move(records), message);
}

// ---------------------------------------------------------------- XML

namespace {

// Turns a record into its XML form, calling itself for the elements of record arrays. Those get id
// 0, since nothing refers to them by name.
hkXmlPackfileObject xmlObject(const hkPackfileRecord& r, int id)
{
    hkXmlPackfileObject o;
    o.m_id = id;
    o.m_className = r.m_class->m_name;
    o.m_signature = r.m_class->m_signature;
    for (size_t i = 0; i < r.m_values.size(); ++i) {
        const hkPackfileMember& m = r.m_class->m_members[i];
        const hkPackfileValue& v = r.m_values[i];
        hkXmlPackfileParam& p = o.m_params.emplace_back();
        p.m_name = m.m_name;
        // True when the value equals what a new record holds, so that a marker can replace it. A
        // null object and an absent string count as zero; an empty string that is present does
        // not.
        const bool zero = allPositiveZero(v.m_reals) && std::all_of(v.m_ints.begin(), v.m_ints.end(), [](int x) { return x == 0; })
            && std::all_of(v.m_objects.begin(), v.m_objects.end(), [](int x) { return x < 0; }) && v.m_strings.empty()
            && v.m_structs.empty();
        if (isArray(m.m_type)) {
            // Only an empty array gets the marker. An array that holds a single 0 is written out,
            // because the marker would lose its length.
            if (v.m_ints.empty() && v.m_reals.empty() && v.m_objects.empty() && v.m_structs.empty()) {
                p.m_kind = hkXmlPackfileParam::ZERO_ARRAY;
                continue;
            }
        } else if (zero) {
            p.m_kind = hkXmlPackfileParam::ZERO;
            continue;
        }
        switch (m.m_type) {
        case T::INT32: p.m_value = std::to_string(v.m_ints[0]); break;
        // A false value has already left as zero above, so only true remains.
        case T::BOOL: p.m_value = "true"; break;
        case T::ENUM: {
            // The number is the fallback for a value without a name: for a motion type, 1 becomes
            // MOTION_DYNAMIC while 2 stays "2". The decoder accepts both forms.
            p.m_value = std::to_string(v.m_ints[0]);
            for (const hkPackfileEnumItem* e = m.m_enum; e && e->m_name; ++e)
                if (e->m_value == v.m_ints[0]) {
                    p.m_value = e->m_name;
                    break;
                }
            break;
        }
        case T::REAL: p.m_value = realText(v.m_reals[0]); break;
        case T::VECTOR4: p.m_value = vectorsText(v.m_reals.data(), m.m_count); break;
        // Null references were handled as zero above, so the index is valid here. Inside arrays
        // they still occur and are written as null: the indices 0 and -1 give "#0001 null".
        case T::OBJECT: p.m_value = idText(v.m_objects[0]); break;
        case T::CSTRING:
            p.m_kind = hkXmlPackfileParam::STRINGS;
            p.m_strings = v.m_strings;
            break;
        case T::INT32_ARRAY:
            p.m_numElements = static_cast<int>(v.m_ints.size());
            for (size_t k = 0; k < v.m_ints.size(); ++k)
                p.m_value += (k ? " " : "") + std::to_string(v.m_ints[k]);
            break;
        case T::VECTOR4_ARRAY:
            p.m_numElements = static_cast<int>(v.m_reals.size() / 4);
            p.m_value = vectorsText(v.m_reals.data(), p.m_numElements);
            break;
        case T::OBJECT_ARRAY:
            p.m_numElements = static_cast<int>(v.m_objects.size());
            for (size_t k = 0; k < v.m_objects.size(); ++k)
                p.m_value += (k ? " " : "") + (v.m_objects[k] < 0 ? std::string("null") : idText(v.m_objects[k]));
            break;
        case T::STRUCT_ARRAY:
            p.m_kind = hkXmlPackfileParam::OBJECTS;
            p.m_numElements = static_cast<int>(v.m_structs.size());
            for (const hkPackfileRecord& s : v.m_structs)
                p.m_objects.push_back(xmlObject(s, 0));
            break;
        }
    }
    return o;
}

// Reads records from parsed XML objects. The map takes an id of the file to an index in the
// document; it is held by reference and must contain all ids before the first record is read.
class XmlDecoder : public Decoder {
public:
    explicit XmlDecoder(const std::map<int, int>& ids) : m_ids(ids) {}

    bool record(const hkXmlPackfileObject& o, hkPackfileRecord& r)
    {
        // Arrays are filled by appending, so a parameter given twice would join both lists; it is
        // refused instead. Parameters may come in any order, and a member that is not given keeps
        // its zero value.
        std::vector<bool> seen(r.m_values.size(), false);
        for (const hkXmlPackfileParam& p : o.m_params) {
            const int i = r.m_class->findMember(p.m_name.c_str());
            if (i < 0)
                return fail(std::string("class ") + r.m_class->m_name + " has no member \"" + p.m_name + "\"");
            if (seen[size_t(i)])
                return fail(memberName(r.m_class, r.m_class->m_members[size_t(i)]) + " is given twice");
            seen[size_t(i)] = true;
            if (!value(r.m_class->m_members[size_t(i)], p, r.m_values[size_t(i)], memberName(r.m_class, r.m_class->m_members[size_t(i)])))
                return false;
        }
        return true;
    }

private:

    bool reference(const std::string& token, int& index)
    {
        if (token == "null") {
            index = -1;
            return true;
        }
        int id = 0;
        if (token.size() < 2 || token[0] != '#')
            return false;
        for (size_t k = 1; k < token.size(); ++k) {
            // Testing before the multiplication keeps id within an int: the largest value that
            // passes is 100000000, which grows to at most 1000000009. Leading zeros have no
            // effect, so #0012 and #12 are the same object.
            if (token[k] < '0' || token[k] > '9' || id > 100000000)
                return false;
            id = id * 10 + (token[k] - '0');
        }
        const auto it = m_ids.find(id);
        if (it == m_ids.end())
            return false;
        index = it->second;
        return true;
    }

    // Fills one value that is still in its zero state, as the record's constructor left it. On
    // failure the value may be half filled, and the caller drops the whole document.
    bool value(const hkPackfileMember& m, const hkXmlPackfileParam& p, hkPackfileValue& v, const std::string& where)
    {
        if (p.m_kind == hkXmlPackfileParam::ZERO || p.m_kind == hkXmlPackfileParam::ZERO_ARRAY)
            return true;  // already zero
        const bool wantStrings = m.m_type == T::CSTRING, wantObjects = m.m_type == T::STRUCT_ARRAY;
        // Strings go only with CSTRING and nested objects only with STRUCT_ARRAY. Raw content fits
        // no member, so what is left for the other types is a plain text value.
        if ((p.m_kind == hkXmlPackfileParam::STRINGS) != wantStrings || (p.m_kind == hkXmlPackfileParam::OBJECTS) != wantObjects
            || p.m_kind == hkXmlPackfileParam::RAW)
            return fail(where + " holds a value of another kind");
        std::vector<std::string> tokens;
        std::vector<bool> grouped;
        if (p.m_kind == hkXmlPackfileParam::VALUE && !splitValue(p.m_value, tokens, grouped))
            return fail(where + " has unbalanced parentheses");
        // Says whether the text is exactly one bare token; both "1 2" and "(1)" fail.
        const auto single = [&] { return tokens.size() == 1 && !grouped[0]; };
        switch (m.m_type) {
        case T::INT32:
            if (!single() || !parseInt(tokens[0], v.m_ints[0]))
                return fail(where + " is not an integer: \"" + p.m_value + "\"");
            return true;
        case T::BOOL:
            if (!single() || (tokens[0] != "true" && tokens[0] != "false"))
                return fail(where + " is not true or false: \"" + p.m_value + "\"");
            v.m_ints[0] = tokens[0] == "true";
            return true;
        case T::ENUM:
            if (!single())
                return fail(where + " is no value of its enumeration");
            // Names are tried before numbers. A number need not belong to the table, so a value
            // that was written without a name survives the round trip.
            for (const hkPackfileEnumItem* e = m.m_enum; e && e->m_name; ++e)
                if (tokens[0] == e->m_name) {
                    v.m_ints[0] = e->m_value;
                    return true;
                }
            if (!parseInt(tokens[0], v.m_ints[0]))
                return fail(where + " has no value \"" + tokens[0] + "\"");
            return true;
        case T::REAL:
            if (!single() || !parseReal(tokens[0], v.m_reals[0]))
                return fail(where + " is not a real: \"" + p.m_value + "\"");
            return true;
        case T::VECTOR4:
            // The zero value already holds its reals and parseVectors appends. Without clearing, a
            // single vector would end up with 8 reals and fail the document's check.
            v.m_reals.clear();
            if (!parseVectors(p.m_value, m.m_count, v.m_reals, true))
                return fail(where + " is not " + std::to_string(m.m_count) + " vector(s): \"" + p.m_value + "\"");
            return true;
        case T::OBJECT:
            if (!single() || !reference(tokens[0], v.m_objects[0]))
                return fail(where + " names no object: \"" + p.m_value + "\"");
            return true;
        case T::CSTRING:
            // A null string arrives as a zero marker and has left above, so here there must be
            // exactly one string, possibly empty.
            if (p.m_strings.size() != 1)
                return fail(where + " holds " + std::to_string(p.m_strings.size()) + " strings, not one");
            v.m_strings = p.m_strings;
            return true;
        case T::INT32_ARRAY:
            // The length of the array comes from the tokens themselves; the element count stated
            // in the parameter is not consulted.
            for (size_t k = 0; k < tokens.size(); ++k)
                if (grouped[k] || !parseInt(tokens[k], v.m_ints.emplace_back()))
                    return fail(where + " holds a value that is not an integer");
            return true;
        case T::VECTOR4_ARRAY:
            if (!parseVectors(p.m_value, 0, v.m_reals, false))
                return fail(where + " holds a value that is not a vector");
            return true;
        case T::OBJECT_ARRAY:
            for (size_t k = 0; k < tokens.size(); ++k)
                if (grouped[k] || !reference(tokens[k], v.m_objects.emplace_back()))
                    return fail(where + " names no object: \"" + tokens[k] + "\"");
            return true;
        case T::STRUCT_ARRAY: {
            const hkPackfileClassInfo* element = hkPackfileReflection::findClass(m.m_class);
            for (const hkXmlPackfileObject& o : p.m_objects) {
                // The class must match by exact name, as the document's check demands. The ids of
                // nested objects are ignored.
                if (o.m_className != element->m_name)
                    return fail(where + " holds a \"" + o.m_className + "\", not a " + element->m_name);
                if (!record(o, v.m_structs.emplace_back(element)))
                    return false;
            }
            return true;
        }
        }
        return true;
    }

    const std::map<int, int>& m_ids;
};

} // namespace

bool hkPackfileDocument::toXml(hkXmlPackfile& out, std::string* message) const
{
    if (!check(message))
        return false;
    out = hkXmlPackfile{};
    hkXmlPackfileSection& data = out.m_sections.emplace_back();
    data.m_name = "__data__";
    // Ids are the index plus 1, the same rule idText uses for references, so the two always agree.
    for (size_t i = 0; i < m_objects.size(); ++i)
        data.m_objects.push_back(xmlObject(m_objects[i], static_cast<int>(i) + 1));
    return true;
}

bool hkPackfileDocument::fromXml(const hkXmlPackfile& in, std::string* message)
{
    // The old contents go first, so the document is empty after any failure, not just after a
    // failed check.
    m_objects.clear();
    // Objects of every section, the first root-level container first.
    std::vector<const hkXmlPackfileObject*> objects;
    for (const auto& s : in.m_sections)
        for (const auto& o : s.m_objects)
            objects.push_back(&o);
    // The first container of the file becomes object 0; other containers follow it, and the rest
    // keep their order across sections.
    std::stable_partition(objects.begin(), objects.end(), [](const hkXmlPackfileObject* o) { return o->m_className == "hkRootLevelContainer"; });
    if (objects.empty() || objects[0]->m_className != "hkRootLevelContainer") {
        setMessage(message, "the file holds no root-level container");
        return false;
    }
    std::map<int, int> ids;
    for (size_t i = 0; i < objects.size(); ++i) {
        const hkXmlPackfileObject& o = *objects[i];
        // All ids are collected before any record is decoded, which allows references to later
        // objects. An id of 0 or less cannot be referred to, and a repeated one would be
        // ambiguous.
        if (o.m_id <= 0 || !ids.emplace(o.m_id, static_cast<int>(i)).second) {
            setMessage(message, "object " + idText(o.m_id - 1) + " is unnamed or named twice");
            return false;
        }
    }
    std::vector<hkPackfileRecord> records;
    XmlDecoder decoder(ids);
    // This must run in the same order as the loop that filled the map, since the map holds
    // positions in this list.
    for (const hkXmlPackfileObject* o : objects) {
        const hkPackfileClassInfo* cls = objectClass(o->m_className, o->m_signature, message);
        if (!cls)
            return false;
        if (!decoder.record(*o, records.emplace_back(cls))) {
            setMessage(message, decoder.error());
            return false;
        }
    }
    return adopt(*this, std::move(records), message);
}
