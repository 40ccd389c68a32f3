// Materials: parameters by number, and the name, copied into a block of the
// kit's memory hooks.
#include "DMMMaterial.h"

#include "KitHooks.h"

#include <cstring>

namespace Pixelux {

// A new material starts from the same values as every material of the
// materials file before its attributes are read.
Material::Material(Scene* scene) : m_scene(scene)
{
    m_real[kDensity - 1] = 1.0f;
    m_real[kDragCoefficient - 1] = 0.6f;
    m_real[kYoungsModulus - 1] = 1.0f;
    m_real[kError - 1] = 0.001f;
    m_real[kWakeupRadius - 1] = 1.0f;
    m_int[kMinIterations - kIntFirst] = 4;
    m_int[kMaxIterations - kIntFirst] = 15;
    m_int[kSplitLimit - kIntFirst] = 1;
    m_int[kGroupSplitRatio - kIntFirst] = 2;
}

bool Material::SetName(const char* name)
{
    const char* text = name ? name : "";
    const size_t length = std::strlen(text);
    char* copy = static_cast<char*>(kit::Allocate(length + 1, 16, "MaterialName"));
    if (!copy)
        return false;
    std::memcpy(copy, text, length + 1);
    ReleaseName();
    m_name = copy;
    return true;
}

void Material::ReleaseName()
{
    kit::Release(m_name);
    m_name = nullptr;
}

bool Material::Set(MaterialRealParameterType parameter, float value)
{
    const int n = int(parameter);
    if (n < 1 || n > kRealCount)
        return false;
    m_real[n - 1] = value;
    return true;
}

bool Material::Set(MaterialIntParameterType parameter, int value)
{
    const int n = int(parameter) - kIntFirst;
    if (n < 0 || n >= kIntCount)
        return false;
    m_int[n] = value;
    return true;
}

float Material::Get(MaterialRealParameterType parameter) const
{
    const int n = int(parameter);
    return n >= 1 && n <= kRealCount ? m_real[n - 1] : 0.0f;
}

int Material::Get(MaterialIntParameterType parameter) const
{
    const int n = int(parameter) - kIntFirst;
    return n >= 0 && n < kIntCount ? m_int[n] : 0;
}

}  // namespace Pixelux
