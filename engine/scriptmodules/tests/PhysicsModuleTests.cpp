// "physics" through the script host: its registration and constants, the
// Ren body functions, forces and explosions, collision flags and listeners,
// casts and queries, body handles (stale ones included) and constraints.
#include "engine/scriptmodules/tests/PhysicsScriptTestSupport.h"

#include "physics/MorvekPhysicsWorld_Base.h"
#include "physics/RenCollisionListener.h"

#include "engine/entity/RenPresence.h"
#include "game/components/EntityPhysics.h"

#include "JovTech/Core/LibJOV/NameCrc.h"

#include <cmath>
#include <cstring>

using namespace PhysicsScriptTest;
using namespace Morvek;

namespace {

// The fixture adds nothing of its own and only gives the tests their suite name. Scripts reach the
// Rens by the names passed to Crate and MakePlain.
class PhysicsModuleTest : public Fixture {};

TEST_F(PhysicsModuleTest, EveryFunctionIsRegisteredInOrderWithTheConstantsByValue)
{
    const auto table = PhysicsScriptFunctions();
    // The count and the three positions checked after it pin the order of the table: its first
    // entry, the eleventh and the last.
    ASSERT_EQ(table.size(), 138u);
    EXPECT_STREQ(table.front().name, "Create");
    EXPECT_STREQ(table[10].name, "RayCast");
    EXPECT_STREQ(table.back().name, "ApplyImpulse");
    for (const MorvekLua::FunctionRecord& f : table) {
        // Each function must be reachable both directly and through the table under '?', which is
        // the one the argument sweep walks.
        EXPECT_EQ(Eval("type(physics." + std::string(f.name) + ")"), "function") << f.name;
        EXPECT_NE(Eval("physics['?']." + std::string(f.name)), "nil") << f.name;
    }
    // The two names of the move offset do the same.
    EXPECT_EQ(Eval("physics['?'].SetMoveOffset == physics['?'].SetAdditionalMoveOffset"), "true");
    // Several names share one value, such as kNavOnly and kNavigation. kAll is bits 0 to 9 plus
    // 4096, which is 1023 + 4096 = 5119. kAllPhysical is kAll without kVurizizePhantom and
    // kCollisionVolume: 5119 - 64 - 512 = 4543.
    const std::pair<const char*, int> constants[] = {
        {"kNone", 0},     {"kStatic", 1},         {"kDynamic", 2},       {"kKeyframed", 4},
        {"kCharacter", 8}, {"kVurizize", 16},      {"kPlayerVurizize", 32}, {"kVurizizePhantom", 64},
        {"kKeyframedBodyPart", 128}, {"kSecondaryBodyPart", 256}, {"kCollisionVolume", 512},
        {"kDMMBoundingBox", 1024}, {"kDMMTetApprox", 2048}, {"kDMMTetExact", 4096},
        {"kPlayerNavOnly", 262144}, {"kPlayerNavigation", 262144}, {"kNavOnly", 524288}, {"kNavigation", 524288},
        {"kStickyNav", 1048576}, {"kStickyNavigation", 1048576}, {"kCamera", 16384}, {"kLineOfSight", 32768},
        {"kProjectile", 65536}, {"kSPH", 131072}, {"kAll", 5119}, {"kAllPhysical", 4543},
    };
    for (const auto& [name, value] : constants)
        EXPECT_EQ(Eval(std::string("physics.collisionFlags.") + name), std::to_string(value)) << name;
    // The loop above finds missing or wrong constants, and this count finds extra ones. It uses
    // pairs because # does not count string keys.
    EXPECT_EQ(Eval("(function() local n = 0 for _ in pairs(physics.collisionFlags) do n = n + 1 end return n end)()"), "26");
}

TEST_F(PhysicsModuleTest, BodyFunctionsReadAndChangeTheRensBodies)
{
    const RenID crate = Crate("crate", Vec4(0, 2, 0, 1));
    MakePlain("plain", Vec4(5, 0, 0, 1));
    // A tensor with one small axis is raised to a tenth of the largest; one without is kept.
    struct Row { float diagonal[3]; float expected[3]; };
    // In the first row the largest axis is 10, so the floor is 1 and 0.5 is raised to it. In the
    // second row 2 is already above 1 and stays.
    const Row rows[] = {{{10, 0.5f, 4}, {10, 1, 4}}, {{10, 2, 4}, {10, 2, 4}}};
    for (const Row& row : rows) {
        Mat44 tensor;
        for (int i = 0; i < 3; ++i)
            tensor.m[i][i] = row.diagonal[i];
        Comp(crate)->SetPrimaryBodyInertiaLocal(tensor);
        ASSERT_EQ(Eval("physics.FixUpInertiaLocal(crate)"), "true");
        const Mat44 fixed = Comp(crate)->GetPrimaryBodyInertiaLocal();
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(fixed.m[i][i], row.expected[i], 1e-5f) << row.diagonal[1];
    }
    // A Ren without physics gives nil here, while SetMass gives false and GetMass gives 0 for the
    // same Ren.
    EXPECT_EQ(Eval("physics.FixUpInertiaLocal(plain)"), "nil");
    // Mass of the first body, summed back.
    EXPECT_EQ(Eval("physics.SetMass(crate, 4)"), "true");
    EXPECT_NEAR(Number("physics.GetMass(crate)"), 4.0, 1e-5);
    EXPECT_EQ(Eval("physics.SetMass(plain, 4)"), "false");
    EXPECT_EQ(Eval("physics.GetMass(plain)"), "0");
    // The box of a live crate, and zero corners for a dead Ren.
    ASSERT_TRUE(Run("box = physics.GetAABB(crate) dead = physics.GetAABB(nil)"));
    // The crate is one unit high and centred at y 2, so it spans 1.5 to 2.5.
    EXPECT_NEAR(Number("box.Min.y"), 1.5, 0.05);
    EXPECT_NEAR(Number("box.Max.y"), 2.5, 0.05);
    // The six corner values are joined into one string, so each of them must print as a bare 0.
    EXPECT_EQ(Eval("dead.Min.x .. dead.Min.y .. dead.Min.z .. dead.Max.x .. dead.Max.y .. dead.Max.z"), "000000");
    // Material values of the first body.
    EXPECT_EQ(Eval("physics.SetFriction(crate, 0.25)"), "true");
    EXPECT_NEAR(Number("physics.GetFriction(crate)"), 0.25, 1e-6);
    EXPECT_EQ(Eval("physics.GetRestitution(plain)"), "0");
    // Breaking needs a breakable component, physics or not.
    EXPECT_EQ(Eval("physics.BreakRen(crate)"), "false");
    EXPECT_EQ(Eval("physics.EnableBreakable(crate, true)"), "false");
    // A dead Ren has no aim point: the origin.
    EXPECT_EQ(Eval("physics.GetTargetPosition(nil).x"), "0");
}

TEST_F(PhysicsModuleTest, DebugDrawingCountsEachComponentThatDrawsOnce)
{
    const RenID crate = Crate("crate", Vec4(0, 2, 0, 1));
    // The changes are measured from this count, so other components that draw would not disturb
    // the test.
    const int before = gpPhysicsManager->debugDrawCount;
    // Without a second argument the call toggles: the first call turns drawing on, the second
    // turns it off and the count comes back to where it began.
    ASSERT_TRUE(Run("physics.SetDebugDraw(crate)"));
    EXPECT_TRUE(Comp(crate)->flags & PhysicsCompFlags::kDebugDraw);
    ASSERT_TRUE(Run("physics.SetDebugDraw(crate)"));
    EXPECT_FALSE(Comp(crate)->flags & PhysicsCompFlags::kDebugDraw);
    EXPECT_EQ(gpPhysicsManager->debugDrawCount, before);
    // An explicit true sets the state and does not toggle. The second call changes nothing, so the
    // count must follow changes of the flag and not the number of calls.
    ASSERT_TRUE(Run("physics.SetDebugDraw(crate, true) physics.SetDebugDraw(crate, true)"));
    EXPECT_TRUE(Comp(crate)->flags & PhysicsCompFlags::kDebugDraw);
    EXPECT_EQ(gpPhysicsManager->debugDrawCount, before + 1);   // one component draws
    ASSERT_TRUE(Run("physics.SetDebugDraw(crate, false)"));
    EXPECT_EQ(gpPhysicsManager->debugDrawCount, before);
}

TEST_F(PhysicsModuleTest, GravityIsTheWorldsAndSettingItWakesSleepingBodies)
{
    const RenID crate = Crate("crate", Vec4(0, 2, 0, 1));
    ASSERT_TRUE(Run("physics.Deactivate(crate)"));
    // The crate has to be asleep at this point, or the check after SetGravity would prove nothing.
    ASSERT_FALSE(Comp(crate)->IsPrimaryBodyActive());
    EXPECT_EQ(Eval("physics.SetGravity(Vector(0, -5, 0))"), "true");
    EXPECT_EQ(Eval("physics.GetGravity().y"), "-5");
    // A sleeping body is not simulated, so without the wake-up it would hang in place under the
    // new gravity.
    EXPECT_TRUE(Comp(crate)->IsPrimaryBodyActive());
    // A plain Lua table with three numbers is not taken for a Vector.
    EXPECT_NE(ErrorOf("physics.SetGravity({0, -5, 0})").find("invalid vector"), std::string::npos);
}

TEST_F(PhysicsModuleTest, ForcesAndImpulsesMoveTheBodiesByTheirSize)
{
    const RenID heavy = Crate("heavy", Vec4(0, 2, 0, 1), 10.0f);
    Crate("light", Vec4(3, 2, 0, 1));
    // The velocity is read straight after the impulse with no step between, so gravity has no part
    // in the result.
    ASSERT_EQ(Eval("physics.ApplyImpulse(heavy, Vector(1, 0, 0), 20)"), "true");
    EXPECT_NEAR(Velocity(heavy).x, 2.0f, 1e-4f);   // impulse / 10 kg
    EXPECT_EQ(Eval("physics.ApplyImpulse(nil, Vector(1, 0, 0), 20)"), "false");
    // A zero spin gives no axis to spin about: nothing spins.
    ASSERT_TRUE(Run("physics.SetAngularVelocity(light, Vector(0, 0, 0)) w = physics.GetAngularVelocity(light)"));
    // A NaN from scaling a zero axis to unit length would show up in this string, which has to be
    // three plain zeros.
    EXPECT_EQ(Eval("w.x .. w.y .. w.z"), "000");
    ASSERT_TRUE(Run("physics.SetAngularVelocity(light, Vector(0, 3, 0)) w = physics.GetAngularVelocity(light)"));
    EXPECT_NEAR(Number("w.y"), 3.0, 1e-4);
    ASSERT_TRUE(Run("physics.SetLinearVelocity(light, Vector(0, 0, 2))"));
    EXPECT_NEAR(Number("physics.GetLinearVelocity(light).z"), 2.0, 1e-4);
}

TEST_F(PhysicsModuleTest, ARadialPushNeedsARadiusAndAForceAndGoesUpAtItsCentre)
{
    const RenID centre = Crate("centre", Vec4(0, 2, 0, 1));
    const RenID side = Crate("side", Vec4(2, 2, 0, 1));
    // Radius -1 or force 0: nothing at all.
    ASSERT_TRUE(Run("physics.ApplyRadialVuror(Vector(0, 2, 0), -1, 10) physics.ApplyRadialVuror(Vector(0, 2, 0), 4, 0)"));
    // Exact zeros are right here: a refused push must not touch the bodies, and no step has run.
    // They also give the next push a clean start.
    EXPECT_EQ(Velocity(centre).z, 0.0f);
    EXPECT_EQ(Velocity(side).x, 0.0f);
    // Radius 4, force 3: (0, 0, 1) × 12 at the centre, 6 along x at distance 2, each for a 60th of a second on 1 kg.
    ASSERT_TRUE(Run("physics.ApplyRadialVuror(Vector(0, 2, 0), 4, 3)"));
    EXPECT_NEAR(Velocity(centre).z, 12.0f / 60.0f, 1e-4f);
    EXPECT_NEAR(Velocity(centre).x, 0.0f, 1e-6f);
    EXPECT_NEAR(Velocity(side).x, 6.0f / 60.0f, 1e-4f);
}

TEST_F(PhysicsModuleTest, AnExplodingRenPushesByTheClampedFalloffAndLeavesTheFarAndSkippedAlone)
{
    // Distances are measured to a point half a unit above each Ren.
    const RenID bomb = Crate("bomb", Vec4(0, 0.5f, 0, 1));
    const RenID near = Crate("near", Vec4(2, 0, 0, 1));     // 2 away: factor 0.8
    const RenID far = Crate("far", Vec4(9, 0, 0, 1));       // 9 away: 0.1, clamped to 0.3
    const RenID out = Crate("out", Vec4(11, 0, 0, 1));      // 11 away: skipped
    const RenID spared = Crate("spared", Vec4(0, 0, 3, 1)); // the skipped Ren
    // The factor is 1 - distance / radius, but at least 0.3 inside the radius: 1 - 2/10 = 0.8 for
    // near, and 1 - 9/10 = 0.1 raised to 0.3 for far. A force of 60 over a 60th of a second on 1
    // kg makes the speed equal to the factor.
    EXPECT_EQ(Eval("physics.ExplodeRen(bomb, 10, 60, 0, 'fx', spared)"), "true");
    EXPECT_NEAR(Velocity(near).x, 0.8f * 60.0f / 60.0f, 1e-3f);
    EXPECT_NEAR(Velocity(far).x, 0.3f * 60.0f / 60.0f, 1e-3f);
    // The lower limit of 0.3 does not reach past the radius: at distance 11 of 10 the crate gets
    // no push at all.
    EXPECT_EQ(Velocity(out).x, 0.0f);
    EXPECT_EQ(Velocity(spared).z, 0.0f);
    EXPECT_EQ(Velocity(bomb).y, 0.0f);   // the exploder only with argument 8
    // This blast pushes near and far a second time, so only the bomb's own velocity is compared
    // after it.
    EXPECT_TRUE(Run("physics.ExplodeRen(bomb, 10, 60, 0, 'fx', spared, 0, true)"));
    EXPECT_NEAR(Velocity(bomb).y, 1.0f, 1e-3f);   // straight up, factor 1
}

TEST_F(PhysicsModuleTest, TheFudgeTiltsExplosionsUpwardWithoutChangingTheirFalloff)
{
    // The exploding Ren needs no physics of its own, since only its position matters here.
    MakePlain("bomb", Vec4(0, 0.5f, 0, 1));
    const RenID near = Crate("near", Vec4(2, 0, 0, 1));
    // The seventh argument raises the offset used for the direction, from (2, 0, 0) to (2, 2, 0).
    ASSERT_TRUE(Run("physics.ExplodeRen(bomb, 10, 60, 0, 'fx', nil, 2)"));
    const Vec4 v = Velocity(near);
    // The speed still follows the true distance of 2. Measured along the tilted offset, about
    // 2.83, the factor would be near 0.72, so the tilt must come after the falloff.
    EXPECT_NEAR(std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z), 0.8f, 1e-3f);   // still factor 0.8
    EXPECT_NEAR(v.y / v.x, 1.0f, 1e-3f);                                        // offset (2, 2, 0)
}

TEST_F(PhysicsModuleTest, ExplosionsOfZeroOffsetOrNonNumbersNeverHandBodiesANaN)
{
    MakePlain("bomb", Vec4(0, 0, 0, 1));
    // The half unit added to its height brings the point to the origin, where the bomb is. The
    // offset is then zero and has no direction to normalise.
    const RenID onTop = Crate("onTop", Vec4(0, -0.5f, 0, 1));   // its raised point is the bomb's
    ASSERT_TRUE(Run("physics.ExplodeRen(bomb, 10, 60, 0, 'fx')"));
    EXPECT_NEAR(Velocity(onTop).y, 1.0f, 1e-3f);   // straight up at factor 1
    // Made after the first blast, so it starts with no velocity from it.
    const RenID other = Crate("other", Vec4(3, 0, 0, 1));
    const std::string calls[] = {
        "physics.ExplodeRen(bomb, 10, 0/0, 0, 'fx')",
        "physics.ExplodeRen(bomb, 0/0, 60, 0, 'fx')",
        "physics.SimulateExplosion(Vector(3, 0, 0), 0/0, 10)",
        "physics.ApplyRadialVuror(Vector(3, 0, 0), 0/0, 10)",
        "physics.ExplodeRen(nil, 10, 60, 0, 'fx')",
    };
    // The velocity is not reset between calls, so a NaN from one call would still show in the
    // checks of those after it. The test asks for finite values and no script error, not for zero.
    for (const std::string& call : calls) {
        EXPECT_EQ(ErrorOf(call), "") << call;
        const Vec4 v = Velocity(other);
        EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z)) << call;
    }
}

TEST_F(PhysicsModuleTest, SimulateExplosionUsesTheGrenadeTypeWithoutOne)
{
    // The list is static because a lambda passed as a plain function pointer cannot capture a
    // local. It is cleared first in case the test runs more than once in a process.
    static std::vector<uint32_t> types;
    types.clear();
    MorvekLua::SetExplosionResponse([](uint32_t type, const Vec4&, float) { types.push_back(type); });
    ASSERT_TRUE(Run("physics.SimulateExplosion(Vector(0, 0, 0), 10, 4) physics.SimulateExplosion(Vector(0, 0, 0), 10, 4, 'Mine')"));
    // A radius of 0 reports no explosion, which is why two entries are expected from three calls.
    ASSERT_TRUE(Run("physics.SimulateExplosion(Vector(0, 0, 0), 0, 4)"));
    // The response is taken out before the assertions, because a failing ASSERT returns at once
    // and would leave it installed for later tests.
    MorvekLua::SetExplosionResponse(nullptr);
    ASSERT_EQ(types.size(), 2u);
    // The type arrives as the checksum of its name, so the expected values are made with NameCrc.
    EXPECT_EQ(types[0], NameCrc("Grenade"));
    EXPECT_EQ(types[1], NameCrc("Mine"));
}

TEST_F(PhysicsModuleTest, CollisionFlagsAndIgnorePairs)
{
    Crate("crate", Vec4(0, 2, 0, 1));
    MakePlain("a", Vec4(1, 0, 0, 1));
    MakePlain("b", Vec4(2, 0, 0, 1));
    MakePlain("c", Vec4(3, 0, 0, 1));
    ASSERT_TRUE(Run("physics.SetCollisionFlags(crate, physics.collisionFlags.kStatic)"));
    EXPECT_EQ(Eval("physics.IsCollisionEnabled(crate, physics.collisionFlags.kStatic)"), "true");
    // All the asked flags must be set: 1 + 2 = 3 is asked while the crate has only 1, so the
    // answer is false.
    EXPECT_EQ(Eval("physics.IsCollisionEnabled(crate, physics.collisionFlags.kStatic + physics.collisionFlags.kDynamic)"), "false");
    // Adding and removing work on bits: 1 with 2 added is 3, and 3 without 1 is 2.
    EXPECT_EQ(Eval("physics.AddCollisionFlags(crate, 2)"), "true");
    EXPECT_EQ(Eval("physics.GetCollisionFlags(crate)"), "3");
    EXPECT_EQ(Eval("physics.RemoveCollisionFlags(crate, 1)"), "true");
    EXPECT_EQ(Eval("physics.GetCollisionFlags(crate)"), "2");
    // Flags that DisableCollisionExpectStaticObject gives back restore the Ren.
    ASSERT_TRUE(Run("physics.SetCollisionFlags(crate, 4543) saved = physics.DisableCollisionExpectStaticObject(crate)"));
    EXPECT_EQ(Eval("saved"), "4543");
    EXPECT_EQ(Eval("physics.GetCollisionFlags(crate)"), "1");
    ASSERT_TRUE(Run("physics.SetCollisionFlags(crate, saved)"));
    EXPECT_EQ(Eval("physics.GetCollisionFlags(crate)"), "4543");
    // Two ignored Rens fit; a third does not; one added twice needs two removals or a forced one.
    EXPECT_EQ(Eval("physics.DisableCollisionWith(crate, a)"), "true");
    EXPECT_EQ(Eval("physics.DisableCollisionWith(crate, b)"), "true");
    EXPECT_EQ(Eval("physics.DisableCollisionWith(crate, c)"), "false");
    // The pair with a already exists, so this needs no free slot, but it does raise the number of
    // removals needed.
    EXPECT_EQ(Eval("physics.DisableCollisionWith(crate, a)"), "true");
    ASSERT_TRUE(Run("physics.EnableCollisionWith(crate, a)"));
    // One of the two additions of a remains, so its slot is still taken and c is refused.
    EXPECT_EQ(Eval("physics.DisableCollisionWith(crate, c)"), "false");
    // The third argument drops the pair whatever its count, and c then fits.
    ASSERT_TRUE(Run("physics.EnableCollisionWith(crate, a, true)"));
    EXPECT_EQ(Eval("physics.DisableCollisionWith(crate, c)"), "true");
    // Flags are whole 32-bit numbers in strict places.
    for (const char* bad : {"nil", "0/0", "1e30", "'x'"})
        EXPECT_NE(ErrorOf(std::string("physics.SetCollisionFlags(crate, ") + bad + ")").find("bad argument"),
                  std::string::npos) << bad;
    // A boolean is not accepted as a number of flags.
    EXPECT_NE(ErrorOf("physics.EnableCollision(crate, true)").find("bad argument"), std::string::npos);
}

TEST_F(PhysicsModuleTest, TheScriptListenerRecordsContactsAndAnswersWithoutOne)
{
    const RenID crate = Crate("crate", Vec4(0, 2, 0, 1));
    // Without a listener the getters give plain defaults: the origin for the point, and false for
    // the collider as well as for the contact.
    EXPECT_EQ(Eval("physics.GetCollisionPoint(crate).x"), "0");
    EXPECT_EQ(Eval("physics.Collided(crate)"), "false");
    EXPECT_EQ(Eval("physics.GetCollider(crate)"), "false");
    EXPECT_EQ(Eval("physics.RemoveCollisionListener(crate)"), "false");
    EXPECT_EQ(Eval("physics.GetBodyPartName(nil)"), "<disabled>");
    EXPECT_EQ(Eval("physics.AddCollisionListener(crate, 1000)"), "true");
    RenScriptCollisionListener* listener = Comp(crate)->GetScriptCollisionListener();
    ASSERT_NE(listener, nullptr);
    // The second script argument becomes the listener's minimum speed.
    EXPECT_EQ(listener->minimumSpeed, 1000.0f);
    // A slow landing is recorded even though it is below the threshold.
    Floor();
    ASSERT_TRUE(Run("physics.Activate(crate)"));
    Step(2.0f);
    EXPECT_EQ(Eval("physics.Collided(crate)"), "true");
    // The contact lies where the crate meets the floor, near y 0, and not at the crate's centre.
    EXPECT_NEAR(Number("physics.GetCollisionPoint(crate).y"), 0.0, 0.1);
    EXPECT_EQ(Eval("physics.ResetCollisionListener(crate)"), "true");
    // The reset forgets the contact but keeps the listener. No step runs in between, so the
    // resting crate cannot record a new one.
    EXPECT_EQ(Eval("physics.Collided(crate)"), "false");
    EXPECT_EQ(Eval("physics.RemoveCollisionListener(crate)"), "true");
    EXPECT_EQ(Comp(crate)->GetScriptCollisionListener(), nullptr);
}

TEST_F(PhysicsModuleTest, RayCastsAnswerInOneTableAndHonourTheirMasksAndIgnoredRens)
{
    Floor();
    Crate("crate", Vec4(0, 2, 0, 1));
    // The ray starts at y 10 and meets the crate's top at 2 + 0.5 = 2.5, so the distance is 7.5
    // and the normal points up.
    ASSERT_TRUE(Run("hit = physics.RayCast(Vector(0, 10, 0), Vector(0, -10, 0), nil, physics.collisionFlags.kAll)"));
    EXPECT_EQ(Eval("hit.success"), "true");
    EXPECT_EQ(Eval("hit.ren_id == crate"), "true");
    EXPECT_NEAR(Number("hit.pos.y"), 2.5, 0.01);
    EXPECT_NEAR(Number("hit.dist"), 7.5, 0.01);
    EXPECT_NEAR(Number("hit.norm.y"), 1.0, 0.01);
    // Static bodies only: the floor.
    ASSERT_TRUE(Run("hit = physics.RayCast(Vector(0, 10, 0), Vector(0, -10, 0), nil, physics.collisionFlags.kStatic)"));
    // The crate is not a static body, so the ray passes through it and reaches the floor.
    EXPECT_EQ(Eval("hit.ren_id == floor"), "true");
    // Collision mask 0 hits nothing; a miss has no Ren.
    ASSERT_TRUE(Run("miss = physics.RayCast(Vector(0, 10, 0), Vector(0, -10, 0), nil, physics.collisionFlags.kAll, 0)"));
    EXPECT_EQ(Eval("miss.success"), "false");
    EXPECT_EQ(Eval("miss.ren_id"), "nil");
    // A miss still fills in the distance and the position, both zero, so a script must test
    // success before it uses them.
    EXPECT_EQ(Eval("miss.dist .. miss.pos.y"), "00");
    // A mask that is no whole number counts as none given.
    ASSERT_TRUE(Run("nan = physics.RayCast(Vector(0, 10, 0), Vector(0, -10, 0), nil, physics.collisionFlags.kAll, 0/0)"));
    EXPECT_EQ(Eval("nan.ren_id == crate"), "true");
    // Three ignored Rens in a table.
    ASSERT_TRUE(Run("hit = physics.RayCast(Vector(0, 10, 0), Vector(0, -10, 0), {false, crate, floor}, physics.collisionFlags.kAll)"));
    EXPECT_EQ(Eval("hit.success"), "false");
    // Of 200 handles only the first 128 count.
    ASSERT_TRUE(Run("t = {} for i = 1, 200 do t[i] = false end t[200] = crate t[201] = floor "
                    "hit = physics.RayCast(Vector(0, 10, 0), Vector(0, -10, 0), t, physics.collisionFlags.kAll)"));
    // The crate sits at 200 and the floor at 201, both past the limit, so neither is ignored and
    // the crate is hit first.
    EXPECT_EQ(Eval("hit.ren_id == crate"), "true");
    // Place 128 is the last one that counts. The crate is now ignored, while the floor at 201
    // still is not.
    ASSERT_TRUE(Run("t[128] = crate hit = physics.RayCast(Vector(0, 10, 0), Vector(0, -10, 0), t, physics.collisionFlags.kAll)"));
    EXPECT_EQ(Eval("hit.ren_id == floor"), "true");
    // Strict arguments.
    EXPECT_NE(ErrorOf("physics.RayCast(Vector(0, 1, 0), {0, 0, 0}, nil, 1)").find("invalid vector"), std::string::npos);
    // The flags after the ignored Rens are required, unlike the collision mask that follows them.
    EXPECT_NE(ErrorOf("physics.RayCast(Vector(0, 1, 0), Vector(0, 0, 0), nil)").find("bad argument"), std::string::npos);
}

TEST_F(PhysicsModuleTest, SphereSweepsReportAStartContactOnlyForTheBooleanTrue)
{
    // The crate is fixed and centred at the origin, so a sweep from there starts inside it.
    Crate("crate", Vec4(0, 0, 0, 1), 1.0f, hkpMotion::MOTION_FIXED);
    // The %s is the seventh argument, the switch for start contacts. The two sweeps are otherwise
    // the same, so any difference in their results comes from it.
    const char* sweep = "physics.SweptSphereCheck(Vector(0, 0, 0), Vector(0, 10, 0), 0.25, nil, physics.collisionFlags.kAll, nil, %s)";
    char text[256];
    std::snprintf(text, sizeof text, sweep, "true");
    ASSERT_TRUE(Run(std::string("started = ") + text));
    // In Lua 1 is as true as true in a condition, so this shows that the function asks for the
    // boolean itself.
    std::snprintf(text, sizeof text, sweep, "1");
    ASSERT_TRUE(Run(std::string("counted = ") + text));
    EXPECT_EQ(Eval("started.success"), "true");
    EXPECT_EQ(Eval("counted.success"), "false");
    EXPECT_NE(Eval("started.contactPoint"), "nil");
    ASSERT_TRUE(Run("down = physics.SweptSphereCheck(Vector(0, 5, 0), Vector(0, -5, 0), 0.25, nil, physics.collisionFlags.kAll)"));
    EXPECT_EQ(Eval("down.success"), "true");
    // The crate's top is at 0.5 and the sphere's radius is 0.25, so its centre stops at 0.75 while
    // the contact point stays at 0.5.
    EXPECT_NEAR(Number("down.pos.y"), 0.75, 0.02);   // the sphere's centre when it touches
    EXPECT_NEAR(Number("down.contactPoint.y"), 0.5, 0.02);
}

TEST_F(PhysicsModuleTest, RenQueriesListRensWithPhysics)
{
    RenID crates[3];
    for (int i = 0; i < 3; ++i)
        crates[i] = Crate(("c" + std::to_string(i)).c_str(), Vec4(float(i), 0, 0, 1));
    // The third argument limits the number of results, so 0 gives an empty table and not an
    // unlimited search.
    EXPECT_EQ(Eval("#physics.GetAllInRadius(Vector(0, 0, 0), 10, 0)"), "0");
    EXPECT_EQ(Eval("#physics.GetAllInRadius(Vector(0, 0, 0), 10, 1000)"), "3");
    // The crates stand at x 0, 1 and 2. A radius of 1.5 takes in the first two, and 10 takes in
    // all three.
    EXPECT_EQ(Eval("#physics.GetAllInRadius(Vector(0, 0, 0), 1.5, 1000)"), "2");
    EXPECT_NE(ErrorOf("physics.GetAllInRadius(Vector(0, 0, 0), 10, 1e30)").find("bad argument"), std::string::npos);
    // A Ren taken out of the world is still listed by GetAllRens, not by the radius.
    RenRemoveFromWorld(RenGetRecord(crates[0]));
    // The removed crate stood at the centre of the search, so it is missing because it left the
    // world and not because of its distance.
    EXPECT_EQ(Eval("#physics.GetAllInRadius(Vector(0, 0, 0), 10, 1000)"), "2");
    // The loop looks for c0 by its handle, because the count alone would not show that the removed
    // crate is among the three.
    ASSERT_TRUE(Run("all = physics.GetAllRens() listed = false for _, r in ipairs(all) do listed = listed or r == c0 end"));
    EXPECT_EQ(Eval("#all"), "3");
    EXPECT_EQ(Eval("listed"), "true");
}

} // namespace
