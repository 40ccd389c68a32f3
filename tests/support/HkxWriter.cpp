// Physics packfiles from text descriptions: a line reader that builds kit
// bodies, shapes and joints, and a whole-file writer over the kit's writers.
#include "HkxWriter.h"

#include "hkpConstraintInstance.h"
#include "hkpConvexShapes.h"
#include "hkpJointConstraints.h"
#include "hkpPlaneShape.h"
#include "hkpRigidBody.h"
#include "hkpShapeUtilities.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>

namespace HkxWriter {
namespace {

// Factor from degrees, as used in the descriptions, to radians: 90 becomes about 1.5708.
constexpr float kDegrees = 3.14159265f / 180.0f;

// The words of one line, read in order with checks.
class Line {
public:
    explicit Line(const std::string& text) : m_in(text) {}

    bool word(std::string& out) { return static_cast<bool>(m_in >> out); }
    // The whole word has to be a finite number: "1.5x" stops before its end, and "inf", "nan" or
    // an overflowing "1e40" fail the isfinite test. On failure out may already have been changed.
    bool number(float& out)
    {
        std::string w;
        if (!(m_in >> w))
            return false;
        char* end = nullptr;
        out = std::strtof(w.c_str(), &end);
        return !w.empty() && *end == 0 && std::isfinite(out);
    }
    // A 32-bit word, decimal or "0x" hexadecimal.
    bool word32(hkUint32& out)
    {
        std::string w;
        // strtoull would accept a minus sign and wrap the value round, so it is refused
        // beforehand.
        if (!(m_in >> w) || w.empty() || w[0] == '-')
            return false;
        char* end = nullptr;
        // strtoull sets errno on overflow but does not clear it on success, so an old value would
        // look like a failure.
        errno = 0;
        // Base 0 lets the prefix choose: "0x10" reads as 16 and "010", being octal, as 8. The
        // value is kept in 64 bits for the range test, so "0x100000000" is refused instead of
        // passing as 0.
        const unsigned long long v = std::strtoull(w.c_str(), &end, 0);
        out = static_cast<hkUint32>(v);
        return *end == 0 && errno == 0 && v <= 0xffffffffull;
    }
    // Leaves out untouched unless all three numbers are good, though the words read so far are
    // used up.
    bool vector(hkVector4& out)
    {
        float x, y, z;
        if (!number(x) || !number(y) || !number(z))
            return false;
        out.set(x, y, z);
        return true;
    }
    // Takes a word from the line if there is one, so it belongs at the end of a check, after
    // everything else has been read.
    bool done()
    {
        std::string rest;
        return !(m_in >> rest);
    }

private:
    std::istringstream m_in;
};

// Carries the state from line to line: the system new bodies and joints go into, and the bodies
// known so far by name. Lines therefore depend on order, and a joint can only name bodies
// described above it.
class Reader {
public:
    explicit Reader(Scene& scene) : m_scene(scene) {}
    // Gives up only the reader's own references, and does so after a failed description as well,
    // when finish was never called.
    ~Reader()
    {
        if (m_system)
            m_system->removeReference();
        if (m_data)
            m_data->removeReference();
    }

    // A blank line, or one that held only a comment, is accepted and changes nothing. On false,
    // error() holds the reason.
    bool line(const std::string& text)
    {
        Line in(text);
        std::string keyword;
        if (!in.word(keyword))
            return true;
        if (keyword == "system") {
            std::string name, state;
            if (!in.word(name))
                return fail("system takes a name");
            // True for any second word; the test below then insists that it is "asleep". All
            // checks come before startSystem, so a bad line starts no system.
            const bool asleep = in.word(state);
            if ((asleep && state != "asleep") || !in.done())
                return fail("system takes a name and at most \"asleep\"");
            startSystem(name);
            m_system->setActive(!asleep);
            return true;
        }
        if (keyword == "body")
            return body(in);
        if (keyword == "hinge" || keyword == "ballsocket" || keyword == "spring")
            return joint(keyword, in);
        return fail("unknown keyword \"" + keyword + "\"");
    }

    // Called once after the last good line. A description without systems or bodies has no physics
    // data, and nothing is added to the root.
    void finish()
    {
        if (!m_data)
            return;
        m_scene.root.add("Physics Data", "hkpPhysicsData", m_data);
    }

    const std::string& error() const { return m_error; }

private:
    // Returns false so that a caller can record the reason and leave in one statement.
    bool fail(const std::string& why)
    {
        m_error = why;
        return false;
    }

    // The pointer leads into the string stored in the scene, so it is good only as long as the
    // scene keeps that entry and does not move it.
    const char* keep(const std::string& name)
    {
        m_scene.names.push_back(name);
        return m_scene.names.back().c_str();
    }

    // The physics data is made on first use and shared by all systems. The previous system loses
    // the reader's reference and lives on through the data it was added to. Known bodies are kept,
    // so body names are unique across the whole description, not just within a system.
    void startSystem(const std::string& name)
    {
        if (!m_data)
            m_data = new hkpPhysicsData;
        if (m_system)
            m_system->removeReference();
        m_system = new hkpPhysicsSystem;
        m_system->setName(name);
        m_data->addPhysicsSystem(m_system);
    }

    // Returns a new shape whose one reference belongs to the caller, or null for an unknown kind,
    // a missing number or a size that is not positive. Since && works from left to right, the
    // conditions also fix the order of the numbers: a capsule is point, point, radius.
    hkpShape* shape(const std::string& kind, Line& in, float convexRadius)
    {
        hkVector4 a, b;
        float r = 0;
        if (kind == "sphere")
            return in.number(r) && r > 0 ? new hkpSphereShape(r) : nullptr;
        if (kind == "box")
            return in.vector(a) && a(0) > 0 && a(1) > 0 && a(2) > 0 ? new hkpBoxShape(a, convexRadius) : nullptr;
        if (kind == "capsule")
            return in.vector(a) && in.vector(b) && in.number(r) && r > 0 ? new hkpCapsuleShape(a, b, r) : nullptr;
        if (kind == "cylinder")
            return in.vector(a) && in.vector(b) && in.number(r) && r > 0 ? new hkpCylinderShape(a, b, r, convexRadius) : nullptr;
        if (kind == "plane") {
            // A zero vector has no direction and cannot be normalised, so it gives no shape.
            if (!in.vector(a) || !in.vector(b) || a.normalize3() != HK_SUCCESS)
                return nullptr;
            return new hkpPlaneShape(a, hkVector4(0, 0, 0), b);
        }
        return nullptr;
    }

    bool body(Line& in)
    {
        std::string name, kind;
        if (!in.word(name) || !in.word(kind))
            return fail("body takes a name and a shape");
        // "world" is reserved because a joint reads it as having no second body. The check comes
        // before the shape is made, so there is nothing to release yet.
        if (m_bodies.count(name) || name == "world")
            return fail("body \"" + name + "\" is named twice or named \"world\"");
        // The shape's numbers come first, then the settings.
        hkpRigidBodyCinfo info;
        float mass = 1.0f;
        hkpShape* made = shape(kind, in, hkConvexShapeDefaultRadius);
        if (!made)
            return fail("body \"" + name + "\" has no shape \"" + kind + "\" with those sizes");
        std::string setting;
        bool ok = true;
        // ok is tested before the next word is read, so after a failure setting still holds the
        // word that caused it, for the message below. Settings may come in any order.
        while (ok && in.word(setting)) {
            if (setting == "at")
                ok = in.vector(info.m_position);
            else if (setting == "shifted") {
                // The shape moved within its body, wrapped in a translate shape.
                hkVector4 by;
                // The translate shape wraps convex shapes only, so a shape of another kind refuses
                // this setting; the check also makes the static_cast below valid.
                ok = in.vector(by) && dynamic_cast<hkpConvexShape*>(made) != nullptr;
                if (ok) {
                    hkpShape* wrapped = new hkpConvexTranslateShape(static_cast<hkpConvexShape*>(made), by);
                    // The old shape is now held by its wrapper. Dropping our reference leaves made
                    // with one reference to release, the same as without the wrapping.
                    made->removeReference();
                    made = wrapped;
                }
            }
            else if (setting == "turn") {
                hkVector4 axis;
                float angle;
                // The axis may have any length but zero, and the angle is in degrees: "turn 0 0 2
                // 90" is a quarter turn about z.
                ok = in.vector(axis) && in.number(angle) && axis.normalize3() == HK_SUCCESS;
                if (ok)
                    info.m_rotation.setAxisAngle(axis, angle * kDegrees);
            } else if (setting == "velocity")
                ok = in.vector(info.m_linearVelocity);
            else if (setting == "mass")
                ok = in.number(mass) && mass > 0;
            else if (setting == "friction")
                ok = in.number(info.m_friction) && info.m_friction >= 0;
            else if (setting == "restitution")
                ok = in.number(info.m_restitution) && info.m_restitution >= 0;
            else if (setting == "filter")
                ok = in.word32(info.m_collisionFilterInfo);
            else if (setting == "motion") {
                std::string motion;
                ok = in.word(motion);
                const std::map<std::string, hkpMotion::MotionType> motions = {
                    {"fixed", hkpMotion::MOTION_FIXED},
                    {"keyframed", hkpMotion::MOTION_KEYFRAMED},
                    {"dynamic", hkpMotion::MOTION_DYNAMIC},
                    {"thinbox", hkpMotion::MOTION_THIN_BOX_INERTIA}};
                // An unknown word fails here, so the at() below is reached only with a key the map
                // has.
                ok = ok && motions.count(motion);
                if (ok)
                    info.m_motionType = motions.at(motion);
            } else
                ok = false;
        }
        // No body has taken the shape yet, so it must be released here.
        if (!ok) {
            made->removeReference();
            return fail("body \"" + name + "\" has a bad setting \"" + setting + "\"");
        }
        info.m_shape = made;
        // Done after the loop because mass, motion and shifted may come in any order and the
        // wrapped shape is the one to measure. Fixed and keyframed bodies skip it, so a mass given
        // for them has no effect.
        if (info.m_motionType != hkpMotion::MOTION_FIXED && info.m_motionType != hkpMotion::MOTION_KEYFRAMED)
            hkpInertiaTensorComputer::setShapeVolumeMassProperties(made, mass, info);
        auto* b = new hkpRigidBody(info);
        made->removeReference();
        b->setName(keep(name));
        // A body that comes before any system line goes into a system named "system".
        if (!m_system)
            startSystem("system");
        m_system->addRigidBody(b);
        // From here on the system keeps the body alive, and the map's pointer relies on that.
        b->removeReference();
        m_bodies[name] = b;
        return true;
    }

    // Fails in two ways: a missing word leaves m_error empty for the caller to fill, an unknown
    // name sets it. For "world" it succeeds with a null body.
    bool jointBody(Line& in, hkpRigidBody*& out, bool allowWorld)
    {
        std::string name;
        if (!in.word(name))
            return false;
        out = nullptr;
        if (allowWorld && name == "world")
            return true;
        const auto it = m_bodies.find(name);
        if (it == m_bodies.end())
            return fail("no body \"" + name + "\"");
        out = it->second;
        return true;
    }

    // A world-space point or direction in a body's own space (world space without a body).
    static hkVector4 local(const hkpRigidBody* body, const hkVector4& v, bool direction)
    {
        if (!body)
            return v;
        // A body at (0, 5, 0) without a turn sees the world point (0, 7, 0) as (0, 2, 0). A
        // direction is only rotated, since moving the body does not change where an axis points.
        hkTransform inverse;
        inverse.setInverse(body->getTransform());
        hkVector4 out;
        if (direction)
            inverse.rotateDirection(v, out);
        else
            inverse.transformPosition(v, out);
        return out;
    }

    // Points and axes in the text are in world space, taken with the bodies where their own lines
    // put them. The constraint data is made only once the line has passed its checks, so the early
    // returns have nothing to release.
    bool joint(const std::string& kind, Line& in)
    {
        std::string name, word;
        hkpRigidBody *a = nullptr, *b = nullptr;
        if (!in.word(name))
            return fail(kind + " takes a name");
        // Only the second body may be the world, so a is never null past this point, and a == b
        // cannot be true for a joint to the world.
        if (!jointBody(in, a, false) || !jointBody(in, b, true))
            return fail(m_error.empty() ? kind + " \"" + name + "\" takes two bodies" : m_error);
        if (a == b)
            return fail(kind + " \"" + name + "\" joins a body to itself");
        hkpConstraintData* data = nullptr;
        hkVector4 pivot, axis, other;
        if (kind == "spring") {
            if (!in.vector(pivot) || !in.vector(other) || !in.done())
                return fail("spring \"" + name + "\" takes two points");
            hkVector4 span;
            // The rest length is the distance between the two points as described, so the spring
            // starts without strain: (0, 5, 0) and (0, 2, 0) give 3.
            span.setSub4(other, pivot);
            auto* spring = new hkpStiffSpringConstraintData;
            spring->setInBodySpace(local(a, pivot, false), local(b, other, false), span.length3());
            data = spring;
        } else {
            if (!in.word(word) || word != "pivot" || !in.vector(pivot))
                return fail(kind + " \"" + name + "\" takes a pivot");
            if (kind == "ballsocket") {
                if (!in.done())
                    return fail("ballsocket \"" + name + "\" takes only a pivot");
                auto* ball = new hkpBallAndSocketConstraintData;
                // One world point, expressed in the space of each body, so the two halves of the
                // joint meet at the start.
                ball->setInBodySpace(local(a, pivot, false), local(b, pivot, false));
                data = ball;
            } else {
                if (!in.word(word) || word != "axis" || !in.vector(axis) || axis.normalize3() != HK_SUCCESS)
                    return fail("hinge \"" + name + "\" takes an axis");
                float low = 0, high = 0;
                // Any further word means limits are meant, and it has to be "limits". If there is
                // none, the line is at its end and needs no done() test.
                const bool limited = in.word(word);
                if (limited && (word != "limits" || !in.number(low) || !in.number(high) || low > high || !in.done()))
                    return fail("hinge \"" + name + "\" takes limits <min> <max>");
                if (!limited) {
                    auto* hinge = new hkpHingeConstraintData;
                    hinge->setInBodySpace(local(a, pivot, false), local(b, pivot, false), local(a, axis, true),
                                          local(b, axis, true));
                    data = hinge;
                } else {
                    // Any direction across the axis serves as the zero angle.
                    hkVector4 across;
                    // The cross product shrinks to nothing when the axis lies along the helper
                    // vector, so an axis close to x uses y instead. With x just under 0.9 the
                    // product is still about 0.44 long, enough to normalise.
                    across.setCross(axis, std::fabs(axis(0)) < 0.9f ? hkVector4(1, 0, 0) : hkVector4(0, 1, 0));
                    across.normalize3();
                    auto* hinge = new hkpLimitedHingeConstraintData;
                    // Both bodies get the same across direction, so the pose in the description is
                    // angle zero and the limits count from there.
                    hinge->setInBodySpace(local(a, pivot, false), local(b, pivot, false), local(a, axis, true),
                                          local(b, axis, true), local(a, across, true), local(b, across, true));
                    hinge->setMinAngularLimit(low * kDegrees);
                    hinge->setMaxAngularLimit(high * kDegrees);
                    data = hinge;
                }
            }
        }
        auto* instance = new hkpConstraintInstance(a, b, data);
        // The instance now holds the data, and below the system comes to hold the instance, so the
        // references from new are dropped in turn.
        data->removeReference();
        instance->setName(keep(name));
        // m_system is set by now: a joint needs a known body, and adding that body started a
        // system if there was none.
        m_system->addConstraint(instance);
        instance->removeReference();
        return true;
    }

    Scene& m_scene;
    hkpPhysicsData* m_data = nullptr;
    hkpPhysicsSystem* m_system = nullptr;
    // Holds no references; the bodies stay alive through their systems, and those through m_data.
    std::map<std::string, hkpRigidBody*> m_bodies;
    std::string m_error;
};

} // namespace

// Reads line by line and stops at the first bad one, whose number counts from 1 and includes blank
// and comment lines. The root receives its physics data only after all lines are good, but names
// may already have been added to the scene.
bool Describe(const std::string& description, Scene& scene, std::string& error)
{
    Reader reader(scene);
    std::istringstream in(description);
    std::string text;
    for (int number = 1; std::getline(in, text); ++number) {
        const size_t comment = text.find('#');
        if (comment != std::string::npos)
            text.erase(comment);
        if (!reader.line(text)) {
            error = "line " + std::to_string(number) + ": " + reader.error();
            return false;
        }
    }
    reader.finish();
    return true;
}

// Looks for ".hk.xml" anywhere in the path, folders included. The big-endian format is never
// chosen here; a caller has to ask for it.
Format FormatForName(const std::string& path)
{
    return path.find(".hk.xml") != std::string::npos ? Format::kXml : Format::kBinary;
}

bool Write(const hkRootLevelContainer& root, const std::string& path, Format format, std::string& error)
{
    static const hkClass rootClass("hkRootLevelContainer");
    hkBinaryPackfileWriter binary;
    hkXmlPackfileWriter xml;
    // The cast gives both branches the common base type, which the conditional needs to yield a
    // reference.
    hkPackfileWriter& writer = format == Format::kXml ? static_cast<hkPackfileWriter&>(xml) : binary;
    hkPackfileWriter::Options options;
    if (format == Format::kBinaryBigEndian)
        options.m_layout = {4, 0, 1, 1};
    writer.setContents(&root, rootClass);

    std::error_code ignored;
    const std::filesystem::path target(path);
    // A failure to create the folder is not reported here; it shows when the temporary file cannot
    // be opened.
    if (target.has_parent_path())
        std::filesystem::create_directories(target.parent_path(), ignored);
    const std::string temporary = path + ".tmp";
    bool saved;
    {
        // The braces end the stream's life before the file is renamed or removed. The state is
        // tested again after the flush, since a full disk may show only then.
        hkOstream out(temporary.c_str());
        saved = out.isOk() && writer.save(out.getStreamWriter(), options) == HK_SUCCESS;
        out.getStreamWriter().flush();
        saved = saved && out.isOk();
    }
    if (!saved) {
        error = writer.getMessage().empty() ? "cannot write " + temporary : writer.getMessage();
        std::remove(temporary.c_str());
        return false;
    }
    // The temporary file lies beside its target, so this stays within one folder. The call sets
    // the error code afresh, so a failure left by create_directories does not count.
    std::filesystem::rename(temporary, target, ignored);
    if (ignored) {
        error = "cannot rename " + temporary + " to " + path;
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

} // namespace HkxWriter
