// The behaviour kit as the game starts it: the services it asks of its host
// (memory under one lock, a logger, random numbers from the engine's seed,
// debug drawing), the collision filter its bodies' own pairs go through, and
// what the glue and its tests read of the started kit. BehaviorData's
// Initialize, PreStep, Step and SetFrameTime are defined beside these.
#pragma once

#include <ARTContext.h>
#include "game/behaviours/BehaviorData.h"

#include "physics/VurizizeCollision.h"

#include "JovTech/Core/LibJOV/JovMutex.h"

#include <expat.h>

#include <cstdint>

// The listener on each part of a pooled body: a contact while a manager holds
// the body reaches the manager's receivers as event 13, with a block of the
// part's bone CRC (body part 0), the contact's speed (float 0), its position
// (vector 0) and the user values of the other and the own entity (ints 0 and
// 1), and the contact beside it (the other entity and its mass).
class BehaviorPartListener final : public VurizizeCollisionListener {
protected:
    void Deliver(const MorvekPhysics::CollisionData& data) override;
};

// The kit's messages go nowhere: nothing of the game reads them.
class ARTLogger : public NMutils::BasicLogger {
public:
    void log(int, const wchar_t*) override {}
    void log(int, const char*) override {}
};

// Every draw steps the engine's shared seed once.
class ARTRandom : public ART::NMRandom {
public:
    float Random0to1() override;
    int Random1toU(int u) override;
    int RandomLtoU(int l, int u) override;
};

// Off until behaviour debugging is switched on; when on, each call turns its
// packed colour into the four floats a debug line is drawn with.
class ARTDebugDrawOutput : public ART::NMHavokDebugDrawOutputter {
public:
    static void UnpackColour(uint32_t argb, float out[4]);  // red, green, blue, alpha in [0, 1]

    void drawLineNM(const hkVector4& from, const hkVector4& to, uint32_t colour) override;
    void drawTextNM(const hkVector4& position, const char* text, uint32_t colour) override;

    bool enabled = false;
    int converted = 0;                 // calls that got as far as the colour
    float lastColour[4] = {0, 0, 0, 0};
};

namespace BehaviorKit {

// Binds the animation layer's slots that start the kit and apply the pools.
void BindServices();

// What Initialize built; null before it and after Shutdown.
ART::Context* GetContext();
ART::HavokPlugin* GetPlugin();
ARTDebugDrawOutput* GetDebugDraw();
VurizizeCollisionFilter* GetCollisionFilter();
MorvekPhysicsWorld_Havok* GetWorld();  // the game's world the kit runs over
// The host's memory table the context was built with, and the lock each of
// its callbacks takes.
const ART::MemoryCallbacks& GetMemoryTable();
jov_mutex_t& GetAllocationLock();
jov_mutex_t& GetFeedbackLock();
int GetDebugLevel();
// The handle a dynamic parameter is sent as and its object registered under:
// entry index, object kind, and the behaviour and agent it belongs to.
// Reads one behaviour file of the catalog (of the asset type given) with the
// handlers; a parse error is reported with expat's reason, the line and the
// file's name. A reload has the catalog read the file again.
bool ReadBehaviorXml(const char* fileName, uint32_t type, void* user, XML_StartElementHandler start,
                     XML_EndElementHandler end, bool reload);
uint32_t DynamicHandle(int32_t index, int32_t kind, uint32_t behaviourIndex, int32_t agent);
// The asset's links between its volumes, once, from the joints that hold the
// body's parts in the world: targets, rest distances (an override's, else the
// parts' distance now) and depths from the hierarchy root.
void BuildLinkGraph(BehaviorData::AssetInfo& asset, const BehaviorData::BodyInstance& body);

} // namespace BehaviorKit
