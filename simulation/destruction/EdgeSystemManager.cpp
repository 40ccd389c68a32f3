#include "simulation/destruction/EdgeSystemManager.h"

#include "JovTech/Core/LibJOV/defs/DefUserData.h"

namespace Morvek {

EdgeSystemManager* gpEdgeSystemManager = nullptr;

namespace {

struct EdgeFlagName {
    const char* name;
    uint32_t bit;
};

const EdgeFlagName kEdgeFlags[] = {
    {"BasicEdge", 0x1},       {"GetupEdge", 0x2},      {"Climbable", 0x4},     {"Hangable", 0x8},
    {"Narrow", 0x10},         {"WallInterior", 0x20},  {"WallEntrance", 0x40}, {"WallExterior", 0x80},
    {"Stairs", 0x100},        {"Ladder", 0x200},       {"Jumpable", 0x400},    {"Lashpable", 0x800},
    {"LowCeiling", 0x1000},   {"Slippery", 0x2000},    {"Teeter", 0x4000},     {"Inert", 0x8000},
    {"DeathFall", 0x80000},   {"Player", 0x800000},
};

} // namespace

bool EdgeSystemComp::AddEdge(int, const VintraMath::Vec4& a, const VintraMath::Vec4& b, uint32_t flags)
{
    edges.push_back(Edge{a, b, flags});
    return true;
}

EdgeSystemManager::EdgeSystemManager() = default;
EdgeSystemManager::~EdgeSystemManager() = default;

void EdgeSystemManager::ThinkAll() {}

EdgeSystemComp* EdgeSystemManager::GetOrCreateComp(uint32_t ren)
{
    if (ren == 0)
        return nullptr;
    std::unique_ptr<EdgeSystemComp>& slot = mComps[ren];
    if (!slot)
        slot = std::make_unique<EdgeSystemComp>(ren);
    return slot.get();
}

EdgeSystemComp* EdgeSystemManager::GetEdgeSystemComp(uint32_t ren) const
{
    const auto it = mComps.find(ren);
    return it == mComps.end() ? nullptr : it->second.get();
}

void EdgeSystemManager::InitComp(uint32_t) {}

void EdgeSystemManager::DestroyComp(uint32_t ren)
{
    mComps.erase(ren);
}

void EdgeSystemManager::DestroyAllComps()
{
    mComps.clear();
}

uint32_t ParseEdgeFlags(const char* text)
{
    if (!text || !*text)
        return 0;
    const Def::DefUserDataSchema* schemas = Def::GetDynamicDefUserDataList();
    uint32_t flags = 0;
    for (const EdgeFlagName& flag : kEdgeFlags)
        if (Def::DefinitionSchemaGetValue<bool>(schemas, "EdgeFlags", flag.name, text))
            flags |= flag.bit;
    return flags;
}

} // namespace Morvek
