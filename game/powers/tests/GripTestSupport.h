// The grip tests' world: a gripping character with its grip component, the
// managers the grip reaches, characters that record the grip messages they
// hear, and frames of the manager's think pass.
#pragma once

#include "game/locomotion/tests/MoveSetTestSupport.h"

#include "game/ai/AIManager.h"
#include "game/components/QuorvaneServices.h"
#include "game/components/SocialManager.h"
#include "game/powers/VurorGripManager.h"
#include "game/schemas/GameSchemas.h"

#include "game/components/CharacterManager.h"
#include "game/locomotion/MoveSetStateMachine.h"

#include "animation/gamelayer/AttacheeManager.h"
#include "engine/entity/RenAttribs.h"
#include "engine/base/EngineTime.h"
#include "engine/base/GameComp.h"
#include "engine/base/GameManager.h"
#include "engine/entity/LocationComp.h"
#include "engine/entity/LocationManager.h"
#include "engine/base/GameMessageMgr.h"
#include "JovTech/Core/LibJOV/NameCrc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <string>
#include <vector>

namespace GripTestSupport {

using namespace MoveSetTest;
using Morvek::GameMessage;
using Morvek::MsgNotifyVurorGrip;
using Morvek::Ren;
using Morvek::RenCreate;
using Morvek::VurorGripComp;
using Morvek::VurorGripParams;
using Morvek::gpGameMessageMgr;
using Morvek::gpLocationManager;
using Morvek::gpVurorGripManager;

// One grip message as it was heard, with the fields copied out because the message itself is only
// lent to the handler.
struct Heard {
    RenID receiver;
    uint32_t type;
    RenID locator;
};
// The log of the running test. The handlers registered by Listen capture nothing and write through
// this pointer, so it must be set before the first message is sent. Being inline, it is one
// variable for all the sources that include this header.
inline std::vector<Heard>* gHeard = nullptr;

// Sets up one gripper at the origin with an initialised grip component. Tests make further Rens
// with Make or MakeCharacter, start grips with Grab and let time pass with Think; what the Rens
// hear gathers in heard.
class GripTest : public Fixture {
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        Open({{"main", {"Idle", {{"Idle"}}}}});
        Morvek::RegisterCharacterAttribSchema();
        gHeard = &heard;
        Morvek::ResetQuorvaneServices();
        gpGameMessageMgr = new Morvek::GameMessageMgr;
        gpVurorGripManager = new Morvek::VurorGripManager;
        Morvek::gpCharacterManager = new Morvek::CharacterManager;
        Morvek::gpGameManager = new Morvek::GameManager;
        MorvekResetEngineTime();
        // The gripper is made after the managers, since Make registers a message handler and the
        // grip component comes from the grip manager. It gets no character component;
        // MakeCharacter is the helper that adds one.
        owner = Make("gripper");
        grip = gpVurorGripManager->CreateVurorGripComp(owner);
        gpVurorGripManager->InitVurorGripComp(owner);
    }
    void TearDown() override
    {
        // The grip manager is deleted first, while the character, game and message managers it may
        // reach are still there. The log pointer is cleared after the message manager has gone.
        delete gpVurorGripManager;
        gpVurorGripManager = nullptr;
        delete Morvek::gpCharacterManager;
        Morvek::gpCharacterManager = nullptr;
        delete Morvek::gpGameManager;
        Morvek::gpGameManager = nullptr;
        MorvekResetEngineTime();
        delete gpGameMessageMgr;
        gpGameMessageMgr = nullptr;
        gHeard = nullptr;
        Morvek::ResetQuorvaneServices();
        Fixture::TearDown();
    }

    // A character with a move set, a position and a message component that records grip messages.
    RenID Make(const char* name, const VintraMath::Vec4& position = VintraMath::Vec4(0, 0, 0, 1))
    {
        Ren* ren = RenCreate(name, 0);
        const RenID id = ren->renID;
        gpLocationManager->GetOrCreateLocationComp(id);
        Morvek::RenRecordSetPosition(ren, position);
        Character(id, "main");
        Listen(id);
        return id;
    }
    void Listen(RenID id)
    {
        gpGameMessageMgr->GetOrCreateMessageComp(id)->RegisterHandler(
            MsgNotifyVurorGrip::Type(), [](const GameMessage& m, RenID, RenID receiver) {
                // The cast relies on the handler being registered for this message type alone.
                const auto& f = static_cast<const MsgNotifyVurorGrip&>(m).Get();
                gHeard->push_back({receiver, f.type, f.locator});
                return true;
            });
    }
    // Counts the messages of one type over all receivers; the name is compared by its CRC.
    int Count(const char* type) const
    {
        int n = 0;
        for (const Heard& h : heard)
            n += h.type == NameCrc(type);
        return n;
    }
    // The Ren must have a move set, as those from Make do; the result is not checked for null.
    bool In(RenID ren, int signal) { return Morvek::TestSignal(manager.GetMoveSetStateMachine(ren)->Layer(0).inSignals, signal); }
    // A character the grip treats as one, showing its gripped pose when asked.
    RenID MakeCharacter(const char* name, bool inGrippedPose, const VintraMath::Vec4& at = VintraMath::Vec4(0, 0, 3, 1))
    {
        const RenID id = Make(name, at);
        Morvek::gpCharacterManager->CreateCharacterComp(id);
        // The out signal is written by hand because the "main" move set has just an idle state and
        // no gripped pose to raise it.
        Morvek::WriteSignal(manager.GetMoveSetStateMachine(id)->Layer(0).outSignals, Morvek::kOut_IsVurorGripped,
                            inGrippedPose);
        return id;
    }
    // Frames of the manager's think pass with the given game step.
    void Think(int frames, float dt = 0.1f)
    {
        for (int i = 0; i < frames; ++i) {
            // Game and real frame time get the same step, as in a game running at normal speed.
            // The clock is moved before the think pass reads it.
            gEngineFrameTime = dt;
            gEngineRealFrameTime = dt;
            gEngineGameTime += dt;
            gpVurorGripManager->ThinkAll();
        }
    }
    // Grips the Ren at once, without the search for a target, and returns the slot so that a test
    // can follow that grip.
    int Grab(RenID ren)
    {
        const int slot = grip->FindOrAllocateSlot(ren, true);
        grip->StartGrip(slot, kLift);
        return slot;
    }

    static constexpr float kLift[9] = {2, 1, 50, 0, 1, 0.5f, 0.5f, 4, 4};
    static constexpr float kOffset[3] = {0, 1, 0};
    RenID owner = 0;
    VurorGripComp* grip = nullptr;
    std::vector<Heard> heard;
};

// Social standing of Rens for the throw-target search: comps in the grid,
// comps listed outside it, and comps only reachable through their AI.
class FakeSocial : public Morvek::SocialManager {
public:
    // The caller picks the list, and with it the way the search can find the comp. The returned
    // reference stays valid while more are added, because a deque does not move its elements when
    // it grows at the end.
    Morvek::SocialComp& Add(std::deque<Morvek::SocialComp>& where, RenID ren, float weight = 1.0f, float offset = 0.0f)
    {
        Morvek::SocialComp& comp = where.emplace_back(ren);
        comp.targetPriorityWeight = weight;
        comp.autoTargetWeightOffset = offset;
        return comp;
    }
    // Only the AIs' comps are asked for by their Ren.
    Morvek::SocialComp* GetSocialComp(RenID ren) override
    {
        for (Morvek::SocialComp& c : ofAIs)
            if (c.renID == ren)
                return &c;
        return nullptr;
    }
    int GetGridSocialCompsInRadius(const VintraMath::Vec4& centre, float radius, void*,
                                   Morvek::CompsInRadius<Morvek::SocialComp>& out, int maximum) override
    {
        return Gather(grid, centre, radius, out, maximum);
    }
    int GetListedSocialCompsInRadius(const VintraMath::Vec4& centre, float radius, void*,
                                     Morvek::CompsInRadius<Morvek::SocialComp>& out, int maximum) override
    {
        return Gather(listed, centre, radius, out, maximum);
    }

    std::deque<Morvek::SocialComp> grid, listed, ofAIs;
    int queries = 0;

private:
    // Counts the query even when the list is empty, so tests can tell how often the search asked.
    // Comps are offered in list order until the result is full; the result's own add decides on
    // distance, with the comp's targetRadius as extra reach. The result keeps pointers into the
    // list, so the list must outlive it.
    int Gather(const std::deque<Morvek::SocialComp>& from, const VintraMath::Vec4& centre, float radius,
               Morvek::CompsInRadius<Morvek::SocialComp>& out, int maximum)
    {
        ++queries;
        out.Reset(radius, centre, maximum);
        for (const Morvek::SocialComp& c : from)
            if (out.count < out.maxResults)
                out.AddCompUsingAdditionalRadius(&c, c.targetRadius);
        return out.count;
    }
};

// AIs the search finds, every one of them wherever it stands, and what
// their brains hear.
class FakeAIs : public Morvek::AIManager {
public:
    bool HasAIComp(RenID ren) const override { return std::find(ais.begin(), ais.end(), ren) != ais.end(); }
    // Ignores the centre and radius and hands out the AIs in the order they were added. With five
    // AIs and a maximum of three, the first three are returned.
    int GetAIsInRadius(const VintraMath::Vec4&, float, void*, RenID* out, int maximum) const override
    {
        ++queries;
        const int n = std::min(int(ais.size()), maximum);
        std::copy(ais.begin(), ais.begin() + n, out);
        return n;
    }
    void HandleBrainEvent(RenID ren, uint32_t eventCrc) override { events.emplace_back(ren, eventCrc); }
    void OnGripped(RenID ren, bool on) override { gripped.emplace_back(ren, on); }
    // Both the Ren and the event must match, so the same event heard by another AI is not counted.
    int EventCount(RenID ren, uint32_t eventCrc) const
    {
        return int(std::count(events.begin(), events.end(), std::pair<RenID, uint32_t>(ren, eventCrc)));
    }
    std::vector<RenID> ais;
    // Mutable because the query that counts itself is const.
    mutable int queries = 0;
    std::vector<std::pair<RenID, uint32_t>> events;   // brain events heard
    std::vector<std::pair<RenID, bool>> gripped;
};

// The grip with the social system and the AIs the search asks.
class GripTargetTest : public GripTest {
protected:
    void SetUp() override
    {
        GripTest::SetUp();
        // The managers point at members of the fixture, so nothing is deleted for them; TearDown
        // only clears the pointers, and does so before the grip manager goes.
        Morvek::gpSocialManager = &social;
        Morvek::gpAIManager = &ai;
    }
    void TearDown() override
    {
        Morvek::gpSocialManager = nullptr;
        Morvek::gpAIManager = nullptr;
        GripTest::TearDown();
    }
    FakeSocial social;
    FakeAIs ai;
};

} // namespace GripTestSupport
