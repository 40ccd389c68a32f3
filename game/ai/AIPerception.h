// Morvek::AIPerception: what an AI knows of its surroundings for the
// decisions that look at space: where its eyes are, the places it found it
// cannot reach (each remembered for a while), and the sight ray from its
// eyes to a target.
#pragma once

#include "engine/entity/Ren.h"
#include "game/camera/GameTimer.h"

#include "JovTech/Core/LibJOV/math/Vector.h"

namespace MorvekPhysics {
struct CastInput;
}

namespace Morvek {

class AIPerception {
public:
    static constexpr int kUnreachableSlots = 12;
    static constexpr float kUnreachableReach = 3.0f;  // a remembered place rules out positions this near

    void Refresh(RenID ai, float now);  // the eyes follow the AI's position
    float GetLastUpdateTime() const { return lastUpdateTime; }
    const VintraMath::Vec4& GetEyePosition() const { return eyePosition; }

    // Remembers a place for the seconds given; the oldest slot goes when all are in use.
    void RememberUnreachable(const VintraMath::Vec4& position, float seconds, float now);
    // Every remembered place within 3 + radius of the point whose timer still runs expires at once.
    void ForgetUnreachableNear(const VintraMath::Vec4& point, float radius, float now);
    // False for a position within 3.0 of a remembered place whose timer still runs, or outside the AI's leash.
    bool IsPositionReachable(RenID ai, const VintraMath::Vec4& position, float now) const;

    // Completes a ray input from the eyes to the target point: the AI and the target are not obstacles.
    static void SetupVisibilityCast(MorvekPhysics::CastInput& input, const VintraMath::Vec4& eye,
                                    const VintraMath::Vec4& target, RenID ai, RenID targetRen);

    // Hate: eight sources with their weights, the strongest first. A
    // source's entry grows by the amount; a new source takes the first
    // empty or weaker entry with amount + 1 and pushes the rest down.
    static constexpr int kHateEntries = 8;
    struct Hate {
        RenID source = 0;
        float weight = 1.0f;
    };
    void AddHate(RenID source, float amount);
    // Every weight shrinks by c / (elapsed + c) since the last decay; one below 1 loses its source.
    void DecayHate(float now, float decayTime);
    float HateOf(RenID source) const;   // 1 for a source not in the list
    const Hate& HateEntry(int i) const { return hate[i]; }

    float eyeHeight = 1.6f;  // above the AI's position

private:
    struct Unreachable {
        VintraMath::Vec4 position;
        GameTimer timer;
        bool used = false;
    };
    VintraMath::Vec4 eyePosition;
    float lastUpdateTime = -1.0f;
    Unreachable unreachable[kUnreachableSlots];
    Hate hate[kHateEntries];
    float lastHateDecayTime = -1.0f;
};

} // namespace Morvek
