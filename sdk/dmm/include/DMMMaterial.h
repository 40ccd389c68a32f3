// A material of a scene: a name, the real parameters 1 to 21 and integer
// parameters 100 to 103 by number, and one slot of user data. A number
// outside those ranges is not stored and reads 0.
#pragma once

#include "DMMTypes.h"

namespace Pixelux {

enum MaterialRealParameterType : int {
    kDensity = 1,
    kDragCoefficient = 2,
    kYoungsModulus = 3,
    kPoissonsRatio = 4,
    kYoungsModulusDamp = 5,
    kPoissonsRatioDamp = 6,
    kYield = 7,
    kMaxYield = 8,
    kCreep = 9,
    kToughness = 10,
    kError = 11,
    kWakeupRadius = 12,
    kRaleighDamp = 13,
    kYoungsMax = 14,
    kYoungsStrain = 15,
    kYoungsMaxStrain = 16,
    kYoungsCreep = 17,
    kToughnessMax = 18,
    kToughnessStrain = 19,
    kToughnessMaxStrain = 20,
    kToughnessCreep = 21,
};

enum MaterialIntParameterType : int {
    kMinIterations = 100,
    kMaxIterations = 101,
    kSplitLimit = 102,
    kGroupSplitRatio = 103,
};

class Material {
public:
    bool SetName(const char* name);  // false when the copy cannot be allocated (the old name stays)
    const char* GetName() const { return m_name ? m_name : ""; }

    bool Set(MaterialRealParameterType parameter, float value);  // false for an unknown number
    bool Set(MaterialIntParameterType parameter, int value);
    float Get(MaterialRealParameterType parameter) const;        // 0 for an unknown number
    int Get(MaterialIntParameterType parameter) const;

    void SetUserData(void* data) { m_userData = data; }
    void* GetUserData() const { return m_userData; }

    Scene* GetScene() const { return m_scene; }

private:
    friend class Scene;
    explicit Material(Scene* scene);
    void ReleaseName();

    static constexpr int kRealCount = 21;  // numbers 1..21
    static constexpr int kIntFirst = 100;
    static constexpr int kIntCount = 4;    // numbers 100..103

    Scene* m_scene = nullptr;
    char* m_name = nullptr;
    void* m_userData = nullptr;
    float m_real[kRealCount] = {};
    int m_int[kIntCount] = {};
};

}  // namespace Pixelux
