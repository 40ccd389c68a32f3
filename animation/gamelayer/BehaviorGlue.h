#pragma once
// What the animation layer knows of the game's physical-behaviour glue: the
// shapes of the few objects the animation component holds or hears of, and
// nothing of how the glue builds them. The game implements each (its manager
// per character, its override block, its macro-behaviour records) and hands
// them out through the component's service slots, which it binds at start-up.

#include <cstdint>

class MorvekPhysicsEntity_Base;

// The run-time values a behaviour is started with and its reports carry,
// as far as the layers below the game set and read them. Every entry has a
// presence flag: a getter answers false, leaving its output alone, while the
// flag is clear; Clear lowers every flag. Indices outside a bank are refused.
class BehaviorParams {
public:
    virtual ~BehaviorParams() = default;
    virtual void Clear() = 0;
    virtual bool SetVector(int i, float x, float y, float z) = 0;
    virtual bool GetVector(int i, float out[3]) const = 0;
    virtual bool SetParamA(int i, float value) = 0;  // floats
    virtual bool GetParamA(int i, float& out) const = 0;
    virtual bool SetParamC(int i, int32_t value) = 0;  // ints
    virtual bool GetParamC(int i, int32_t& out) const = 0;
    virtual bool SetFlagParam(int i, bool value) = 0;  // bools
    virtual bool GetFlagParam(int i, bool& out) const = 0;
    virtual bool SetName(int i, const char* text) = 0;
    virtual bool GetName(int i, const char*& out) const = 0;  // points into the block
    virtual bool SetParamB(int i, uint32_t nameCrc) = 0;     // body parts by name CRC
    virtual bool GetParamB(int i, uint32_t& out) const = 0;
    // Every flag and value of a block of the same kind; a block of another
    // kind leaves this one cleared.
    virtual void CopyFrom(BehaviorParams const& source) = 0;
};

// What a collision report carries beside its parameters.
struct BehaviorContact {
    float position[3] = {0.0f, 0.0f, 0.0f};
    float strength = 0.0f;
    float value = 0.0f;
    MorvekPhysicsEntity_Base* entity = nullptr;  // what the body hit
};

// A receiver of one character's behaviour events.
class BehaviorFeedback {
public:
    virtual ~BehaviorFeedback() = default;
    // contact is given for collision reports only.
    virtual void OnBehaviorEvent(int index, BehaviorParams const& params, BehaviorContact const* contact) = 0;
};

// A macro behaviour read from a behaviour file, held by whoever asked for
// the file: its name's CRC and its place in the file.
struct BehaviorMacroRecord {
    virtual ~BehaviorMacroRecord() = default;
    uint32_t nameCrc = 0;
    int32_t index = 0;
};

// The physical-behaviour side of one character: the parts of the body it
// holds while a behaviour runs, the receivers of its events and what its
// running behaviours drive. Without a body it has no parts, drives both
// position and rotation and hears nothing.
class BehaviorCharacter {
public:
    static constexpr int kEventCount = 23;

    virtual ~BehaviorCharacter() = default;
    virtual int GetPartCount() const = 0;
    virtual MorvekPhysicsEntity_Base* GetPartEntity(int i) const = 0;                   // null outside the parts
    virtual MorvekPhysicsEntity_Base* GetEntityForPart(uint32_t boneCrc) const = 0;     // null for none
    virtual uint32_t GetBoneCrcForEntity(MorvekPhysicsEntity_Base const* entity) const = 0;  // 0 for none
    virtual bool IsPartIntact(int i) const = 0;  // not marked deformed
    virtual bool AddFeedback(BehaviorFeedback* receiver) = 0;     // false when registered already
    virtual bool RemoveFeedback(BehaviorFeedback* receiver) = 0;  // whether it was registered
    virtual bool IsActive() const = 0;  // a body is held
    virtual bool IsDrivingPosition() const = 0;
    virtual bool IsDrivingRotation() const = 0;
    virtual void SetDeformationEnabled(bool on) = 0;
    virtual float GetOverstretchTime() const = 0;  // seconds the body has been stretched far
};
