// Wiring: a material's first pass gets its render-state entries from the
// state routine and its shader-bound attribute lists from the draw routine,
// each attribute carrying the register or sampler it feeds.
#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/System/MorvekRenderer/MatSys/Material.h"
#include "JovTech/System/MorvekRenderer/Device/GfxState.h"
#include "JovTech/System/MorvekRenderer/MatSys/MsMaterialRegistry.h"
#include "JovTech/System/MorvekRenderer/MatSys/ShaderVariation.h"
#include "JovTech/System/MorvekRenderer/MatSys/MaterialWiring.h"

#include <cstring>
#include <type_traits>

namespace Morvek {

namespace {

// Render states first; the value names after them share the table.
const RenderStateName kRenderStateNames[] = {
    {"ALPHATESTENABLE", 15}, {"ALPHAREF", 24}, {"ALPHAFUNC", 25}, {"ZWRITEENABLE", 14}, {"CULLMODE", 22},
    {"ZENABLE", 7}, {"DEPTHBIAS", 195}, {"ALPHABLENDENABLE", 27}, {"SRCBLEND", 19}, {"DESTBLEND", 20},
    {"BLENDOP", 171}, {"SEPARATEALPHABLENDENABLE", 206}, {"SRCBLENDALPHA", 207}, {"DESTBLENDALPHA", 208},
    {"BLENDOPALPHA", 209}, {"ZERO", 1}, {"ONE", 2}, {"SRCCOLOR", 3}, {"INVSRCCOLOR", 4}, {"SRCALPHA", 5},
    {"INVSRCALPHA", 6}, {"DESTALPHA", 7}, {"INVDESTALPHA", 8}, {"DESTCOLOR", 9}, {"INVDESTCOLOR", 10},
    {"SRCALPHASAT", 11}, {"CONSTANTCOLOR", 14}, {"INVCONSTANTCOLOR", 15}, {"CONSTANTALPHA", 2},
    {"INVCONSTANTALPHA", 2}, {"ADD", 1}, {"SUBTRACT", 2}, {"MIN", 4}, {"MAX", 5}, {"REVSUBTRACT", 3},
    {"SIGNEDADD", 1}, {"SIGNEDREVADD", 1}, {"SIGNEDREVSUBTRACT", 3}, {"ADDRESSU", 1}, {"ADDRESSV", 2},
    {"ADDRESSW", 3}, {"BORDERCOLOR", 4}, {"MAGFILTER", 5}, {"MINFILTER", 6}, {"MIPFILTER", 7},
    {"MIPMAPLODBIAS", 8}, {"MAXMIPLEVEL", 9}, {"MAXANISOTROPY", 10}, {"WRAP", 1}, {"MIRROR", 2},
    {"CLAMPTOEDGE", 3}, {"BORDER", 4}, {"CLAMPLEGACY", 3}, {"MIRRORONCECLAMPTOEDGE", 5}, {"MIRRORONCEBORDER", 5},
    {"MIRRORONCECLAMPLEGACY", 5},
};

// Without a graphics state, trimming counts as on.
bool StateTrimming()
{
    return GetGfxState() == nullptr || GetGfxState()->stateTrimming;
}

// True when the material's flags already give the state its value, so that
// the entry need not be stored.
bool Implied(const Material& m, const char* state, const Mattrib& a)
{
    // A per-instance value may change after wiring, so its entry is kept even if the present value
    // matches the implied one.
    if (!StateTrimming() || a.IsPerInstance())
        return false;
    // BindState lets only int and bool attributes get this far, so whatever is not an int can be
    // read as a bool.
    const int value = a.type == MATTRIB_INT ? *a.Value<int>() : int(*a.Value<bool>());
    const bool alpha = (m.flags & kMaterialAlpha) != 0;
    const bool alphaTest = (m.flags & kMaterialAlphaTest) != 0;
    // Refractive materials skip both blend rules, so their blend entries are stored whatever the
    // alpha flag says.
    if (!(m.flags & kMaterialRefractive)) {
        // The alpha flag stands for blending with SRCALPHA (5) and INVSRCALPHA (6). SRCBLEND 5 is
        // dropped here, while SRCBLEND 2 differs from it and is stored.
        if (alpha && (SameNameNoCase(state, "ALPHABLENDENABLE") || (SameNameNoCase(state, "SRCBLEND") && value == 5) ||
                      (SameNameNoCase(state, "DESTBLEND") && value == 6)))
            return true;
        // With blending off the factors have no effect, so these three go whatever their values
        // are.
        if (!alpha && (SameNameNoCase(state, "ALPHABLENDENABLE") || SameNameNoCase(state, "SRCBLEND") || SameNameNoCase(state, "DESTBLEND")))
            return true;
    }
    // ALPHATESTENABLE is not listed here, so its entry is stored when the alpha test is on.
    if (alphaTest && ((SameNameNoCase(state, "ALPHAREF") && value == 0) || (SameNameNoCase(state, "ALPHAFUNC") && value == 7)))
        return true;
    if (!alphaTest && (SameNameNoCase(state, "ALPHAREF") || SameNameNoCase(state, "ALPHATESTENABLE") || SameNameNoCase(state, "ALPHAFUNC")))
        return true;
    // These hold for every material, whatever its flags. ZWRITEENABLE is dropped only as a true
    // bool; an int of 1 is still stored.
    return (SameNameNoCase(state, "CULLMODE") && value == 2) || (SameNameNoCase(state, "BLENDOP") && value == 1) ||
           (SameNameNoCase(state, "ZWRITEENABLE") && a.type == MATTRIB_BOOL && value != 0);
}

// States bound so far in one binding, stored or trimmed: the first attribute
// for a state wins even when its entry was implied, so that a routine
// constant is never overridden by a mapped property of the same state.
using BoundStates = std::vector<uint32_t>;

// Adds at most one entry to the pass for the state the attribute drives. Arrays, valueless
// attributes, names outside the table and types other than bool and int are passed over. It also
// updates the material's alpha flags, which later calls in the same binding depend on.
void BindState(Material* material, Pass* pass, Mattrib* a, BoundStates& bound)
{
    if (a == nullptr || a->value == nullptr || a->count != 1)
        return;
    const char* state = MaterialRegistry::TranslateToStateName(a->name);
    const RenderStateName* row = FindRenderState(state);
    if (row == nullptr)
        return;
    // Compared by number and not by name, so two property names that translate to one state count
    // as the same.
    for (const uint32_t number : bound)
        if (number == row->number)
            return;
    DynamicRenderStateProperty entry;
    entry.stateName = row->name;
    entry.state = row->number;
    if (a->type == MATTRIB_BOOL) {
        // The entry keeps the address of the value, not a copy, so writes made after wiring are
        // seen at draw time.
        entry.boolValue = a->Value<bool>();
        const bool on = *entry.boolValue;
        // The flag has to change before Implied runs, and it affects the attributes that follow.
        // With trimming on and no refraction, ALPHABLENDENABLE true sets the alpha flag and is
        // itself dropped; a later SRCBLEND of 5 is then dropped too.
        if (row->number == 27)
            material->flags = on ? material->flags | kMaterialAlpha : material->flags & ~kMaterialAlpha;
        else if (row->number == 15)
            material->flags = on ? material->flags | kMaterialAlphaTest : material->flags & ~kMaterialAlphaTest;
    } else if (a->type == MATTRIB_INT) {
        entry.intValue = a->Value<int>();
        // The correction is written into the attribute itself, so everyone who reads the property
        // sees it: a cull mode of 0 or 7 becomes 2.
        if (row->number == 22 && (*entry.intValue < 1 || *entry.intValue > 3))
            *entry.intValue = 2;
        // A zero blend factor leaves before the state is recorded as bound, so a later attribute
        // can still supply it.
        if ((row->number == 19 || row->number == 20) && *entry.intValue == 0)
            return;
    } else {
        return;
    }
    bound.push_back(row->number);
    if (!Implied(*material, row->name, *a))
        pass->renderStates.push_back(entry);
}

bool HasName(const std::vector<Mattrib*>& list, const char* name)
{
    for (const Mattrib* a : list)
        if (SameNameNoCase(a->name, name))
            return true;
    return false;
}

} // namespace

const RenderStateName* FindRenderState(const char* name)
{
    for (const RenderStateName& row : kRenderStateNames)
        if (SameNameNoCase(row.name, name))
            return &row;
    return nullptr;
}

// No row of the table has the number 0, so 0 can stand for a name that was not found.
uint32_t RenderStateNumber(const char* name)
{
    const RenderStateName* row = FindRenderState(name);
    return row != nullptr ? row->number : 0;
}

// Called once for each variation of a stage with the same passList, so the list grows into the
// union of what the variations use. The first variation that names an attribute fixes its
// register.
template <class Variation>
void SetMattribConstantIndices(DrawRoutine*, const Variation* variation, std::vector<Mattrib*>& passList,
                               const std::vector<Mattrib*>& attributes)
{
    constexpr bool vertex = std::is_same_v<Variation, VertexShaderVariation>;
    ID3DXConstantTable* table = variation->table;
    if (table == nullptr)
        return;
    for (Mattrib* a : attributes) {
        const D3DXHANDLE handle = table->GetConstantByName(nullptr, a->name);
        // This variation does not use the attribute; another one may still add it.
        if (handle == nullptr)
            continue;
        // Stays -1 when the table gives no usable register, and the attribute then keeps the index
        // it had.
        int32_t index = -1;
        if (MattribIsSampler(a->type)) {
            const UINT sampler = table->GetSamplerIndex(handle);
            // Vertex samplers are numbered after an offset, which keeps them apart from pixel
            // samplers in one index range: vertex sampler 1 is stored as kFirstVertexSampler + 1.
            if (sampler != UINT(-1))
                index = int32_t(sampler) + (vertex ? kFirstVertexSampler : 0);
        } else {
            D3DXCONSTANT_DESC desc = {};
            // On input this is the room in desc, a single description.
            UINT count = 1;
            if (SUCCEEDED(table->GetConstantDesc(handle, &desc, &count)))
                index = int32_t(desc.RegisterIndex);
        }
        // Each stage has its own field, so one attribute can feed both a vertex and a pixel
        // register.
        int32_t& slot = vertex ? a->vertexIndex : a->constantIndex;
        if (HasName(passList, a->name)) {
            // Every variation of a stage is expected to place a constant in
            // one register; one that does not draws with the wrong values.
            if (index != -1 && slot != index)
                MaterialRegistry::Instance().Report("\"%s\" sits in register %d of one %s variation and %d of another",
                                                    a->name, slot, vertex ? "vertex" : "pixel", index);
            continue;
        }
        if (index != -1)
            slot = index;
        passList.push_back(a);
    }
}

// The template's body is visible only here, so callers elsewhere link against these two
// instantiations; a further variation type needs its own.
template void SetMattribConstantIndices<VertexShaderVariation>(DrawRoutine*, const VertexShaderVariation*,
                                                               std::vector<Mattrib*>&, const std::vector<Mattrib*>&);
template void SetMattribConstantIndices<PixelShaderVariation>(DrawRoutine*, const PixelShaderVariation*,
                                                              std::vector<Mattrib*>&, const std::vector<Mattrib*>&);

Material* Material::QueueWire()
{
    // A material without a registry is not queued, and the call still returns it.
    if (registry != nullptr)
        registry->Queue(this);
    return this;
}

void Material::Wire()
{
    // Either routine may be absent from the pass; the other still binds.
    if (passes == nullptr)
        return;
    if (passes->stateRoutine != nullptr)
        passes->stateRoutine->Bind(this, passes);
    if (passes->drawRoutine != nullptr)
        passes->drawRoutine->Bind(this, passes, true);
}

bool StateRoutine::Bind(Material* material, Pass* pass)
{
    if (material == nullptr || pass == nullptr)
        return true;
    // Entries are rebuilt from nothing, so wiring again neither doubles them nor leaves stale ones
    // behind.
    pass->renderStates.clear();
    BoundStates bound;
    // Constants go before mapped properties because the first attribute bound to a state wins.
    for (Mattrib* a : constants)
        BindState(material, pass, a, bound);
    for (const NameMap::NameMapping& m : nameMap.mappings)
        BindState(material, pass, Material::FindMattrib(material, m.propertyCrc), bound);
    return true;
}

// Gathers the routine's constants and then the material's mapped properties, one attribute per
// name, and matches them with the shader's registers. With bindVariations false it stops after
// gathering, which still loads the textures.
bool DrawRoutine::Bind(Material* material, Pass* pass, bool bindVariations)
{
    std::vector<Mattrib*> collected;
    auto collect = [&collected](Mattrib* a) {
        // A constant hides a mapped property of the same name, because constants are collected
        // first. A mapping whose property the material lacks gives null and is skipped.
        if (a == nullptr || HasName(collected, a->name))
            return;
        // The brief lock makes the catalog load the texture during wiring.
        if (a->type == MATTRIB_TEXTURE && a->value != nullptr && *a->Value<AssetCatalogItem*>() != nullptr)
            ItemLock load(*a->Value<AssetCatalogItem*>());
        collected.push_back(a);
    };
    for (Mattrib* a : constants)
        collect(a);
    if (material != nullptr)
        for (const NameMap::NameMapping& m : nameMap.mappings)
            collect(Material::FindMattrib(material, m.propertyCrc));
    if (!bindVariations)
        return true;
    return BindVariations(material, pass, collected);
}

// Fills the pass's two stage lists from the routine's shader pack, or from the default material
// when the pack is unusable. Registers are worked out only while pass->bound is false, so code
// that needs them placed again has to clear that flag.
bool DrawRoutine::BindVariations(Material* material, Pass* pass, const std::vector<Mattrib*>& collected)
{
    if (material == nullptr || pass == nullptr)
        return false;
    // A feature that is required but not present forces the registers to be placed anew, even on a
    // pass bound before.
    if (((required.bits & ShaderFlags::kBitM) && !(present.bits & ShaderFlags::kBitM)) ||
        ((required.bits & ShaderFlags::kBitA) && !(present.bits & ShaderFlags::kBitA)))
        pass->bound = false;
    MaterialRegistry& registry = MaterialRegistry::Instance();
    // Set only after an unusable pack; a routine with a usable one comes through here on each
    // bind.
    if (!resolved) {
        if (const Material* root = Material::Root(material); root != nullptr && (root->flags & kMaterialGlobal))
            global = true;
        if (shaderItem == nullptr)
            shaderItem = AssetCatalog::FindAsset(shaderNameCrc, ShaderVariationAssetType(), true);
        ItemLock lock(shaderItem);
        const ShaderVariationPack* pack = lock.as<ShaderVariationPack>();
        // Shared vertex shaders alone are not enough: the pack must bring pixel shaders or vertex
        // shaders of its own.
        const bool usable = pack != nullptr && (pack->pixels != nullptr || pack->ownVertices != nullptr);
        if (usable) {
            // The flags in this branch are only ever added; binding again does not remove one set
            // earlier.
            if (pack->ownVertices != nullptr)
                material->flags |= kMaterialOwnVertexShaders;
            if (Material::UsesSpotLights(material))
                material->flags |= kMaterialSpotLights;
            if (!pass->bound && shaderItem != nullptr) {
                // The lists must start empty, since attributes already in them would be taken as
                // placed by an earlier variation.
                pass->vertexBound.clear();
                pass->pixelBound.clear();
                if (pack->vertices != nullptr)
                    for (const VertexShaderVariation* v : pack->vertices->variations)
                        SetMattribConstantIndices(this, v, pass->vertexBound, collected);
                if (pack->pixels != nullptr)
                    for (const PixelShaderVariation* v : pack->pixels->variations)
                        SetMattribConstantIndices(this, v, pass->pixelBound, collected);
                if (pack->vertices != nullptr && pack->vertices->HasFeatures(ShaderFlags::kFieldO))
                    material->flags |= kMaterialVertexFieldO;
                if (pack->pixels != nullptr && pack->pixels->HasFeatures(ShaderFlags::kFieldO))
                    material->flags |= kMaterialPixelFieldO;
                if (pack->pixels != nullptr && pack->pixels->GetVariation(0xC0) != nullptr)
                    material->flags |= kMaterialPixelFlagsC0;
                pass->bound = true;
            }
            return true;
        }
        // An unusable pack: the routine draws with the default material's shader.
        const Material* fallback = registry.defaultMaterial;
        if (fallback != nullptr && fallback->passes != nullptr && fallback->passes->drawRoutine != nullptr)
            pass->drawRoutine->shaderItem = fallback->passes->drawRoutine->shaderItem;
        // From now on the pack check is skipped, and each bind goes straight to the default
        // material's lists below.
        resolved = true;
    }
    const Material* fallback = registry.defaultMaterial;
    if (!pass->bound && shaderItem != nullptr && fallback != nullptr && fallback->passes != nullptr) {
        // The lists hold pointers, so the pass now refers to the default material's attributes and
        // not to those collected from this one.
        pass->vertexBound = fallback->passes->vertexBound;
        pass->pixelBound = fallback->passes->pixelBound;
        pass->bound = true;
    }
    return true;
}

} // namespace Morvek

namespace Morvek {

// Reads the value through the entry's pointer, so it reflects writes made since wiring. A result
// of -1 means that no entry is stored, which includes trimmed ones: a CULLMODE of 2 that was
// implied away gives -1 here, not 2.
int Pass::GetRenderStateValue(uint32_t state) const
{
    for (const DynamicRenderStateProperty& e : renderStates) {
        if (e.state != state)
            continue;
        if (e.boolValue != nullptr)
            return *e.boolValue ? 1 : 0;
        return e.intValue != nullptr ? *e.intValue : -1;
    }
    return -1;
}

} // namespace Morvek
