// The physics kit's constraint data: what a joint holds between two bodies
// (shared by every instance made over it), the per-instance runtime record,
// and the breakable and malleable wrappers around another data.
#pragma once

#include "hkBase.h"

class hkpConstraintInstance;
struct hkpConstraintBuild;

// What one instance keeps while it is in a world.
class hkpConstraintRuntime {
public:
    bool m_broken = false;       // set when a breakable constraint broke; clearing it mends the joint
    bool m_motorActive = false;  // the switch of a motorised hinge, prismatic or ragdoll
};

class hkpConstraintData : public hkReferencedObject {
public:
    enum ConstraintType : int {
        CONSTRAINT_TYPE_BALLANDSOCKET = 0,
        CONSTRAINT_TYPE_HINGE = 1,
        CONSTRAINT_TYPE_LIMITEDHINGE = 2,
        CONSTRAINT_TYPE_PULLEY = 3,
        CONSTRAINT_TYPE_RAGDOLL = 7,
        CONSTRAINT_TYPE_STIFFSPRING = 8,
        CONSTRAINT_TYPE_PRISMATIC = 9,
        CONSTRAINT_TYPE_GENERIC = 10,
        CONSTRAINT_TYPE_CONTACT = 11,
        CONSTRAINT_TYPE_BREAKABLE = 12,
        CONSTRAINT_TYPE_MALLEABLE = 13,
        CONSTRAINT_TYPE_STIFF_SPRING_CHAIN = 100,
        CONSTRAINT_TYPE_BALL_SOCKET_CHAIN = 101,
        CONSTRAINT_TYPE_POWERED_CHAIN = 102,
    };

    virtual int getType() const = 0;
    virtual bool isValid() const { return true; }  // false when the data cannot hold its bodies (a zero axis, ...)

    hkUlong m_userData = 0;

    // The layer's own use: the solver rows of one instance over its bodies.
    virtual void buildRows(hkpConstraintBuild& build) const = 0;
};

// Breaks the wrapped constraint when one of its solver results (the impulse a
// row applies in one step) reaches the threshold; a broken constraint holds nothing.
class hkpBreakableConstraintData : public hkpConstraintData {
public:
    explicit hkpBreakableConstraintData(hkpConstraintData* wrapped);  // takes a reference
    ~hkpBreakableConstraintData() override;

    int getType() const override { return CONSTRAINT_TYPE_BREAKABLE; }
    bool isValid() const override { return m_wrapped->isValid(); }
    hkpConstraintData* getWrappedConstraintData() const { return m_wrapped; }

    void setThreshold(hkReal impulse) { m_threshold = impulse; }
    hkReal getThreshold() const { return m_threshold; }
    void setRemoveWhenBroken(bool remove) { m_removeWhenBroken = remove; }  // the world drops the instance once it breaks
    bool getRemoveWhenBroken() const { return m_removeWhenBroken; }
    static bool getIsBroken(const hkpConstraintRuntime* runtime) { return runtime && runtime->m_broken; }

    void buildRows(hkpConstraintBuild& build) const override;

private:
    hkpConstraintData* m_wrapped;
    hkReal m_threshold = 1e6f;
    bool m_removeWhenBroken = false;
};

// Softens the wrapped constraint: strength 1 holds fully, lower strengths let
// the joint give under load (0 holds nothing).
class hkpMalleableConstraintData : public hkpConstraintData {
public:
    explicit hkpMalleableConstraintData(hkpConstraintData* wrapped);  // takes a reference
    ~hkpMalleableConstraintData() override;

    int getType() const override { return CONSTRAINT_TYPE_MALLEABLE; }
    bool isValid() const override { return m_wrapped->isValid(); }
    hkpConstraintData* getWrappedConstraintData() const { return m_wrapped; }

    void setStrength(hkReal strength);  // clamped to [0, 1]
    hkReal getStrength() const { return m_strength; }

    void buildRows(hkpConstraintBuild& build) const override;

private:
    hkpConstraintData* m_wrapped;
    hkReal m_strength = 1.0f;
};
