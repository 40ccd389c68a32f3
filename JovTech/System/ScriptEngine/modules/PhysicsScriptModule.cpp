// Script module "physics": bodies, forces, collision flags, queries, constraints.
// Each registrar creates its modules and runs the module script when the
// catalog has one.
#include "JovTech/System/ScriptEngine/modules/PhysicsScriptModule.h"

#include "JovTech/System/ScriptEngine/EngineScriptModules.h"

namespace MorvekLua {

namespace {

std::span<const FunctionRecord> gPhysicsFunctions;

// The bits of a body's type and collision words, as scripts name them.
constexpr IntegerConstant kCollisionFlags[] = {
    {0, "kNone", nullptr},
    {1, "kStatic", nullptr},
    {2, "kDynamic", nullptr},
    {4, "kKeyframed", nullptr},
    {8, "kCharacter", nullptr},
    {16, "kVurizize", nullptr},
    {32, "kPlayerVurizize", nullptr},
    {64, "kVurizizePhantom", nullptr},
    {128, "kKeyframedBodyPart", nullptr},
    {256, "kSecondaryBodyPart", nullptr},
    {512, "kCollisionVolume", nullptr},
    {1024, "kDMMBoundingBox", nullptr},
    {2048, "kDMMTetApprox", nullptr},
    {4096, "kDMMTetExact", nullptr},
    {262144, "kPlayerNavOnly", nullptr},
    {262144, "kPlayerNavigation", nullptr},
    {524288, "kNavOnly", nullptr},
    {524288, "kNavigation", nullptr},
    {1048576, "kStickyNav", nullptr},
    {1048576, "kStickyNavigation", nullptr},
    {16384, "kCamera", nullptr},
    {32768, "kLineOfSight", nullptr},
    {65536, "kProjectile", nullptr},
    {131072, "kSPH", nullptr},
    {5119, "kAll", nullptr},            // bits 0 to 9 and kDMMTetExact
    {4543, "kAllPhysical", nullptr},
    {0, nullptr, nullptr},
};

} // namespace

void SetPhysicsScriptFunctions(std::span<const FunctionRecord> functions) { gPhysicsFunctions = functions; }

} // namespace MorvekLua

void RegisterPhysicsScriptModule()
{
    using namespace MorvekLua;
    AddModule("physics", nullptr);
    for (const FunctionRecord& f : gPhysicsFunctions)
        AddFunctionInternal("physics", f.name, f.function, f.documentation);
    AddIntegerConstantList("physics", "collisionFlags", kCollisionFlags);
    RunFileIfPresent("physics");
}
