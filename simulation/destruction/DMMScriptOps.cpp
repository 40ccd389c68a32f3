// The destruction operations scripts and the property editor call: material
// lookups, the material properties by index, the editor's menu, and the
// material of a destructible object's tets.
#include "simulation/destruction/DMMManager.h"
#include "simulation/destruction/DMMComp.h"
#include "simulation/destruction/DMMMaterialMap.h"
#include "simulation/destruction/DMMServices.h"

#include "physics/MorvekPhysicsObjects.h"
#include "physics/PhysicsComp.h"

#include "DMMMaterial.h"
#include "DMMNode.h"
#include "DMMObject.h"
#include "DMMTet.h"

#include <algorithm>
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

// Tests the kit's parameter number, not the property index, so it relies on the kit numbering its
// integer parameters from kMinIterations upwards and its real ones below that.
bool IsIntegerParameter(int parameter) { return parameter >= Pixelux::kMinIterations; }

} // namespace

// The editor's labels and steps: 'U' stores (v + add) × factor, 'D' (v − add) / factor.
const DMMPropertyStep kDMMPropertySteps[kDMMPropertyCount] = {
    {"Toughness", 0.0f, 10.0f},     {"Density", 0.0f, 10.0f},         {"DragCoefficient", 1.0f, 1.0f},
    {"YoungsModulus", 0.0f, 10.0f}, {"PoissonsRatio", 1.0f, 1.0f},    {"YoungsModulusDamp", 0.0f, 10.0f},
    {"PoissonsRatioDamp", 1.0f, 1.0f}, {"Yield", 1.0f, 1.0f},         {"MaxYield", 1.0f, 1.0f},
    {"Creep", 1.0f, 1.0f},          {"Error", 1.0f, 1.0f},            {"Wakeup Radius", 1.0f, 1.0f},
    {"Raleigh Damp", 1.0f, 1.0f},   {"Min Iter", 1.0f, 1.0f},         {"Max Iter", 1.0f, 1.0f},
    {"Split Limit", 1.0f, 1.0f},    {"Group Split Ratio", 1.0f, 1.0f}, {nullptr, 0.0f, 0.0f},
    {nullptr, 0.0f, 0.0f},          {nullptr, 0.0f, 0.0f},            {nullptr, 0.0f, 0.0f},
    {nullptr, 0.0f, 0.0f},          {nullptr, 0.0f, 0.0f},            {nullptr, 0.0f, 0.0f},
    {nullptr, 0.0f, 0.0f},
};

// The material's effects are prepared, so they are loaded before they first start.
Pixelux::Material* DMMManager::FindMaterial(const char* name) const
{
    if (name == nullptr || name[0] == '\0' || mMaterialMap == nullptr)
        return nullptr;
    Pixelux::Material* material = mMaterialMap->Find(name);
    const auto* info = material ? static_cast<const DMMMaterialInfo*>(material->GetUserData()) : nullptr;
    // A material without user data, or a missing prepare service, only skips the preparation; the
    // material is still returned.
    if (info && GetDMMServices().prepareEffect)
        for (const uint32_t effect : {info->mImpactEffect, info->mFractureEffect, info->mFractureAreaEffect})
            if (effect != 0)
                GetDMMServices().prepareEffect(effect);
    return material;
}

Pixelux::Material* DMMManager::CacheMaterialVFX(const char* name) const { return FindMaterial(name); }

float DMMManager::GetMaterialValue(const Pixelux::Material* material, int property) const
{
    // The index is checked before the material, so a bad index gives kDMMNoPropertyValue even for
    // a null material, while a valid index on a null material gives 0.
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
    // Invalid calls are dropped silently. NaN has to be refused here because it would pass through
    // both clamps below and reach the integer conversion.
    if (material == nullptr || property < 0 || property >= kDMMPropertyCount || std::isnan(value))
        return;
    const int parameter = kPropertyParameter[property];
    if (IsIntegerParameter(parameter)) {
        // Rounds to the nearest whole number with halves going up: 2.5 becomes 3 and -2.5 becomes
        // -2. The clamp comes before the cast because converting a float outside int's range is
        // undefined.
        const float rounded = std::floor(value + 0.5f);
        const int whole = rounded >= 2147483647.0f ? 2147483647 : rounded <= -2147483648.0f ? int(-2147483647 - 1) : int(rounded);
        material->Set(Pixelux::MaterialIntParameterType(parameter), whole);
    } else {
        material->Set(Pixelux::MaterialRealParameterType(parameter), value);
    }
}

void DMMManager::MenuButton(int button)
{
    // Buttons act only on the material page. There, the level says which list they move in, with
    // 'R' going one level deeper and 'L' one back.
    if (mMenuMode != kDMMMenuMaterialPage)
        return;
    switch (mMenuLevel) {
    case 0:   // the material list
        // The material cursor stops at both ends, unlike the property cursor, which wraps.
        if (button == 'U')
            mMenuMaterial = std::max(mMenuMaterial - 1, 0);
        else if (button == 'D')
            mMenuMaterial = std::min(mMenuMaterial + 1, mMenuMaterialCount - 1);
        else if (button == 'R')
            mMenuLevel = 1;
        break;
    case 1:   // the property list, round in both directions
        // Wrapping covers the unnamed properties too, so 'U' from property 0 lands on the last of
        // them.
        if (button == 'U')
            mMenuProperty = mMenuProperty <= 0 ? kDMMPropertyCount - 1 : mMenuProperty - 1;
        else if (button == 'D')
            mMenuProperty = mMenuProperty >= kDMMPropertyCount - 1 ? 0 : mMenuProperty + 1;
        else if (button == 'L')
            mMenuLevel = 0;
        else if (button == 'R')
            mMenuLevel = 2;
        break;
    case 2:   // the selected value
        if (button == 'L') {
            mMenuLevel = 1;
        } else if (button == 'U' || button == 'D') {
            // An empty list leaves the material cursor at -1: nothing to edit then.
            if (mMenuMaterial < 0 || size_t(mMenuMaterial) >= mMaterials.size() || mMenuProperty < 0 ||
                mMenuProperty >= kDMMPropertyCount)
                break;
            // A zero factor marks a property that cannot be stepped: 'D' would divide by it and
            // 'U' would store 0.
            const DMMPropertyStep& step = kDMMPropertySteps[mMenuProperty];
            if (step.factor == 0.0f)
                break;   // the unnamed properties have no step
            Pixelux::Material* material = mMaterials[size_t(mMenuMaterial)];
            const float v = GetMaterialValue(material, mMenuProperty);
            // Toughness has add 0 and factor 10, so 50 becomes 500 on 'U' and 5 on 'D'. Yield has
            // add 1 and factor 1, so 3 becomes 4 or 2. Integer properties are rounded when stored.
            SetMaterialValue(material, mMenuProperty, button == 'U' ? (v + step.add) * step.factor : (v - step.add) / step.factor);
        }
        break;
    default: break;
    }
}

void DMMManager::ToggleMenu() { mMenuMode = (mMenuMode + 1) % kDMMMenuPages; }

bool DMMComp::ApplyMaterial(const char* name)
{
    // The lookup runs before the object is checked, so the material's effects are prepared even
    // when there are no tets to receive it.
    Pixelux::Material* material = gpDMMManager ? gpDMMManager->CacheMaterialVFX(name) : nullptr;
    if (material == nullptr || mObject == nullptr)
        return false;
    // The null test ends the loop at once when the object returns no first tet; the function still
    // answers true then.
    for (Pixelux::Tet* tet = mObject->BeginTets(); tet && tet != mObject->EndTets(); ++tet)
        tet->SetMaterial(material);
    return true;
}

const char* DMMComp::GetMaterialName() const
{
    // The first tet speaks for the whole object, which matches what ApplyMaterial sets; tets given
    // other materials separately do not show here. Without an object, tets or a material, the
    // answer is a constant string and not null.
    const Pixelux::Tet* first = mObject && mObject->GetNumTets() > 0 ? mObject->BeginTets() : nullptr;
    const Pixelux::Material* material = first ? first->GetMaterial() : nullptr;
    return material ? material->GetName() : "";
}

void DMMComp::GetScale(float out[3]) const
{
    out[0] = mScale.x;
    out[1] = mScale.y;
    out[2] = mScale.z;
}

void DMMComp::OnAddedToWorld()
{
    mFlags &= ~kDMMRemovedFromWorld;
    // Only proxies that are not static ask for the rebuild; other components just have their
    // removed flag cleared.
    if (IsProxyKind() && !HasFlags(kDMMStaticProxy) && gpDMMManager)
        gpDMMManager->mStreamDirty = true;   // the streaming pass rebuilds the active proxies
}

void DMMComp::AddRenID(RenID ren)
{
    // Keeps the list free of duplicates, which is why RemoveRenID can stop at the first match.
    if (std::find(mRenIDs.begin(), mRenIDs.end(), ren) == mRenIDs.end())
        mRenIDs.push_back(ren);
}

void DMMComp::RemoveRenID(RenID ren)
{
    if (const auto found = std::find(mRenIDs.begin(), mRenIDs.end(), ren); found != mRenIDs.end())
        mRenIDs.erase(found);
}

void DMMComp::SetScale(float x, float y, float z)
{
    mScale.x = x, mScale.y = y, mScale.z = z;
}

void DMMComp::SetHandedOff(bool handedOff)
{
    mFlags = handedOff ? (mFlags | kDMMHandedOver) : (mFlags & ~kDMMHandedOver);
}

void DMMComp::WakeOnSetUp()
{
    // The kit object is woken only if it exists, but the flag below is set either way.
    if (mObject)
        mObject->ClearObjectState(Pixelux::kObjectAsleep);
    mFlags |= kDMMWokenAtSetUp;
}

// The kit's mass is kept even when it is not positive; only a positive one
// reaches the body.
void DMMComp::UseNodeMass()
{
    // The sum starts from zero on each call, so calling this again does not add the nodes twice;
    // without an object the mass stays 0.
    mKitMass = 0.0f;
    if (mObject)
        for (Pixelux::Node* n = mObject->BeginNodes(); n && n != mObject->EndNodes(); ++n)
            mKitMass += n->GetMass();
    // The negated test also catches a NaN sum. Returning here leaves both the body's mass and
    // mMassScale as they were.
    if (!(mKitMass > 0.0f))
        return;
    // A missing physics component, a missing body or a body of another class yields null from the
    // cast, and the mass is then not passed on. The scale is still reset to 1 below.
    if (auto* body = dynamic_cast<MorvekPhysicsEntity_Havok*>(mPhysicsComp ? mPhysicsComp->FirstBody() : nullptr))
        body->SetMass(mKitMass);
    mMassScale = 1.0f;
}

void DMMSetCollisionGroupOfRen(RenID ren, int group)
{
    // The id is validated before the lookup, and an id without a component is ignored.
    if (DMMComp* comp = RenIsValid(ren) ? GetDMMComp(ren) : nullptr)
        comp->SetCollisionGroup(group);
}

int DMMGetCollisionGroupOfRen(RenID ren)
{
    const DMMComp* comp = RenIsValid(ren) ? GetDMMComp(ren) : nullptr;
    // 0 also stands for an invalid id, a missing component or a missing kit object, so callers
    // cannot tell these from a real group 0.
    return comp && comp->mObject ? comp->mObject->GetGroupNumber() : 0;
}

} // namespace Morvek
