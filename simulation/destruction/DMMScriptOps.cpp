// The destruction operations scripts and the property editor call: material
// lookups, the material properties by index, the editor's menu, and the
// material of a destructible object's tets.
#include "simulation/destruction/DMMManager.h"
#include "simulation/destruction/DMMComp.h"
#include "simulation/destruction/DMMMaterialMap.h"

#include "DMMMaterial.h"
#include "DMMObject.h"
#include "DMMTet.h"

#include <cmath>

namespace Morvek {
namespace {

// Property index to kit parameter: real parameters, then the four integer
// ones at 13 to 16.
constexpr int kPropertyParameter[kDMMPropertyCount] = {
    Pixelux::kToughness,        Pixelux::kDensity,         Pixelux::kDragCoefficient,  Pixelux::kYoungsModulus,
    Pixelux::kPoissonsRatio,    Pixelux::kYoungsModulusDamp, Pixelux::kPoissonsRatioDamp, Pixelux::kYield,
    Pixelux::kMaxYield,         Pixelux::kCreep,           Pixelux::kError,            Pixelux::kWakeupRadius,
    Pixelux::kRaleighDamp,      Pixelux::kMinIterations,   Pixelux::kMaxIterations,    Pixelux::kSplitLimit,
    Pixelux::kGroupSplitRatio,  Pixelux::kYoungsMax,       Pixelux::kYoungsStrain,     Pixelux::kYoungsMaxStrain,
    Pixelux::kYoungsCreep,      Pixelux::kToughnessMax,    Pixelux::kToughnessStrain,  Pixelux::kToughnessMaxStrain,
    Pixelux::kToughnessCreep,
};

bool IsIntegerParameter(int parameter) { return parameter >= Pixelux::kMinIterations; }

} // namespace

Pixelux::Material* DMMManager::FindMaterial(const char* name) const
{
    if (name == nullptr || name[0] == '\0' || mMaterialMap == nullptr)
        return nullptr;
    return mMaterialMap->Find(name);
}

Pixelux::Material* DMMManager::CacheMaterialVFX(const char* name) const { return FindMaterial(name); }

float DMMManager::GetMaterialValue(const Pixelux::Material* material, int property) const
{
    if (property < 0 || property >= kDMMPropertyCount)
        return kDMMNoPropertyValue;
    if (material == nullptr)
        return 0.0f;
    const int parameter = kPropertyParameter[property];
    if (IsIntegerParameter(parameter))
        return float(material->Get(Pixelux::MaterialIntParameterType(parameter)));
    return material->Get(Pixelux::MaterialRealParameterType(parameter));
}

void DMMManager::SetMaterialValue(Pixelux::Material* material, int property, float value)
{
    if (material == nullptr || property < 0 || property >= kDMMPropertyCount || std::isnan(value))
        return;
    const int parameter = kPropertyParameter[property];
    if (IsIntegerParameter(parameter)) {
        const float rounded = std::floor(value + 0.5f);
        const int whole = rounded >= 2147483647.0f ? 2147483647 : rounded <= -2147483648.0f ? int(-2147483647 - 1) : int(rounded);
        material->Set(Pixelux::MaterialIntParameterType(parameter), whole);
    } else {
        material->Set(Pixelux::MaterialRealParameterType(parameter), value);
    }
}

void DMMManager::MenuButton(char button)
{
    if (mMenuMode != kDMMMenuMaterialPage)
        return;
    const int materials = mMenuMaterialCount > 0 ? mMenuMaterialCount : 1;
    switch (button) {
    case 'U': mMenuProperty = (mMenuProperty + kDMMPropertyCount - 1) % kDMMPropertyCount; break;
    case 'D': mMenuProperty = (mMenuProperty + 1) % kDMMPropertyCount; break;
    case 'L': mMenuMaterial = (mMenuMaterial + materials - 1) % materials; break;
    case 'R': mMenuMaterial = (mMenuMaterial + 1) % materials; break;
    case 'X': mMenuLevel = mMenuLevel == 0 ? 1 : 0; break;
    default: break;
    }
}

void DMMManager::ToggleMenu() { mMenuMode = (mMenuMode + 1) % kDMMMenuPages; }

bool DMMComp::ApplyMaterial(const char* name)
{
    Pixelux::Material* material = gpDMMManager ? gpDMMManager->CacheMaterialVFX(name) : nullptr;
    if (material == nullptr || mObject == nullptr)
        return false;
    for (Pixelux::Tet* tet = mObject->BeginTets(); tet && tet != mObject->EndTets(); ++tet)
        tet->SetMaterial(material);
    return true;
}

const char* DMMComp::GetMaterialName() const
{
    const Pixelux::Tet* first = mObject ? mObject->BeginTets() : nullptr;
    const Pixelux::Material* material = first ? first->GetMaterial() : nullptr;
    return material ? material->GetName() : "";
}

} // namespace Morvek
