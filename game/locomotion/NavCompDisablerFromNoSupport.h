// Morvek::NavCompDisablerFromNoSupport: switches navigation nodes off when
// what they stand on goes. After the world loads it finds, for every node
// whose Nav Point asks for it, the destructible object or physics body
// under the node's floor; then each frame it looks at one destructible and
// one body connection, and a node whose support broke or moved gets
// kDisabled_By_No_Support for the rest of the level.
#pragma once

#include "engine/entity/Ren.h"
#include "game/locomotion/NavComp.h"

#include "JovTech/Core/LibJOV/math/Vector.h"
#include "JovTech/Core/LibJOV/vectorAligned.h"

#include <cstdint>

namespace Morvek {

class NavManager;

class NavCompDisablerFromNoSupport {
public:
    static constexpr float kRecheckSeconds = 6.0f;       // a damaged object's node is tested this long after the damage
    static constexpr float kBodyDriftSq = 0.0100000007f;  // a body that moved further no longer carries its node

    // A node on a destructible object.
    struct NavCompDMMConnection {
        RenID object = kNoRen;
        NavCompHandle node = kNoNavCompHandle;
        int32_t lowestRemaining = 100;  // the least of 100 − progress percent seen so far
        float recheckTime = 0.0f;
        float changeTime = 0.0f;        // when the lowest remaining last fell
        bool settled = true;
    };
    // A node on a physics body.
    struct alignas(16) NavCompHavokConnection {
        VintraMath::Vec4 bodyCentre;  // of the body's world box when the connection was made
        RenID body = kNoRen;
        NavCompHandle node = kNoNavCompHandle;
    };

    void Init(NavManager& nav);    // after the islands: the connections of the tracked nodes
    void Update(NavManager& nav);  // one connection of each list
    void Clear();                  // the world goes

    static RenID FindDMMSupport(const VintraMath::Vec4& point);    // the destructible object under the point, or 0
    static RenID FindHavokSupport(const VintraMath::Vec4& point);  // the Ren of the body under the point, or 0

    const jov::vectorAligned<NavCompDMMConnection>& DMMConnections() const { return dmmList; }
    const jov::vectorAligned<NavCompHavokConnection>& BodyConnections() const { return bodyList; }
    uint32_t DMMIndex() const { return dmmIndex; }
    uint32_t BodyIndex() const { return bodyIndex; }

private:
    void UpdateDMM(NavManager& nav);
    void UpdateBody(NavManager& nav);

    uint32_t dmmIndex = 0;
    jov::vectorAligned<NavCompDMMConnection> dmmList;
    uint32_t bodyIndex = 0;
    jov::vectorAligned<NavCompHavokConnection> bodyList;
};

} // namespace Morvek
