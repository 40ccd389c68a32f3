// The physics kit's generic constraint: a scheme of linear and angular
// degrees of freedom that a construction kit fills command by command.
#pragma once

#include "hkpConstraintData.h"

#include <vector>

class hkpGenericConstraintData : public hkpConstraintData {
public:
    enum Frame : int { FRAME_A = 0, FRAME_B = 1, FRAME_WORLD = 2 };

    // A linear direction a command can name by its id.
    struct LinearAxis {
        hkVector4 direction;
        Frame frame = FRAME_A;
        int id = 0;
    };
    // What one axis is held by; strength below 1 softens it.
    struct AxisState {
        bool constrained = false;
        bool limited = false;
        hkReal min = 0, max = 0;
        hkReal friction = 0;  // force or torque, 0 for none
        hkReal strength = 1;
    };

    int getType() const override { return CONSTRAINT_TYPE_GENERIC; }
    bool isValid() const override { return m_schemeEnded; }
    void buildRows(hkpConstraintBuild& build) const override;

    hkVector4 m_pivotA, m_pivotB;
    std::vector<LinearAxis> m_linearAxes;  // in the order given
    std::vector<AxisState> m_linearStates;  // one per linear axis
    hkRotation m_angularBasisA, m_angularBasisB;  // columns: axes 0, 1, 2
    AxisState m_angularStates[3];
    // A cone about one angular axis of A, and a twist about one axis measured against another.
    int m_coneAxis = -1;
    hkReal m_coneAngle = 0;
    hkReal m_coneStrength = 1;
    int m_twistAxis = -1, m_twistPlaneAxis = -1;
    hkReal m_twistMin = 0, m_twistMax = 0;
    hkReal m_twistStrength = 1;
    bool m_schemeEnded = false;
};

// Fills a generic constraint's scheme. Linear axes are named by the id given
// with them (a later axis with an id already used replaces it); angular axes
// are 0, 1 and 2 of the angular bases. Commands naming an id or axis that does
// not exist are ignored.
class hkpConstraintConstructionKit {
public:
    void begin(hkpGenericConstraintData* data);
    void setPivotA(const hkVector4& pivot);
    void setPivotB(const hkVector4& pivot);
    int setLinearDofA(const hkVector4& direction, int id);  // answers the id, -1 for a zero direction
    int setLinearDofB(const hkVector4& direction, int id);
    int setLinearDofWorld(const hkVector4& direction, int id);
    void setAngularBasisA(const hkRotation& basis);  // columns are the axes
    void setAngularBasisB(const hkRotation& basis);
    void constrainLinearDof(int id);
    void constrainAllLinearDof();
    void constrainAngularDof(int axis);
    void constrainAllAngularDof();
    void setLinearLimit(int id, hkReal min, hkReal max);
    void setAngularLimit(int axis, hkReal min, hkReal max);
    void setConeLimit(int axis, hkReal angle);
    void setTwistLimit(int twistAxis, int planeAxis, hkReal min, hkReal max);
    void setLinearFriction(int id, hkReal maxForce);
    void setAngularFriction(int axis, hkReal maxTorque);
    void setStrength(hkReal strength);  // for the commands that follow
    void restoreStrength();             // back to 1
    void end();

private:
    hkpGenericConstraintData::AxisState* linear(int id);
    hkpGenericConstraintData::AxisState* angular(int axis);
    int addLinear(const hkVector4& direction, hkpGenericConstraintData::Frame frame, int id);

    hkpGenericConstraintData* m_data = nullptr;
    hkReal m_strength = 1.0f;
};
