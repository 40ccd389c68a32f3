/*
 * Builds the kit materials of one scene from XML and finds them again by the CRC of their name.
 * Load locks the asset and runs the parser, which calls back for each element; the attributes are
 * gathered over fixed defaults, written to a kit material and joined by an info record stored as
 * its user data. The map only points at materials the scene holds, while the info records are
 * deleted here. Init must set the scene before Load, since elements are dropped without one, and
 * Clear forgets the scene, so loading again needs a new Init.
 */
#include "simulation/destruction/DMMMaterialMap.h"

#include "DMMScene.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/XMLParser.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"

#include <cfloat>
#include <cstdlib>
#include <cstring>
#include <string>

namespace Morvek {
namespace {

// Every material starts from these, not from the element before it.
struct DMMMaterialParams {
    float youngs = 1.0f;
    float poissons = 0.0f;
    float density = 1.0f;
    // An element without the attribute keeps this 0; the change to FLT_MAX is made only when a
    // value is read.
    float toughness = 0.0f;
    float youngsDamp = 0.0f;
    float raleighDamp = 0.0f;
    float yield = 0.0f;
    float maxYield = 0.0f;
    float creep = 0.0f;
    int minIter = 4;
    int maxIter = 15;
    int splitLimit = 1;
    // Read as a float but handed over as an int, so 2.9 in the file becomes 2.
    float groupSplitRatio = 2.0f;
    float wakeupRadius = 1.0f;
    float cd = 0.6f;
    float err = 0.001f;
    float youngsMax = 0.0f;
    float youngsStrain = 0.0f;
    float youngsMaxStrain = 0.0f;
    float youngsCreep = 0.0f;
    float toughnessMax = 0.0f;
    float toughnessStrain = 0.0f;
    float toughnessMaxStrain = 0.0f;
    float toughnessCreep = 0.0f;
};

// atof gives 0 for text it can't read, so a malformed toughness is treated like a written 0.
float ReadMaterialFloat(const char* text) { return float(std::atof(text)); }

// One attribute of a material element; unknown names are ignored and a
// name given twice keeps the last value.
void ReadMaterialAttribute(DMMMaterialParams& p, DMMMaterialInfo& info, const char* name, const char* value)
{
    struct FloatField {
        const char* name;
        float DMMMaterialParams::*field;
    };
    // Names are matched exactly, case included. A new float parameter needs a field above, a row
    // here and a Set call in ApplyMaterialParams.
    static constexpr FloatField kFloats[] = {
        {"youngs", &DMMMaterialParams::youngs},
        {"poissons", &DMMMaterialParams::poissons},
        {"density", &DMMMaterialParams::density},
        {"youngsDamp", &DMMMaterialParams::youngsDamp},
        {"raleighDamp", &DMMMaterialParams::raleighDamp},
        {"yield", &DMMMaterialParams::yield},
        {"maxYield", &DMMMaterialParams::maxYield},
        {"creep", &DMMMaterialParams::creep},
        {"groupSplitRatio", &DMMMaterialParams::groupSplitRatio},
        {"wakeupRadius", &DMMMaterialParams::wakeupRadius},
        {"cd", &DMMMaterialParams::cd},
        {"err", &DMMMaterialParams::err},
        {"youngsMax", &DMMMaterialParams::youngsMax},
        {"youngsStrain", &DMMMaterialParams::youngsStrain},
        {"youngsMaxStrain", &DMMMaterialParams::youngsMaxStrain},
        {"youngsCreep", &DMMMaterialParams::youngsCreep},
        {"toughnessMax", &DMMMaterialParams::toughnessMax},
        {"toughnessStrain", &DMMMaterialParams::toughnessStrain},
        {"toughnessMaxStrain", &DMMMaterialParams::toughnessMaxStrain},
        {"toughnessCreep", &DMMMaterialParams::toughnessCreep},
    };
    struct IntField {
        const char* name;
        int DMMMaterialParams::*field;
    };
    static constexpr IntField kInts[] = {
        {"minIter", &DMMMaterialParams::minIter},
        {"maxIter", &DMMMaterialParams::maxIter},
        {"splitLimit", &DMMMaterialParams::splitLimit},
    };
    for (const FloatField& f : kFloats)
        if (std::strcmp(name, f.name) == 0) {
            p.*f.field = ReadMaterialFloat(value);
            return;
        }
    for (const IntField& f : kInts)
        if (std::strcmp(name, f.name) == 0) {
            p.*f.field = std::atoi(value);
            return;
        }
    // Kept out of the float table because a zero is replaced here instead of being stored as read.
    if (std::strcmp(name, "toughness") == 0) {
        const float t = ReadMaterialFloat(value);
        p.toughness = t == 0.0f ? FLT_MAX : t;  // 0 means unbreakable
    } else if (std::strcmp(name, "fractureEffect") == 0) {
        info.mFractureEffect = NameCrc(value);
    } else if (std::strcmp(name, "fractureAreaEffect") == 0) {
        info.mFractureAreaEffect = NameCrc(value);
    } else if (std::strcmp(name, "fractureAreaDistance") == 0) {
        // Stored squared, so 3 becomes 9; the sign is lost, and -3 gives 9 too.
        const float d = ReadMaterialFloat(value);
        info.mFractureAreaDistanceSq = d * d;
    } else if (std::strcmp(name, "impactEffect") == 0) {
        info.mImpactEffect = NameCrc(value);
    } else if (std::strcmp(name, "soundMat") == 0) {
        info.mSoundMaterial = NameCrc(value);
    }
}

// Sets every parameter, also those the element left out, so a reused default material keeps no
// value from an earlier setup.
void ApplyMaterialParams(Pixelux::Material& m, const DMMMaterialParams& p)
{
    using namespace Pixelux;
    m.Set(kYoungsModulus, p.youngs);
    m.Set(kPoissonsRatio, p.poissons);
    m.Set(kDensity, p.density);
    m.Set(kToughness, p.toughness);
    m.Set(kYoungsModulusDamp, p.youngsDamp);
    m.Set(kRaleighDamp, p.raleighDamp);
    m.Set(kYield, p.yield);
    m.Set(kMaxYield, p.maxYield);
    m.Set(kCreep, p.creep);
    m.Set(kMinIterations, p.minIter);
    m.Set(kMaxIterations, p.maxIter);
    m.Set(kError, p.err);
    m.Set(kSplitLimit, p.splitLimit);
    m.Set(kGroupSplitRatio, int(p.groupSplitRatio));  // truncated toward zero
    m.Set(kWakeupRadius, p.wakeupRadius);
    m.Set(kDragCoefficient, p.cd);
    m.Set(kYoungsMax, p.youngsMax);
    m.Set(kYoungsStrain, p.youngsStrain);
    m.Set(kYoungsMaxStrain, p.youngsMaxStrain);
    m.Set(kYoungsCreep, p.youngsCreep);
    m.Set(kToughnessMax, p.toughnessMax);
    m.Set(kToughnessStrain, p.toughnessStrain);
    m.Set(kToughnessMaxStrain, p.toughnessMaxStrain);
    m.Set(kToughnessCreep, p.toughnessCreep);
}

} // namespace

DMMMaterialMap::~DMMMaterialMap() { Clear(); }

// Empties the lookup only. Materials and info records of a scene set before are freed by Clear,
// which has to run before the pointer is replaced.
void DMMMaterialMap::Init(Pixelux::Scene* scene)
{
    mMaterials.clear();
    mScene = scene;
}

// Can be called for several files in turn, each adding to the same map. When parsing fails it
// returns false, but the materials added up to that point stay.
bool DMMMaterialMap::Load(const char* path)
{
    if (!path)
        return false;
    const uint32_t key = AssetCatalog::AssetNameCrc(path, false);
    if (key == 0)
        return false;
    AssetCatalogItem* item = nullptr;
    void* data = nullptr;
    uint32_t size = 0;
    if (!AssetCatalog::LockAssetData(key, ASSET_TYPE_XML, &item, &data, &size))
        return false;
    // The lock succeeded even though there is no data, so the item still has to be unlocked.
    if (!data) {
        AssetCatalog::UnlockAsset(item);
        return false;
    }
    XML_Parser parser = nullptr;
    std::string error;  // "%s at line %d": shown nowhere, as the other readers of this kind
    const bool parsed = XMLParseDocument(parser, this, &DMMMaterialMap::StartElement, nullptr,
                                         static_cast<const char*>(data), size & 0xFFFFFF, &error);
    // The parser reads the locked data in place, so the unlock waits until it is done, and it
    // happens whether or not parsing succeeded.
    AssetCatalog::UnlockAsset(item);
    return parsed;
}

void DMMMaterialMap::StartElement(void* user, const char* name, const char** attributes)
{
    static_cast<DMMMaterialMap*>(user)->AddMaterial(name, attributes);
}

void DMMMaterialMap::AddMaterial(const char* name, const char** attributes)
{
    if (std::strcmp(name, "DMM_MATERIALS") == 0 || !mScene)
        return;
    // Names are compared by CRC alone, so two names with the same CRC would count as one.
    const uint32_t key = NameCrc(name);
    if (mMaterials.count(key))
        return;  // the first definition of a name wins, across both files too

    // The element named "default" sets up the scene's first material instead of creating one, and
    // is skipped if the scene has none.
    Pixelux::Material* material = nullptr;
    if (std::strcmp(name, "default") == 0)
        material = mScene->GetNumMaterials() ? *mScene->BeginMaterials() : nullptr;
    else
        material = mScene->CreateMaterial();
    if (!material)
        return;

    // Allocated after the last early return, so each record ends up on a material.
    auto* info = new DMMMaterialInfo;
    // The material's own name serves as its sound material unless a soundMat attribute replaces it
    // below.
    info->mSoundMaterial = key;
    DMMMaterialParams params;
    // Names and values alternate up to a null: density, 2, null makes one round.
    for (const char** a = attributes; a && a[0] && a[1]; a += 2)
        ReadMaterialAttribute(params, *info, a[0], a[1]);

    char bounded[kDMMMaterialNameMax + 1];
    // strncpy writes no terminator when the name fills the limit, so the last byte is set by hand.
    // The key comes from the full name, and a shortened one is still found.
    std::strncpy(bounded, name, kDMMMaterialNameMax);
    bounded[kDMMMaterialNameMax] = '\0';
    material->SetName(bounded);
    ApplyMaterialParams(*material, params);
    delete static_cast<DMMMaterialInfo*>(material->GetUserData());  // a reconfigured default keeps one record
    material->SetUserData(info);
    mMaterials.emplace(key, material);
}

Pixelux::Material* DMMMaterialMap::Find(const char* name) const { return FindByCrc(NameCrc(name)); }

Pixelux::Material* DMMMaterialMap::FindByCrc(uint32_t key) const
{
    const auto found = mMaterials.find(key);
    return found == mMaterials.end() ? nullptr : found->second;
}

// An unknown name leaves the scene's current default in place.
void DMMMaterialMap::SetDefault(const char* name)
{
    if (Pixelux::Material* material = Find(name); material && mScene)
        mScene->SetDefaultMaterial(material);
}

// Frees the info records before the materials, which hold the only pointers to them. It covers
// every material of the scene, so user data on any of them must be a DMMMaterialInfo or null. The
// destructor calls it too, so the scene has to outlive the map unless Clear ran earlier; a second
// call finds no scene and does nothing more.
void DMMMaterialMap::Clear()
{
    if (mScene) {
        for (Pixelux::Material* const* m = mScene->BeginMaterials(); m != mScene->EndMaterials(); ++m) {
            delete static_cast<DMMMaterialInfo*>((*m)->GetUserData());
            (*m)->SetUserData(nullptr);
        }
        if (mScene->GetNumMaterials())
            mScene->DeleteMaterials(mScene->BeginMaterials(), mScene->EndMaterials());
        mScene = nullptr;
    }
    mMaterials.clear();
}

} // namespace Morvek
