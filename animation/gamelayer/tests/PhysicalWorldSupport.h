#pragma once
// A physics world for the animation layer's tests: the kit set up, one world
// with the game's collision filter, the collision system asking the entity
// table about what its casts hit, entities with locations, boxes owned by
// entities, and a walking character an entity stands as.

#include "physics/CollisionSystem.h"
#include "physics/MorvekPhysicsCharacter_Havok.h"
#include "physics/MorvekPhysicsManager_Havok.h"
#include "physics/MorvekPhysicsWorld_Havok.h"
#include "physics/PhysicsComp.h"
#include "physics/tests/CharacterRoom.h"

#include "engine/entity/LocationComp.h"
#include "engine/entity/LocationManager.h"
#include "engine/entity/Ren.h"

#include "hkpConvexShapes.h"
#include "hkpRigidBody.h"

#include <cmath>
#include <memory>
#include <vector>

namespace PhysicalWorldSupport {

using VintraMath::Vec4;

// Dynamic bodies are also navigation surfaces, so that ground casts see
// them, unless only dynamic.
enum Motion { kMotionFixed, kMotionKeyframed, kMotionDynamic, kMotionDynamicOnly };
constexpr uint32_t kMovingSupportType = 0x100000;

class World {
public:
    bool Init()
    {
        mManager = std::make_unique<MorvekPhysicsManager_Havok>();
        mStack.resize(1 << 20);
        if (!mManager->Init(mStack.data(), mStack.size(), false, nullptr, nullptr))
            return false;
        world = new MorvekPhysicsWorld_Havok;
        if (!world->InitDefault())
            return false;
        auto* filter = new RenCollisionFilter;
        filter->Initialize();
        world->AddCollisionFilter(filter);
        Morvek::RenInitTable(false);
        mSavedLocations = Morvek::gpLocationManager;
        mLocations = std::make_unique<Morvek::LocationManager>();
        Morvek::gpLocationManager = mLocations.get();
        CollisionSystem::Hooks hooks;
        hooks.renOfEntity = [](const MorvekPhysicsEntity_Base* e) { return e ? Morvek::RenGetRecord(e->owner) : nullptr; };
        hooks.renOfCharacter = [](const MorvekPhysicsPhantomObject* c) {
            return c ? Morvek::RenGetRecord(c->owner) : nullptr;
        };
        hooks.renOfHandle = [](uint32_t ren) { return Morvek::RenGetRecord(ren); };
        CollisionSystem::SetHooks(hooks);
        CollisionSystem::SetWorld(world);
        return true;
    }
    void Shutdown()
    {
        for (Morvek::PhysicsComp* comp : mComps)
            delete comp;
        mComps.clear();
        CollisionSystem::SetWorld(nullptr);
        CollisionSystem::SetHooks(CollisionSystem::Hooks());
        ClearBodies();
        mManager.reset();  // the world and what is left in it
        world = nullptr;
        mLocations.reset();
        Morvek::gpLocationManager = mSavedLocations;
        Morvek::RenDisposeTable();
    }

    // A live entity in the world with a location at the point.
    Morvek::RenID Entity(const char* name, Vec4 const& at)
    {
        Morvek::Ren* ren = Morvek::RenCreate(name, 0);
        mLocations->GetOrCreateLocationComp(ren->renID);
        ren->flags |= Morvek::kRenFlagInWorld;
        Place(ren->renID, at);
        return ren->renID;
    }
    void Place(Morvek::RenID ren, Vec4 const& at)
    {
        if (Morvek::Ren* record = Morvek::RenGetRecord(ren); record && record->location)
            record->location->SetPosition(Vec4(at.x, at.y, at.z, 1.0f), false);
    }

    // A box of the half extents centred at the point, turned about z by the
    // angle, owned by the entity; moving marks it as a support characters ride.
    MorvekPhysicsEntity_Havok* Box(Morvek::RenID owner, Vec4 const& centre, Vec4 const& half, float turnAboutZ = 0.0f,
                                   Motion motion = kMotionFixed, bool moving = false)
    {
        hkpMotion::MotionType const type = motion == kMotionFixed       ? hkpMotion::MOTION_FIXED
                                           : motion == kMotionKeyframed ? hkpMotion::MOTION_KEYFRAMED
                                                                        : hkpMotion::MOTION_DYNAMIC;
        MorvekPhysicsEntity_Havok* body =
            CharacterRoom::Box(*world, centre.x, centre.y, centre.z, half.x, half.y, half.z, turnAboutZ, type);
        uint32_t flags = motion == kMotionFixed       ? MorvekCollisionFlags::kStatic
                         : motion == kMotionKeyframed ? MorvekCollisionFlags::kKeyframed
                         : motion == kMotionDynamic   ? MorvekCollisionFlags::kDynamic | MorvekCollisionFlags::kNavigation
                                                      : MorvekCollisionFlags::kDynamic;
        body->SetTypeFlags(flags | (moving ? kMovingSupportType : 0u));
        body->owner = owner;
        mBodies.push_back(body);
        return body;
    }
    void ClearBodies()
    {
        for (MorvekPhysicsEntity_Havok* body : mBodies) {
            if (body->GetWorld())
                body->GetWorld()->RemoveEntity(body);
            delete body;
        }
        mBodies.clear();
    }
    void MoveBody(MorvekPhysicsEntity_Havok* body, Vec4 const& centre)
    {
        MorvekPhysicsWorldLock hold(body->GetWorld());
        body->GetRigidBody()->setPosition(hkVector4(centre.x, centre.y, centre.z));
    }
    void SetLinearVelocity(MorvekPhysicsEntity_Havok* body, Vec4 const& v)
    {
        MorvekPhysicsWorldLock hold(body->GetWorld());
        body->GetRigidBody()->setLinearVelocity(hkVector4(v.x, v.y, v.z));
    }
    void SetAngularVelocity(MorvekPhysicsEntity_Havok* body, Vec4 const& w)
    {
        MorvekPhysicsWorldLock hold(body->GetWorld());
        body->GetRigidBody()->setAngularVelocity(hkVector4(w.x, w.y, w.z));
    }

    // The entity gets a physics component whose walking character stands at
    // the point and knows what holds it up.
    Morvek::PhysicsComp* GiveCharacter(Morvek::RenID ren, Vec4 const& at)
    {
        Morvek::Ren* record = Morvek::RenGetRecord(ren);
        auto* comp = new Morvek::PhysicsComp(ren, record);
        record->physics = comp;
        MorvekPhysicsCharacter_Havok* walker = CharacterRoom::Walker(*world, at.x, at.y, at.z);
        walker->owner = ren;
        walker->RefreshSupportInfo();
        comp->character = walker;
        mComps.push_back(comp);
        return comp;
    }

    // The entity gets a physics component without a character; its bodies
    // are added with BoneBody.
    Morvek::PhysicsComp* GiveBodies(Morvek::RenID ren)
    {
        Morvek::Ren* record = Morvek::RenGetRecord(ren);
        auto* comp = new Morvek::PhysicsComp(ren, record);
        record->physics = comp;
        mComps.push_back(comp);
        return comp;
    }
    // A keyframed body of the shape (whose reference it takes) in no world,
    // standing for the bone in the component's list; the component owns it.
    static MorvekPhysicsEntity_Havok* BoneBody(Morvek::PhysicsComp* comp, int bone, hkpShape* shape)
    {
        hkpRigidBodyCinfo info;
        info.m_shape = shape;
        info.m_motionType = hkpMotion::MOTION_KEYFRAMED;
        auto* body = new hkpRigidBody(info);
        shape->removeReference();
        auto* entity = new MorvekPhysicsEntity_Havok(nullptr, body);
        entity->owner = comp->renID;
        comp->bodies.push_back({entity, 0u, bone, 0});
        return entity;
    }

    // The normal a ray straight down from the point reports, whatever it hits.
    bool DownNormal(Vec4 const& from, Vec4& normal) const
    {
        MorvekPhysics::CastInput input;
        float const a[4] = {from.x, from.y, from.z, 1.0f};
        float const b[4] = {from.x, from.y - 5.0f, from.z, 1.0f};
        input.SetupInput(a, b, nullptr, MorvekCollisionFlags::kAllPhysical, MorvekCollisionFlags::kAll, false, "test");
        CollisionSystem::CollisionResult hit;
        if (!CollisionSystem::RayCastClosest(input, hit))
            return false;
        normal = hit.normal;
        return true;
    }
    // A slab through the origin tilted so that a ray down at the point
    // reports exactly the wanted normal height: the tilt is tried about
    // horizontal axes one after another, since each rounds the normal its
    // own way; null when none does.
    MorvekPhysicsEntity_Havok* SlabWithNormalY(Morvek::RenID owner, float wanted, Vec4 const& at)
    {
        float const tilts[2] = {std::acos(wanted), std::nextafter(std::acos(wanted), 0.0f)};
        for (int i = 0; i < 400; ++i) {
            float const phi = 0.0025f * float(i);
            for (float tilt : tilts) {
                Vec4 const n(-std::sin(tilt) * std::sin(phi), std::cos(tilt), std::sin(tilt) * std::cos(phi));
                MorvekPhysicsEntity_Havok* slab = CharacterRoom::TurnedBox(
                    *world, -0.5f * n.x, -0.5f * n.y, -0.5f * n.z, 10.0f, 0.5f, 10.0f,
                    hkVector4(std::cos(phi), 0.0f, std::sin(phi)), tilt);
                slab->owner = owner;
                Vec4 hit;
                if (DownNormal(at, hit) && hit.y == wanted) {
                    mBodies.push_back(slab);
                    return slab;
                }
                world->RemoveEntity(slab);
                delete slab;
            }
        }
        return nullptr;
    }
    // A slab 1 thick turned about z, its top face through the origin.
    MorvekPhysicsEntity_Havok* Slab(Morvek::RenID owner, float turnAboutZ, Motion motion = kMotionFixed)
    {
        return Box(owner, Vec4(0.5f * std::sin(turnAboutZ), -0.5f * std::cos(turnAboutZ), 0.0f), Vec4(10, 0.5f, 10),
                   turnAboutZ, motion);
    }

    MorvekPhysicsWorld_Havok* world = nullptr;

private:
    std::vector<unsigned char> mStack;
    std::unique_ptr<MorvekPhysicsManager_Havok> mManager;
    std::unique_ptr<Morvek::LocationManager> mLocations;
    Morvek::LocationManager* mSavedLocations = nullptr;
    std::vector<MorvekPhysicsEntity_Havok*> mBodies;
    std::vector<Morvek::PhysicsComp*> mComps;
};

} // namespace PhysicalWorldSupport
