// The contact listeners of an AI's bodies. AIQV07Listener records the
// strongest contact since the AI's last think in its AI component; it is the
// component's own, and its deletion (by the physics component or the AI)
// leaves the component without one.
#pragma once

#include "physics/RenCollisionListener.h"

namespace Morvek {

class AIComp;

class AIListener : public RenCollisionListener {
public:
    ~AIListener() override = default;
};

class AIQV07Listener : public AIListener {
public:
    explicit AIQV07Listener(AIComp* owner) : aiComp(owner) {}
    ~AIQV07Listener() override;
    // A contact with another body of the type flag 0x100 is passed over.
    void ContactCallback(const MorvekPhysics::CollisionData& contact, MorvekPhysics::CollisionResult& result,
                         unsigned bodyTag) override;
    AIComp* aiComp;
};

} // namespace Morvek
