// Behaviour kit: the rig reader, over expat (its memory from the kit's
// table). Every attribute is checked as it is read and the whole rig
// (parents, pairs, limits) once the text ends; the first fault stops it.
#include "RigAsset.h"

#include "ARTMessageParams.h"

#include <expat.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace ART::detail {

// Linear search by exact name; the index it returns is the part's place in the rig's text, which
// parents, roles and never-collide pairs all store. startPart relies on the -1 to tell that a name
// is still free.
int RigAsset::findPart(const char* name) const
{
    for (size_t i = 0; i < parts.size(); ++i)
        if (std::strcmp(parts[i].name, name) == 0)
            return static_cast<int>(i);
    return -1;
}

// Compares hashes only, so two different names with the same hash count as one behaviour, and
// startBehaviour refuses the second. The pointer leads into the behaviours list and holds only
// until that list changes.
const RigBehaviour* RigAsset::findBehaviour(uint32_t hash) const
{
    for (const RigBehaviour& b : behaviours)
        if (b.hash == hash)
            return &b;
    return nullptr;
}

// Pairs are stored in the order the rig wrote them, so both orders are tried. With hips as part 0
// and head as part 2, the stored pair {0, 2} answers true for (0, 2) and (2, 0).
bool RigAsset::neverCollide(int a, int b) const
{
    for (const auto& pair : noCollide)
        if ((pair.first == a && pair.second == b) || (pair.first == b && pair.second == a))
            return true;
    return false;
}

namespace {

constexpr int32_t kPF = kParamFloat, kPI = kParamInt, kPB = kParamBool, kPS = kParamString;

// Each primitive's name in the rig and the parameters it knows (a string's default is empty).
const PrimitiveParam kRelaxParams[] = {{"damping", kPF, 0.05f}, {"duration", kPF, 0}, {nullptr, 0, 0}};
// The text parameter carries a 0 only to fill the value column: addDefaults never turns it into
// text, and the string stays empty because the new parameter starts zeroed.
const PrimitiveParam kHoldParams[] = {{"strength", kPF, 1}, {"dynamicStrength", kPI, -1}, {"duration", kPF, 0}, {"part", kPS, 0}, {nullptr, 0, 0}};
const PrimitiveParam kBlendParams[] = {{"blendTime", kPF, 0.5f}, {"strength", kPF, 1}, {nullptr, 0, 0}};
const PrimitiveParam kForceParams[] = {{"partIndex", kPI, 0}, {"forceX", kPF, 0}, {"forceY", kPF, 0}, {"forceZ", kPF, 0},
                                       {"dynamicForce", kPI, -1}, {"gain", kPF, 1}, {"duration", kPF, 0}, {nullptr, 0, 0}};
const PrimitiveParam kImpulseParams[] = {{"partIndex", kPI, 0}, {"impulseX", kPF, 0}, {"impulseY", kPF, 0}, {"impulseZ", kPF, 0},
                                         {"gain", kPF, 1}, {"stiffness", kPF, 0}, {"duration", kPF, 0},
                                         {"velocityChange", kPB, 0}, {nullptr, 0, 0}};
// The longest list, with 24 entries. A seek behaviour that sets nothing gets all 24 from
// addDefaults, and these count towards kMaxBehaviourParams (64) just like the ones written in the
// rig.
const PrimitiveParam kSeekParams[] = {
    {"targetX", kPF, 0}, {"targetY", kPF, 0}, {"targetZ", kPF, 0}, {"dynamicTarget", kPI, -1}, {"springStrength", kPF, 1},
    {"dynamicSpringStrength", kPI, -1}, {"useLean", kPB, 0}, {"leanX", kPF, 0}, {"leanY", kPF, 1}, {"leanZ", kPF, 0},
    {"dynamicLean", kPI, -1}, {"upX", kPF, 0}, {"upY", kPF, 1}, {"upZ", kPF, 0}, {"dynamicUp", kPI, -1}, {"useLookAt", kPB, 0},
    {"lookAtX", kPF, 0}, {"lookAtY", kPF, 0}, {"lookAtZ", kPF, 0}, {"dynamicLookAt", kPI, -1}, {"turnStrength", kPF, 1},
    {"strength", kPF, 1}, {"followTargetVelocity", kPB, 1}, {"duration", kPF, 0}, {nullptr, 0, 0}};
const PrimitiveParam kLookAtParams[] = {{"targetX", kPF, 0}, {"targetY", kPF, 0}, {"targetZ", kPF, 0}, {"dynamicTarget", kPI, -1},
                                        {"strength", kPF, 1}, {"duration", kPF, 0}, {nullptr, 0, 0}};
const PrimitiveParam kReachParams[] = {
    {"hand", kPI, 0}, {"targetX", kPF, 0}, {"targetY", kPF, 0}, {"targetZ", kPF, 0}, {"dynamicTarget", kPI, -1}, {"useSegment", kPB, 0},
    {"segmentX", kPF, 0}, {"segmentY", kPF, 0}, {"segmentZ", kPF, 0}, {"dynamicBody", kPI, -1}, {"strength", kPF, 1},
    {"grab", kPB, 1}, {"grabDistance", kPF, 0.1f}, {"holdStrength", kPF, 40}, {"duration", kPF, 0}, {nullptr, 0, 0}};
const PrimitiveParam kElectrocuteParams[] = {{"rate", kPF, 12}, {"strength", kPF, 30}, {"dynamicStrength", kPI, -1},
                                             {"duration", kPF, 0}, {nullptr, 0, 0}};
const PrimitiveParam kWritheParams[] = {{"amplitude", kPF, 20}, {"dynamicAmplitude", kPI, -1}, {"frequency", kPF, 1.5f},
                                        {"duration", kPF, 0}, {nullptr, 0, 0}};
const PrimitiveParam kBalanceParams[] = {{"stiffness", kPF, 1}, {"margin", kPF, 0.06f}, {"maxSteps", kPI, 4}, {"duration", kPF, 0}, {nullptr, 0, 0}};
// Shared by two rows of kPrimitives, breakfall and tumble, so a change here alters the defaults of
// both.
const PrimitiveParam kFallParams[] = {{"strength", kPF, 1}, {"duration", kPF, 0}, {nullptr, 0, 0}};

// One row ties the word a rig writes to the enum value and its parameter list. startBehaviour
// searches the rows by name, primitiveParams by value.
struct PrimitiveName {
    const char* name;
    Primitive primitive;
    const PrimitiveParam* params;
};
// Lookups compare the fields, so the order of rows is free and need not follow the enum. A
// primitive without a row can't be bound by a rig, and primitiveParams gives null for it.
const PrimitiveName kPrimitives[] = {
    {"relax", Primitive::Relax, kRelaxParams},
    {"seek", Primitive::Seek, kSeekParams},
    {"lookat", Primitive::LookAt, kLookAtParams},
    {"armreach", Primitive::ArmReach, kReachParams},
    {"holdpose", Primitive::HoldPose, kHoldParams},
    {"blend", Primitive::Blend, kBlendParams},
    {"force", Primitive::Force, kForceParams},
    {"impulse", Primitive::Impulse, kImpulseParams},
    {"electrocute", Primitive::Electrocute, kElectrocuteParams},
    {"writhe", Primitive::Writhe, kWritheParams},
    {"balance", Primitive::Balance, kBalanceParams},
    {"breakfall", Primitive::BreakFall, kFallParams},
    {"tumble", Primitive::Tumble, kFallParams},
};

// Indexed by the value of Role, so the order must match that enum exactly. startPart compares
// against all kRoleCount entries, so a new role needs its name here too, or strcmp would be handed
// a null pointer.
const char* const kRoleNames[kRoleCount] = {"pelvis", "spine", "head", "leftHand", "rightHand", "leftFoot", "rightFoot"};

} // namespace

// The list is static data that nobody frees; walk it until an entry's name is null. The result
// itself is null for a primitive with no row, which addDefaults tests before its first step.
const PrimitiveParam* primitiveParams(Primitive primitive)
{
    for (const PrimitiveName& p : kPrimitives)
        if (p.primitive == primitive)
            return p.params;
    return nullptr;
}

namespace {

// Reallocating from a null block serves as a plain allocation, so both ways of getting memory
// share one kit function and one tag.
void* parserMalloc(size_t size) { return reallocateBuffer(nullptr, size, "ART::RigParser", __FILE__, __LINE__); }
void* parserRealloc(void* block, size_t size) { return reallocateBuffer(block, size, "ART::RigParser", __FILE__, __LINE__); }
void parserFree(void* block) { freeBuffer(block); }

// Expat's order of members is malloc, realloc, free. The parser uses these three from its creation
// to XML_ParserFree, so the blocks must all come from and return to the same allocator.
const XML_Memory_Handling_Suite kParserMemory = {parserMalloc, parserRealloc, parserFree};

// Which known element is open. One value is enough in place of a stack: parts and behaviours open
// only directly from Rig and fall back to it, and elements with unknown names leave the state
// alone.
enum class Where { Outside, Rig, Part, Behaviour };

// Names as written, waiting for finishRig to turn them into indices. Each array has room for
// kMaxPartName bytes and the closing zero that copyName writes.
struct PairNames {
    char a[kMaxPartName + 1];
    char b[kMaxPartName + 1];
};

// The state of one read, handed to expat as user data and so shared by both handlers. It frees
// nothing itself: readRig releases the parser and either returns or deletes the rig.
struct Reader {
    XML_Parser parser = nullptr;
    RigAsset* rig = nullptr;
    Where where = Where::Outside;
    bool sawRig = false;
    // Belongs to the part now open: startPart clears it, readShape sets it as its last step, and
    // onEnd checks it when the part closes.
    bool partHasShape = false;
    KitVector<PairNames> pairs;
    // True only while XML_Parse runs. The checks before and after the parse report through fail as
    // well, when there is no running parse to stop.
    bool parsing = false;
    // Doubles as the fault flag: an empty text means no fault so far. Longer messages are cut to
    // 159 characters and a closing zero.
    char error[160] = {};

    bool failed() const { return error[0] != 0; }
    // Keeps the first fault and ignores later ones, so callers may report freely while unwinding.
    // The format attribute counts the hidden this pointer as argument 1, which makes the format
    // argument 2 and its values start at 3.
    void fail(const char* format, ...) __attribute__((format(printf, 2, 3)))
    {
        if (failed())
            return;
        va_list args;
        va_start(args, format);
        std::vsnprintf(error, sizeof error, format, args);
        va_end(args);
        // XML_FALSE makes the stop final instead of a pause. Expat may still deliver a handler
        // call or so after it, such as the end of an empty element, which is why onStart and onEnd
        // test failed() first.
        if (parsing)
            XML_StopParser(parser, XML_FALSE);
    }
};

// Expat passes names and values alternately, closed by a null name, hence the step of 2. It
// refuses an element that repeats an attribute, so the first match is the only one. The text
// belongs to expat and lasts only for the handler call, so callers copy what they keep.
const char* attribute(const XML_Char** attrs, const char* name)
{
    for (int i = 0; attrs[i]; i += 2)
        if (std::strcmp(attrs[i], name) == 0)
            return attrs[i + 1];
    return nullptr;
}

// n finite numbers separated by blanks, nothing else.
bool parseFloats(const char* text, float* out, int n)
{
    const char* p = text;
    for (int k = 0; k < n; ++k) {
        char* end = nullptr;
        const float v = std::strtof(p, &end);
        // No progress means a number is missing: "1 2" read for three stops here at k = 2. The
        // finite test turns away "nan", "inf" and values too big for a float, such as 1e50, so
        // later range checks need not think of them.
        if (end == p || !std::isfinite(v))
            return false;
        out[k] = v;
        p = end;
    }
    // strtof skips blanks before a number but not after the last one. Anything else left over is a
    // fault: "1 2 3 4" read for three stops at the 4 and gives false.
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r')
        ++p;
    return *p == 0;
}

// An optional number attribute; false (and a fault) when present and not a number.
bool readFloat(Reader& r, const XML_Char** attrs, const char* name, float& out, float fallback)
{
    const char* text = attribute(attrs, name);
    if (!text) {
        out = fallback;
        return true;
    }
    if (!parseFloats(text, &out, 1)) {
        r.fail("attribute \"%s\" is not a finite number", name);
        return false;
    }
    return true;
}

// With unit set, a vector from the text is scaled to length 1, and one that can't be is a fault.
// The fallback is handed over as it is, so a caller asking for a unit vector must pass one of
// length 1.
bool readVector(Reader& r, const XML_Char** attrs, const char* name, hkVector4& out, const hkVector4& fallback, bool unit)
{
    const char* text = attribute(attrs, name);
    if (!text) {
        out = fallback;
        return true;
    }
    float v[3];
    if (!parseFloats(text, v, 3)) {
        r.fail("attribute \"%s\" is not three finite numbers", name);
        return false;
    }
    out.set(v[0], v[1], v[2]);
    if (unit && out.normalize3() != HK_SUCCESS) {
        r.fail("axis \"%s\" has no length", name);
        return false;
    }
    return true;
}

// Shared by a part's rest pose and a shape's local placement. The result is written only at the
// end, so a fault in either attribute leaves out as it was.
bool readPlacement(Reader& r, const XML_Char** attrs, hkTransform& out)
{
    hkVector4 position;
    if (!readVector(r, attrs, "position", position, hkVector4(0, 0, 0), false))
        return false;
    hkQuaternion q;
    if (const char* text = attribute(attrs, "rotation")) {
        float v[4];
        if (!parseFloats(text, v, 4)) {
            r.fail("attribute \"rotation\" is not four finite numbers");
            return false;
        }
        // Rigs needn't write unit quaternions: "0 0 0 2" has length 2 and becomes 0 0 0 1. The
        // test below keeps the division away from a length of nearly zero.
        const float len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2] + v[3] * v[3]);
        if (len < 1e-6f) {
            r.fail("a rotation has no length");
            return false;
        }
        q = hkQuaternion(v[0] / len, v[1] / len, v[2] / len, v[3] / len);
    }
    out = hkTransform(q, position);
    return true;
}

// A missing attribute arrives as null and counts as length 0, so it is refused like an empty one.
// The limit is in bytes without the closing zero, so out must hold limit + 1; for a part's name
// that is 31 and 32.
bool copyName(Reader& r, const char* text, char* out, int limit, const char* what)
{
    const size_t n = text ? std::strlen(text) : 0;
    if (n == 0 || n > static_cast<size_t>(limit)) {
        r.fail("%s must have 1 to %d characters", what, limit);
        return false;
    }
    std::memcpy(out, text, n + 1);
    return true;
}

void startPart(Reader& r, const XML_Char** attrs)
{
    if (r.rig->parts.size() >= static_cast<size_t>(kMaxParts)) {
        r.fail("more than %d parts", kMaxParts);
        return;
    }
    // Zeroing matters beyond tidiness: JointKind::None is 0 and an empty parentName marks a root,
    // and finishRig reads both. The parent index must be set to -1 by hand because 0 is a real
    // part.
    RigPart part{};
    part.parent = -1;
    part.halfExtents.set(0, 0, 0);
    part.shapeLocal.setIdentity();
    if (!copyName(r, attribute(attrs, "name"), part.name, kMaxPartName, "a part's name"))
        return;
    if (r.rig->findPart(part.name) >= 0) {
        r.fail("part \"%s\" is named twice", part.name);
        return;
    }
    // Only the name is kept, since the parent may stand further down in the text. Leaving the
    // attribute out makes a root; writing it empty is a fault.
    if (const char* parent = attribute(attrs, "parent"))
        if (!copyName(r, parent, part.parentName, kMaxPartName, "a part's parent"))
            return;
    const char* mass = attribute(attrs, "mass");
    // A missing mass is refused along with zero and negative ones, as no default is offered.
    if (!mass || !parseFloats(mass, &part.mass, 1) || !(part.mass > 0.0f)) {
        r.fail("part \"%s\" needs a mass above 0", part.name);
        return;
    }
    if (!readFloat(r, attrs, "strength", part.strength, 0.0f) || !readPlacement(r, attrs, part.rest))
        return;
    if (part.strength < 0.0f) {
        r.fail("part \"%s\" has a negative strength", part.name);
        return;
    }
    if (const char* role = attribute(attrs, "role")) {
        int which = -1;
        for (int k = 0; k < kRoleCount; ++k)
            if (std::strcmp(role, kRoleNames[k]) == 0)
                which = k;
        if (which < 0) {
            r.fail("part \"%s\": unknown role \"%s\"", part.name, role);
            return;
        }
        // Roles start at -1, so a value of 0 or more means that an earlier part has taken this
        // one.
        if (r.rig->roles[which] >= 0) {
            r.fail("role \"%s\" is given to two parts", role);
            return;
        }
        // The part isn't in the list yet, so the present size is the index it is about to get.
        // This must stay ahead of the push_back below, or the role would point one part too far.
        r.rig->roles[which] = static_cast<int>(r.rig->parts.size());
    }
    // The part goes in before its children are read; from here on readShape and readJoint fill it
    // in through parts.back().
    r.rig->parts.push_back(part);
    r.where = Where::Part;
    r.partHasShape = false;
}

void readShape(Reader& r, const XML_Char** attrs, RigPart& part)
{
    const char* kind = attribute(attrs, "kind");
    if (!kind) {
        r.fail("part \"%s\": a shape without a kind", part.name);
        return;
    }
    if (!readPlacement(r, attrs, part.shapeLocal) || !readFloat(r, attrs, "radius", part.radius, 0.0f) ||
        !readFloat(r, attrs, "length", part.length, 0.0f))
        return;
    if (std::strcmp(kind, "capsule") == 0 || std::strcmp(kind, "sphere") == 0) {
        // Only two words reach this point, so the first letter tells them apart.
        part.shape = kind[0] == 'c' ? ShapeKind::Capsule : ShapeKind::Sphere;
        // Radius and length default to 0, so a capsule or sphere without a radius is refused here,
        // while a missing length passes as 0.
        if (!(part.radius > 0.0f) || part.length < 0.0f) {
            r.fail("part \"%s\": a %s needs a radius above 0 and a length of 0 or more", part.name, kind);
            return;
        }
    } else if (std::strcmp(kind, "box") == 0) {
        part.shape = ShapeKind::Box;
        if (!readVector(r, attrs, "half", part.halfExtents, hkVector4(0, 0, 0), false))
            return;
        // The fallback of zero extents fails this test on purpose, which makes the half attribute
        // compulsory for a box.
        if (!(part.halfExtents(0) > 0.0f && part.halfExtents(1) > 0.0f && part.halfExtents(2) > 0.0f)) {
            r.fail("part \"%s\": a box needs half extents above 0", part.name);
            return;
        }
    } else {
        r.fail("part \"%s\": unknown shape kind \"%s\"", part.name, kind);
        return;
    }
    r.partHasShape = true;
}

// Fills the joint of the part now open. Whether it is needed is settled in finishRig, which
// demands one of a part with a parent and sets a root's back to None.
void readJoint(Reader& r, const XML_Char** attrs, RigPart& part)
{
    const char* kind = attribute(attrs, "kind");
    if (!kind) {
        r.fail("part \"%s\": a joint without a kind", part.name);
        return;
    }
    if (std::strcmp(kind, "ball") == 0)
        part.joint = JointKind::Ball;
    else if (std::strcmp(kind, "conetwist") == 0)
        part.joint = JointKind::ConeTwist;
    else if (std::strcmp(kind, "hinge") == 0)
        part.joint = JointKind::Hinge;
    else {
        r.fail("part \"%s\": unknown joint kind \"%s\"", part.name, kind);
        return;
    }
    // A hinge uses the same two axis fields as the other kinds, only under other attribute names,
    // so one reading and one parallel test serve them all.
    const char* twistName = part.joint == JointKind::Hinge ? "axis" : "twist";
    const char* planeName = part.joint == JointKind::Hinge ? "perp" : "plane";
    // The fields are read for every kind, and the first bad one ends the chain. Without a pivot
    // the joint sits at the part's own rest position, which startPart has already read. Cone and
    // twist default to a quarter turn, a hinge to a half turn either way.
    if (!readVector(r, attrs, "pivot", part.pivot, part.rest.getTranslation(), false) ||
        !readVector(r, attrs, twistName, part.twistAxis, hkVector4(1, 0, 0), true) ||
        !readVector(r, attrs, planeName, part.planeAxis, hkVector4(0, 1, 0), true) ||
        !readFloat(r, attrs, "cone", part.cone, 1.5707964f) || !readFloat(r, attrs, "twistmin", part.twistMin, -1.5707964f) ||
        !readFloat(r, attrs, "twistmax", part.twistMax, 1.5707964f) || !readFloat(r, attrs, "min", part.hingeMin, -3.1415927f) ||
        !readFloat(r, attrs, "max", part.hingeMax, 3.1415927f))
        return;
    // Both axes have length 1, so the dot product is the cosine of their angle and 0.999 means
    // within about 2.6 degrees of parallel or opposite. The defaults count too: a twist of "0 1 0"
    // without a plane meets the default plane 0 1 0 and is refused. A ball joint is exempt.
    if (part.joint != JointKind::Ball && std::fabs(part.twistAxis.dot3(part.planeAxis)) > 0.999f) {
        r.fail("part \"%s\": the joint's axes are parallel", part.name);
        return;
    }
    // A single given end is compared with the other's default: twistmin="2" alone lies above the
    // default maximum of 1.5707964 and is refused.
    if (part.twistMin > part.twistMax || part.hingeMin > part.hingeMax) {
        r.fail("part \"%s\": a joint limit's ends are swapped", part.name);
        return;
    }
    if (part.cone < 0.0f || part.cone > 3.1415927f || part.twistMin < -3.1415927f || part.twistMax > 3.1415927f ||
        part.hingeMin < -3.1415927f || part.hingeMax > 3.1415927f) {
        r.fail("part \"%s\": a joint limit lies outside -pi to pi", part.name);
        return;
    }
}

void startBehaviour(Reader& r, const XML_Char** attrs)
{
    RigBehaviour b;
    // Only the name is cleared by memset, since the struct also holds a vector, whose bytes must
    // not be overwritten.
    std::memset(b.name, 0, sizeof b.name);
    if (!copyName(r, attribute(attrs, "name"), b.name, kMaxBehaviourName, "a behaviour's name"))
        return;
    b.hash = HashMessageName(b.name);
    if (r.rig->findBehaviour(b.hash)) {
        r.fail("behaviour \"%s\" is named twice", b.name);
        return;
    }
    const char* primitive = attribute(attrs, "primitive");
    const PrimitiveName* found = nullptr;
    // A missing primitive attribute matches nothing and so ends in the same fault as an unknown
    // word.
    for (const PrimitiveName& p : kPrimitives)
        if (primitive && std::strcmp(primitive, p.name) == 0)
            found = &p;
    if (!found) {
        r.fail("behaviour \"%s\": unknown primitive", b.name);
        return;
    }
    b.primitive = found->primitive;
    const char* background = attribute(attrs, "background");
    // Only the exact text "true" switches this on; a missing attribute or other text means false
    // and is no fault.
    b.background = background && std::strcmp(background, "true") == 0;
    r.rig->behaviours.push_back(std::move(b));
    r.where = Where::Behaviour;
}

// Adds one typed value to the behaviour now open. Only the field that fits the type is filled and
// the others stay zero, so readers must look at type first.
void readParam(Reader& r, const XML_Char** attrs, RigBehaviour& b)
{
    if (b.params.size() >= static_cast<size_t>(kMaxBehaviourParams)) {
        r.fail("behaviour \"%s\": more than %d parameters", b.name, kMaxBehaviourParams);
        return;
    }
    RigParam p{};
    if (!copyName(r, attribute(attrs, "name"), p.name, MessageParams::kMaxText, "a parameter's name"))
        return;
    const char* type = attribute(attrs, "type");
    const char* value = attribute(attrs, "value");
    if (!type || !value) {
        r.fail("parameter \"%s\" needs a type and a value", p.name);
        return;
    }
    float f = 0.0f;
    // Type and value are tested together, so a known type with a bad value falls through to the
    // fault at the end. An int is read as a float first: "3" passes, "1.5" differs from its floor
    // of 1 and fails, and the bound keeps the cast within int32_t.
    if (std::strcmp(type, "int") == 0 && parseFloats(value, &f, 1) && f == std::floor(f) && std::fabs(f) < 2.0e9f) {
        p.type = kParamInt;
        p.i = static_cast<int32_t>(f);
    } else if (std::strcmp(type, "float") == 0 && parseFloats(value, &f, 1)) {
        p.type = kParamFloat;
        p.f = f;
    } else if (std::strcmp(type, "bool") == 0 && (std::strcmp(value, "true") == 0 || std::strcmp(value, "false") == 0)) {
        p.type = kParamBool;
        p.b = value[0] == 't';
    } else if (std::strcmp(type, "string") == 0 && std::strlen(value) <= static_cast<size_t>(MessageParams::kMaxText)) {
        p.type = kParamString;
        std::strcpy(p.s, value);
    } else {
        r.fail("parameter \"%s\": bad type or value", p.name);
        return;
    }
    b.params.push_back(p);
}

void XMLCALL onStart(void* user, const XML_Char* name, const XML_Char** attrs)
{
    Reader& r = *static_cast<Reader*>(user);
    if (r.failed())
        return;
    if (std::strcmp(name, "rig") == 0) {
        // Tested before the switch on the state, so a second rig is refused wherever it stands,
        // even inside the first.
        if (r.sawRig) {
            r.fail("more than one rig");
            return;
        }
        r.sawRig = true;
        const char* id = attribute(attrs, "id");
        float v = 0.0f;
        // Whole numbers only: "7" and "7.0" pass, "7.5" differs from its floor of 7. The bound of
        // 2.0e9 lies below the largest int32_t, 2147483647, so the cast below can't overflow.
        if (!id || !parseFloats(id, &v, 1) || v != std::floor(v) || std::fabs(v) > 2.0e9f) {
            r.fail("the rig needs a whole-number id");
            return;
        }
        r.rig->id = static_cast<int32_t>(v);
        if (!readVector(r, attrs, "facing", r.rig->facing, hkVector4(0, 0, 1), true))
            return;
        r.where = Where::Rig;
        return;
    }
    switch (r.where) {
    // Elements outside the rig are passed over, so the rig may also sit inside another root
    // element.
    case Where::Outside:
        return;
    case Where::Rig:
        if (std::strcmp(name, "part") == 0)
            startPart(r, attrs);
        else if (std::strcmp(name, "behaviour") == 0)
            startBehaviour(r, attrs);
        else if (std::strcmp(name, "nocollide") == 0) {
            // resolved once the text ends: a pair may name parts below it
            PairNames pair{};
            // The second name is read only if the first was good, and the pair is kept only if
            // both were.
            if (copyName(r, attribute(attrs, "a"), pair.a, kMaxPartName, "a never-collide part") &&
                copyName(r, attribute(attrs, "b"), pair.b, kMaxPartName, "a never-collide part"))
                r.pairs.push_back(pair);
        }
        return;
    case Where::Part:
        // back() is the open part: the state becomes Part only after startPart has added it.
        // Elements with other names are ignored.
        if (std::strcmp(name, "shape") == 0)
            readShape(r, attrs, r.rig->parts.back());
        else if (std::strcmp(name, "joint") == 0)
            readJoint(r, attrs, r.rig->parts.back());
        return;
    case Where::Behaviour:
        if (std::strcmp(name, "param") == 0)
            readParam(r, attrs, r.rig->behaviours.back());
        return;
    }
}

void XMLCALL onEnd(void* user, const XML_Char* name)
{
    Reader& r = *static_cast<Reader*>(user);
    if (r.failed())
        return;
    // The name is compared as well as the state, because the end of a shape, a joint or an unknown
    // element also arrives here and must not close the part.
    if (r.where == Where::Part && std::strcmp(name, "part") == 0) {
        // This can't be judged before the closing tag, as the shape may come after the joint or
        // other children.
        if (!r.partHasShape)
            r.fail("part \"%s\" has no shape", r.rig->parts.back().name);
        r.where = Where::Rig;
    } else if (r.where == Where::Behaviour && std::strcmp(name, "behaviour") == 0)
        r.where = Where::Rig;
    else if (r.where == Where::Rig && std::strcmp(name, "rig") == 0)
        r.where = Where::Outside;
}

// The primitive's parameters the rig left out, with their defaults.
void addDefaults(Reader& r, RigBehaviour& b)
{
    // A parameter set in the rig wins by name, and the missing ones are added after it. A relax
    // that sets only damping to 0.5 keeps that value and gains duration 0.
    for (const PrimitiveParam* d = primitiveParams(b.primitive); d && d->name; ++d) {
        bool listed = false;
        for (const RigParam& p : b.params)
            listed = listed || std::strcmp(p.name, d->name) == 0;
        if (listed)
            continue;
        if (b.params.size() >= static_cast<size_t>(kMaxBehaviourParams)) {
            r.fail("behaviour \"%s\": more than %d parameters", b.name, kMaxBehaviourParams);
            return;
        }
        RigParam p{};
        std::snprintf(p.name, sizeof p.name, "%s", d->name);
        p.type = d->type;
        // The table holds one float per default, so it is spread over all three number fields and
        // the type tells which one counts: -1 for an int gives i = -1, and 1 for a bool gives b =
        // true.
        p.f = d->value;
        p.i = static_cast<int32_t>(d->value);
        p.b = d->value != 0.0f;
        b.params.push_back(p);
    }
}

// Does nothing if the rig has bound the name itself. Only the strength is set here; the rest is
// left to addDefaults, which must therefore run later.
void addBuiltInBlend(Reader& r, const char* name, float strength)
{
    const uint32_t hash = HashMessageName(name);
    if (r.rig->findBehaviour(hash))
        return;
    RigBehaviour b;
    std::memset(b.name, 0, sizeof b.name);
    std::snprintf(b.name, sizeof b.name, "%s", name);
    b.hash = hash;
    b.primitive = Primitive::Blend;
    b.background = false;
    RigParam p{};
    std::snprintf(p.name, sizeof p.name, "strength");
    p.type = kParamFloat;
    p.f = strength;
    b.params.push_back(p);
    r.rig->behaviours.push_back(std::move(b));
}

// Parents, joints, pairs and roles once every part is known.
void finishRig(Reader& r)
{
    RigAsset& rig = *r.rig;
    if (rig.parts.empty()) {
        r.fail("the rig has no parts");
        return;
    }
    // All names are known now, so a parent may stand before or after its child. The cycle check
    // and the choice of a pelvis below rest on the indices set here.
    for (RigPart& part : rig.parts) {
        if (part.parentName[0]) {
            part.parent = rig.findPart(part.parentName);
            if (part.parent < 0) {
                r.fail("part \"%s\" names an unknown parent \"%s\"", part.name, part.parentName);
                return;
            }
            if (part.joint == JointKind::None) {
                r.fail("part \"%s\" has no joint to its parent", part.name);
                return;
            }
        } else
            part.joint = JointKind::None;
    }
    // Climbs from each part to its root. Among n parts a sound chain has at most n - 1 steps, so
    // reaching n proves a loop. With parts 0 and 1 as each other's parent, the climb from 0 goes
    // 1, 0, 1 and stops at steps = 2.
    for (size_t i = 0; i < rig.parts.size(); ++i) {
        int at = rig.parts[i].parent;
        for (size_t steps = 0; at >= 0; ++steps) {
            if (steps >= rig.parts.size()) {
                r.fail("part \"%s\" is its own ancestor", rig.parts[i].name);
                return;
            }
            at = rig.parts[static_cast<size_t>(at)].parent;
        }
    }
    for (const PairNames& pair : r.pairs) {
        const int a = rig.findPart(pair.a);
        const int b = rig.findPart(pair.b);
        if (a < 0 || b < 0) {
            r.fail("a never-collide pair names an unknown part");
            return;
        }
        rig.noCollide.push_back({a, b});
    }
    int* roles = rig.roles;
    if (roles[static_cast<int>(Role::Pelvis)] < 0)
        for (size_t i = 0; i < rig.parts.size() && roles[static_cast<int>(Role::Pelvis)] < 0; ++i)
            if (rig.parts[i].parent < 0)
                roles[static_cast<int>(Role::Pelvis)] = static_cast<int>(i);
    if (roles[static_cast<int>(Role::Spine)] < 0)
        roles[static_cast<int>(Role::Spine)] = roles[static_cast<int>(Role::Pelvis)];
    addBuiltInBlend(r, "(Range) Blend_To_Animation", 1.0f);
    addBuiltInBlend(r, "(Range) Super_Blend_To_Animation", 3.0f);
    // Last, so that the two built-in blends are completed too: the super blend keeps its strength
    // of 3 and gains the table's blendTime of 0.5.
    for (RigBehaviour& b : rig.behaviours)
        addDefaults(r, b);
}

} // namespace

// Runs the parse, then the checks on the whole rig, and cleans up on a single path. On success the
// caller owns the rig and error is left untouched; on failure the half-built rig is deleted and
// error gets the first fault, cut to errorSize.
RigAsset* readRig(const void* block, size_t size, char* error, size_t errorSize)
{
    Reader r;
    r.rig = ART_NEW(RigAsset);
    r.parser = XML_ParserCreate_MM(nullptr, &kParserMemory, nullptr);
    if (!r.parser)
        r.fail("no memory for the parser");
    else if (size > static_cast<size_t>(INT32_MAX))
        r.fail("the rig is too large");
    else {
        XML_SetUserData(r.parser, &r);
        XML_SetElementHandler(r.parser, onStart, onEnd);
        r.parsing = true;
        // The whole text goes in as one final piece, so the handlers have all run by the time this
        // returns, and text that breaks off early is reported as an error.
        const XML_Status status = XML_Parse(r.parser, static_cast<const char*>(block), static_cast<int>(size), XML_TRUE);
        r.parsing = false;
        // A stop asked for by fail also makes expat return an error; the more telling message is
        // already there then, so expat's own is used only for faults in the XML itself.
        if (status != XML_STATUS_OK && !r.failed())
            r.fail("XML error at line %lu: %s", static_cast<unsigned long>(XML_GetCurrentLineNumber(r.parser)),
                   XML_ErrorString(XML_GetErrorCode(r.parser)));
        if (!r.failed() && !r.sawRig)
            r.fail("no rig element");
        if (!r.failed())
            finishRig(r);
    }
    if (r.parser)
        XML_ParserFree(r.parser);
    if (r.failed()) {
        std::snprintf(error, errorSize, "%s", r.error);
        kitDelete(r.rig);
        return nullptr;
    }
    return r.rig;
}

} // namespace ART::detail
