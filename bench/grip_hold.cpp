// One frame of the hold reactions of 20 characters held by one gripper over
// the behaviour glue's recording stand-in: each body has the parts the hold
// reads (keyframed boxes of a physics world), a ledge edge in reach of its
// hands and the ranged attack, so the arms reach, volleys are aimed and
// fired, and every character is charged for a second in turn, so the
// electrocution starts and ends as the frames go by.

#include "game/behaviours/tests/BehaviorGlueFake.h"

#include "animation/gamelayer/AnimationComp.h"
#include "animation/gamelayer/AnimationManager.h"
#include "animation/gamelayer/ChoreManager.h"
#include "engine/base/EngineTime.h"
#include "engine/entity/LocationManager.h"
#include "engine/entity/RenAttribs.h"
#include "engine/entity/RenHooks.h"
#include "game/components/EventComp.h"
#include "game/components/EventManager.h"
#include "game/components/SocialManager.h"
#include "game/locomotion/MoveSetComp.h"
#include "game/locomotion/MoveSetSignals.h"
#include "game/powers/VurorGripComp.h"
#include "game/powers/VurorGripManager.h"
#include "game/reactions/ReactionGrip.h"
#include "physics/MorvekPhysicsObjects.h"
#include "physics/MorvekPhysicsWorld_Havok.h"

#include "hkpConvexShapes.h"
#include "hkpRigidBody.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/defs/AttribMap.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

constexpr int kHeld = 20;
// The same key is registered as a string attribute and then set on every held character; the two
// uses must match.
constexpr uint32_t kRangedAttack = 0x5D5A4B57u;

// The box is added to the world, but the caller owns the returned entity and must take it out of
// the world before freeing it. A keyframed body ignores forces, so the part stays where it is put.
MorvekPhysicsEntity_Havok* PartBox(MorvekPhysicsWorld_Havok& world, float x, float y, float z, Morvek::RenID owner)
{
    hkpRigidBodyCinfo info;
    auto* shape = new hkpBoxShape(hkVector4(0.05f, 0.05f, 0.05f), 0.0f);
    info.m_shape = shape;
    info.m_position = hkVector4(x, y, z);
    info.m_mass = 10.0f;
    info.m_motionType = hkpMotion::MOTION_KEYFRAMED;
    auto* entity = new MorvekPhysicsEntity_Havok(nullptr, new hkpRigidBody(info));
    // The body took its own reference to the shape, so dropping the creator's leaves the shape to
    // be freed with the body.
    shape->removeReference();
    entity->SetTypeFlags(0x4u);
    entity->owner = owner;
    world.AddEntity(entity);
    return entity;
}

// Shared outside HeldCrowd because NearestLedge is a free function with no crowd to ask. The crowd
// fills the list and empties it again in its destructor.
std::vector<Morvek::AnimationCompServices::Edge>& Ledges()
{
    static std::vector<Morvek::AnimationCompServices::Edge> ledges;
    return ledges;
}

// Writes at most one edge, the closest, to out[0] and returns 0 or 1. With no edge strictly inside
// the radius, or with max at 0, out is left untouched.
int NearestLedge(VintraMath::Vec4 const& centre, float radius, Morvek::AnimationCompServices::Edge* out, int max)
{
    // Starting from the radius lets one comparison test both reach and nearness: with radius 2 and
    // edges at 1.5 and 1.2, the first lowers best to 1.5 and the second replaces it.
    float best = radius;
    int count = 0;
    for (auto const& edge : Ledges()) {
        VintraMath::Vec4 point;
        const float d = Morvek::AnimationComp::ClosestPointOnSegment(edge.start, edge.end, centre, point);
        if (d < best && max > 0)
            best = d, out[0] = edge, count = 1;
    }
    return count;
}

// Sets up global managers, hooks and reaction functions, so only one crowd may exist at a time.
// The destructor undoes them because the benchmark function can be run more than once in a
// process.
struct HeldCrowd {
    HeldCrowd()
    {
        Morvek::ResetRenHooks();
        Morvek::RenInitTable(false);
        BehaviorGlueFake::Bind();
        // One for each character, as the loop below initialises all of them under this same name.
        BehaviorGlueFake::Get().freeBodies[NameCrc("MaleAverage")] = kHeld;
        Morvek::GetAnimationCompServices().findEdges = NearestLedge;
        // Static, since the group is registered by address and stays registered after the crowd is
        // gone.
        static Def::AttribTagSpec specs[] = {
            {kRangedAttack, nullptr, Def::DT_STRING, 0, Def::kDefNoAssetType, 0, nullptr, nullptr, nullptr, nullptr},
            {0, nullptr, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr}};
        static Def::AttribTagGroup group{NameCrc("GripHoldBench"), "GripHoldBench", "Grip hold bench", 0, {0, 0, 0, 0},
                                         specs, 0, nullptr, nullptr, nullptr};
        Def::RegisterAttribTagGroup(&group);
        world = std::make_unique<MorvekPhysicsWorld_Havok>();
        world->InitDefault();
        Morvek::gpLocationManager = new Morvek::LocationManager;
        Morvek::gpAnimationManager = new Morvek::AnimationManager;
        Morvek::gpEventManager = new Morvek::EventManager;
        Morvek::gpSocialManager = new Morvek::SocialManager;
        Morvek::gpVurorGripManager = new Morvek::VurorGripManager;
        Morvek::InstallReactionFunctions();
        gripper = Morvek::RenCreate("gripper", 0)->renID;
        Morvek::gpLocationManager->GetOrCreateLocationComp(gripper);
        Morvek::gpEventManager->CreateEventComp(gripper);
        grip = Morvek::gpVurorGripManager->CreateVurorGripComp(gripper);
        for (int i = 0; i < kHeld; ++i) {
            // A grid of five columns, 3 apart: character 7 is in column 2 of row 1, so x = 2 * 3 -
            // 6 = 0 and z = 1 * 3 + 4 = 7.
            const float x = float(i % 5) * 3.0f - 6.0f, z = float(i / 5) * 3.0f + 4.0f;
            const Morvek::RenID ren = Morvek::RenCreate("held", 0)->renID;
            Morvek::gpLocationManager->GetOrCreateLocationComp(ren);
            Morvek::RenAttribSetString(ren, kRangedAttack, "pistol");
            Morvek::gpAnimationManager->CreateAnimationComp(ren, 0);
            Morvek::AnimationComp* anim = Morvek::gpAnimationManager->GetAnimationComp(ren);
            anim->choreManager = Morvek::ChoreManager::Create(ren, "");
            // Held by pointer so that the address given to the animation component stays valid
            // when the vector grows.
            characters.push_back(std::make_unique<BehaviorSklMgr>());
            BehaviorGlueFake::Init(*characters.back(), NameCrc("MaleAverage"));
            anim->behaviorCharacter = characters.back().get();
            const std::pair<const char*, VintraMath::Vec4> parts[] = {
                {"Spine[0]", {0, 1.0f, 0}}, {"spine[3]", {0, 1.3f, 0}}, {"Neck[2]", {0, 1.6f, 0}},
                {"rHand[0]", {-0.4f, 1.4f, 0}}, {"lHand[0]", {0.4f, 1.4f, 0}}};
            for (const auto& [bone, at] : parts) {
                bodies.emplace_back(PartBox(*world, x + at.x, at.y, z + at.z, ren));
                characters.back()->AddPart(NameCrc(bone), bodies.back().get());
            }
            Morvek::AnimationCompServices::Edge ledge;
            // The edge is 2 long and 0.1 above the hands, 1.5 away in z, which puts it about 1.503
            // from either hand.
            ledge.start = VintraMath::Vec4(x - 1.0f, 1.5f, z + 1.5f);
            ledge.end = VintraMath::Vec4(x + 1.0f, 1.5f, z + 1.5f);
            Ledges().push_back(ledge);
            Morvek::gpEventManager->CreateEventComp(ren);
            moveSets.push_back(std::make_unique<Morvek::MoveSetComp>(ren));
            Morvek::gpEventManager->GetEventComp(ren)->Bind(moveSets.back().get());
            Morvek::gpSocialManager->CreateSocialComp(ren, 0, 0, nullptr);
            Morvek::gpSocialManager->GetSocialComp(ren)->SetLastAttacker(gripper, 0);
            // The slot is put straight into the holding state, so no grip has to be cast first.
            const int slot = grip->FindOrAllocateSlot(ren, false);
            grip->slots[slot].ren = ren;
            grip->slots[slot].state = Morvek::VurorGripParams::kHolding;
            held.push_back(ren);
            states.emplace_back();
            states.back().Reset(0.0f);
            // Enter comes last, once this character's parts, ledge, events and grip slot exist.
            // Update and Exit later use the same entry of states.
            Morvek::ReactionVurorGripHold(Morvek::ReactionExecutionState::Enter, ren, &states.back(), nullptr);
        }
    }
    ~HeldCrowd()
    {
        // Exit has to run first, while the managers the reaction works with are still alive.
        for (size_t i = 0; i < held.size(); ++i)
            Morvek::ReactionVurorGripHold(Morvek::ReactionExecutionState::Exit, held[i], &states[i], nullptr);
        // The components only borrow these characters, so the links are cut before either side is
        // destroyed.
        for (Morvek::AnimationComp* anim : Comps())
            anim->behaviorCharacter = nullptr;
        delete Morvek::gpVurorGripManager;
        Morvek::gpVurorGripManager = nullptr;
        delete Morvek::gpSocialManager;
        Morvek::gpSocialManager = nullptr;
        delete Morvek::gpEventManager;
        Morvek::gpEventManager = nullptr;
        // The event components were bound to these move sets, so they are freed only after the
        // event manager is gone.
        moveSets.clear();
        delete Morvek::gpAnimationManager;
        Morvek::gpAnimationManager = nullptr;
        delete Morvek::gpLocationManager;
        Morvek::gpLocationManager = nullptr;
        // The characters hold raw pointers to the part bodies and therefore go before them.
        characters.clear();
        // The bodies belong to this struct, so each leaves the world before it is freed, and the
        // world goes last.
        for (auto& body : bodies)
            world->RemoveEntity(body.get());
        bodies.clear();
        world.reset();
        Ledges().clear();
        BehaviorGlueFake::Unbind();
        Morvek::RenDisposeTable();
        Morvek::ResetRenHooks();
        for (int i = 0; i < Morvek::kReactionTypeCount; ++i)
            Morvek::SetReactionFunction(i, nullptr);
    }
    // Looks the components up afresh through the animation manager, so it must not be called once
    // that manager is deleted.
    std::vector<Morvek::AnimationComp*> Comps() const
    {
        std::vector<Morvek::AnimationComp*> out;
        for (Morvek::RenID ren : held)
            out.push_back(Morvek::gpAnimationManager->GetAnimationComp(ren));
        return out;
    }
    void Frame()
    {
        // No engine loop runs here, so the frame counter is advanced by hand.
        ++gEngineFrameCount;
        // One character at a time is charged, for 30 frames each.
        const int charged = int(frame++ / 30) % kHeld;
        for (size_t i = 0; i < held.size(); ++i) {
            // Set for every character on every frame, so the previous one is switched off when the
            // charge moves on, and before Update so that the reaction sees this frame's value.
            Morvek::gpEventManager->GetEventComp(held[i])->SetEvent(Morvek::kIn_ElectricCharged, int(i) == charged,
                                                                     Morvek::EventComp::kHeld);
            Morvek::ReactionVurorGripHold(Morvek::ReactionExecutionState::Update, held[i], &states[i], nullptr);
        }
    }

    std::unique_ptr<MorvekPhysicsWorld_Havok> world;
    std::vector<std::unique_ptr<MorvekPhysicsEntity_Havok>> bodies;
    std::vector<std::unique_ptr<BehaviorSklMgr>> characters;
    std::vector<std::unique_ptr<Morvek::MoveSetComp>> moveSets;
    std::vector<Morvek::RenID> held;
    // Runs parallel to held: entry i is the reaction state of held[i].
    std::vector<Morvek::ReactionStateData> states;
    Morvek::RenID gripper = 0;
    // Borrowed from the grip manager, which the destructor deletes.
    Morvek::VurorGripComp* grip = nullptr;
    // Picks the charged character: frames 0 to 29 give 0, frame 30 gives 1, and frame 600 comes
    // round to 0 again.
    uint64_t frame = 0;
};

void BM_GripHoldReactions20(benchmark::State& state)
{
    // Set before the crowd is built, because its constructor already enters the reactions. At this
    // step, 30 frames make one second of charge.
    gEngineFrameTime = 1.0f / 30.0f;
    HeldCrowd crowd;
    for (int i = 0; i < 10; ++i)
        crowd.Frame();  // past the first starts
    for (auto _ : state)
        crowd.Frame();
    // One item is one character's reaction for one frame, so an iteration counts as 20.
    state.SetItemsProcessed(state.iterations() * kHeld);
    // The crowd is destroyed after this line, so its Exit calls run with a frame time of zero.
    gEngineFrameTime = 0.0f;
}
BENCHMARK(BM_GripHoldReactions20)->Unit(benchmark::kMicrosecond);

} // namespace
