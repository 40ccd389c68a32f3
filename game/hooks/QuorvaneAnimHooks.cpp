/*
 * Connects the animation system to the running game: it loads options, registers event handlers,
 * parameter kinds and factories, and fills a table of functions through which animation code
 * reaches game components. StartAnimationSystem runs the private helpers in one fixed sequence and
 * can report its progress to a trace function. What gets registered is either made with new or
 * kept in a function's static, and nothing here frees it. The methods defined before the start-up
 * function belong to two of the registered classes: one finds the component an event is meant for,
 * the other builds a node factory for a playback manager.
 */
#include "game/hooks/QuorvaneAnimHooks.h"
#include "simulation/cloth/ClothManager.h"
#include "game/hooks/QuorvaneAnimWorld.h"

#include "animation/core/AnimSystemOptions.h"
#include "animation/core/BlockEvent.h"
#include "animation/core/BlockModifier.h"
#include "animation/core/ParamRegistry.h"
#include "animation/core/Params.h"
#include "animation/gamelayer/GameAnimDefCallbacks.h"
#include "animation/gamelayer/ChoreManager.h"
#include "animation/gamelayer/GameAnimParamSetters.h"
#include "animation/gamelayer/GameAnimPlaybackNodeFactoryPlenk.h"
#include "animation/gamelayer/GameAnimServices.h"
#include "animation/gamelayer/GameBlockEventFactory.h"
#include "animation/gamelayer/GameBlockEvents.h"
#include "engine/base/EngineTime.h"
#include "engine/base/GameComp.h"
#include "game/powers/AbilityRef.h"
#include "game/ai/AIAnimServices.h"
#include "game/ai/AIManager.h"
#include "game/behaviours/BehaviorKit.h"
#include "game/components/CharacterManager.h"
#include "game/components/GameQuorvaneComp.h"
#include "game/reactions/ReactionTable.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"

#include <cstdio>

namespace GameHooks {

namespace {

namespace Anim = Morvek::Animation;

void LoadOptions()
{
    const uint32_t key = AssetCatalog::AssetNameCrc(kAnimSystemOptionsAsset, false);
    // Looking the asset up before locking it turns an absent file into a message and an early
    // return, leaving the options untouched.
    if (!AssetCatalog::FindAsset(key, ASSET_TYPE_ANIM_SYSTEM_OPTIONS, false)) {
        std::fprintf(stderr, "The animation options %s are missing; the defaults stay.\n", kAnimSystemOptionsAsset);
        return;
    }
    // Locked for the rest of the run, and locked again by every start: a
    // pointer kept from an earlier catalog would point at freed memory.
    DefAnimSystemOptionsDef* options = nullptr;
    AutoLockDefAsset::LockAsset(key, ASSET_TYPE_ANIM_SYSTEM_OPTIONS, &options);
    // An asset that was found can still yield no definition, so the pointer is tested again before
    // it is dereferenced.
    if (!options)
        return;
    // The game never predicts IK, whatever the file says; without a file
    // the system's own default stays.
    Anim::AnimSystemOptions& system = Anim::GetAnimSystemOptions();
    system.SetFromDefinition(*options);
    // This has to follow SetFromDefinition, so that the value read from the file cannot win over
    // it.
    system.mUseIKPrediction = false;
}

void RegisterGameCallers()
{
    // Each caller pairs a handler with the lookup in GameQuorvaneCompCaller::FindComp, which hands
    // the component on as an untyped pointer. A handler added here must therefore expect the
    // component kind that lookup returns.
    Morvek::RegisterGameBlockEventCaller(Morvek::kEventCue, new GameQuorvaneCompCaller("Cue", Morvek::GameQuorvaneCueHandler));
    Morvek::RegisterGameBlockEventCaller(Morvek::kEventSet, new GameQuorvaneCompCaller("Set", Morvek::GameQuorvaneSetHandler));
    Morvek::RegisterGameBlockEventCaller(Morvek::kEventClear,
                                         new GameQuorvaneCompCaller("Clear", Morvek::GameQuorvaneClearHandler));
    Morvek::RegisterGameBlockEventCaller(Morvek::kEventWindowBegin,
                                         new GameQuorvaneCompCaller("WindowBegin", Morvek::GameQuorvaneWindowBeginHandler));
    Morvek::RegisterGameBlockEventCaller(Morvek::kEventWindowEnd,
                                         new GameQuorvaneCompCaller("WindowEnd", Morvek::GameQuorvaneWindowEndHandler));
}

template <class Kind>
void RegisterKind(const char* name, const char* values)
{
    // Each Kind instantiates its own copy of this function and so has its own static, whose
    // address stays valid after the call returns. Registering one Kind under two names would hand
    // the same object to the registry twice.
    static Kind prototype;   // the registry keeps the first one it is given for the whole run
    Anim::RegisterParams(Anim::GetParamRegistry(), name, values, &prototype);
}

void RegisterParamKinds()
{
    RegisterKind<Anim::SmoothLocomoteParams>("SmoothLocomoteParams", "Speed, Curvature");
    RegisterKind<Anim::StrafeParams>("StrafeParams", "Speed, Relative Travel Direction");
    RegisterKind<Anim::SpeedParams>("SpeedParams", "Speed");
    RegisterKind<Anim::AimParams>("AimParams", "Yaw, Pitch");
    // The two lunge kinds share the value list "Angle, Distance" but are different types, so each
    // has its own prototype and name; the two plain angle kinds below are split the same way.
    RegisterKind<Anim::LungeParams>("LungeParams", "Angle, Distance");
    RegisterKind<Anim::LungeHitReactionParams>("LungeHitReactionParams", "Angle, Distance");
    RegisterKind<Anim::AngleParams>("AngleParams", "Angle");
    RegisterKind<Anim::AngleHitReactionParams>("AngleHitReactionParams", "Angle");
    RegisterKind<Anim::TurnAngleParams>("TurnAngleParams", "Angle, Target Direction X, Target Direction Z");
    RegisterKind<Anim::SpeedTurnAngleParams>("SpeedTurnAngleParams", "Speed, Angle, Target Direction X, Target Direction Z");
    RegisterKind<Anim::SpeedAngleParams>("SpeedAngleParams", "Speed, Angle");
    RegisterKind<Anim::Pos3DParams>("Pos3DParams", "X, Y, Z");
    RegisterKind<Anim::Pos3DSphericalParams>("Pos3DSphericalParams", "R, Theta, Phi");
}

AbilityAssetKey ResolveOptionalAbility(AbilityAssetKey const& ability, uint32_t a, uint32_t b, uint32_t c)
{
    const Ability* definition = nullptr;
    // The lock lasts until the function returns, which covers the reading of the definition. If
    // the ability cannot be resolved, the pointer stays null and the caller gets a
    // default-constructed key. The result is a key and not a pointer, so it does not lean on the
    // lock afterwards.
    AutoLockAbilityKeyDef pin(ability, &definition);
    return definition ? Morvek::AbilityRef::FromOptionalAttributes(definition, a, b, c) : AbilityAssetKey();
}

void InstallServices()
{
    Morvek::GameAnimServices& services = Morvek::GetGameAnimServices();
    services.resolveOptionalAbility = ResolveOptionalAbility;
    services.findGameComp = Morvek::FindGameCompForEvents;
    // Cloth animation events reach the owner's cloth component in the manager's list.
    services.findClothComp = [](Morvek::RenID owner) -> void* {
        // The manager pointer is read at each call and not when the table is filled, so the
        // service can be installed before the manager exists; until then the answer is null.
        return Morvek::gpClothManager ? Morvek::gpClothManager->FindComp(owner) : nullptr;
    };
    services.hasAIComp = [](Morvek::RenID owner) { return Morvek::gpAIManager && Morvek::gpAIManager->HasAIComp(owner); };
    // The table holds the address of the frame time, not a copy, so a reader sees the value
    // current at the moment it looks.
    services.frameTime = &gEngineFrameTime;
    services.world = &GetQuorvaneAnimWorld();
    Morvek::BindCharacterAnimServices();
    Morvek::BindAIAnimServices();
    BehaviorKit::BindServices();
    Morvek::InstallReactionProviders();
    Morvek::InstallReactionFunctions();
}

} // namespace

// Asks for the owner's component anew at each call, so the caller object holds no component
// pointer that could go stale.
void* GameQuorvaneCompCaller::FindComp(Morvek::RenID owner) const { return Morvek::FindGameQuorvaneCompForEvents(owner); }

Morvek::Animation::PlaybackNodeFactory*
GameQuorvanePlaybackManagerInterfaceCreator::CreatePlaybackNodeFactory(Morvek::Animation::PlaybackManager& manager)
{
    // A manager that is not a ChoreManager makes the cast give null; its factory is still built,
    // with owner 0 and no event callback.
    auto* chores = dynamic_cast<Morvek::ChoreManager*>(&manager);
    return new Morvek::GameAnimPlaybackNodeFactoryPlenk(chores ? chores->GetOwner() : 0,
                                                        chores ? chores->GetEventCallback() : nullptr);
}

void StartAnimationSystem(void (*trace)(const char* step))
{
    // A name is reported after its work is done, so the last name seen marks the last stage
    // completed. If the run stops inside RegisterParamKinds, for example, the trace ends with
    // "game callers".
    const auto step = [trace](const char* name) {
        if (trace)
            trace(name);
    };
    LoadOptions();
    step("options");
    Morvek::RegisterGameBlockEventCallers(Morvek::GetGameCompBlockEventHandlers());
    step("block-event callers");
    RegisterGameCallers();
    step("game callers");
    RegisterParamKinds();
    step("parameter kinds");
    Morvek::RegisterGameAnimParamSetterCreators();
    step("parameter-setter creators");
    // Block modifier creators are filed under the CRC of their name, so changing one of these
    // strings changes the key it is found by.
    Anim::RegisterCreator(NameCrc("IK"), new Anim::BlockModifierCreatorIK);
    Anim::RegisterCreator(NameCrc("TrackTarget"), new Anim::BlockModifierCreatorTrackTarget);
    Anim::RegisterCreator(NameCrc("OverrideTransform"), new Anim::BlockModifierCreatorOverrideTransform);
    step("block-modifier creators");
    Anim::PlaybackManagerInterfaceCreator::SetInstance(Anim::PlaybackManagerInterfaceCreator::Instance(),
                                                       new GameQuorvanePlaybackManagerInterfaceCreator);
    step("interface creator");
    Anim::BlockEventFactoryRegistry::Instance().Register(new Morvek::GameBlockEventFactory, 1);
    step("block-event factory");
    // The services have no step name of their own: a stop in here leaves "block-event factory" as
    // the last name traced, and "definition callbacks" covers all three calls.
    InstallServices();
    Morvek::RegisterGameAnimationDefCallbacks();
    Morvek::RegisterGameAnimParamSetterCallbacks();
    step("definition callbacks");
}

} // namespace GameHooks
