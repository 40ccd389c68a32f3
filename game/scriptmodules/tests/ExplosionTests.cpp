// Explosions from scripts and objects: bodies within the radius pushed away
// from the centre by force × (radius − distance), the owner and every body
// past the fiftieth left alone, characters filtered by the social filter and
// told of the blast, and nothing at all for a force or radius of 0.
#include "game/scriptmodules/tests/GameScriptTestSupport.h"

#include "game/codescripts/LevelObjectServices.h"
#include "game/components/EntityPhysics.h"
#include "game/components/CharacterComp.h"
#include "game/components/CharacterManager.h"
#include "game/components/EventComp.h"
#include "game/components/EventManager.h"
#include "game/components/SocialManager.h"
#include "animation/gamelayer/AnimationComp.h"
#include "animation/gamelayer/AnimationManager.h"
#include "engine/base/GameComp.h"
#include "physics/PhysicsComp.h"
#include "physics/PhysicsManager.h"
#include "physics/tests/PhysicsTestSupport.h"

#include "JovTech/Core/LibJOV/NameCrc.h"

using namespace GameScriptTest;
using namespace Morvek;

namespace {

struct Response {
    uint32_t type;
    float radius;
};
std::vector<Response>& Responses()
{
    static std::vector<Response> responses;
    return responses;
}

// The social filter refuses one Ren.
RenID gStranger = kNoRen;
bool RefuseStranger(RenID, RenID target, int) { return target != gStranger; }
// The social filter lets everyone through and keeps the flags it was asked with.
std::vector<int> gAskedFlags;
bool RecordFlags(RenID, RenID, int flags)
{
    gAskedFlags.push_back(flags);
    return true;
}

class ExplosionTest : public Fixture {
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        StartHost();
        MorvekLua::SetExplosionResponse([](uint32_t type, const VintraMath::Vec4&, float radius) {
            Responses().push_back({type, radius});
        });
        // The messages the victims hear, as the script side of "morvek" passes them on.
        ASSERT_TRUE(Run("heard = {} function morvek.SendMsg(m, target) table.insert(heard, m.name) end"));
    }
    void TearDown() override
    {
        MorvekLua::SetExplosionResponse(nullptr);
        Responses().clear();
        Fixture::TearDown();
    }
    // An entity at the position with one dynamic one-kilogram box.
    RenID Crate(const char* name, const VintraMath::Vec4& at)
    {
        const RenID id = MakePlain(name, at);
        PhysicsComp* comp = gpPhysicsManager->GetOrCreatePhysicsComp(id);
        MorvekPhysicsEntity_Havok* body = PhysicsFixture::Cube(hkpMotion::MOTION_DYNAMIC, at.y, 0.5f, at.x);
        EXPECT_TRUE(rig.world->AddEntity(body));
        body->owner = id;
        body->SetCollisionTypeCountData(comp->typeCounts);
        comp->bodies.push_back({body, 1u, -1, 1});
        return id;
    }
    static VintraMath::Vec4 Velocity(RenID ren) { return gpPhysicsManager->FindPhysicsComp(ren)->GetVelocity(); }
    static int Heard() { return std::stoi(Eval("#heard")); }
};

TEST_F(ExplosionTest, ABodyIsPushedAwayFromTheCentreByForceTimesWhatIsLeftOfTheRadius)
{
    const RenID crate = Crate("crate", VintraMath::Vec4(2, 0, 0, 1));
    const RenID top = Crate("top", VintraMath::Vec4(0, 0, 0, 1));
    // Force 30, radius 4: at distance 2 a push of 60 for a 60th of a second on one kilogram.
    MorvekLua::ExplodeRenVictim(VintraMath::Vec4(0, 0, 0, 1), kNoRen, 30.0f, 4.0f, -1, false, 0);
    EXPECT_NEAR(Velocity(crate).x, 1.0f, 1e-4f);
    EXPECT_NEAR(Velocity(crate).y, 0.0f, 1e-4f);
    EXPECT_NEAR(Velocity(top).y, 2.0f, 1e-4f);   // at the centre: straight up with force × radius
    EXPECT_TRUE(Responses().empty());             // no explosion type, no responses
    EXPECT_EQ(Heard(), 0);                        // no animation component, no message
}

TEST_F(ExplosionTest, AForceOrRadiusOfZeroDoesNothingNotEvenTheResponses)
{
    const RenID crate = Crate("crate", VintraMath::Vec4(1, 0, 0, 1));
    for (const auto& [force, radius] : {std::pair{0.0f, 4.0f}, std::pair{30.0f, 0.0f}, std::pair{-1.0f, 4.0f}}) {
        MorvekLua::ExplodeRenVictim(VintraMath::Vec4(0, 0, 0, 1), kNoRen, force, radius, -1, false, NameCrc("Grenade"));
        EXPECT_EQ(Velocity(crate).x, 0.0f) << force << " " << radius;
    }
    ASSERT_TRUE(Run("physics.SimulateExplosionExcludingSelf(Vector(0, 0, 0), nil, 30)"));   // no radius
    EXPECT_EQ(Velocity(crate).x, 0.0f);
    EXPECT_TRUE(Responses().empty());
}

TEST_F(ExplosionTest, TheOwnerAndEveryBodyPastTheFiftiethAreLeftAlone)
{
    // The gathering walks the newest bodies first: the first one made is the fifty-first.
    const RenID first = Crate("first", VintraMath::Vec4(0, 0, 3, 1));
    std::vector<RenID> others;
    for (int i = 0; i < 50; ++i)
        others.push_back(Crate(("c" + std::to_string(i)).c_str(), VintraMath::Vec4(float(i % 5), 0, float(i / 5) * 0.1f, 1)));
    MorvekLua::ExplodeRenVictim(VintraMath::Vec4(0, -1, 0, 1), others[49], 10.0f, 20.0f, -1, false, 0);
    EXPECT_EQ(Velocity(first).y, 0.0f);
    EXPECT_EQ(Velocity(others[49]).y, 0.0f);   // the owner
    for (int i = 0; i < 49; ++i)
        EXPECT_GT(Velocity(others[size_t(i)]).y, 0.0f) << i;
}

TEST_F(ExplosionTest, ACharacterRefusedByTheSocialFilterGetsNeitherTheMessageNorThePush)
{
    GetQuorvaneServices().passesSocialFilter = RefuseStranger;
    const RenID stranger = gStranger = Crate("stranger", VintraMath::Vec4(1, 0, 0, 1));
    const RenID friendly = Crate("friendly", VintraMath::Vec4(-1, 0, 0, 1));
    gpAnimationManager->CreateAnimationComp(stranger, 0);
    gpAnimationManager->CreateAnimationComp(friendly, 0);

    MorvekLua::ExplodeRenVictim(VintraMath::Vec4(0, 0, 0, 1), kNoRen, 30.0f, 4.0f, 4, false, 0);
    EXPECT_EQ(Velocity(stranger).x, 0.0f);
    EXPECT_LT(Velocity(friendly).x, 0.0f);
    EXPECT_EQ(Heard(), 1);
    EXPECT_EQ(Eval("heard[1]"), "ExplodeRenVictim");

    // Asking only for flagged characters leaves out one whose character has no flag.
    gpCharacterManager->CreateCharacterComp(friendly);
    MorvekLua::ExplodeRenVictim(VintraMath::Vec4(0, 0, 0, 1), kNoRen, 30.0f, 4.0f, 4, true, 0);
    EXPECT_EQ(Heard(), 1);
    gpCharacterManager->GetCharacterComp(friendly)->explosionGate = 1;
    MorvekLua::ExplodeRenVictim(VintraMath::Vec4(0, 0, 0, 1), kNoRen, 30.0f, 4.0f, 4, true, 0);
    EXPECT_EQ(Heard(), 2);
}

// With the game's social binding an explosion of a soldier that asks for
// enemies pushes the soldier's enemy and spares its ally and a crate without
// standing; one that asks for allies pushes the ally alone.
TEST_F(ExplosionTest, TheGamesSocialFilterLetsTheBlastHurtOnlyWhomItsFlagsName)
{
    const QuorvaneServices services = GetQuorvaneServices();
    const GameCompHooks hooks = GetGameCompHooks();
    SocialManager social;
    gpSocialManager = &social;
    BindSocialServices();
    const uint32_t red = NameCrc("red"), blue = NameCrc("blue");
    const RenID soldier = Crate("soldier", VintraMath::Vec4(0, 0, 0, 1));
    const RenID enemy = Crate("enemy", VintraMath::Vec4(1, 0, 0, 1));
    const RenID ally = Crate("ally", VintraMath::Vec4(-1, 0, 0, 1));
    const RenID crate = Crate("crate", VintraMath::Vec4(0, 0, 1, 1));
    for (const auto& [ren, faction] : {std::pair{soldier, red}, {enemy, blue}, {ally, red}}) {
        social.CreateSocialComp(ren, 0, faction, faction == red ? "red" : "blue");
        social.GetSocialComp(ren)->socialFlags = eSocialFlagsMovable;   // a standing of its own
    }
    for (const RenID ren : {soldier, enemy, ally, crate})
        gpAnimationManager->CreateAnimationComp(ren, 0);
    social.SetFactionState(red, blue, kRelationEnemies);
    ASSERT_EQ(social.GetRelation(soldier, enemy), kRelationEnemies);

    MorvekLua::ExplodeRenVictim(VintraMath::Vec4(0, 0, 0, 1), soldier, 30.0f, 4.0f, eSocialFlagsEnemy, false, 0);
    const float enemyPushed = Velocity(enemy).x;
    EXPECT_GT(enemyPushed, 0.0f);
    EXPECT_EQ(Velocity(ally).x, 0.0f);
    EXPECT_EQ(Velocity(crate).z, 0.0f) << "no standing, no object or corpse flag";
    MorvekLua::ExplodeRenVictim(VintraMath::Vec4(0, 0, 0, 1), soldier, 30.0f, 4.0f, eSocialFlagsAlly, false, 0);
    EXPECT_LT(Velocity(ally).x, 0.0f);
    EXPECT_EQ(Velocity(enemy).x, enemyPushed);

    social.DestroyAll();
    gpSocialManager = nullptr;
    GetQuorvaneServices() = services;
    GetGameCompHooks() = hooks;
}

TEST_F(ExplosionTest, TheScriptsExplosionSparesItsOwnerAndIsAGrenadeUnlessNamed)
{
    const RenID owner = Crate("owner", VintraMath::Vec4(1, 0, 0, 1));
    const RenID crate = Crate("crate", VintraMath::Vec4(-1, 0, 0, 1));
    ASSERT_TRUE(Run("physics.SimulateExplosionExcludingSelf(Vector(0, 0, 0), owner, 30, 4)"));
    EXPECT_EQ(Velocity(owner).x, 0.0f);
    EXPECT_NEAR(Velocity(crate).x, -1.5f, 1e-4f);
    ASSERT_TRUE(Run("physics.SimulateExplosionExcludingSelf(Vector(0, 0, 0), owner, 30, 4, 'Fire')"));
    ASSERT_EQ(Responses().size(), 2u);
    EXPECT_EQ(Responses()[0].type, NameCrc("Grenade"));
    EXPECT_EQ(Responses()[0].radius, 4.0f);
    EXPECT_EQ(Responses()[1].type, NameCrc("Fire"));
}

} // namespace

namespace {

// The helpers the blocks and the physics module share: an impulse takes the
// force's path, velocities are read and set through the physics component
// (a fixed body keeps still), and the axes of a dead handle are zero.
TEST_F(ExplosionTest, ImpulsesAndVelocitiesGoThroughThePhysicsComponent)
{
    const RenID crate = Crate("crate", VintraMath::Vec4(0, 0, 0, 1));
    hkpRigidBody* body = MorvekPhysicsEntity_Havok::BodyOf(gpPhysicsManager->FindPhysicsComp(crate)->bodies[0].body);
    ASSERT_NE(body, nullptr);
    body->setMass(10.0f);
    EXPECT_TRUE(ApplyImpulseToRen(crate, VintraMath::Vec4(1, 0, 0, 0), 20.0f, nullptr));
    EXPECT_NEAR(Velocity(crate).x, 2.0f, 1e-4f) << "magnitude / mass";
    VintraMath::Vec4 read(9, 9, 9, 9);
    GetRenLinearVelocity(crate, read);
    EXPECT_NEAR(read.x, 2.0f, 1e-4f);
    SetRenLinearVelocity(crate, VintraMath::Vec4(0, 3, 0, 0));
    EXPECT_NEAR(Velocity(crate).y, 3.0f, 1e-4f);
    SetRenLinearVelocity(crate, VintraMath::Vec4(0, 0, 0, 0));
    EXPECT_EQ(Velocity(crate).y, 0.0f) << "a zero vector stops it";
    EXPECT_FALSE(ApplyImpulseToRen(0x7FFF1234u, VintraMath::Vec4(1, 0, 0, 0), 20.0f, nullptr));

    const RenID slab = MakePlain("slab", VintraMath::Vec4(5, 0, 0, 1));
    PhysicsComp* comp = gpPhysicsManager->GetOrCreatePhysicsComp(slab);
    MorvekPhysicsEntity_Havok* fixed = PhysicsFixture::Cube(hkpMotion::MOTION_FIXED, 0.0f, 0.5f, 5.0f);
    ASSERT_TRUE(rig.world->AddEntity(fixed));
    fixed->owner = slab;
    fixed->SetCollisionTypeCountData(comp->typeCounts);
    comp->bodies.push_back({fixed, 1u, -1, 1});
    SetRenLinearVelocity(slab, VintraMath::Vec4(4, 0, 0, 0));
    EXPECT_EQ(Velocity(slab).x, 0.0f) << "a fixed body keeps still";

    VintraMath::Vec4 side(7, 7, 7, 7), forward(7, 7, 7, 7);
    EXPECT_TRUE(GetRenForward(crate, forward));
    EXPECT_FALSE(GetRenSide(0x7FFF1234u, side));
    EXPECT_FALSE(GetRenForward(0, forward));
    EXPECT_EQ(side.x + side.y + side.z + forward.x + forward.y + forward.z, 0.0f) << "dead handles give zero vectors";
}

// An exploding object's blast asks the social filter with every flag, so it
// pushes friend and foe alike; its tagger type is no filter.
TEST_F(ExplosionTest, AnExplodingObjectsBlastPassesEverySocialFlag)
{
    const QuorvaneServices services = GetQuorvaneServices();
    GetQuorvaneServices().passesSocialFilter = RecordFlags;
    gAskedFlags.clear();
    const RenID barrel = Crate("barrel", VintraMath::Vec4(0, 0, 0, 1));
    const RenID guard = Crate("guard", VintraMath::Vec4(1, 0, 0, 1));
    gpAnimationManager->CreateAnimationComp(guard, 0);
    GetLevelObjectServices().ExplodeRenVictim(VintraMath::Vec4(0, 0, 0, 1), barrel, 30.0f, 4.0f, NameCrc("Grenade"), 0,
                                              NameCrc("Grenade"));
    EXPECT_EQ(gAskedFlags, (std::vector<int>{-1}));
    EXPECT_GT(Velocity(guard).x, 0.0f);
    EXPECT_EQ(Velocity(barrel).x, 0.0f) << "the object itself is left out";
    ASSERT_EQ(Responses().size(), 1u);
    EXPECT_EQ(Responses()[0].type, NameCrc("Grenade"));
    GetQuorvaneServices() = services;
}

// Bone positions: without the bone (here: without any pose) the vector
// passed in goes through the Ren's world matrix, so zero gives its position;
// a dead handle gives a zero vector. Model bounds need a display model.
TEST_F(ExplosionTest, BonePositionsFallBackOnTheRensTransformAndDeadHandlesGiveZero)
{
    const RenID post = MakePlain("post", VintraMath::Vec4(3, 1, -2, 1));
    VintraMath::Vec4 at(0, 0, 0, 1);
    EXPECT_FALSE(GetRenBoneWorldPosition(post, NameCrc("Head"), at));
    EXPECT_EQ(at.x, 3.0f);
    EXPECT_EQ(at.y, 1.0f);
    EXPECT_EQ(at.z, -2.0f);
    at = VintraMath::Vec4(0, 2, 0, 1);
    EXPECT_FALSE(GetRenBoneWorldPosition(post, NameCrc("Head"), at));
    EXPECT_EQ(at.y, 3.0f) << "the vector passed in, moved with the Ren";

    VintraMath::Vec4 model(5, 5, 5, 5);
    EXPECT_FALSE(GetRenBoneModelPosition(post, NameCrc("Head"), model));
    EXPECT_EQ(model.x, 5.0f) << "left as it was";

    VintraMath::Vec4 dead(7, 7, 7, 7);
    EXPECT_FALSE(GetRenBoneWorldPosition(0x7FFF1234u, NameCrc("Head"), dead));
    EXPECT_EQ(dead.x + dead.y + dead.z, 0.0f);
    EXPECT_FALSE(GetRenBoneWorldPosition(kNoRen, NameCrc("Head"), dead));

    VintraMath::Vec4 lo(8, 8, 8, 8), hi(9, 9, 9, 9);
    EXPECT_FALSE(GetRenModelBounds(post, lo, hi)) << "no display";
    EXPECT_FALSE(GetRenModelBounds(0x7FFF1234u, lo, hi));
    EXPECT_EQ(lo.x, 8.0f);
    EXPECT_EQ(hi.x, 9.0f);
}

// A push on a character proxy throws it into its dynamic body first and
// sets both events on its move set; a crate takes the whole magnitude.
TEST_F(ExplosionTest, APushThrowsACharacterProxyDynamicAndFlagsItsEvents)
{
    const RenID walker = MakeCharacter("walker");
    PhysicsComp* physics = gpPhysicsManager->GetOrCreatePhysicsComp(walker);
    MorvekPhysicsEntity_Havok* body = PhysicsFixture::Cube(hkpMotion::MOTION_KEYFRAMED, 0.0f, 0.5f, 0.0f);
    ASSERT_TRUE(rig.world->AddEntity(body));
    body->owner = walker;
    body->SetCollisionTypeCountData(physics->typeCounts);
    physics->bodies.push_back({body, NameCrc("pelvis"), 0, 0});
    physics->CreateCharacter(RenGetMatrix(walker)->matrix);
    ASSERT_TRUE(physics->HasCharacter());
    physics->SetMotionState(kMotionMayGoDynamic);
    const EventComp* events = gpEventManager->GetEventComp(walker);
    ASSERT_NE(events, nullptr);
    EXPECT_TRUE(ApplyVurorToRen(walker, VintraMath::Vec4(1, 0, 0, 0), 400.0f, nullptr));
    EXPECT_EQ(physics->GetMotionState(), uint32_t(kMotionDynamic));
    EXPECT_TRUE(events->TestState(200)) << "a push arrived";
    EXPECT_TRUE(events->TestState(146)) << "it threw the character dynamic";

    const RenID crate = Crate("crate", VintraMath::Vec4(4, 0, 0, 1));
    EXPECT_TRUE(ApplyImpulseToRen(crate, VintraMath::Vec4(1, 0, 0, 0), 400.0f, nullptr));
    EXPECT_NEAR(Velocity(crate).x, 400.0f, 1e-2f) << "the full magnitude on a one-kilogram box";
}

// While a physical behaviour holds the body, the push goes to the character
// component's body-force record, scaled by 0.0025 and aimed at the spine,
// and nothing reaches the physics component.
TEST_F(ExplosionTest, ABehaviourDrivenCharacterTakesTheScaledPushOnItsBody)
{
    const RenID hero = Crate("hero", VintraMath::Vec4(0, 0, 0, 1));
    gpAnimationManager->CreateAnimationComp(hero, 0);
    AnimationComp* animation = gpAnimationManager->GetAnimationComp(hero);
    ASSERT_NE(animation, nullptr);
    gpCharacterManager->CreateCharacterComp(hero);
    // Only the presence of the behaviour's character is read on this path.
    alignas(16) static char standIn[16];
    animation->behaviorCharacter = reinterpret_cast<BehaviorCharacter*>(standIn);
    const bool pushed = ApplyVurorToRen(hero, VintraMath::Vec4(0, 2, 0, 0), 400.0f, nullptr);
    const bool dead = ApplyVurorToRen(0x7FFF1234u, VintraMath::Vec4(0, 2, 0, 0), 400.0f, nullptr);
    animation->behaviorCharacter = nullptr;
    EXPECT_TRUE(pushed);
    EXPECT_FALSE(dead);
    const CharacterComp* character = gpCharacterManager->GetCharacterComp(hero);
    EXPECT_FLOAT_EQ(character->bodyVuror[0], 1.0f);
    EXPECT_EQ(character->bodyVuror[1], 0.0f);
    EXPECT_FLOAT_EQ(character->bodyVuror[2], 0.2f);
    EXPECT_EQ(character->bodyVurorBone, NameCrc("spine[0]"));
    EXPECT_EQ(character->vurorApplyDirection.y, 2.0f) << "the direction as given";
    EXPECT_EQ(Velocity(hero).y, 0.0f) << "the physics component is left alone";
}

} // namespace
