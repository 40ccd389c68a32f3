/*
 * Turns the XML text of a material file into a Material and keeps the tables that tie materials,
 * routines and shader items together. Loading reads the same bytes twice with one shared
 * ParseContext: the first parse counts properties, the second builds the material, its passes and
 * its routines. Finished pairs of draw and state routine are stored under the CRC of the
 * material's name; BindRoutineAssets later gives their draw routines shader items, and the Free
 * functions hand routines back to the pools. Materials whose constants must be matched again wait
 * in a fixed-size queue until WirePendingMaterials runs.
 */
#include "JovTech/System/MorvekRenderer/MatSys/MsMaterialRegistry.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/XMLParser.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/System/MorvekRenderer/MatSys/ShaderVariation.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <strings.h>

namespace Morvek {

namespace {

// Expat passes attributes as one array of alternating names and values that ends with a null,
// hence the step of two. The text returned belongs to the parser and is good only during the
// current handler call; null means the attribute is absent.
const char* Attribute(const XML_Char** attributes, const char* name)
{
    for (int i = 0; attributes != nullptr && attributes[i] != nullptr; i += 2)
        if (SameNameNoCase(attributes[i], name))
            return attributes[i + 1];
    return nullptr;
}

// The file names and the render-state names they stand for.
const char* const kStateNamePairs[][2] = {
    {"ALPHABLENDENABLE", "Alpha"},          {"SRCBLEND", "SrcBlend"},
    {"DESTBLEND", "DestBlend"},             {"BLENDOP", "BlendOp"},
    {"SEPARATEALPHABLENDENABLE", "SeparateAlphaBlend"},
    {"SRCBLENDALPHA", "SrcBlendAlpha"},     {"DESTBLENDALPHA", "DestBlendAlpha"},
    {"BLENDOPALPHA", "BlendOpAlpha"},       {"ALPHATESTENABLE", "AlphaTest"},
    {"ALPHAREF", "AlphaTestValue"},         {"ZWRITEENABLE", "ZWrite"},
    {"CULLMODE", "CullMode"},
};

// Names are matched with exact case. A name not listed here has no editing description and yields
// null, which BuildProperty accepts.
UiData* EnumUiData(const char* name)
{
    for (const char* n : {"SRCBLEND", "DESTBLEND", "SRCBLENDALPHA", "DESTBLENDALPHA", "SrcBlend", "DestBlend",
                          "SrcBlendAlpha", "DestBlendAlpha"})
        if (std::strcmp(name, n) == 0)
            return new BlendTypesData();
    if (std::strcmp(name, "BLENDOP") == 0 || std::strcmp(name, "BLENDOPALPHA") == 0)
        return new BlendOpsData();
    if (std::strcmp(name, "CULLMODE") == 0 || std::strcmp(name, "DRAWMODE") == 0)
        return new CullTypesData();
    if (std::strcmp(name, "ALPHAFUNC") == 0)
        return new CompareFuncTypesData();
    return nullptr;
}

// A missing attribute arrives as null, matches none of the names and so keeps the fallback, as
// does an unknown word.
uint32_t FilterValue(const char* text, uint32_t fallback)
{
    if (SameNameNoCase(text, "point"))
        return 1;
    if (SameNameNoCase(text, "linear"))
        return 2;
    if (SameNameNoCase(text, "none"))
        return 0;
    if (SameNameNoCase(text, "anisotropic"))
        return 3;
    return fallback;
}

// What the two parses of one material file share.
struct ParseContext {
    MaterialRegistry* registry = nullptr;
    Material* material = nullptr;
    // Null while the pass being read belongs to a technique for another platform; its routines are
    // then skipped.
    Pass* pass = nullptr;
    // The routine whose inputs are being read, null between routines. EndElement clears it.
    Routine* routine = nullptr;
    // Unlike routine, this and drawRoutine keep the last one made after its end tag, so
    // LoadMaterial can test them once parsing is over.
    StateRoutine* stateRoutine = nullptr;
    DrawRoutine* drawRoutine = nullptr;
    std::string platform;
    unsigned propertyCount = 0;
    std::vector<StateRoutine*> madeStates; // freed when the load fails
    std::vector<DrawRoutine*> madeDraws;
};

// Counts property elements wherever they stand, so the sum is an upper bound for the list that
// BuildElement reserves: several elements of one array end up in a single attribute.
void CountElement(void* user, const XML_Char* element, const XML_Char**)
{
    if (SameNameNoCase(element, "property"))
        ++static_cast<ParseContext*>(user)->propertyCount;
}

// Without this reset an input element that follows a closed routine would still be added to that
// routine. Both parses use this handler; during the first one routine is null anyway.
void EndElement(void* user, const XML_Char* element)
{
    if (SameNameNoCase(element, "routine"))
        static_cast<ParseContext*>(user)->routine = nullptr;
}

// Runs for every property built, not just textures. With no sampler attributes the settings stay
// at their defaults and nothing is attached, so a plain number never gets an override.
void ApplySamplerSettings(ParseContext& c, Mattrib* property, const XML_Char** attributes)
{
    SamplerOverride settings;
    if (SameNameNoCase(Attribute(attributes, "addressu"), "clamp"))
        settings.addressU = 3;
    if (SameNameNoCase(Attribute(attributes, "addressv"), "clamp"))
        settings.addressV = 3;
    settings.minFilter = FilterValue(Attribute(attributes, "minfilter"), settings.minFilter);
    settings.magFilter = FilterValue(Attribute(attributes, "magfilter"), settings.magFilter);
    settings.mipFilter = FilterValue(Attribute(attributes, "mipfilter"), settings.mipFilter);
    // Degamma is recorded twice: in the override for this one sampler, and as a flag on the whole
    // material.
    if (SameNameNoCase(Attribute(attributes, "degamma"), "true")) {
        settings.degamma = true;
        c.material->flags |= kMaterialDegamma;
    }
    // The attribute takes over the new record, and SetExtraData deletes any earlier one. That
    // matters for array elements, where BuildProperty can return the same attribute several times.
    if (!settings.IsDefault())
        property->SetExtraData(new SamplerOverride(settings));
}

// Accepts null because BuildProperty returns null for a value that equals the default. Only single
// ints are rewritten, in place, after the attribute has its name.
void TranslateIntProperty(Mattrib* property)
{
    if (property != nullptr && property->type == MATTRIB_INT && property->count == 1 && property->value != nullptr)
        MaterialRegistry::TranslateStateValue(property->name, *property->Value<int>());
}

// An input takes one of two forms. With name, type and constant it becomes an attribute in the
// routine's own list; with name and variable it becomes an entry in nameMap linking the shader
// input to a material property. If a constant is complete, the variable is not looked at.
void OnInput(ParseContext& c, const XML_Char** attributes)
{
    if (c.routine == nullptr)
        return;
    const char* name = Attribute(attributes, "name");
    const char* type = Attribute(attributes, "type");
    const char* constant = Attribute(attributes, "constant");
    const char* variable = Attribute(attributes, "variable");
    if (name != nullptr && type != nullptr && constant != nullptr) {
        // Strings never become attributes: the shader file's name goes to the draw routine and
        // other strings are dropped.
        if (SameNameNoCase(type, "string")) {
            if (SameNameNoCase(name, "ShaderFile") && c.drawRoutine != nullptr)
                c.drawRoutine->SetShaderFile(constant);
            return;
        }
        TranslateIntProperty(c.registry->BuildProperty(c.material, c.routine->constants, name, type, constant, nullptr));
        return;
    }
    if (name == nullptr || variable == nullptr)
        return;
    // The names are cut at their bracket, which needs writable copies since the parser's text is
    // const. Each copy holds at most 255 characters.
    char input[256], property[256];
    std::snprintf(input, sizeof input, "%s", name);
    std::snprintf(property, sizeof property, "%s", variable);
    if (char* bracket = std::strchr(input, '['))
        *bracket = '\0';
    if (char* bracket = std::strchr(property, '['))
        *bracket = '\0';
    // The property's name follows a ten-character prefix; a shorter value
    // names no property.
    if (std::strlen(property) <= 10)
        return;
    // For example, a variable of ten prefix characters followed by "Color[2]" has lost its "[2]"
    // by now, is 15 characters long, and maps the input to "Color".
    c.routine->nameMap.insert(input, property + 10);
}

// Start-tag handler of the second parse. Its branches rely on document order: a technique sets the
// platform for the passes after it, a pass opens the place for routines, and a routine opens the
// place for inputs.
void BuildElement(void* user, const XML_Char* element, const XML_Char** attributes)
{
    ParseContext& c = *static_cast<ParseContext*>(user);
    if (SameNameNoCase(element, "materialDefinition")) {
        if (c.material != nullptr)
            return; // one material per file: later definitions are ignored
        c.material = MaterialPools::Instance().AllocMaterial(false);
        c.material->registry = c.registry;
        c.material->properties.reserve(c.propertyCount);
        if (const char* name = Attribute(attributes, "name"))
            c.material->name.safeset(name);
        if (const char* definition = Attribute(attributes, "definition"))
            c.material->base = c.registry->FindBaseMaterial(definition);
        return;
    }
    // Elements that come before the materialDefinition have nothing to belong to and are ignored.
    if (c.material == nullptr)
        return;
    if (SameNameNoCase(element, "property")) {
        Mattrib* property =
            c.registry->BuildProperty(c.material, c.material->properties, Attribute(attributes, "name"),
                                      Attribute(attributes, "type"), Attribute(attributes, "default"),
                                      Attribute(attributes, "arraysize"));
        if (property == nullptr)
            return;
        ApplySamplerSettings(c, property, attributes);
        TranslateIntProperty(property);
    } else if (SameNameNoCase(element, "technique")) {
        const char* platform = Attribute(attributes, "platform");
        c.platform = platform != nullptr ? platform : "";
    } else if (SameNameNoCase(element, "pass")) {
        // Only passes of an "hlsl" technique are added to the material. For others pass becomes
        // null, and clearing routine keeps their inputs from reaching an earlier pass.
        c.pass = SameNameNoCase(c.platform.c_str(), "hlsl") ? Material::AddPass(c.material) : nullptr;
        c.routine = nullptr;
    } else if (SameNameNoCase(element, "routine")) {
        const char* name = Attribute(attributes, "name");
        if (c.pass == nullptr)
            return;
        // The first SetRenderState and the first Draw of a pass are used. A repeated or unknown
        // routine allocates nothing and leaves routine null after the previous end tag, so its
        // inputs are dropped too.
        if (SameNameNoCase(name, "SetRenderState") && c.pass->stateRoutine == nullptr) {
            c.stateRoutine = RoutinePools::Instance().AllocStateRoutine();
            // Noted separately because freeing the material does not free its routines; a failed
            // load walks this list.
            c.madeStates.push_back(c.stateRoutine);
            c.pass->stateRoutine = c.stateRoutine;
            c.routine = c.stateRoutine;
        } else if (SameNameNoCase(name, "Draw") && c.pass->drawRoutine == nullptr) {
            c.drawRoutine = RoutinePools::Instance().AllocDrawRoutine();
            c.madeDraws.push_back(c.drawRoutine);
            c.pass->drawRoutine = c.drawRoutine;
            c.routine = c.drawRoutine;
        }
    } else if (SameNameNoCase(element, "input")) {
        OnInput(c, attributes);
    }
}

// Runs one complete parse with the given start handler. Error is written only on failure, so a
// caller may read it only when this returns false.
bool Parse(ParseContext& c, const void* bytes, size_t length, XML_StartElementHandler start, std::string* error)
{
    XML_Parser parser = XMLParserCreate();
    if (parser == nullptr) {
        *error = "no parser";
        return false;
    }
    XML_SetUserData(parser, &c);
    XML_SetElementHandler(parser, start, EndElement);
    // The final 1 tells Expat that this is the whole document, so text that ends inside an open
    // element counts as an error.
    const bool ok = XML_Parse(parser, static_cast<const char*>(bytes), int(length), 1) == XML_STATUS_OK;
    if (!ok) {
        char text[160];
        // The error code and line number live in the parser, so the message has to be formatted
        // before the parser is freed.
        std::snprintf(text, sizeof text, "%s at line %lu", XML_ErrorString(XML_GetErrorCode(parser)),
                      static_cast<unsigned long>(XML_GetCurrentLineNumber(parser)));
        *error = text;
    }
    XML_ParserFree(parser);
    return ok;
}

// Redirects a property to a value that the renderer keeps elsewhere, so later changes to that
// value show through the attribute without being copied. A material without the property, or with
// another type under that name, is left alone and null is returned.
template <class T>
T* LiveValueOf(Material* material, const char* name, int32_t type, T* target)
{
    const Mattrib* found = Material::FindMattribByName(material, name);
    if (found == nullptr || found->type != type)
        return nullptr;
    Mattrib* live = material->AddProperty<T>(name, type, T{}, false, 1, false, true);
    if (live == nullptr || live->type != type)
        return nullptr;
    live->value = target;
    // The attribute now points at different storage, so the material is queued to be wired.
    material->QueueWire();
    return target;
}

// Derives draw flags and live values from the finished properties, so it must run after the second
// parse and needs material->registry to be set.
void ApplyPropertyRules(Material* material)
{
    const Mattrib* alphaAttr = Material::FindMattribByName(material, "Alpha");
    const bool alpha = alphaAttr != nullptr && alphaAttr->type == MATTRIB_BOOL && alphaAttr->value != nullptr &&
                       *alphaAttr->Value<bool>();
    // Reads just the first byte of the value and does not check the type. A missing attribute or
    // value counts as false.
    auto firstByte = [material](const char* name) {
        const Mattrib* a = Material::FindMattribByName(material, name);
        return a != nullptr && a->value != nullptr && *static_cast<const uint8_t*>(a->value) != 0;
    };
    const bool refractive = firstByte("DrawListRefractive");
    const bool decal = firstByte("DrawListDecal");
    const bool multipass = firstByte("MultipassAlpha");
    const Mattrib* bias = Material::FindMattribByName(material, "AlphaSortBias");
    material->alphaSortBias = bias != nullptr && bias->type == MATTRIB_FLOAT && bias->value != nullptr ? *bias->Value<float>() : 0.0f;
    // A blended material does not write depth: an existing ZWrite attribute is set to false, but
    // none is added when the material has none.
    if (alpha) {
        Mattrib* zwrite = Material::FindMattribByName(material, "ZWrite");
        if (zwrite != nullptr && zwrite->type == MATTRIB_BOOL && zwrite->value != nullptr)
            *zwrite->Value<bool>() = false;
        material->flags |= kMaterialAlpha;
    }
    // Refractive wins over decal, so a material that asks for both gets only the refractive flag
    // here.
    if (refractive)
        material->flags |= kMaterialRefractive;
    else if (decal)
        material->flags |= kMaterialDecal;
    if (multipass)
        material->flags |= kMaterialMultipassAlpha;

    MaterialRegistry& r = *material->registry;
    LiveValueOf<AssetCatalogItem*>(material, "AlphaDepthTex", MATTRIB_TEXTURE, r.depthTextureSlot);
    LiveValueOf<float>(material, "ScreenSizeX", MATTRIB_FLOAT, r.screenWidth);
    LiveValueOf<float>(material, "ScreenSizeY", MATTRIB_FLOAT, r.screenHeight);
    LiveValueOf<float>(material, "SkyboxAutoDofDepth", MATTRIB_FLOAT, r.skyboxAutoDofDepth);
}

} // namespace

// Null equals nothing, not even another null, which lets callers pass the result of Attribute
// directly without checking it.
bool SameNameNoCase(const char* a, const char* b) { return a != nullptr && b != nullptr && strcasecmp(a, b) == 0; }

MaterialRegistry::MaterialRegistry()
{
    for (const char* folder : {"Shared/Materials/", "Shared/Materials/Shaders/", "Shared/Materials/Shaders/CoreLib/",
                               "Shared/ShaderCoded/", "Shared/ShaderNetworks/"}) {
        searchFolders.emplace_back();
        searchFolders.back().safeset(folder);
    }
}

MaterialRegistry::~MaterialRegistry() = default;

MaterialRegistry& MaterialRegistry::Instance()
{
    static MaterialRegistry registry;
    return registry;
}

// Formats the message once for both uses: mLastMessage keeps the bare text, replacing the previous
// message, and stderr gets it with a prefix. Text beyond 511 characters is cut off.
void MaterialRegistry::Report(const char* format, ...)
{
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    mLastMessage = text;
    std::fprintf(stderr, "material: %s\n", text);
}

// Returns null after a report when there is no data, the XML is malformed or no materialDefinition
// is found. The mutex is held through both parses and the property rules.
Material* MaterialRegistry::LoadMaterial(const void* bytes, size_t length)
{
    if (bytes == nullptr) {
        Report("no material file data");
        return nullptr;
    }
    std::lock_guard<std::mutex> hold(mLoadMutex);
    ParseContext c;
    c.registry = this;
    std::string error;
    // The first parse creates no objects, so a file that fails here needs no clean-up.
    if (!Parse(c, bytes, length, CountElement, &error)) {
        Report("material file cannot be read: %s", error.c_str());
        return nullptr;
    }
    if (!Parse(c, bytes, length, BuildElement, &error)) {
        Report("material file \"%s\" cannot be read: %s", c.material ? c.material->name.c_str() : "", error.c_str());
        // Nothing of a failed load is kept: a pass that took new routines
        // leaves them to the pool with the material.
        MaterialPools::Instance().FreeMaterial(c.material);
        for (StateRoutine* s : c.madeStates)
            RoutinePools::Instance().FreeStateRoutine(s);
        for (DrawRoutine* d : c.madeDraws) {
            // A map entry that still named this routine would let ShaderItemRoutine return a freed
            // slot, so the entries go before the routine does.
            for (auto it = mShaderItemRoutines.begin(); it != mShaderItemRoutines.end();)
                it = it->second == d ? mShaderItemRoutines.erase(it) : std::next(it);
            RoutinePools::Instance().FreeDrawRoutine(d);
        }
        return nullptr;
    }
    if (c.material == nullptr) {
        Report("material file holds no materialDefinition");
        return nullptr;
    }
    // The set takes the routines of the last pass read, so one of the two can be null if only an
    // earlier pass had it.
    if (c.stateRoutine != nullptr && c.drawRoutine != nullptr && c.pass != nullptr)
        StoreRoutineSet(NameCrc(c.material->name.c_str()), c.pass->drawRoutine, c.pass->stateRoutine);
    Material::EnsurePass(c.material);
    ApplyPropertyRules(c.material);
    return c.material;
}

AssetCatalogItem* MaterialRegistry::FindMaterial(const char* name) const
{
    return name == nullptr ? nullptr : AssetCatalog::FindAsset(NameCrc(name), kMaterialAssetType, false);
}

// Lets a file name its base with or without the extension: "Metal" is tried first, then
// "Metal.material".
AssetCatalogItem* MaterialRegistry::FindBaseMaterial(const char* name) const
{
    if (AssetCatalogItem* item = FindMaterial(name))
        return item;
    std::string withExtension = std::string(name) + ".material";
    AssetCatalogItem* item = FindMaterial(withExtension.c_str());
    // The lock lives for this one statement; the caller gets the item without a lock held.
    if (item != nullptr)
        ItemLock load(item);
    return item;
}

AssetCatalogItem* MaterialRegistry::CreateOverrideMaterial(AssetCatalogItem* baseItem, const char* name)
{
    // Stays locked until the derived material has been made, because the lock ends only when the
    // function returns.
    ItemLock base(baseItem);
    if (base.data() == nullptr)
        return nullptr;
    return CreateDerivedMaterial(baseItem, name, true);
}

AssetCatalogItem* MaterialRegistry::CreateOverrideMaterial(const char* baseName, const char* name)
{
    return CreateOverrideMaterial(NameCrc(baseName), name);
}

AssetCatalogItem* MaterialRegistry::CreateOverrideMaterial(uint32_t baseCrc, const char* name)
{
    return CreateOverrideMaterial(AssetCatalog::FindAsset(baseCrc, kMaterialAssetType, false), name);
}

// Makes an attribute from text and appends it to the list. Null means a missing name or type, an
// unknown type, or a bool or int that equals the default render state. An element of a vector
// array may return an attribute that was already in the list.
Mattrib* MaterialRegistry::BuildProperty(Material* material, std::vector<Mattrib*>& list, const char* name,
                                         const char* type, const char* text, const char* arraySizeText)
{
    if (name == nullptr || type == nullptr)
        return nullptr;
    (void)material;
    Mattrib::MattribPool& pool = Mattrib::MattribPool::Instance();
    const int count = arraySizeText != nullptr ? std::atoi(arraySizeText) : 0;
    Mattrib* made = nullptr;
    if (SameNameNoCase(type, "bool")) {
        // Only "true" in any case or exactly "1" is true; "yes", "2" or missing text is false.
        const bool value = SameNameNoCase(text, "true") || (text != nullptr && std::strcmp(text, "1") == 0);
        if (!DiffersFromDefaultMattribs(name, MATTRIB_BOOL, &value))
            return nullptr;
        made = pool.AllocMattrib<bool>(MATTRIB_BOOL, name, &value, 1, nullptr, true);
    } else if (SameNameNoCase(type, "int") || SameNameNoCase(type, "enum")) {
        const int value = std::atoi(text != nullptr ? text : "0");
        if (!DiffersFromDefaultMattribs(name, MATTRIB_INT, &value))
            return nullptr;
        // The description is created after the default check, so a dropped property allocates
        // none.
        UiData* ui = nullptr;
        if (SameNameNoCase(type, "enum")) {
            ui = EnumUiData(name);
            // Selected keeps the file's number, while TranslateIntProperty later rewrites the
            // stored value. For BLENDOP 4, selected stays 4 and the value becomes 3. A null
            // description simply fails the cast.
            if (auto* e = dynamic_cast<EnumData*>(ui))
                e->selected = value;
        }
        made = pool.AllocMattrib<int>(MATTRIB_INT, name, &value, 1, ui, true);
    } else if (SameNameNoCase(type, "float")) {
        const float value = float(std::atof(text != nullptr ? text : "0"));
        made = pool.AllocMattrib<float>(MATTRIB_FLOAT, name, &value, 1, nullptr, true);
    } else if (SameNameNoCase(type, "xyz") || SameNameNoCase(type, "rgba")) {
        // Missing numbers keep these defaults: "0.5 0.25" gives (0.5, 0.25, 0, 1). Numbers after
        // the fourth are ignored.
        VintraMath::Vec4 v(0, 0, 0, 1);
        char numbers[256];
        std::snprintf(numbers, sizeof numbers, "%s", text != nullptr ? text : "");
        float* out = &v.x;
        int filled = 0;
        for (char* save = nullptr, *word = strtok_r(numbers, " ", &save); word != nullptr && filled < 4;
             word = strtok_r(nullptr, " ", &save))
            out[filled++] = float(std::atof(word));
        // "Lights[2]" splits into the array name "Lights" and index 2. An unreadable index stays
        // -1, so the array is still found or made but no element is stored.
        char baseName[256];
        std::snprintf(baseName, sizeof baseName, "%s", name);
        char* bracket = std::strchr(baseName, '[');
        int index = -1;
        if (bracket != nullptr) {
            if (std::sscanf(bracket, "[%d]", &index) != 1)
                index = -1;
            *bracket = '\0';
        }
        if (bracket == nullptr) {
            made = pool.AllocMattrib<VintraMath::Vec4>(MATTRIB_VEC4, baseName, &v, 1, nullptr, true);
        } else {
            Mattrib* array = nullptr;
            for (Mattrib* a : list)
                if (SameNameNoCase(a->name, baseName))
                    array = a;
            if (array == nullptr) {
                // The first element seen creates the whole array, so its arraysize decides the
                // count and later ones are not used. With 4, "Lights[2]" fills the third vector
                // and "Lights[4]" changes nothing.
                array = pool.AllocMattrib<VintraMath::Vec4>(MATTRIB_VEC4_ARRAY, baseName, nullptr,
                                                            unsigned(count < 0 ? 0 : count), nullptr, true);
                list.push_back(array);
            }
            // An element is stored only inside an array of vectors and within its count.
            if (array->type == MATTRIB_VEC4_ARRAY && array->value != nullptr && index >= 0 && index < array->count)
                array->Value<VintraMath::Vec4>()[index] = v;
            // Returns here because the array is already in the list; the shared push at the end
            // would add it twice.
            return array;
        }
    } else if (SameNameNoCase(type, "matrix")) {
        // Sixteen numbers, row by row; missing ones keep the identity's.
        VintraMath::Mat44 m;
        char numbers[512];
        std::snprintf(numbers, sizeof numbers, "%s", text != nullptr ? text : "");
        // Filled gives both indices: the seventh number has filled 6 and lands in row 1, column 2.
        int filled = 0;
        for (char* save = nullptr, *word = strtok_r(numbers, " ", &save); word != nullptr && filled < 16;
             word = strtok_r(nullptr, " ", &save), ++filled)
            m.m[filled / 4][filled % 4] = float(std::atof(word));
        made = pool.AllocMattrib<VintraMath::Mat44>(MATTRIB_MAT44, name, &m, 1, nullptr, true);
    } else if (SameNameNoCase(type, "texture")) {
        // A texture without a default looks up the asset named "[NoTextureSet]". The attribute is
        // made whatever the lookup returns.
        AssetCatalogItem* item =
            AssetCatalog::FindAsset(NameCrc(text != nullptr ? text : "[NoTextureSet]"), kTextureAssetType, false);
        made = pool.AllocMattrib<AssetCatalogItem*>(MATTRIB_TEXTURE, name, &item, 1, nullptr, true);
    } else {
        return nullptr;
    }
    list.push_back(made);
    return made;
}

// Maps "ZWrite" to "ZWRITEENABLE", with exact case. A name outside the table comes back as the
// caller's own pointer, so the result may live only as long as the argument.
const char* MaterialRegistry::TranslateToStateName(const char* name)
{
    for (const auto& pair : kStateNamePairs)
        if (name != nullptr && std::strcmp(name, pair[1]) == 0)
            return pair[0];
    return name;
}

const char* MaterialRegistry::TranslateToProperName(const char* name)
{
    for (const auto& pair : kStateNamePairs)
        if (name != nullptr && std::strcmp(name, pair[0]) == 0)
            return pair[1];
    return name;
}

// Must run once per value, since a second run can change it again: BLENDOP 4 becomes 3, and 3
// would then become 5.
void MaterialRegistry::TranslateStateValue(const char* name, int& value)
{
    if (name == nullptr)
        return;
    auto isAny = [name](std::initializer_list<const char*> names) {
        for (const char* n : names)
            if (SameNameNoCase(name, n))
                return true;
        return false;
    };
    if (isAny({"SRCBLEND", "DESTBLEND", "SRCBLENDALPHA", "DESTBLENDALPHA"}))
        return; // the blend names' positions are the Direct3D values
    if (isAny({"BLENDOP", "BLENDOPALPHA"})) {
        static const int kOps[8] = {1, 2, 4, 5, 3, 1, 1, 3};
        // Numbers outside 0 to 7 have no table entry and stay as they are.
        if (value >= 0 && value < 8)
            value = kOps[value];
    } else if (isAny({"CULLMODE", "DRAWMODE"})) {
        // Anything outside 1 to 3 falls back to 2, so 0 becomes 2.
        if (value < 1 || value > 3)
            value = 2;
    } else if (isAny({"ALPHAFUNC"})) {
        if (value == 0)
            value = 1;
    }
}

// False means the property can be left out because a default entry already holds this value.
// Entries match under the given name or its proper name, so "ZWRITEENABLE" also finds "ZWrite". A
// name without an entry always differs.
template <class T>
bool DiffersFromDefaultMattribs(const char* name, int32_t type, const T* value)
{
    const char* proper = MaterialRegistry::TranslateToProperName(name);
    for (const DynamicRenderStateProperty& entry : MaterialRegistry::Instance().defaultRenderStates) {
        if (entry.stateName == nullptr || (std::strcmp(entry.stateName, name) != 0 && std::strcmp(entry.stateName, proper) != 0))
            continue;
        if (type == MATTRIB_BOOL && entry.boolValue != nullptr && int(*entry.boolValue) == int(*value))
            return false;
        if (type == MATTRIB_INT && entry.intValue != nullptr) {
            // A copy is translated, so the table's own value is not changed by the comparison.
            int d = *entry.intValue;
            MaterialRegistry::TranslateStateValue(entry.stateName, d);
            if (d == int(*value))
                return false;
        }
    }
    return true;
}

// The template's body is in this source file, so code elsewhere can link only against the types
// listed here; a further type needs its own line.
template bool DiffersFromDefaultMattribs<bool>(const char*, int32_t, const bool*);
template bool DiffersFromDefaultMattribs<int>(const char*, int32_t, const int*);

// Each CRC holds one set: storing again under the same material name replaces the pair.
void MaterialRegistry::StoreRoutineSet(uint32_t materialCrc, DrawRoutine* draw, StateRoutine* state)
{
    mRoutineSets[materialCrc] = RoutineSet{draw, state};
}

// The result points into the table, so use it only until the sets next change.
const RoutineSet* MaterialRegistry::FindRoutineSet(uint32_t materialCrc) const
{
    const auto it = mRoutineSets.find(materialCrc);
    return it == mRoutineSets.end() ? nullptr : &it->second;
}

void MaterialRegistry::SetShaderItemRoutine(AssetCatalogItem* item, DrawRoutine* routine)
{
    if (item != nullptr)
        mShaderItemRoutines[item] = routine;
}

DrawRoutine* MaterialRegistry::ShaderItemRoutine(const AssetCatalogItem* item) const
{
    const auto it = mShaderItemRoutines.find(item);
    return it == mShaderItemRoutines.end() ? nullptr : it->second;
}

// Sets that already have an item are skipped and those whose shader is not found stay unbound, so
// this can be called again as more assets arrive. If two routines share an item, the map keeps the
// one bound last.
void MaterialRegistry::BindRoutineAssets()
{
    for (auto& [crc, set] : mRoutineSets) {
        (void)crc;
        if (set.draw == nullptr || set.draw->shaderItem != nullptr)
            continue;
        if (AssetCatalogItem* item = AssetCatalog::FindAsset(set.draw->shaderNameCrc, ShaderVariationAssetType(), false)) {
            set.draw->shaderItem = item;
            SetShaderItemRoutine(item, set.draw);
        }
    }
}

// Frees the sets whose shader item is no longer the one the catalog has under that CRC. Sets not
// bound yet are kept.
void MaterialRegistry::FreeRoutines()
{
    bool removed = true;
    while (removed) {
        removed = false;
        for (auto it = mRoutineSets.begin(); it != mRoutineSets.end(); ++it) {
            DrawRoutine* draw = it->second.draw;
            // The pack's item may have gone with its pack: compare, never read
            // it. Routines of global materials stay: their materials outlive worlds.
            if (draw == nullptr || draw->shaderItem == nullptr || draw->global ||
                AssetCatalog::FindItem(draw->shaderNameCrc, ShaderVariationAssetType()) == draw->shaderItem)
                continue;
            // The old pointer is the map key, so the entry must be erased before the pointer is
            // cleared.
            mShaderItemRoutines.erase(draw->shaderItem);
            draw->shaderItem = nullptr;
            RoutinePools::Instance().FreeDrawRoutine(draw);
            RoutinePools::Instance().FreeStateRoutine(it->second.state);
            mRoutineSets.erase(it);
            removed = true;
            // Erasing ended the iterator's validity, so the search starts again from the beginning
            // until a full round removes nothing.
            break;
        }
    }
    ClearWiringQueue();
}

// Frees the routines of every stored set, including global and unbound ones that FreeRoutines
// keeps.
void MaterialRegistry::FreeAllRoutines()
{
    // A set may share a routine with another: each goes back once.
    std::set<DrawRoutine*> draws;
    std::set<StateRoutine*> states;
    for (const auto& [crc, set] : mRoutineSets) {
        (void)crc;
        if (set.draw != nullptr)
            draws.insert(set.draw);
        if (set.state != nullptr)
            states.insert(set.state);
    }
    // Both tables are emptied before the routines are freed, so no lookup can return one that is
    // gone.
    mRoutineSets.clear();
    mShaderItemRoutines.clear();
    for (DrawRoutine* draw : draws)
        RoutinePools::Instance().FreeDrawRoutine(draw);
    for (StateRoutine* state : states)
        RoutinePools::Instance().FreeStateRoutine(state);
    ClearWiringQueue();
}

// Only marks the materials whose first pass draws with this item; RequeueFlaggedMaterials puts
// them in the queue. Items without material data are passed over.
void MaterialRegistry::MarkShaderReloaded(AssetCatalogItem* shaderItem)
{
    uint32_t cursor = 0;
    while (AssetCatalogItem* item = AssetCatalog::NextItemOfType(&cursor, kMaterialAssetType)) {
        auto* material = static_cast<Material*>(item->mData);
        if (material == nullptr || material->passes == nullptr || material->passes->drawRoutine == nullptr ||
            material->passes->drawRoutine->shaderItem != shaderItem)
            continue;
        material->flags |= kMaterialRewire;
        material->passes->bound = false;
    }
}

void MaterialRegistry::RequeueFlaggedMaterials()
{
    uint32_t cursor = 0;
    while (AssetCatalogItem* item = AssetCatalog::NextItemOfType(&cursor, kMaterialAssetType)) {
        auto* material = static_cast<Material*>(item->mData);
        if (material != nullptr && (material->flags & kMaterialRewire))
            material->QueueWire();
    }
}

// False covers a null material, a full queue and a material already waiting, so it does not by
// itself mean the material will go unwired. The queue holds plain pointers: a material must stay
// alive until it is wired or the queue is cleared.
bool MaterialRegistry::Queue(Material* material)
{
    if (material == nullptr || mQueueCount >= kWireQueueSize)
        return false;
    for (uint32_t i = 0; i < mQueueCount; ++i)
        if (mQueue[i] == material)
            return false;
    mQueue[mQueueCount++] = material;
    return true;
}

void MaterialRegistry::WirePendingMaterials()
{
    // Entries stay in place and the count is read on each round, so a material queued by a Wire
    // call is handled in this same run, while one already listed is refused as a duplicate.
    for (uint32_t i = 0; i < mQueueCount; ++i)
        mQueue[i]->Wire();
    mQueueCount = 0;
}

// Only forgets the records: unlike FreeAllRoutines, it returns no routine to a pool. The search
// folders and default render states are kept.
void MaterialRegistry::Reset()
{
    mRoutineSets.clear();
    mShaderItemRoutines.clear();
    defaultMaterial = nullptr;
    mQueueCount = 0;
    mLastMessage.clear();
}

void MaterialRegistry::ClearWiringQueue()
{
    mQueueCount = 0;
}

} // namespace Morvek
