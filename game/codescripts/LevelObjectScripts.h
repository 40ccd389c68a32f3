// The code scripts of simple level objects: an electrified object that arcs
// lightning to points around it, an explosive object, an object that comes
// loose when a grip lifts it, and an object without behaviour of its own
// that only makes sure it hears messages. Each attaches to an entity whose
// own attributes hold the class's group key.
#pragma once

#include "game/components/CodeScript.h"

#include "engine/base/GameMessage.h"

#include <cstdint>

namespace Morvek {

class ElectrifiedObject : public CodeScript {
public:
    static const char kTypeName[];
    static constexpr int kEndPointCount = 5;   // the four lightning markers, then "shockVol"

    explicit ElectrifiedObject(Ren* owner);
    void Reset() override;
    void Think() override;
    void Init();
    void StartSpark();

    int state = 0;            // 0 before initialisation, 2 running
    float elapsed = 0.0f;
    RenID ownerRen = kNoRen;
    RenID endPoints[kEndPointCount] = {};
    uint32_t sparkEffect = 0;
    bool sparking = false;
    int endPointIndex = 0;
    float nextStart = 0.0f, nextStop = 0.0f;
    float minSparkDuration = 0.0f, minSparkPause = 0.0f;
};

class ExplodableObject : public CodeScript {
public:
    static const char kTypeName[];
    enum State : int { kNew, kArmed, kDetonating, kExploded, kFinished };

    explicit ExplodableObject(Ren* owner);
    void Reset() override;
    void Think() override;
    void Explode();

    static bool OnVurorLightning(const GameMessage& message, RenID sender, RenID receiver);
    static bool OnDestroyed(const GameMessage& message, RenID sender, RenID receiver);

    int state = kNew;
    float timer = 0.0f;
    uint32_t cameraShake = 0;
    uint32_t taggerType = 0;
    bool lit = false;
    bool fuseRequested = false;
};

class VurorObject : public CodeScript {
public:
    static const char kTypeName[];
    enum State : int { kNew, kWaiting, kDetached, kLifted, kFinished };

    explicit VurorObject(Ren* owner);
    void Reset() override;
    void Think() override;
    void Detach();   // in any state: AI behaviours call it too

    static bool OnVurorGrip(const GameMessage& message, RenID sender, RenID receiver);
    static bool OnDestroyed(const GameMessage& message, RenID sender, RenID receiver);

    int state = kNew;
    float timer = 0.0f;
};

class LookAtObject : public CodeScript {
public:
    static const char kTypeName[];

    explicit LookAtObject(Ren* owner);
    void Reset() override;   // makes sure the entity hears messages

    int state = 0;
    float timer = 0.0f;
};

// The explosion limiter: at most one explodable object explodes per 0.2 s of game time.
constexpr float kExplosionSpacing = 0.2f;
float ExplosionLimiterNextAllowed();

void AttachVurorObject(RenID ren);
void AttachExplodableObject(RenID ren);
void AttachLookAtObject(RenID ren);
void AttachElectrifiedObject(RenID ren);

} // namespace Morvek
