// The destruction frame tests: the destruction services bound to recorders
// (frame clock, visible sectors, collision messages, breakable hits, effects
// that run until a test finishes them), the entity hooks bound as the engine
// binds them, and breakables made ready and activated in one call.
#pragma once

#include "simulation/destruction/tests/DMMTestSupport.h"

#include "simulation/destruction/DMMServices.h"

#include "DMMScene.h"

#include "engine/entity/RenHooks.h"

#include <algorithm>
#include <deque>
#include <utility>
#include <vector>

namespace DMMTest {

struct FakeEffect {
    uint32_t id = 0;
    bool running = true;
};

// What the services were asked for.
struct ServiceLog {
    float frameTime = 1.0f / 30.0f;
    uint32_t frame = 1000;
    uint64_t visible = ~uint64_t(0);
    std::vector<std::pair<Morvek::RenID, Morvek::RenID>> collisions;   // target, sender
    std::vector<float> collisionSpeeds;
    std::vector<Morvek::RenID> breaks;
    std::deque<FakeEffect> effects;   // stable addresses for the manager's kept pointers
    struct Notice {
        Morvek::RenID target, sender;
        uint32_t type;            // a push's type; a fracture's pieces
        VintraMath::Vec4 point;   // a hit fracture's
    };
    std::vector<Notice> pushes, fractures, hitFractures;
    std::vector<Morvek::RenID> withoutMessages;   // entities that get no game messages
    static ServiceLog*& Current()
    {
        static ServiceLog* current = nullptr;
        return current;
    }
};

class DMMFrameFixture : public DMMFixture {
protected:
    void SetUp() override
    {
        DMMFixture::SetUp();
        mSavedServices = Morvek::GetDMMServices();
        mSavedRenHooks = Morvek::GetRenHooks();
        ServiceLog::Current() = &log;
        Morvek::DMMServices& s = Morvek::GetDMMServices();
        s.frameTime = [] { return ServiceLog::Current()->frameTime; };
        s.frameCounter = [] { return ServiceLog::Current()->frame; };
        s.visibleSectors = [] { return ServiceLog::Current()->visible; };
        s.sendCollision = [](Morvek::RenID target, Morvek::RenID sender, const VintraMath::Vec4&, float speed) {
            ServiceLog::Current()->collisions.emplace_back(target, sender);
            ServiceLog::Current()->collisionSpeeds.push_back(speed);
            return true;
        };
        s.sendVurorPush = [](Morvek::RenID target, Morvek::RenID sender, uint32_t type) {
            ServiceLog::Current()->pushes.push_back({target, sender, type, {}});
            return true;
        };
        s.sendFracture = [](Morvek::RenID target, int32_t pieces) {
            const auto& none = ServiceLog::Current()->withoutMessages;
            if (std::find(none.begin(), none.end(), target) != none.end())
                return false;
            ServiceLog::Current()->fractures.push_back({target, target, uint32_t(pieces), {}});
            return true;
        };
        s.sendHitFracture = [](Morvek::RenID target, const VintraMath::Vec4& point) {
            const auto& none = ServiceLog::Current()->withoutMessages;
            if (std::find(none.begin(), none.end(), target) != none.end())
                return false;
            ServiceLog::Current()->hitFractures.push_back({target, target, 0u, point});
            return true;
        };
        s.tryBreak = [](Morvek::RenID ren, float) {
            ServiceLog::Current()->breaks.push_back(ren);
            return true;
        };
        s.triggerEffect = [](uint32_t id, const VintraMath::Mat44&) -> void* {
            return &ServiceLog::Current()->effects.emplace_back(FakeEffect{id, true});
        };
        s.effectRunning = [](const void* effect) { return static_cast<const FakeEffect*>(effect)->running; };
        Morvek::GetRenHooks().removeDestructible = [](Morvek::Ren* ren) {
            static_cast<Morvek::DMMComp*>(ren->destructible)->OnRemovedFromWorld();
        };
    }
    void TearDown() override
    {
        DMMFixture::TearDown();
        Morvek::GetDMMServices() = mSavedServices;
        Morvek::GetRenHooks() = mSavedRenHooks;
        ServiceLog::Current() = nullptr;
    }

    // A breakable cube at x with its kit object: made after population,
    // activated at once; asked not to be activated, made as the world's
    // load makes it, asleep until something enables it.
    Morvek::DMMComp* Cube(const char* name, float x, bool activate = true)
    {
        const Morvek::RenID ren = Breakable(name, x);
        EXPECT_TRUE(Manager().SetUpCompHeader(ren, nullptr));
        Morvek::DMMComp* comp = Manager().FindComp(ren);
        EXPECT_NE(comp, nullptr);
        if (!comp)
            return nullptr;
        EXPECT_TRUE(Manager().EnsureCompReady(comp, !activate));
        EXPECT_EQ(comp->HasFlags(Morvek::kDMMActivated), activate);
        return comp;
    }

    // A kit object of the manager's scene that no component owns: one tet.
    Pixelux::Object* LooseObject()
    {
        Pixelux::Object* object = Manager().mScene->CreateObject(4, 1);
        Pixelux::Node* n[4];
        const float corners[4][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
        for (int i = 0; i < 4; ++i)
            n[i] = object->CreateNode({corners[i][0], corners[i][1], corners[i][2], 0.0f});
        object->CreateTet(n[0], n[1], n[3], n[2]);
        return object;
    }

    ServiceLog log;
    Morvek::DMMServices mSavedServices;
    Morvek::RenSubsystemHooks mSavedRenHooks;
};

} // namespace DMMTest
