#pragma once
// The game's twelve parameter setters, each answering the per-owner question
// its base leaves open (where an AI or the player aims or looks, which way a
// hit came from, how the sticks point, where the projectile is caught, how a
// vazid-lock duel stands), and the creators through which chore-set files
// name them. A setter made from a loaded definition block wraps that block
// (the definition callbacks below); one made by a creator owns a new block
// filled with its defaults and the element's attributes.

#include "animation/gamelayer/GameAnimParamSetterAimBase.h"
#include "animation/gamelayer/GameAnimParamSetterBases.h"
#include "animation/gamelayer/GameAnimPlenkDefs.h"

#include <cstdint>

namespace Morvek {

namespace GameAnimTypes {
extern const Animation::AnimTypeInfo GameAnimParamSetter_AimAI;
extern const Animation::AnimTypeInfo GameAnimParamSetter_LookAtAI;
extern const Animation::AnimTypeInfo GameAnimParamSetter_AimPlenkGrip;
extern const Animation::AnimTypeInfo GameAnimParamSetter_AimPlenkPlayer;
extern const Animation::AnimTypeInfo GameAnimParamSetter_AimPlenkTarget;
extern const Animation::AnimTypeInfo GameAnimParamSetter_ReachPlenkPlayer;
extern const Animation::AnimTypeInfo GameAnimParamSetter_AnglePlenkPlayer;
extern const Animation::AnimTypeInfo GameAnimParamSetter_AnglePlenkVurorLock;
extern const Animation::AnimTypeInfo GameAnimParamSetter_AnglePlenkHitReact;
extern const Animation::AnimTypeInfo GameAnimParamSetter_AnglePlenkTeleport;
extern const Animation::AnimTypeInfo GameAnimParamSetter_SpeedDirectionPlenkPlayer;
extern const Animation::AnimTypeInfo GameAnimParamSetter_SpeedDirectionPlenkScripted;
} // namespace GameAnimTypes

// Declares the constructors every concrete setter has: a new block of its
// type (creators) and an adopted one (definition callbacks).
#define MORVEK_GAME_PARAM_SETTER(NAME, BASE, TYPE_NAME)                                   \
    MORVEK_ANIM_TYPE_INFO(GameAnimTypes::NAME)                                            \
    static constexpr const char* kTypeName = TYPE_NAME;                                   \
    NAME(int32_t whenActive, const char* typeName = kTypeName) : BASE(whenActive, typeName) {} \
    explicit NAME(Def::DefAdopt const& adopt) : BASE(adopt) {}

class GameAnimParamSetter_AimAI : public GameAnimParamSetter_AimBase {
public:
    MORVEK_GAME_PARAM_SETTER(GameAnimParamSetter_AimAI, GameAnimParamSetter_AimBase, "DT_RANIM_PARAM_SETTER_AIMAI")
    void UpdateTargetPos(RenID owner) override;        // the AI recomputes its aim
    bool GetTargetPos(RenID owner, VintraMath::Vec4& target) override;   // the AI's aim point
};

class GameAnimParamSetter_LookAtAI : public GameAnimParamSetter_AimBase {
public:
    MORVEK_GAME_PARAM_SETTER(GameAnimParamSetter_LookAtAI, GameAnimParamSetter_AimBase, "DT_RANIM_PARAM_SETTER_LOOKATAI")
    bool GetTargetPos(RenID owner, VintraMath::Vec4& target) override;   // the perception's look-at point
};

class GameAnimParamSetter_AimPlenkGrip : public GameAnimParamSetter_AimBase {
public:
    MORVEK_GAME_PARAM_SETTER(GameAnimParamSetter_AimPlenkGrip, GameAnimParamSetter_AimBase, "DT_RANIM_PLENK_AIM_GRIP")
    bool GetTargetPos(RenID owner, VintraMath::Vec4& target) override;   // the aim bone of what the grip holds
};

class GameAnimParamSetter_AimPlenkPlayer : public GameAnimParamSetter_AimBase {
public:
    MORVEK_GAME_PARAM_SETTER(GameAnimParamSetter_AimPlenkPlayer, GameAnimParamSetter_AimBase, "DT_RANIM_PLENK_AIM_PLAYER")
    DefRAnimPlenkAimPlayer* PlayerBlock() const { return static_cast<DefRAnimPlenkAimPlayer*>(mDefBlock); }
    void ReadAttributes(const char* const* attributes, Animation::Block const* block) override;   // + "TargetType"
    bool GetTargetPos(RenID owner, VintraMath::Vec4& target) override;
};

class GameAnimParamSetter_AimPlenkTarget : public GameAnimParamSetter_AimBase {
public:
    MORVEK_GAME_PARAM_SETTER(GameAnimParamSetter_AimPlenkTarget, GameAnimParamSetter_AimBase, "DT_RANIM_PLENK_AIM_TARGET")
    DefRAnimPlenkAimTarget* TargetBlock() const { return static_cast<DefRAnimPlenkAimTarget*>(mDefBlock); }
    // + "TargetType", "PredictiveTargetingFrame" (−1 when absent), "BlendOrientAnglePerFrame" (360 when absent).
    void ReadAttributes(const char* const* attributes, Animation::Block const* block) override;
    bool GetTargetPos(RenID owner, VintraMath::Vec4& target) override;   // led by the target's velocity
};

class GameAnimParamSetter_ReachPlenkPlayer : public GameAnimParamSetter_ReachBase {
public:
    MORVEK_GAME_PARAM_SETTER(GameAnimParamSetter_ReachPlenkPlayer, GameAnimParamSetter_ReachBase, "DT_RANIM_PLENK_REACH_PLAYER")
    DefRAnimPlenkReachPlayer* PlayerBlock() const { return static_cast<DefRAnimPlenkReachPlayer*>(mDefBlock); }
    void ReadAttributes(const char* const* attributes, Animation::Block const* block) override;   // + "TargetType"
    bool GetReachTarget(RenID owner, VintraMath::Vec4& target) override;   // the projectile's reach point
};

class GameAnimParamSetter_AnglePlenkPlayer : public GameAnimParamSetter_AngleBase {
public:
    MORVEK_GAME_PARAM_SETTER(GameAnimParamSetter_AnglePlenkPlayer, GameAnimParamSetter_AngleBase, "DT_RANIM_PLENK_ANGLE_PLAYER")
    DefRAnimPlenkAnglePlayer* PlayerBlock() const { return static_cast<DefRAnimPlenkAnglePlayer*>(mDefBlock); }
    void ReadAttributes(const char* const* attributes, Animation::Block const* block) override;   // "RuleType"
    float ComputeAngle(RenID owner) override;
};

class GameAnimParamSetter_AnglePlenkVurorLock : public GameAnimParamSetter_AngleBase {
public:
    MORVEK_GAME_PARAM_SETTER(GameAnimParamSetter_AnglePlenkVurorLock, GameAnimParamSetter_AngleBase, "DT_RANIM_PLENK_VUROR_LOCK")
    float ComputeAngle(RenID owner) override;   // the duel's balance, 0 to 1
};

class GameAnimParamSetter_AnglePlenkHitReact : public GameAnimParamSetter_AngleBase {
public:
    MORVEK_GAME_PARAM_SETTER(GameAnimParamSetter_AnglePlenkHitReact, GameAnimParamSetter_AngleBase, "DT_RANIM_PLENK_HIT_REACT")
    DefRAnimPlenkHitReact* HitBlock() const { return static_cast<DefRAnimPlenkHitReact*>(mDefBlock); }
    void ReadAttributes(const char* const* attributes, Animation::Block const* block) override;   // "SnapType"
    float ComputeAngle(RenID owner) override;   // toward the hit; may turn the character as it snaps
};

class GameAnimParamSetter_AnglePlenkTeleport : public GameAnimParamSetter_AngleBase {
public:
    MORVEK_GAME_PARAM_SETTER(GameAnimParamSetter_AnglePlenkTeleport, GameAnimParamSetter_AngleBase, "DT_RANIM_PLENK_TELEPORT")
    float ComputeAngle(RenID owner) override;   // toward the shadow-teleport destination
};

class GameAnimParamSetter_SpeedDirectionPlenkPlayer : public GameAnimParamSetter_SpeedDirectionBase {
public:
    MORVEK_GAME_PARAM_SETTER(GameAnimParamSetter_SpeedDirectionPlenkPlayer, GameAnimParamSetter_SpeedDirectionBase,
                             "DT_RANIM_PLENK_SPEEDDIRECTION_PLAYER")
    float ComputeDirection(RenID owner) override;   // facing to the left stick
    float ComputeSpeed(RenID owner) override;       // the player's desired speed
};

class GameAnimParamSetter_SpeedDirectionPlenkScripted : public GameAnimParamSetter_SpeedDirectionBase {
public:
    // The type's name as the creator has always spelled it: names compare by CRC, without case.
    MORVEK_GAME_PARAM_SETTER(GameAnimParamSetter_SpeedDirectionPlenkScripted, GameAnimParamSetter_SpeedDirectionBase,
                             "DT_RANIM_PLENK_SPEEDDIRECTION_Scripted")
    float ComputeDirection(RenID) override { return 0.0f; }
    float ComputeSpeed(RenID owner) override;   // the character's scripted speed
};

#undef MORVEK_GAME_PARAM_SETTER

// Makes a setter of T for a chore-set element: T's block with its defaults,
// then the element's attributes. Null when T's type is not registered.
template <class T>
class GameAnimParamSetterCreatorOf : public Animation::ParamSetterCreator {
public:
    Animation::ParamSetter* Create(const char* const* attributes, int32_t whenActive, Animation::Block& block) override
    {
        T* setter = new T(whenActive);
        if (!setter->mDefBlock) {
            delete setter;
            return nullptr;
        }
        setter->ReadAttributes(attributes, &block);
        return setter;
    }
};
using GameAnimParamSetterCreator_AimAI = GameAnimParamSetterCreatorOf<GameAnimParamSetter_AimAI>;
using GameAnimParamSetterCreator_LookAtAI = GameAnimParamSetterCreatorOf<GameAnimParamSetter_LookAtAI>;
using GameAnimParamSetterCreator_AimPlenkGrip = GameAnimParamSetterCreatorOf<GameAnimParamSetter_AimPlenkGrip>;
using GameAnimParamSetterCreator_AimPlenkPlayer = GameAnimParamSetterCreatorOf<GameAnimParamSetter_AimPlenkPlayer>;
using GameAnimParamSetterCreator_AimPlenkTarget = GameAnimParamSetterCreatorOf<GameAnimParamSetter_AimPlenkTarget>;
using GameAnimParamSetterCreator_ReachPlenkPlayer = GameAnimParamSetterCreatorOf<GameAnimParamSetter_ReachPlenkPlayer>;
using GameAnimParamSetterCreator_AnglePlenkPlayer = GameAnimParamSetterCreatorOf<GameAnimParamSetter_AnglePlenkPlayer>;
using GameAnimParamSetterCreator_AnglePlenkVurorLock = GameAnimParamSetterCreatorOf<GameAnimParamSetter_AnglePlenkVurorLock>;
using GameAnimParamSetterCreator_AnglePlenkHitReact = GameAnimParamSetterCreatorOf<GameAnimParamSetter_AnglePlenkHitReact>;
using GameAnimParamSetterCreator_AnglePlenkTeleport = GameAnimParamSetterCreatorOf<GameAnimParamSetter_AnglePlenkTeleport>;
using GameAnimParamSetterCreator_SpeedDirectionPlenkPlayer =
    GameAnimParamSetterCreatorOf<GameAnimParamSetter_SpeedDirectionPlenkPlayer>;
using GameAnimParamSetterCreator_SpeedDirectionPlenkScripted =
    GameAnimParamSetterCreatorOf<GameAnimParamSetter_SpeedDirectionPlenkScripted>;

// Registers one creator of each setter under the name CRC of its name
// ("AimAI", "LookAtAI", "AimPlenkGrip", …), replacing earlier ones.
void RegisterGameAnimParamSetterCreators();

// Installs the plain callbacks of the ten Plenk setters on their "DT_"
// types; a type that is not registered is passed over. The AI setters'
// come with the game's animation callbacks (GameAnimDefCallbacks.h).
void RegisterGameAnimParamSetterCallbacks();

} // namespace Morvek
