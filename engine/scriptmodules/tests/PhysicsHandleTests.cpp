// "physics" body handles and constraints: free bodies made by scripts, the
// validating and plain handle readers (stale and foreign handles included),
// joints between bodies, chains and their tuning, and a hinge that swings.
#include "engine/scriptmodules/tests/PhysicsScriptTestSupport.h"

#include "physics/MorvekPhysicsWorld_Base.h"

#include <cmath>

using namespace PhysicsScriptTest;
using namespace Morvek;

namespace {

// The tests compare registry counts before and after a script to show whether a call made a body
// or a constraint, so the world may already hold others.
class PhysicsHandleTest : public Fixture {
protected:
    static size_t Entities() { return MorvekPhysicsRegistry::Get().entities.size(); }
    static size_t Constraints() { return MorvekPhysicsRegistry::Get().constraints.size(); }
};

TEST_F(PhysicsHandleTest, TheValidatingReaderRefusesEverythingButALiveBody)
{
    Crate("crate", Vec4(0, 2, 0, 1));
    ASSERT_TRUE(Run("body = physics.GetPhysicsEntityHandle(crate)"));
    EXPECT_NEAR(Number("physics.GetPhysicsEntityPosition(body).y"), 2.0, 1e-4);
    EXPECT_EQ(Eval("physics.GetRenIdFromPhysicsEntityHandle(body) == crate"), "true");
    // nil, a number, a foreign pointer, the null handle and a body destroyed since.
    ASSERT_TRUE(Run("stale = physics.CreateSphereEntity(0.5) none = physics.GetPhysicsEntityHandle(nil)"));
    // The raw body pointer is fetched from the script's global. The lambda pops what it pushes, so
    // the Lua stack is left balanced.
    MorvekPhysicsEntity_Base* sphere = static_cast<MorvekPhysicsEntity_Base*>(
        [&] { lua_getglobal(L(), "stale"); void* p = lua_touserdata(L(), -1); lua_pop(L(), 1); return p; }());
    ASSERT_NE(sphere, nullptr);
    // The body is destroyed from C++ while the script variable keeps its old address. A reader has
    // to refuse that address without reading through it.
    delete sphere;
    // The expression gives the crate's Ren handle as long as GetColliderEntity exists. If the
    // function were gone it would give nil, and this case would only repeat the first one.
    ASSERT_TRUE(Run("foreign = physics.GetColliderEntity and crate"));   // a Ren handle is no body
    for (const char* bad : {"nil", "5", "foreign", "none", "stale", "'x'"}) {
        // The validating readers raise one exact message for each bad value, whatever its kind.
        EXPECT_EQ(ErrorOf(std::string("physics.GetPhysicsEntityPosition(") + bad + ")"), "Invalid physics entity handle") << bad;
        EXPECT_EQ(ErrorOf(std::string("physics.GetInertiaLocalRPE(") + bad + ")"), "Invalid physics entity handle") << bad;
        // The plain reader gives the failure value instead.
        EXPECT_EQ(Eval(std::string("physics.SetMassPhysicsEntity(") + bad + ", 5)"), "false") << bad;
        EXPECT_EQ(Eval(std::string("physics.LocalToWorldVec(") + bad + ", Vector(1, 0, 0))"), "false") << bad;
        // The failure value depends on the function: the setters and the vector conversion give
        // false, while a Ren lookup gives nil.
        EXPECT_EQ(Eval(std::string("physics.GetRenIdFromPhysicsEntityHandle(") + bad + ")"), "nil") << bad;
        EXPECT_EQ(Eval(std::string("physics.ApplyVurorToPhysicsEntity(") + bad + ", Vector(1, 0, 0), 5)"), "false") << bad;
    }
    EXPECT_EQ(Eval("type(none)"), "userdata");   // a null handle, not nil
}

TEST_F(PhysicsHandleTest, FreeBodiesAreMadeAtTheirStartAndMoveByTheirHandles)
{
    const size_t before = Entities();
    ASSERT_TRUE(Run("ball = physics.CreateSphereEntity(0.5, Vector(0, 3, 0)) box = physics.CreateBoxEntity(Vector(0.5, 0.5, 0.5))"));
    EXPECT_EQ(Entities(), before + 2);
    EXPECT_NEAR(Number("physics.GetPhysicsEntityPosition(ball).y"), 3.0, 1e-4);
    // A non-vector raises and makes nothing.
    EXPECT_NE(ErrorOf("physics.CreateBoxEntity({1, 1, 1})").find("invalid vector"), std::string::npos);
    // The count shows that the vector was checked before a body was made, so the error leaves
    // nothing behind.
    EXPECT_EQ(Entities(), before + 2);
    // w 0 turns a direction without the body's translation; w 1 moves a point.
    EXPECT_NEAR(Number("physics.LocalToWorldVec(ball, Vector(1, 0, 0)).y"), 0.0, 1e-5);
    // Vector() leaves w at 0, so w is set by hand to make p a point. With the ball at y 3, the
    // point (1, 0, 0) goes to (1, 3, 0) and comes back to (1, 0, 0).
    ASSERT_TRUE(Run("p = Vector(1, 0, 0) p.w = 1 q = physics.LocalToWorldVec(ball, p) r = physics.WorldToLocalVec(ball, q)"));
    EXPECT_NEAR(Number("q.y"), 3.0, 1e-5);
    EXPECT_NEAR(Number("r.x"), 1.0, 1e-5);
    EXPECT_NEAR(Number("r.y"), 0.0, 1e-5);
    // Mass without a number changes nothing and still answers true.
    EXPECT_EQ(Eval("physics.SetMassPhysicsEntity(ball)"), "true");
    EXPECT_EQ(Eval("physics.SetLinearVelocityPhysicsEntity(ball, Vector(0, 0, 4))"), "true");
    EXPECT_NEAR(Number("physics.GetPhysicsEntityLinearVelocity(ball).z"), 4.0, 1e-4);
    EXPECT_EQ(Eval("physics.ApplyVurorOverTimeToPhysicsEntity(ball, Vector(1, 0, 0), 6, 0.5)"), "true");
    // Only the sign is checked here: the push along x must add speed in that direction.
    EXPECT_GT(Number("physics.GetPhysicsEntityLinearVelocity(ball).x"), 0.0);
    EXPECT_EQ(Eval("physics.ApplyVurorToPhysicsEntity(ball, Vector(0/0, 0, 0), 6)"), "false");
    // A zero vector names no rotation and is refused, as is the NaN direction above. Both answer
    // false and raise no error.
    EXPECT_EQ(Eval("physics.SetRotationPhysicsEntity(ball, Vector(0, 0, 0))"), "false");
    EXPECT_EQ(Eval("physics.SetRotationPhysicsEntity(ball, Vector(1, 0, 0))"), "true");
    // The tensor is written back unchanged, and select('#') shows that the setter returns no value
    // at all.
    EXPECT_EQ(Eval("select('#', physics.SetInertiaLocalRPE(ball, physics.GetInertiaLocalRPE(ball)))"), "0");
    EXPECT_NE(ErrorOf("physics.SetCollisionFlagsPhysicsEntity(ball, 0/0)").find("bad argument"), std::string::npos);
}

TEST_F(PhysicsHandleTest, CreatorsRefuseMissingDeadAndForeignBodiesWithANullHandle)
{
    ASSERT_TRUE(Run("a = physics.CreateSphereEntity(0.5) b = physics.CreateSphereEntity(0.5, Vector(2, 0, 0)) "
                    "dead = physics.CreateSphereEntity(0.5) z = Vector(0, 0, 0) x = Vector(1, 0, 0)"));
    Crate("crate", Vec4(5, 0, 0, 1));
    lua_getglobal(L(), "dead");
    // As with the stale handle above, the script keeps the address of a body that no longer
    // exists.
    delete static_cast<MorvekPhysicsEntity_Base*>(lua_touserdata(L(), -1));
    lua_pop(L(), 1);
    // Counted after the bodies are made and before any constraint, so the difference at the end
    // comes from the rows alone.
    const size_t before = Constraints();
    struct Row { const char* call; bool made; };
    // A nil second body is accepted for the ball and socket but not for the pulley. A missing
    // first body, a dead one or a Ren handle is refused in each row that has one.
    const Row rows[] = {
        {"physics.CreateBallAndSocketConstraint(a, nil, z, z)", true},
        {"physics.CreateBallAndSocketConstraint(nil, nil, z, z)", false},
        {"physics.CreateHingeConstraint(a, dead, z, z, x, x)", false},
        {"physics.CreatePulleyConstraint(a, nil, z, z, z, x, 1)", false},
        {"physics.CreateRagdollConstraint(nil, b, z, z, x, x, x, x, 0.8, -45, 45, 45, 0, -45, 45, -45, 45)", false},
        {"physics.CreateStiffSpringConstraint(a, b, z, z, 2)", true},
        {"physics.CreateHingeConstraint(crate, b, z, z, x, x)", false},   // a Ren handle is no body
    };
    size_t made = 0;
    for (const Row& row : rows) {
        ASSERT_TRUE(Run(std::string("c = ") + row.call)) << row.call;
        // A refusal is a null userdata and not nil, so the type is the same for both outcomes and
        // only the pointer tells them apart.
        EXPECT_EQ(Eval("type(c)"), "userdata") << row.call;
        lua_getglobal(L(), "c");
        EXPECT_EQ(lua_touserdata(L(), -1) != nullptr, row.made) << row.call;
        lua_pop(L(), 1);
        // The bool adds 0 or 1. Two rows succeed, so the registry must have grown by exactly two.
        made += row.made;
    }
    EXPECT_EQ(Constraints(), before + made);
    // A creator that finds its bodies reads its vectors strictly.
    EXPECT_NE(ErrorOf("physics.CreateBallAndSocketConstraint(a, b, {0, 0, 0}, z)").find("invalid vector"), std::string::npos);
    // With no body found the creator returns before it reads the vectors, so the plain table that
    // raised an error above passes here.
    EXPECT_EQ(ErrorOf("physics.CreateBallAndSocketConstraint(nil, nil, {0, 0, 0}, z)"), "");
}

TEST_F(PhysicsHandleTest, ConstraintsAnswerInNumbersAndGoOnce)
{
    ASSERT_TRUE(Run("a = physics.CreateSphereEntity(0.5) b = physics.CreateSphereEntity(0.5, Vector(2, 0, 0)) "
                    "z = Vector(0, 0, 0) x = Vector(1, 0, 0) y = Vector(0, 1, 0) "
                    "hinge = physics.CreateLimitedHingeConstraint(a, b, z, z, x, x, 0, -45, 45, y, y) "
                    "plain = physics.CreateHingeConstraint(a, b, z, z, x, x)"));
    // The script gives the limits in degrees and the request holds radians: 45 × π / 180 =
    // 0.7853982.
    EXPECT_NEAR(LastLimitedHingeRequest().minAngle, -0.7853982f, 1e-6f);
    EXPECT_NEAR(LastLimitedHingeRequest().maxAngle, 0.7853982f, 1e-6f);
    // These functions answer 0 or 1 and not booleans. In Lua 0 counts as true, so a script has to
    // compare the number.
    EXPECT_EQ(Eval("physics.IsConstraintBroke(hinge)"), "0");
    // The motor exists on limited hinges alone, so the plain hinge answers 0 and the limited one
    // 1.
    EXPECT_EQ(Eval("physics.EnableLimitedHingeRotationalMotor(plain, true, 1, 0.5)"), "0");
    EXPECT_EQ(Eval("physics.EnableLimitedHingeRotationalMotor(hinge, true, 1, 0.5)"), "1");
    // Two values come back even though both are nil, which a plain comparison with nil would not
    // show.
    EXPECT_EQ(Eval("select('#', physics.GetConstrainedEntities(hinge))"), "2");
    EXPECT_EQ(Eval("physics.GetConstrainedEntities(hinge)"), "nil");   // free bodies have no Ren
    EXPECT_EQ(Eval("physics.DestroyConstraint(hinge)"), "1");
    // The first call destroyed the hinge, so its handle is now stale. This call and the two after
    // it answer 0 and raise no error.
    EXPECT_EQ(Eval("physics.DestroyConstraint(hinge)"), "0");
    EXPECT_EQ(Eval("physics.IsConstraintBroke(hinge)"), "0");
    EXPECT_EQ(Eval("physics.EnableLimitedHingeRotationalMotor(hinge, true, 1, 0.5)"), "0");
    EXPECT_EQ(Eval("physics.DestroyConstraint(nil)"), "0");
}

TEST_F(PhysicsHandleTest, ARopeChainTunesItsBodiesAndRefusesAStaleLink)
{
    ASSERT_TRUE(Run("links = {} for i = 1, 4 do local e = physics.CreateSphereEntity(0.25, Vector(0, -i, 0)) "
                    "links[i] = {e, Vector(0, -0.5, 0), Vector(0, 0.5, 0)} end "
                    "rope = physics.CreateRopeBallAndSocketChainConstraint(links)"));
    const auto& chain = LastChainRequest();
    ASSERT_EQ(chain.elements.size(), 4u);
    // The script passed only the links, so the module itself supplied the tau, the error distance
    // and the damping.
    EXPECT_NEAR(chain.tau, 0.5f, 1e-6f);
    EXPECT_NEAR(chain.maxErrorDistance, 0.01f, 1e-7f);
    EXPECT_EQ(chain.damping, -1.0f);
    EXPECT_EQ(chain.elements[0].pivotInThis.y, 0.0f);   // the first link has no pivots
    // This pivot is the third item of the script's entry, (0, 0.5, 0). The first link's entry held
    // the same value, but it was replaced by zero.
    EXPECT_EQ(chain.elements[1].pivotInThis.y, 0.5f);
    // The tensor value falls by 0.005 with each link: 0.1 for the first, and 0.1 - 3 × 0.005 =
    // 0.085 for the fourth.
    const float expected[] = {0.1f, 0.095f, 0.09f, 0.085f};
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(Run("m = physics.GetInertiaLocalRPE(links[" + std::to_string(i + 1) + "][1])"));
        EXPECT_NEAR(Number("m[1]"), expected[i], 1e-6) << i;
    }
    EXPECT_EQ(Eval("rope ~= nil"), "true");
    // A link that is no live body ends the call before any body changes.
    ASSERT_TRUE(Run("physics.SetInertiaLocalRPE(links[1][1], physics.GetInertiaLocalRPE(links[4][1])) "
                    "links[3][1] = crateless or physics.GetPhysicsEntityHandle(nil) "
                    "bad = physics.CreateRopeBallAndSocketChainConstraint(links)"));
    ASSERT_TRUE(Run("m = physics.GetInertiaLocalRPE(links[1][1])"));
    EXPECT_NEAR(Number("m[1]"), 0.085, 1e-6);
    lua_getglobal(L(), "bad");
    EXPECT_EQ(lua_touserdata(L(), -1), nullptr);
    lua_pop(L(), 1);
}

TEST_F(PhysicsHandleTest, AScriptMadeSphereHingedToABoxSwingsUnderGravity)
{
    // A fixed box holds a sphere on a hinge about z, its arm along x: it swings down and back.
    ASSERT_TRUE(Run("box = physics.CreateBoxEntity(Vector(0.2, 0.2, 0.2)) physics.MakeKeyframedPhysicsEntity(box) "
                    "ball = physics.CreateSphereEntity(0.2, Vector(1, 0, 0)) "
                    "hinge = physics.CreateHingeConstraint(box, ball, Vector(0, 0, 0), Vector(-1, 0, 0), Vector(0, 0, 1), Vector(0, 0, 1))"));
    lua_getglobal(L(), "hinge");
    ASSERT_NE(lua_touserdata(L(), -1), nullptr);
    lua_pop(L(), 1);
    // The arm's angle below the horizontal changes sign as the sphere swings through.
    float firstAngle = 0.0f;
    bool crossed = false;
    // The loop runs for at most 120 frames of a 60th of a second, two seconds in all, and stops at
    // the first crossing.
    for (int frame = 0; frame < 120 && !crossed; ++frame) {
        Step(1.0f / 60.0f);
        const float x = float(Number("physics.GetPhysicsEntityPosition(ball).x"));
        const float y = float(Number("physics.GetPhysicsEntityPosition(ball).y"));
        // With the ball at (1, 0) the angle is about 1.57. At (0, -1) it is 0, and it turns
        // negative once x does.
        const float angle = std::atan2(x, -y);   // 0 straight down
        if (frame == 0)
            firstAngle = angle;
        crossed = std::signbit(angle) != std::signbit(firstAngle);
    }
    // The swing has to start well out on the positive side. A start near 0 could change sign
    // without a real swing.
    EXPECT_GT(firstAngle, 0.5f);
    EXPECT_TRUE(crossed);
}

} // namespace
