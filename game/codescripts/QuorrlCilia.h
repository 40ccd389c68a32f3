// Cilia: level objects whose attach points hold destructible pieces that
// they drag towards the player while the player is within their grab
// distance, showing blood where a hit fractures a piece. Many cilia share a
// manager that spreads their work over frames: each frame it asks one group
// of its cilia to pull.
#pragma once

#include "game/components/CodeScript.h"

#include "engine/base/GameMessage.h"

#include "JovTech/Core/LibJOV/JOVFixedSizeVector.h"

#include <cstddef>
#include <cstdint>

namespace Morvek {

// Notifications between cilia and their manager, by generic-message type.
constexpr uint32_t kCiliaRegisterType = 0xA10916D6;   // a cilia to its manager, 1.0 s after finding it
constexpr uint32_t kCiliaPullingType = 0xE4D0642C;    // a cilia to its manager, in a frame it pulls
constexpr float kCiliaRegisterDelay = 1.0f;
constexpr float kCiliaBloodSeconds = 5.0f;             // a blood effect shows this long
constexpr float kCiliaSpeedPerSquaredDistance = 5.0f;

class QuorrlCilia : public CodeScript {
public:
    static const char kTypeName[];
    static constexpr uint32_t kMaxPieces = 25;
    static constexpr uint32_t kBloodPoolSize = 3;
    enum State : int { kSearching, kRunning, kSwitchedOff };

    explicit QuorrlCilia(Ren* owner);
    static void* operator new(size_t size);   // 16-byte aligned, from the current engine heap
    static void operator delete(void* block);

    void Reset() override;   // does nothing
    void Think() override;
    void PullPieces(RenID target);

    static bool OnGenMessage(const GameMessage& message, RenID sender, RenID receiver);
    static bool OnHitFracture(const GameMessage& message, RenID sender, RenID receiver);
    static bool OnFracture(const GameMessage& message, RenID sender, RenID receiver);

    int state = kSearching;
    float maxVelocity = 0.0f;
    float grabDistanceSquared = 0.0f;
    RenID manager = kNoRen;
    bool bloodReady = true;
    bool updateRequested = false;   // set by the manager
    JOVFixedSizeVector<RenID, kMaxPieces> pieces;
    JOVFixedSizeVector<RenID, kBloodPoolSize> bloodPool;
};

class QuorrlCiliaManager : public CodeScript {
public:
    static const char kTypeName[];
    static constexpr uint32_t kMaxMembers = 300;

    explicit QuorrlCiliaManager(Ren* owner);
    void Reset() override;   // does nothing
    void Think() override;
    void RunGroup();

    static bool OnGenMessage(const GameMessage& message, RenID sender, RenID receiver);

    int state = 0;
    uint32_t currentGroup = 0;
    uint32_t groupCount = 1;   // at least 1
    JOVFixedSizeVector<RenID, kMaxMembers> members;
};

void AttachQuorrlCilia(RenID ren);
void AttachQuorrlCiliaManager(RenID ren);

} // namespace Morvek
