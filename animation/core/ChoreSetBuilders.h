#pragma once
// What the chore-set reader collects while the elements of one block,
// selecter, connection or constraint are open, and the steps that turn the
// records into runtime objects when the element closes: a block's timewarp
// curve, event times, fixed parameter computer and plant constraints, block
// selecters, connections and automatic transitions.

#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace Morvek::Animation {

class Block;
class BlockConnection;
class BlockEvent;
class BlockInitializer;
class BlockRegistration;
class BlockSelecter;
class Constraint;
class ParamComputer;
class TimewarpCurve;

// The reader's record of one event: how its time is given, and the event.
struct EventInfo {
    enum Timing : int { kAtBeginOrEnd = 0, kFixed = 1, kVariable = 2, kTiedToAnim = 3, kAlwaysAtFrame = 4 };

    int timing = kFixed;
    float time = -1.0f;   // seconds; below 0 for none
    uint32_t anim = 0;    // animation asset CRC
    std::vector<std::pair<uint32_t, float>> animTimes;   // (animation, seconds) per animation
    BlockEvent* event = nullptr;                          // not owned: clearing forgets it

    void Clear() { *this = EventInfo(); }
};

// One plant constraint while its element is open. The builder owns the
// window events it holds until the constraint is built.
struct ConstraintBuilder {
    enum Kind : int { kNone = 0, kPlant = 1, kGroundPlant = 2 };

    int kind = kNone;
    uint32_t bone = 0;
    float boneOffset[3] = {0.0f, 0.0f, 0.0f};
    uint32_t endEffector = 0;   // 0: the bone
    uint32_t target = 0;
    std::vector<float> positionVotes;   // x, y, z per animation
    EventInfo begin;
    EventInfo end;

    ConstraintBuilder() = default;
    ConstraintBuilder(ConstraintBuilder&& other) noexcept { *this = std::move(other); }
    ConstraintBuilder& operator=(ConstraintBuilder&& other) noexcept;
    ~ConstraintBuilder() { Clear(); }
    void Clear();   // destroys the events it holds
};

struct ParamComputerBuilder {
    std::vector<int> fixedIndices;
    std::vector<float> fixedValues;   // per animation, in element order
    std::vector<ParamComputer*> computers;   // made for the block so far, owned until handed on
    void Clear() { *this = ParamComputerBuilder(); }
};

// One connection while its element is open; it owns its registration and
// initializer until the connection is made.
struct BlockConnectionBuilder {
    std::string startChore, startBlock, endChore, endBlock;
    BlockRegistration* registration = nullptr;
    BlockInitializer* initializer = nullptr;
    float transitionDuration = -1.0f;
    int32_t transitionType = 0;        // blend
    int32_t constraintMergeType = 2;   // default

    void Clear();   // forgets, without destroying, what it holds
    void Destroy(); // destroys the registration and initializer, then clears
};

struct AutoTransitionBuilder {
    std::string outChore, outBlock;
    void Clear() { *this = AutoTransitionBuilder(); }
};

struct BlockSelecterBuilder {
    enum Kind : int { kDefault = 0, kGrid = 1, kFromDescriptors = 2, kRandom = 3 };
    struct Cell {
        std::vector<DefRAnimInterval> bounds;   // one per dimension, or none
        uint32_t blockName = 0;
    };

    int kind = kDefault;
    std::string outChore, outBlock, defaultBlock;
    std::vector<DefRAnimBlockSelecterGridDimension> dimensions;
    std::vector<Cell> cells;
    std::vector<float> weights;
    std::vector<uint32_t> names;

    void Clear() { *this = BlockSelecterBuilder(); }
};

struct TimewarpBuilder {
    bool alignBeginnings = true;
    bool alignEnds = true;
    std::vector<std::vector<float>> correspondences;   // per animation that gives them, in element order
    void Clear() { *this = TimewarpBuilder(); }
};

// The block's curve: one column per animation, rows from the alignments and
// correspondences. Null without animations, or when the correspondences do
// not give every animation the same number of times.
TimewarpCurve* BuildTimewarpCurve(TimewarpBuilder const& builder, std::vector<DefRAnimAnimInfo> const& anims);

// The U at which animation `anim` of the block reaches `seconds` (below 0:
// its end; for a fade-out counted back from the end). False without a curve.
bool EventU(Block const& block, int anim, float seconds, bool fadeOut, float& u);

// Sets the event's U from its timing; false when the timing cannot be met
// (an animation that is not the block's, a count that does not match).
bool SetEventTiming(Block const& block, EventInfo const& info);

// The fixed computer for the block's animations, or null (see the reader's
// format: D indices need exactly D values per animation, and the block's
// parameter kind must be registered).
ParamComputer* BuildFixedParamComputer(ParamComputerBuilder const& builder, int animCount, int32_t paramType);

// A plant constraint from the builder, taking its window events, or null
// (the builder then still holds them).
Constraint* BuildConstraint(ConstraintBuilder& builder, Block const& block);

// The selecter, or null when the builder does not describe one.
BlockSelecter* BuildBlockSelecter(BlockSelecterBuilder const& builder);

// The index of the block's animation entry that plays the animation's clip;
// −1 for none. Entries and the animation are compared by the clip the
// catalog gives for them, so that two names of one clip match.
int FindAnimEntry(std::vector<DefRAnimAnimInfo> const& anims, uint32_t animCrc);
int FindAnimEntry(Block const& block, uint32_t animCrc);

} // namespace Morvek::Animation
