// The start-up values of the game's schemas as the program registers them
// (the engine's types, then the plug-in's): every float tuning tag of the
// player and the others with its default, the float defaults of the game's
// definition fields, the root type of each game asset type, the base types
// of the derived ones and the types their fields hold.
#include "game/hooks/QuorvaneGame.h"
#include "engine/root/EngineStartup.h"
#include "engine/root/GameSpecificHooks.h"
#include "engine/world/EngineAssetTypes.h"
#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/DefAssetRegistry.h"
#include "JovTech/Core/LibJOV/defs/AttribMap.h"
#include "JovTech/Core/LibJOV/defs/DefTypes.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>

namespace {

using namespace Def;

class GameStartUpValues : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        static GameHooks::QuorvaneGame game;
        Morvek::GameSpecificHooks* const before = Morvek::gpGameHooks;
        Morvek::gpGameHooks = &game;
        Morvek::RegisterEngineAssetTypes();   // as the platform's start-up does before the types
        RegisterBuiltinAssetTypes();
        Morvek::LinkDefinitionTypes();
        MorvekRegisterDefTypes();
        Morvek::gpGameHooks = before;
    }
};

const DEF_MAP_FIELD* FindField(const char* typeName, const char* fieldName)
{
    const DEF_MAP* type = FindRegisteredDefType(NameCrc(typeName));
    for (const DEF_MAP_FIELD* f = type ? type->mFields : nullptr; f && f->mFieldName; ++f)
        if (std::strcmp(f->mFieldName, fieldName) == 0)
            return f;
    return nullptr;
}

// An actor whose data leaves a tag out reads these.
struct TagRow {
    const char* name;
    float value;
};
const TagRow kTuningTags[] = {
    {"Orsek_AimedAirGlaiveAtk_Timer", 0.25f}, {"Orsek_AimedAirGlaiveAtk_OffsetDistFromTarget", 1.25f},
    {"Orsek_AimedAirGlaiveAtk_MaxRange", 20.0f}, {"Orsek_AimedAirGlaiveAtk_Dumbfire_Downward_Angle", 45.0f},
    {"Orsek_AimedAirGlaiveAtk_ChargeDown_Angle", 90.0f}, {"Orsek_VurorAirdash_Timer", 0.25f},
    {"Orsek_VurorAirdash_Distance", 12.0f}, {"Orsek_VurorAirdash_DownwardVelocity", -300.0f},
    {"Orsek_StandWalkCutoff", 0.1f}, {"Orsek_MaxVelocity", 50.0f}, {"Orsek_MinFallHeight", 0.7f},
    {"Orsek_LandSoftHeight", 0.0f}, {"Orsek_LandHardHeight", 15.0f}, {"Orsek_CombatTimeOut", 30.0f},
    {"Orsek_TurnSpeed", 700.0f}, {"Orsek_TurnSpeedAirborne", 300.0f}, {"Orsek_Floating_TurnSpeedAirborne", 300.0f},
    {"Orsek_MaxSlopeStandAngle", 21.0f}, {"Orsek_StationaryIdleTimeOut", 5.0f},
    {"Orsek_MaxHeight_To_Clamp_To_Ground", 1.0f}, {"Orsek_GravityScale", 1.0f}, {"Orsek_AirborneTimer", 0.2f},
    {"Orsek_DownwardVelocity_Max", 25.0f}, {"Orsek_OutOfControl_RecoveryTimer", 1.0f},
    {"Orsek_StickControl_Fast_IdleMag", 0.1f},
    {"Orsek_StickControl_Fast_WalkMag", 0.4f}, {"Orsek_StickControl_Fast_JogMag", 0.6f},
    {"Orsek_StickControl_Fast_RunMag", 0.9f}, {"Orsek_PreservedCamera_Activate_Angle_Tolerance", 45.0f},
    {"Orsek_PreservedCamera_Cancel_Angle_Tolerance", 15.0f}, {"Orsek_PreservedCamera_Cancel_Time", 0.1f},
    {"Orsek_RunningGlaiveStrike_Time_Running", 2.0f}, {"ButtonTiming_SingleTapRegisterInterval", 0.1f},
    {"ButtonTiming_DoubleTapRegisterInterval", 1.75f}, {"ButtonTiming_EmberbrandAtkTapInterval", 0.2f},
    {"ButtonTiming_GripChokeAtkTapInterval", 0.75f}, {"Camera_FollowMode_MaxSpeed", 100.0f},
    {"Orsek_MomentumState2", 300.0f}, {"Orsek_MomentumState3", 500.0f}, {"Orsek_MomentumState4", 750.0f},
    {"Orsek_Momentum_Max", 1000.0f}, {"Orsek_Momentum_Mastery_Length", 3.0f},
    {"Orsek_MomentumState1_DamageReduction_Percent", 1.0f}, {"Orsek_MomentumState2_DamageReduction_Percent", 0.8f},
    {"Orsek_MomentumState3_DamageReduction_Percent", 0.5f}, {"Orsek_MomentumState4_DamageReduction_Percent", 0.2f},
    {"Orsek_MomentumMastery_DamageReduction_Percent", 0.0f}, {"Orsek_MomentumState1_Damage_Percent", 1.0f},
    {"Orsek_MomentumState2_Damage_Percent", 1.3f}, {"Orsek_MomentumState3_Damage_Percent", 1.8f},
    {"Orsek_MomentumState4_Damage_Percent", 2.5f}, {"Orsek_MomentumMastery_Damage_Percent", 5.0f},
    {"Orsek_MomentumState1_Drain", 33.0f}, {"Orsek_MomentumState2_Drain", 50.0f}, {"Orsek_MomentumState3_Drain", 75.0f},
    {"Orsek_MomentumState4_Drain", 100.0f}, {"Orsek_MomentumState1_Drain_Delay", 3.0f},
    {"Orsek_MomentumState2_Drain_Delay", 2.0f}, {"Orsek_MomentumState3_Drain_Delay", 1.0f},
    {"Orsek_MomentumState4_Drain_Delay", 0.5f}, {"Orsek_MomentumState1_Drain_OnHit", 1.0f},
    {"Orsek_MomentumState2_Drain_OnHit", 1.0f}, {"Orsek_MomentumState3_Drain_OnHit", 1.0f},
    {"Orsek_MomentumState4_Drain_OnHit", 1.0f}, {"Orsek_MomentumState1_Multiplier", 1.0f},
    {"Orsek_MomentumState2_Multiplier", 1.0f}, {"Orsek_MomentumState3_Multiplier", 1.0f},
    {"Orsek_MomentumState4_Multiplier", 1.0f}, {"Orsek_ChainMultiplier_Min", 1.0f},
    {"Orsek_ChainMultiplier_ScaleValue", 1.0f}, {"Orsek_ChainResetDelay", 2.0f},
    {"Orsek_VurorPointAwardedUIDuration", 2.0f}, {"Orsek_VurorJump_MaxButtonDownTime", 0.2f},
    {"Orsek_VurorJump_SpeedIncrease", 10.0f}, {"Orsek_VurorJump_TurnSpeedAirborne", 800.0f},
    {"Orsek_VurorJump_DriftSpeed", 10.0f}, {"Orsek_VurorJump_MaxVelocity", 20.0f}, {"Orsek_VurorJump_Deaccel", 20.0f},
    {"VurorLightning_Bolt_Damage", 80.0f}, {"VurorLightning_Bolt_ManaCost", 30.0f},
    {"VurorLightning_Electrocute_DamagePerSec", 30.0f}, {"VurorLightning_Electrocute_DamageVariancePerSec", 10.0f},
    {"VurorLightning_Electrocute_ManaCostPerSec", 30.0f}, {"VurorLightning_MaxDist", 30.0f},
    {"VurorLightning_MaxAngle", 80.0f}, {"VurorLightning_MomentumMultiplier", 2.0f},
    {"VurorLightning_HoldActivationTime", 0.3f}, {"VurorLightning_HoldTimeTilCharge", 2.0f},
    {"VurorMaelstrom_FullChargeTime", 2.0f}, {"VurorMaelstrom_CooldownTime", 0.0f},
    {"VurorMaelstrom_MinManaCost", 10.0f}, {"VurorMaelstrom_MaxManaCost", 30.0f},
    {"VurorMaelstrom_MinMomentumCost", 0.0f}, {"VurorMaelstrom_MaxMomentumCost", 0.0f},
    {"VurorMaelstrom_MinDamage", 20.0f}, {"VurorMaelstrom_MaxDamage", 30.0f}, {"VurorMaelstrom_MaxDistance", 30.0f},
    {"VurorPush_ImpulseDamage", 35.0f}, {"VurorPush_MinVuror", 175.0f}, {"VurorPush_MaxVuror", 250.0f},
    {"VurorPush_MinLiftVuror", 20.0f}, {"VurorPush_MaxLiftVuror", 30.0f}, {"VurorPush_MaxDistance", 40.0f},
    {"VurorPush_MinAngle", 5.0f}, {"VurorPush_MaxAngle", 10.0f}, {"VurorPush_DistFalloff", 5.0f},
    {"VurorPush_AngleFalloff", 2.0f}, {"VurorPush_MinManaCost", 10.0f}, {"VurorPush_MaxManaCost", 50.0f},
    {"VurorPush_FullChargeTime", 2.0f}, {"VurorPush_FullChargeMultiplyer", 2.0f},
    {"VurorPush_MomentumMultiplier", 2.0f}, {"VurorPush_MomentumMultiplier_Collision", 3.0f},
    {"VurorPush_HoldActivationTime", 0.25f}, {"VurorPush_CooldownTimer", 0.0f}, {"VurorRepulse_ImpulseDamage", 20.0f},
    {"VurorRepulse_MinVuror", 200.0f}, {"VurorRepulse_MaxVuror", 400.0f}, {"VurorRepulse_MinLiftVuror", 75.0f},
    {"VurorRepulse_MaxLiftVuror", 125.0f}, {"VurorRepulse_Radius", 5.0f}, {"VurorRepulse_DistFalloff", 2.0f},
    {"VurorRepulse_MinManaCost", 30.0f}, {"VurorRepulse_MaxManaCost", 60.0f}, {"VurorRepulse_MinMomentumCost", 0.0f},
    {"VurorRepulse_MaxMomentumCost", 0.0f}, {"VurorRepulse_FullChargeTime", 2.0f},
    {"VurorRepulse_FullChargeMultiplyer", 3.0f}, {"Orsek_HeadTracking_LerpRate", 0.33f},
    {"Orsek_Jump_MaxButtonDownTime", 0.2f}, {"Orsek_Jump_TurnSpeedAirborne", 300.0f},
    {"Orsek_Jump_MaxDriftSpeed", 2.0f}, {"Orsek_Floating_MaxDriftSpeed", 2.0f}, {"Orsek_Jump_Deaccel", 40.0f},
    {"Orsek_Jump_Accel", 10.0f}, {"Orsek_Jump_TurnAngleLimit", 120.0f}, {"Orsek_Jump_AvoidDist", 10.0f},
    {"Orsek_MassScale_GripThrow_0_X", -1.0f}, {"Orsek_MassScale_GripThrow_0_Y", -1.0f},
    {"Orsek_MassScale_GripThrow_1_X", -1.0f}, {"Orsek_MassScale_GripThrow_1_Y", -1.0f},
    {"Orsek_MassScale_GripThrow_2_X", -1.0f}, {"Orsek_MassScale_GripThrow_2_Y", -1.0f},
    {"Orsek_MassScale_GripThrow_3_X", -1.0f}, {"Orsek_MassScale_GripThrow_3_Y", -1.0f},
    {"Orsek_MassScale_GripThrow_4_X", -1.0f}, {"Orsek_MassScale_GripThrow_4_Y", -1.0f},
    {"Orsek_MassScale_Push_0_X", -1.0f}, {"Orsek_MassScale_Push_0_Y", -1.0f}, {"Orsek_MassScale_Push_1_X", -1.0f},
    {"Orsek_MassScale_Push_1_Y", -1.0f}, {"Orsek_MassScale_Push_2_X", -1.0f}, {"Orsek_MassScale_Push_2_Y", -1.0f},
    {"Orsek_MassScale_Push_3_X", -1.0f}, {"Orsek_MassScale_Push_3_Y", -1.0f}, {"Orsek_MassScale_Push_4_X", -1.0f},
    {"Orsek_MassScale_Push_4_Y", -1.0f}, {"VurorAirDash_HoldActivationTime", 0.3f}, {"Orsek_MoveDash_Timer", 0.3f},
    {"Orsek_MoveDash_Distance", 12.0f}, {"Orsek_MoveDash_Relative_Timer", 0.15f},
    {"Orsek_MoveDash_Relative_Distance", 6.0f}, {"Orsek_MoveDash_TurnSpeed", 100.0f},
    {"Orsek_MoveDash_AutoFace_Angle", 15.0f}, {"Orsek_MoveDash_AutoFace_Timer", 1.2f},
    {"Orsek_Dash_Cooldown_Timer", 0.0f}, {"Orsek_CameraDrop_Distance", 5.0f}, {"Orsek_Boss_Phase1_HealthFrac", 0.6f},
    {"Orsek_Boss_Phase2_HealthFrac", 0.3f}, {"Orsek_MaxDist_To_Grab_Edge", 1.0f},
    {"Orsek_EdgeGrabbing_TimeDelay", 1.0f}, {"Orsek_EdgePullingUp_TimeDelay", 2.0f},
    {"GripBreakout_MinHoldTime", -1.0f}, {"GripBreakout_MaxHoldTime", 10.0f}, {"GripBreakout_ChanceInterval", 1.0f},
    {"Orsek_AirGrapple_MaxDistance", 3.0f}, {"Orsek_Grapple_Max_Angle_Between", 60.0f},
    {"Orsek_GripStepTurn_AngleLimit", 70.0f}, {"Orsek_Melee_Blocking_Auto_Block_Threshold", 20.0f},
    {"Orsek_StayFaceToMeleeTarget_Max_Angle", 120.0f}, {"Orsek_GetOutOfJail_TimeOut", 30.0f},
    {"Orsek_PoisonGas_Timer", 4.0f}, {"Orsek_Stat_MinEnergy", -100.0f}, {"Orsek_Stat_MaxEnergy", 100.0f},
    {"Orsek_Stat_EnergyRegen", 5.0f}, {"Orsek_Stat_RegenHiatusTimer", 2.0f}, {"Orsek_Stat_NegEnergyRegenTimer", 5.0f},
    {"Orsek_Stat_Min_Block_Token", 0.0f}, {"Orsek_Stat_Max_Block_Token", 0.0f}, {"Orsek_Stat_Block_Token_Regen", 1.0f},
    {"Orsek_Stat_Block_Token_Regen_Timer", 2.0f}, {"Orsek_Stat_Token_Regen_Cool_Down_Timer", 0.0f},
    {"Orsek_Stat_Cool_Down_Timer_Multiplier", 1.0f}, {"Vuror_Lightning_Rank_1_Mana_Cost_Multiplier", 1.0f},
    {"Vuror_Lightning_Rank_1_Stun_Duration_Multiplier", 1.0f}, {"Vuror_Lightning_Rank_1_Damage_Multiplier", 1.0f},
    {"Vuror_Lightning_Rank_1_Max_Distance_Multiplier", 1.0f}, {"Vuror_Lightning_Rank_1_Max_Target_Multiplier", 1.0f},
    {"Vuror_Lightning_Rank_1_Max_Horizontal_Angle_Multiplier", 1.0f},
    {"Vuror_Lightning_Rank_1_Max_Vertical_Angle_Multiplier", 1.0f},
    {"Vuror_Lightning_Rank_1_Duration_Min_Multiplier", 1.0f}, {"Vuror_Lightning_Rank_2_Mana_Cost_Multiplier", 1.0f},
    {"Vuror_Lightning_Rank_2_Stun_Duration_Multiplier", 1.0f}, {"Vuror_Lightning_Rank_2_Damage_Multiplier", 1.0f},
    {"Vuror_Lightning_Rank_2_Max_Distance_Multiplier", 1.0f}, {"Vuror_Lightning_Rank_2_Max_Target_Multiplier", 1.0f},
    {"Vuror_Lightning_Rank_2_Max_Horizontal_Angle_Multiplier", 1.0f},
    {"Vuror_Lightning_Rank_2_Max_Vertical_Angle_Multiplier", 1.0f},
    {"Vuror_Lightning_Rank_2_Duration_Min_Multiplier", 1.0f}, {"Vuror_Lightning_Rank_3_Mana_Cost_Multiplier", 1.0f},
    {"Vuror_Lightning_Rank_3_Stun_Duration_Multiplier", 1.0f}, {"Vuror_Lightning_Rank_3_Damage_Multiplier", 1.0f},
    {"Vuror_Lightning_Rank_3_Max_Distance_Multiplier", 1.0f}, {"Vuror_Lightning_Rank_3_Max_Target_Multiplier", 1.0f},
    {"Vuror_Lightning_Rank_3_Max_Horizontal_Angle_Multiplier", 1.0f},
    {"Vuror_Lightning_Rank_3_Max_Vertical_Angle_Multiplier", 1.0f},
    {"Vuror_Lightning_Rank_3_Duration_Min_Multiplier", 1.0f}, {"Vuror_Lightning_Rank_4_Mana_Cost_Multiplier", 1.0f},
    {"Vuror_Lightning_Rank_4_Stun_Duration_Multiplier", 1.0f}, {"Vuror_Lightning_Rank_4_Damage_Multiplier", 1.0f},
    {"Vuror_Lightning_Rank_4_Max_Distance_Multiplier", 1.0f}, {"Vuror_Lightning_Rank_4_Max_Target_Multiplier", 1.0f},
    {"Vuror_Lightning_Rank_4_Max_Horizontal_Angle_Multiplier", 1.0f},
    {"Vuror_Lightning_Rank_4_Max_Vertical_Angle_Multiplier", 1.0f},
    {"Vuror_Lightning_Rank_4_Duration_Min_Multiplier", 1.0f}, {"Vuror_Push_Rank_1_Mana_Cost_Multiplier", 1.0f},
    {"Vuror_Push_Rank_1_Vuror_Multiplier", 1.0f}, {"Vuror_Push_Rank_1_Damage_Multiplier", 1.0f},
    {"Vuror_Push_Rank_1_AOE_Multiplier", 1.0f}, {"Vuror_Push_Rank_2_Mana_Cost_Multiplier", 1.0f},
    {"Vuror_Push_Rank_2_Vuror_Multiplier", 1.0f}, {"Vuror_Push_Rank_2_Damage_Multiplier", 1.0f},
    {"Vuror_Push_Rank_2_AOE_Multiplier", 1.0f}, {"Vuror_Push_Rank_3_Mana_Cost_Multiplier", 1.0f},
    {"Vuror_Push_Rank_3_Vuror_Multiplier", 1.0f}, {"Vuror_Push_Rank_3_Damage_Multiplier", 1.0f},
    {"Vuror_Push_Rank_3_AOE_Multiplier", 1.0f}, {"Vuror_Push_Rank_4_Mana_Cost_Multiplier", 1.0f},
    {"Vuror_Push_Rank_4_Vuror_Multiplier", 1.0f}, {"Vuror_Push_Rank_4_Damage_Multiplier", 1.0f},
    {"Vuror_Push_Rank_4_AOE_Multiplier", 1.0f}, {"Vuror_Corruption_Rank_1_Infection_Area_Multiplier", 1.0f},
    {"Vuror_Corruption_Rank_1_Duration_Multiplier", 1.0f}, {"Vuror_Corruption_Rank_1_Damage_Multiplier", 1.0f},
    {"Vuror_Corruption_Rank_2_Infection_Area_Multiplier", 1.0f}, {"Vuror_Corruption_Rank_2_Duration_Multiplier", 1.0f},
    {"Vuror_Corruption_Rank_2_Damage_Multiplier", 1.0f}, {"Vuror_Corruption_Rank_3_Infection_Area_Multiplier", 1.0f},
    {"Vuror_Corruption_Rank_3_Duration_Multiplier", 1.0f}, {"Vuror_Corruption_Rank_3_Damage_Multiplier", 1.0f},
    {"Vuror_Corruption_Rank_4_Infection_Area_Multiplier", 1.0f}, {"Vuror_Corruption_Rank_4_Duration_Multiplier", 1.0f},
    {"Vuror_Corruption_Rank_4_Damage_Multiplier", 1.0f}, {"Vuror_Corruption_Rank_5_Infection_Area_Multiplier", 1.0f},
    {"Vuror_Corruption_Rank_5_Duration_Multiplier", 1.0f}, {"Vuror_Corruption_Rank_5_Damage_Multiplier", 1.0f},
    {"Maelstrom_Rank_1_AOE_Multiplier", 1.0f}, {"Maelstrom_Rank_1_Duration_Multiplier", 1.0f},
    {"Maelstrom_Rank_1_Damage_Multiplier", 1.0f}, {"Maelstrom_Rank_2_AOE_Multiplier", 1.0f},
    {"Maelstrom_Rank_2_Duration_Multiplier", 1.0f}, {"Maelstrom_Rank_2_Damage_Multiplier", 1.0f},
    {"Maelstrom_Rank_3_AOE_Multiplier", 1.0f}, {"Maelstrom_Rank_3_Duration_Multiplier", 1.0f},
    {"Maelstrom_Rank_3_Damage_Multiplier", 1.0f}, {"Lightning_Shield_Rank_1_Damage_Reduction_Multiplier", 1.0f},
    {"Lightning_Shield_Rank_2_Damage_Reduction_Multiplier", 1.0f},
    {"Lightning_Shield_Rank_3_Damage_Reduction_Multiplier", 1.0f}, {"Vuror_Repulse_Rank_1_AOE_Multiplier", 1.0f},
    {"Vuror_Repulse_Rank_1_Damage_Multiplier", 1.0f}, {"Vuror_Repulse_Rank_1_Vuror_Min_Multiplier", 1.0f},
    {"Vuror_Repulse_Rank_1_Vuror_Max_Multiplier", 1.0f}, {"Vuror_Repulse_Rank_2_AOE_Multiplier", 1.0f},
    {"Vuror_Repulse_Rank_2_Damage_Multiplier", 1.0f}, {"Vuror_Repulse_Rank_2_Vuror_Min_Multiplier", 1.0f},
    {"Vuror_Repulse_Rank_2_Vuror_Max_Multiplier", 1.0f}, {"Vuror_Repulse_Rank_3_AOE_Multiplier", 1.0f},
    {"Vuror_Repulse_Rank_3_Damage_Multiplier", 1.0f}, {"Vuror_Repulse_Rank_3_Vuror_Min_Multiplier", 1.0f},
    {"Vuror_Repulse_Rank_3_Vuror_Max_Multiplier", 1.0f}, {"Glaive_Throw_Rank_1_Speed_Multiplier", 1.0f},
    {"Glaive_Throw_Rank_1_Damage_Multiplier", 1.0f}, {"Glaive_Throw_Rank_2_Speed_Multiplier", 1.0f},
    {"Glaive_Throw_Rank_2_Damage_Multiplier", 1.0f}, {"Glaive_Throw_Rank_3_Speed_Multiplier", 1.0f},
    {"Glaive_Throw_Rank_3_Damage_Multiplier", 1.0f}, {"Glaive_Throw_Rank_4_Speed_Multiplier", 1.0f},
    {"Glaive_Throw_Rank_4_Damage_Multiplier", 1.0f}, {"Glaive_Throw_Rank_5_Speed_Multiplier", 1.0f},
    {"Glaive_Throw_Rank_5_Damage_Multiplier", 1.0f}, {"Talent_MaxHealth_Rank_0", 0.0f},
    {"Talent_MaxHealth_Rank_1", 0.1f}, {"Talent_MaxHealth_Rank_2", 0.2f}, {"Talent_MaxHealth_Rank_3", 0.3f},
    {"Talent_MaxHealth_Rank_4", 0.4f}, {"Talent_MaxHealth_Rank_5", 0.5f}, {"Talent_MaxVurorEnergy_Rank_0", 0.0f},
    {"Talent_MaxVurorEnergy_Rank_1", 0.1f}, {"Talent_MaxVurorEnergy_Rank_2", 0.2f},
    {"Talent_MaxVurorEnergy_Rank_3", 0.3f}, {"Talent_MaxVurorEnergy_Rank_4", 0.4f},
    {"Talent_MaxVurorEnergy_Rank_5", 0.5f}, {"Talent_IncreaseVurorRegen_Rank_0", 0.0f},
    {"Talent_IncreaseVurorRegen_Rank_1", 0.1f}, {"Talent_IncreaseVurorRegen_Rank_2", 0.2f},
    {"Talent_IncreaseVurorRegen_Rank_3", 0.3f}, {"Talent_IncreaseVurorRegen_Rank_4", 0.4f},
    {"Talent_IncreaseVurorRegen_Rank_5", 0.5f}, {"Talent_IncreaseHealthDrop_Rank_0", 0.0f},
    {"Talent_IncreaseHealthDrop_Rank_1", 0.1f}, {"Talent_IncreaseHealthDrop_Rank_2", 0.2f},
    {"Talent_IncreaseHealthDrop_Rank_3", 0.3f}, {"Talent_IncreaseHealthDrop_Rank_4", 0.4f},
    {"Talent_IncreaseHealthDrop_Rank_5", 0.5f}, {"Talent_ReducedDamage_Rank_0", 1.0f},
    {"Talent_ReducedDamage_Rank_1", 0.9f}, {"Talent_ReducedDamage_Rank_2", 0.5f}, {"Talent_ReducedDamage_Rank_3", 0.3f},
    {"Talent_ReducedDamage_Rank_4", 0.2f}, {"Talent_ReducedDamage_Rank_5", 0.1f},
    {"Talent_ChanceDeflectAndReflect_Rank_0", 0.0f}, {"Talent_ChanceDeflectAndReflect_Rank_1", 0.1f},
    {"Talent_ChanceDeflectAndReflect_Rank_2", 0.2f}, {"Talent_ChanceDeflectAndReflect_Rank_3", 0.3f},
    {"Talent_ChanceDeflectAndReflect_Rank_4", 0.4f}, {"Talent_ChanceDeflectAndReflect_Rank_5", 0.5f},
    {"Talent_ReducedVurorEnergyCost_Rank_0", 0.0f}, {"Talent_ReducedVurorEnergyCost_Rank_1", 0.1f},
    {"Talent_ReducedVurorEnergyCost_Rank_2", 0.2f}, {"Talent_ReducedVurorEnergyCost_Rank_3", 0.3f},
    {"Talent_ReducedVurorEnergyCost_Rank_4", 0.4f}, {"Talent_ReducedVurorEnergyCost_Rank_5", 0.5f},
    {"Talent_ReducedChargeTime_Rank_0", 0.0f}, {"Talent_ReducedChargeTime_Rank_1", 0.1f},
    {"Talent_ReducedChargeTime_Rank_2", 0.2f}, {"Talent_ReducedChargeTime_Rank_3", 0.3f},
    {"Talent_ReducedChargeTime_Rank_4", 0.4f}, {"Talent_ReducedChargeTime_Rank_5", 0.5f},
    {"Talent_GlaiveDamage_Rank_0", 0.0f}, {"Talent_GlaiveDamage_Rank_1", 0.1f}, {"Talent_GlaiveDamage_Rank_2", 0.2f},
    {"Talent_GlaiveDamage_Rank_3", 0.3f}, {"Talent_GlaiveDamage_Rank_4", 0.4f}, {"Talent_GlaiveDamage_Rank_5", 0.5f},
    {"Talent_ResurrectChance_Rank_0", 0.0f}, {"Talent_ResurrectChance_Rank_1", 0.1f},
    {"Talent_ResurrectChance_Rank_2", 0.2f}, {"Talent_ResurrectChance_Rank_3", 0.3f},
    {"Talent_ResurrectChance_Rank_4", 0.4f}, {"Talent_ResurrectChance_Rank_5", 0.5f},
    {"Talent_IncreaseCritical_Rank_0", 0.0f}, {"Talent_IncreaseCritical_Rank_1", 0.1f},
    {"Talent_IncreaseCritical_Rank_2", 0.2f}, {"Talent_IncreaseCritical_Rank_3", 0.3f},
    {"Talent_IncreaseCritical_Rank_4", 0.4f}, {"Talent_IncreaseCritical_Rank_5", 0.5f},
    {"DeflectAndReflect_Rank_1_Bar_Size", 1.0f}, {"DeflectAndReflect_Rank_2_Bar_Size", 1.0f},
    {"DeflectAndReflect_Rank_3_Bar_Size", 1.0f}, {"DeflectAndReflect_Rank_4_Bar_Size", 1.0f},
    {"DeflectAndReflect_Rank_5_Bar_Size", 1.0f}, {"DeflectAndReflect_Rank_1_Threshold", 1.0f},
    {"DeflectAndReflect_Rank_2_Threshold", 1.0f}, {"DeflectAndReflect_Rank_3_Threshold", 1.0f},
    {"DeflectAndReflect_Rank_4_Threshold", 1.0f}, {"DeflectAndReflect_Rank_5_Threshold", 1.0f},
    {"DeflectAndReflect_Rank_1_HitContribution", 1.0f}, {"DeflectAndReflect_Rank_2_HitContribution", 1.0f},
    {"DeflectAndReflect_Rank_3_HitContribution", 1.0f}, {"DeflectAndReflect_Rank_4_HitContribution", 1.0f},
    {"DeflectAndReflect_Rank_5_HitContribution", 1.0f}, {"DeflectAndReflect_Rank_1_CooldownPerSec", 1.0f},
    {"DeflectAndReflect_Rank_2_CooldownPerSec", 1.0f}, {"DeflectAndReflect_Rank_3_CooldownPerSec", 1.0f},
    {"DeflectAndReflect_Rank_4_CooldownPerSec", 1.0f}, {"DeflectAndReflect_Rank_5_CooldownPerSec", 1.0f},
    {"DeflectAndReflect_Rank_1_Reflection_Pct", 1.0f}, {"DeflectAndReflect_Rank_2_Reflection_Pct", 1.0f},
    {"DeflectAndReflect_Rank_3_Reflection_Pct", 1.0f}, {"DeflectAndReflect_Rank_4_Reflection_Pct", 1.0f},
    {"DeflectAndReflect_Rank_5_Reflection_Pct", 1.0f}, {"Orsek_Stat_ResurrectChance", 0.0f},
    {"Talent_Resurrection_Delay_Time", 0.5f}, {"Orsek_Default_SlowMotion_Scale", 10.0f},
    {"Orsek_Targeting_Ranged_MaxDistance", -1.0f}, {"Orsek_Targeting_Ranged_Select_MaxHorizontalAngle", -1.0f},
    {"Orsek_Targeting_Ranged_Select_MaxVerticalAngle", -1.0f},
    {"Orsek_Targeting_Ranged_Inner_MaxHorizontalAngle", -1.0f},
    {"Orsek_Targeting_Ranged_Inner_MaxVerticalAngle", -1.0f},
    {"Orsek_Targeting_Ranged_Outer_MaxHorizontalAngle", -1.0f},
    {"Orsek_Targeting_Ranged_Outer_MaxVerticalAngle", -1.0f}, {"Orsek_Targeting_TimeOut", 1.0f},
    {"Orsek_Targeting_MeleeMaxDist", 3.0f}, {"Orsek_Targeting_MeleeMaxAngle", 30.0f},
    {"Orsek_Targeting_MeleePriorityAngle", 30.0f}, {"Orsek_Targeting_MeleeGroundAtkRange", 2.0f},
    {"Orsek_Targeting_Locked_VerticalAngle", 60.0f}, {"Orsek_Targeting_Locked_HorizontalAngle", 60.0f},
    {"Orsek_Targeting_Locked_TimeOutDelay", 0.0f}, {"Orsek_Targeting_Locked_Death_TimeOutDelay", 1.5f},
    {"Orsek_Targeting_Locked_MinDistToTarget", 0.0f}, {"Orsek_Targeting_Locked_CyclingDelay", 0.5f},
    {"Orsek_Targeting_Locked_LOS_Broken_Timeout", 1.0f}, {"Orsek_Targeting_DirectionOverrideMaxAngle", 30.0f},
    {"Orsek_Targeting_Airborne_Y_Change", -0.8f},
};

TEST_F(GameStartUpValues, EveryTuningTagIsAFloatWithItsDefault)
{
    for (const TagRow& row : kTuningTags) {
        const AttribTagSpec* tag = FindAttribTagSpec(NameCrc(row.name));
        ASSERT_NE(tag, nullptr) << row.name;
        EXPECT_STREQ(tag->mTagName, row.name);
        EXPECT_EQ(tag->mhDefinitionType, DT_FLOAT) << row.name;
        EXPECT_EQ(std::bit_cast<float>(uint32_t(GetAttribTagDefault(tag->mTag))), row.value) << row.name;
        AttribMap empty;
        DefInitAttribMap(empty);
        EXPECT_EQ(AttribMapGetFloat(empty, tag->mTag), row.value) << row.name;
    }
}

// The targeting file's sixteen floats read 0 where it leaves them out.
struct FieldRow {
    const char* type;
    const char* field;
    float value;
};
const FieldRow kFieldDefaults[] = {
    {"DT_CAMERASHAKE_CURVE", "fAmplitude", 0.3f}, {"DT_CAMERASHAKE_CURVE", "fAmplitudeRand", 0.3f},
    {"DT_CAMERASHAKE_CURVE", "fAttackTime", 0.0f}, {"DT_CAMERASHAKE_CURVE", "fSustainTime", 0.0f},
    {"DT_CAMERASHAKE_CURVE", "fReleaseTime", 0.3f}, {"DT_CAMERASHAKE_CURVE", "fTimeRand", 0.1f},
    {"DT_CAMERASHAKE_CURVE", "fFreq", 5.0f}, {"DT_CAMERASHAKE_CURVE", "fFreqRand", 0.3f},
    {"DT_CAMERASHAKE", "fReplaceScale", 0.5f}, {"DT_CAMERASHAKE", "fInnerFalloff", 20.0f},
    {"DT_CAMERASHAKE", "fOuterFalloff", 40.0f}, {"DT_AIFOVPARAMS", "arcHeight", 110.0f},
    {"DT_AIFOVPARAMS", "arcWidth", 160.0f}, {"DT_AIFOVPARAMS", "maxHeight", 20.0f},
    {"DT_AIFOVPARAMS", "maxWidth", 60.0f}, {"DT_AIFOVPARAMS", "maxDist", 100.0f},
    {"DT_AIFOVPARAMS", "autoNoticeDist", 30.0f}, {"DT_MINDSTATELIST", "agitatedCooldownPeriod", 7.0f},
    {"DT_MINDSTATELIST", "agitatedHeatupPeriod", 1.5f}, {"DT_MINDSTATELIST", "combatCooldownPeriod", 5.0f},
    {"DT_VUROR_BLOCKING_ENTRY", "mBlockPercentage", -1.0f}, {"DT_VUROR_BLOCKING_ENTRY", "mCounterPercentage", -1.0f},
    {"DT_VUROR_BLOCKING_PARAMS", "mSpamDetectionWindow", 0.0f},
    {"DT_COLLISION_GROUP", "LowSpeedDamageMultiplier", 1.0f},
    {"DT_COLLISION_GROUP", "MediumSpeedDamageMultiplier", 1.0f},
    {"DT_COLLISION_GROUP", "HighSpeedDamageMultiplier", 1.0f}, {"DT_BODY_COLLISION_DAMAGE", "damageCap", -1.0f},
    {"DT_BODY_COLLISION_DAMAGE", "damageCapDrainRate", 0.0f}, {"DT_BUTTONMASHSTATE", "fGainRate", 0.1f},
    {"DT_CONDITIONALBUTTONMATCH", "fWindowOpenTime", 0.0f}, {"DT_CONDITIONALBUTTONMATCH", "fWindowCloseTime", 0.0f},
    {"DT_FINISHINGMOVE", "fSlaveOffsetDist", 0.0f}, {"DT_FINISHINGMOVE", "fTriggerAtLifePct", 20.0f},
    {"DT_FINISHINGMOVE", "fDazeTime", 10.0f}, {"DT_FINISHINGMOVE", "fMinTriggerZoneDistance", 0.0f},
    {"DT_FINISHINGMOVE", "fMaxTriggerZoneDistance", 5.0f}, {"DT_FINISHINGMOVE", "fTriggerZoneAngle", 180.0f},
    {"DT_FMV_SUBTITLE", "fStart", 0.0f}, {"DT_FMV_SUBTITLE", "fEnd", 0.0f}, {"DT_VURORLOCK", "fAIMinimumScore", 0.5f},
    {"DT_VURORLOCK", "fAIMaximumScore", 0.6f}, {"DT_VURORLOCK", "fActivationProbability", 1.0f},
    {"DT_VURORLOCK", "fCooldownTime", 20.0f}, {"DT_EMBERBRAND", "mLightEnabledOuterRadius", 0.0f},
    {"DT_EMBERBRAND", "mLightEnabledInnerRadius", 0.0f}, {"DT_EMBERBRAND", "mLightDisabledOuterRadius", 0.0f},
    {"DT_EMBERBRAND", "mLightDisabledInnerRadius", 0.0f}, {"DT_LOCOMOTION_CONTEXT", "mfNormalNavSpeedFactorOld", -1.0f},
    {"DT_LOCOMOTION_CONTEXT", "mfNormalNavSpeedFactorNew", -1.0f},
    {"DT_LOCOMOTION_CONTEXT", "mfNormalNavMinSpeed", -1.0f}, {"DT_LOCOMOTION_CONTEXT", "mfNormalNavMaxSpeed", -1.0f},
    {"DT_LOCOMOTION_CONTEXT", "mfNormalNavBlendSpeed", -1.0f},
    {"DT_LOCOMOTION_CONTEXT", "mfNormalNavSlowTurnMaxSpeed", -1.0f},
    {"DT_LOCOMOTION_CONTEXT", "mfNormalNavLeanLerpSpeed", -1.0f},
    {"DT_LOCOMOTION_CONTEXT", "mfNormalNavSlowTurnRange", -1.0f},
    {"DT_LOCOMOTION_CONTEXT", "mfNormalNavIdleTurnSpeedTolerance", -1.0f},
    {"DT_LOCOMOTION_CONTEXT", "mfNormalNavIdleTurnAngleToleranceDeg", -1.0f},
    {"DT_LOCOMOTION_CONTEXT", "mfNormalNavSharpTurn90MinAngleToleranceDeg", -1.0f},
    {"DT_LOCOMOTION_CONTEXT", "mfNormalNavSharpTurn90MaxAngleToleranceDeg", -1.0f},
    {"DT_LOCOMOTION_CONTEXT", "mfNormalNavSharpTurn180AngleToleranceDeg", -1.0f},
    {"DT_LOCOMOTION_CONTEXT", "mfNormalNavIdleSpeedThreshold", -1.0f},
    {"DT_LOCOMOTION_CONTEXT", "mfIdleTurnSpeed", -1.0f},
    {"DT_LOCOMOTION_CONTEXT", "mfStrafeNormalNavSlowTurnMaxSpeed", -1.0f},
    {"DT_LOCOMOTION_CONTEXT", "mfStrafeNormalNavSlowTurnRange", -1.0f},
    {"DT_LOCOMOTION_CONTEXT", "mfStrafeNormalNavMinSpeed", -1.0f},
    {"DT_LOCOMOTION_CONTEXT", "mfStrafeNormalNavMaxSpeed", -1.0f},
    {"DT_LOCOMOTION_CONTEXT", "mfStrafeForwardBackwardMoveAngle", -1.0f},
    {"DT_LOCOMOTION_CONTEXT", "mfNormalNavRunOrientThreshold", -1.0f},
    {"DT_LOCOMOTION_CONTEXT", "mfNormalNavTurnBlendFrame", -1.0f},
    {"DT_LOCOMOTION_CONTEXT", "mfMinYDistanceUseFlyNav", 0.0f}, {"DT_LOCOMOTION", "mfMaxSpeedFractionVel", 0.0f},
    {"DT_LOCOMOTION", "mfMaxStickAngleVel", 0.0f}, {"DT_LOCOMOTION", "mfMaxSpeedFractionAcc", 0.0f},
    {"DT_LOCOMOTION", "mfMaxStickAngleAcc", 0.0f}, {"DT_LOCOMOTION", "mfStickInterpSmoothLocomoteDelay", 0.0f},
    {"DT_LOCOMOTION", "mfStickInterpMaxTurnAngle", 0.0f}, {"DT_LOCOMOTION", "mfStickInterpStoppingDelay", 0.0f},
    {"DT_LOCOMOTION", "mfStickInterpStepAbortTimeWindow", 0.0f},
    {"DT_LOCOMOTION", "mfStickInterpStepAbortSpeedTol", 0.0f}, {"DT_LOCOMOTION", "mfInitialStepSpeed", 0.0f},
    {"DT_LOCOMOTION", "mfInitialTurnSpeed", 0.0f}, {"DT_LOCOMOTION", "mfStickInterpSharpTurnMinSpeedRunning", 0.0f},
    {"DT_LOCOMOTION", "mfStickInterpSharpTurnMinAngle", 0.0f},
    {"DT_LOCOMOTION", "mfStickInterpSharpTurnMinSpeed", 0.0f}, {"DT_LOCOMOTION", "mfIdleSpeedThresh", 0.0f},
    {"DT_LOCOMOTION", "mfCameraReorientDelay", 0.0f}, {"DT_LOCOMOTION", "mfNormalNavSpeedFactorOld", 0.0f},
    {"DT_LOCOMOTION", "mfNormalNavSpeedFactorNew", 0.0f}, {"DT_LOCOMOTION", "mfNormalNavMinSpeed", 0.0f},
    {"DT_LOCOMOTION", "mfNormalNavMaxSpeed", 0.0f}, {"DT_LOCOMOTION", "mfNormalNavBlendSpeed", 0.0f},
    {"DT_LOCOMOTION", "mfNormalNavSlowTurnMaxSpeed", 0.0f}, {"DT_LOCOMOTION", "mfNormalNavSlowTurnRange", 0.0f},
    {"DT_LOCOMOTION", "mfNormalNavIdleTurnSpeedTolerance", 0.0f},
    {"DT_LOCOMOTION", "mfNormalNavIdleTurnAngleToleranceDeg", 0.0f},
    {"DT_LOCOMOTION", "mfNormalNavSharpTurn90MinAngleToleranceDeg", 0.0f},
    {"DT_LOCOMOTION", "mfNormalNavSharpTurn90MaxAngleToleranceDeg", 0.0f},
    {"DT_LOCOMOTION", "mfNormalNavSharpTurn180AngleToleranceDeg", 0.0f},
    {"DT_LOCOMOTION", "mfNormalNavIdleSpeedThreshold", 0.0f}, {"DT_LOCOMOTION", "mfNormalNavLeanLerpSpeed", -1.0f},
    {"DT_LOCOMOTION", "mfIdleTurnSpeed", 0.0f}, {"DT_LOCOMOTION", "mfStrafeIdleTurnSpeed", 0.0f},
    {"DT_LOCOMOTION", "mfStrafeNormalNavSlowTurnMaxSpeed", 0.0f},
    {"DT_LOCOMOTION", "mfStrafeNormalNavSlowTurnRange", 0.0f}, {"DT_LOCOMOTION", "mfStrafeNormalNavMinSpeed", 0.0f},
    {"DT_LOCOMOTION", "mfStrafeNormalNavMaxSpeed", 0.0f}, {"DT_BUTTONMASH_MINIGAME", "fTimeOut", -1.0f},
    {"DT_BUTTONMASH_MINIGAME", "fStartPct", 0.0f}, {"DT_BUTTONMASH_MINIGAME", "fGainRate", 0.1f},
    {"DT_BUTTONMASH_MINIGAME", "fLossRate", 0.1f}, {"DT_BUTTONMASH_MINIGAME", "fSucceedPct", 1.0f},
    {"DT_BUTTONSWINGMETER_MINIGAME", "fMeterTimeLength", 1.0f}, {"DT_BUTTONSWINGMETER_MINIGAME", "fOpenTime", 0.75f},
    {"DT_BUTTONSWINGMETER_MINIGAME", "fCloseTime", 0.85f}, {"DT_BUTTONSWINGMETER_MINIGAME", "fScoreAtStart", 0.5f},
    {"DT_BUTTONSWINGMETER_MINIGAME", "fScoreChangeOnHit", 0.1f},
    {"DT_BUTTONSWINGMETER_MINIGAME", "fScoreChangeOnMiss", -0.1f}, {"DT_BUTTONMATCH_MINIGAME", "fTimeOut", -1.0f},
    {"DT_STICKSWIPE_MINIGAME", "fTimeOut", -1.0f}, {"DT_STICKSWIPE_MINIGAME", "fStartAngle", 0.0f},
    {"DT_STICKSWIPE_MINIGAME", "fEndAngle", 180.0f}, {"DT_STICKROCK_MINIGAME", "fTimeOut", -1.0f},
    {"DT_STICKROCK_MINIGAME", "fClearZone", 0.3f}, {"DT_STICKROCK_MINIGAME", "fInnerDeadZone", 0.7f},
    {"DT_STICKROCK_MINIGAME", "fStartPct", 0.0f}, {"DT_STICKROCK_MINIGAME", "fGainRate", 0.1f},
    {"DT_STICKROCK_MINIGAME", "fLossRate", 0.1f}, {"DT_STICKROCK_MINIGAME", "fSucceedPct", 1.0f},
    {"DT_POWERGEM", "mGlaiveDmgMult", 1.0f}, {"DT_POWERGEM", "mLightningDmgMult", 1.0f},
    {"DT_POWERGEM", "mAutoBlockMult", 1.0f}, {"DT_POWERGEM", "mVurorEnergyCostMult", 1.0f},
    {"DT_POWERGEM", "mAbilityChancePct", 1.0f}, {"DT_MPOPTIONS", "mMpEncounterEnergyGivenDamageTaken", 1.2f},
    {"DT_MPOPTIONS", "mMpEncounterEnergyGivenDamageGiven", 1.0f},
    {"DT_MPOPTIONS", "mMpEncounterEnergyGivenTick", 20.0f}, {"DT_MPOPTIONS", "mMpEncounterEnergyTickDelay", 1.0f},
    {"DT_UNLOCKABLE_ACHIEVEMENTS", "mRequirementAmount", 0.0f}, {"DT_VURORPOINTS_CATEGORY", "mVurorPoints", 0.0f},
    {"DT_PLENK_PREFS", "mfAutoTargetDistInfluence", 1.0f}, {"DT_PLENK_PREFS", "mfAutoTargetAngleInfluence", 1.0f},
    {"DT_PLENK_PREFS", "mfAutoTargetPriorityInfluence", 1.0f},
    {"DT_PLENK_PREFS", "mfAutoTargetPriorityFriendWeightOffset", 0.0f},
    {"DT_PLENK_PREFS", "mfAutoTargetPriorityPlayerWeightOffset", 0.0f},
    {"DT_PLENK_PREFS", "mfAutoTargetPriorityEnemyWeightOffset", 0.0f},
    {"DT_PLENK_PREFS", "mfAutoTargetPriorityMultiplayerWeightOffset", 0.0f},
    {"DT_PLENK_PREFS", "mfAutoTargetPriorityPropLowWeightOffset", 0.0f},
    {"DT_PLENK_PREFS", "mfAutoTargetPriorityPropMedWeightOffset", 0.0f},
    {"DT_PLENK_PREFS", "mfAutoTargetPriorityPropHighWeightOffset", 0.0f},
    {"DT_PLENK_PREFS", "mfAutoTargetPriorityDMMWeightOffset", 0.0f},
    {"DT_PLENK_PREFS", "mfAutoTargetPriorityBossWeightOffset", 0.0f},
    {"DT_PLENK_PREFS", "mfAutoTargetPriorityTitanWeightOffset", 0.0f},
    {"DT_PLENK_PREFS", "mfAutoTargetPriorityVelkfighterWeightOffset", 0.0f},
    {"DT_PLENK_PREFS", "mfAutoTargetPriorityCriticalPathObjectWeightOffset", -1.0f},
    {"DT_PLENK_PREFS", "mfAutoTargetPriorityAux0WeightOffset", 1.0f},
    {"DT_PLENK_PREFS", "mfAutoTargetPriorityAux1WeightOffset", 1.0f},
    {"DT_PLENK_PREFS", "mfAutoTargetPriorityAux2WeightOffset", 1.0f},
    {"DT_PLENK_PREFS", "mfTargetPriorityFriendWeight", 1.0f}, {"DT_PLENK_PREFS", "mfTargetPriorityPlayerWeight", 1.0f},
    {"DT_PLENK_PREFS", "mfTargetPriorityEnemyWeight", 1.0f},
    {"DT_PLENK_PREFS", "mfTargetPriorityMultiplayerWeight", 1.0f},
    {"DT_PLENK_PREFS", "mfTargetPriorityPropLowWeight", 1.0f},
    {"DT_PLENK_PREFS", "mfTargetPriorityPropMedWeight", 1.0f},
    {"DT_PLENK_PREFS", "mfTargetPriorityPropHighWeight", 1.0f}, {"DT_PLENK_PREFS", "mfTargetPriorityDMMWeight", 1.0f},
    {"DT_PLENK_PREFS", "mfTargetPriorityBoss", 1.0f}, {"DT_PLENK_PREFS", "mfTargetPriorityTitanWeight", 1.0f},
    {"DT_PLENK_PREFS", "mfTargetPriorityVelkfighterWeight", 1.0f},
    {"DT_PLENK_PREFS", "mfTargetPriorityCriticalPathObjectWeight", 1.0f},
    {"DT_PLENK_PREFS", "mfTargetPriorityAux0Weight", 1.0f}, {"DT_PLENK_PREFS", "mfTargetPriorityAux1Weight", 1.0f},
    {"DT_PLENK_PREFS", "mfTargetPriorityAux2Weight", 1.0f}, {"DT_PLENK_PREFS", "mfGripTranslateDeadZone", 0.5f},
    {"DT_PLENK_PREFS", "mfGripFocusLowTime", 0.5f}, {"DT_PLENK_PREFS", "mfGripFocusMedTime", 1.0f},
    {"DT_PLENK_PREFS", "mfGripFocusHighTime", 1.5f}, {"DT_PLENK_PREFS", "mfCameraRigFovCorrectionScale", 0.56667f},
    {"DT_PLENK_PREFS", "mfStickTapTimeOut", 0.2f}, {"DT_PLENK_PREFS", "mfStickTapMagMinThreshold", 0.45f},
    {"DT_PLENK_PREFS", "mfStickTapMagMaxThreshold", 0.95f}, {"DT_PLENK_PREFS", "mfStickTapAngleThreshold", 30.0f},
    {"DT_PLENK_PREFS", "mTargetingLightIntensity", 0.5f}, {"DT_PLENK_PREFS", "mTargetingLightInnerRadius", 1.0f},
    {"DT_PLENK_PREFS", "mTargetingLightOuterRadius", 3.0f}, {"DT_PLENK_PREFS", "mTargetingLightAmbientFalloff", 0.8f},
    {"DT_PLENK_PREFS", "mfRampInTime", 0.1f}, {"DT_PLENK_PREFS", "mfPeakIntensity", 40.0f},
    {"DT_PLENK_PREFS", "mfRampDownTime", 0.4f}, {"DT_PLENK_PREFS", "mfTargetIntensity", 0.7f},
    {"DT_PLENK_PREFS", "mfPulseRate", 20.0f}, {"DT_PLENK_PREFS", "mfPulseIntensityMag", 0.4f},
    {"DT_PLENK_PREFS", "mEasyModeDmgInputMult", 0.5f}, {"DT_PLENK_PREFS", "mEasyModeDmgOutputMult", 1.5f},
    {"DT_PLENK_PREFS", "mNormalModeDmgInputMult", 1.0f}, {"DT_PLENK_PREFS", "mNormalModeDmgOutputMult", 1.0f},
    {"DT_PLENK_PREFS", "mHardModeDmgInputMult", 1.5f}, {"DT_PLENK_PREFS", "mHardModeDmgOutputMult", 0.5f},
    {"DT_PLENK_PREFS", "mVeryHardModeDmgInputMult", 3.0f}, {"DT_PLENK_PREFS", "mVeryHardModeDmgOutputMult", 0.5f},
    {"DT_PLENK_PREFS", "mEasyModeHealEffectPlayerAlliesMult", 1.0f},
    {"DT_PLENK_PREFS", "mEasyModeHealEffectPlayerEnemiesMult", 1.0f},
    {"DT_PLENK_PREFS", "mNormalModeHealEffectPlayerAlliesMult", 1.0f},
    {"DT_PLENK_PREFS", "mNormalModeHealEffectPlayerEnemiesMult", 1.0f},
    {"DT_PLENK_PREFS", "mHardModeHealEffectPlayerAlliesMult", 1.0f},
    {"DT_PLENK_PREFS", "mHardModeHealEffectPlayerEnemiesMult", 1.0f},
    {"DT_PLENK_PREFS", "mVeryHardModeHealEffectPlayerAlliesMult", 1.0f},
    {"DT_PLENK_PREFS", "mVeryHardModeHealEffectPlayerEnemiesMult", 1.0f},
    {"DT_PLENK_PREFS", "mHateDecayLifetime", 5.0f}, {"DT_PLENK_PREFS", "mHateToDamageRatio", 1.0f},
    {"DT_PLENK_PREFS", "mfSameTargetHateBias", 50.0f}, {"DT_AISPAWNER", "mfRadius", 1.0f},
    {"DT_AISPAWNER", "mfFrequency", 0.0f}, {"DT_AISPAWNER", "mfTetherInnerRadius", 30.0f},
    {"DT_AISPAWNER", "mfTetherOuterRadius", 50.0f}, {"DT_QVCAMERA", "fJumpMaxPitch", 10.0f},
    {"DT_QVCAMERA", "fJumpMaxPitchNeg", -5.0f}, {"DT_QVCAMERA", "fChargingVurorPushDist", 0.0f},
    {"DT_QVCAMERA", "fChargingVurorPushMinSpeed", 0.0f}, {"DT_QVCAMERA", "fChargingVurorPushSpeedMultiplier", 0.0f},
    {"DT_QVCAMERA", "fChargingVurorPushDuration", 0.0f}, {"DT_QVCAMERA", "fMiniMapScreenWidthHeight", 512.0f},
    {"DT_QVCAMERA", "fMiniMapImageScale", 1.0f}, {"DT_QVCAMERA", "fChargedVurorPushReleaseDist", 0.0f},
    {"DT_QVCAMERA", "fChargedVurorPushReleaseMinSpeed", 0.0f},
    {"DT_QVCAMERA", "fChargedVurorPushReleaseSpeedMultiplier", 0.0f},
    {"DT_QVCAMERA", "fChargedVurorPushReleaseDelay", 0.0f}, {"DT_QVCAMERA", "fChargedVurorPushReleaseDistClose", 6.0f},
    {"DT_QVCAMERA", "fChargedVurorPushReleaseMinSpeedClose", 0.2f},
    {"DT_QVCAMERA", "fChargedVurorPushReleaseSpeedMultiplierClose", 0.1f},
    {"DT_QVCAMERA", "fChargedVurorPushReleaseDelayClose", 0.25f}, {"DT_QVCAMERA", "fRepulseAttackReleaseDist", 10.0f},
    {"DT_QVCAMERA", "fRepulseAttackReleaseMinSpeed", 0.2f},
    {"DT_QVCAMERA", "fRepulseAttackReleaseSpeedMultiplier", 0.2f}, {"DT_QVCAMERA", "fRepulseAttackReleaseDelay", 0.25f},
    {"DT_QVCAMERA", "fRepulseAttackReleaseDistClose", 6.0f},
    {"DT_QVCAMERA", "fRepulseAttackReleaseMinSpeedClose", 0.2f},
    {"DT_QVCAMERA", "fRepulseAttackReleaseSpeedMultiplierClose", 0.1f},
    {"DT_QVCAMERA", "fRepulseAttackReleaseDelayClose", 0.25f}, {"DT_QVCAMERA", "fVurorGripPosPitchDeg", 5.0f},
    {"DT_QVCAMERA", "fVurorGripPosDistFromTarget", 3.0f}, {"DT_QVCAMERA", "fPosOrbitDegNear", 135.0f},
    {"DT_QVCAMERA", "fPosOrbitDegFar", 170.0f}, {"DT_QVCAMERA", "fPosNearDist", 3.0f},
    {"DT_QVCAMERA", "fPosFarDist", 30.0f}, {"DT_QVCAMERA", "fInVurorGrippedLerpStep", 0.2f},
    {"DT_QVCAMERA", "fInVurorGrippedOrbit", 135.0f}, {"DT_QVCAMERA", "fInVurorGrippedPitch", 5.0f},
    {"DT_QVCAMERA", "fInVurorGrippedDist", 4.0f}, {"DT_QVCAMERA", "fInVurorGrippedLinearSpeed", 4.0f},
    {"DT_QVCAMERA", "fInVurorGrippedQuadraticSpeed", 4.0f}, {"DT_QVCAMERA", "fInVurorGrippedLinearSpeedY", 4.0f},
    {"DT_QVCAMERA", "fInVurorGrippedQuadraticSpeedY", 4.0f}, {"DT_QVCAMERA", "fInVurorGrippedMaxPositionSpeed", 4.0f},
    {"DT_QVCAMERA", "fLightningCC_CombatCameraSearchRadius", 0.0f},
    {"DT_QVCAMERA", "fLightningCC_CombatCameraMinDist", 0.0f},
    {"DT_QVCAMERA", "fLightningCC_CombatCameraMaxDist", 0.0f}, {"DT_QVCAMERA", "fFinishingMoveDeltaX", 0.0f},
    {"DT_QVCAMERA", "fFinishingMoveDeltaY", 0.0f}, {"DT_QVCAMERA", "fFinishingMoveDeltaZ", 0.0f},
    {"DT_QVCAMERA", "fFinishingMoveDeltaYView", 0.0f}, {"DT_QVCAMERA", "fVurorLockLerpStep", 0.2f},
    {"DT_QVCAMERA", "fVurorLockOrbit", 135.0f}, {"DT_QVCAMERA", "fVurorLockPitch", 5.0f},
    {"DT_QVCAMERA", "fVurorLockDist", 4.0f}, {"DT_QVCAMERA", "fGlaiveLockOrbit", 35.0f},
    {"DT_QVCAMERA", "fGlaiveLockPitch", 5.0f}, {"DT_QVCAMERA", "fGlaiveLockDist", 4.0f},
    {"DT_QVCAMERA", "fGlaiveLockFinishOrbit", 35.0f}, {"DT_QVCAMERA", "fGlaiveLockFinishPitch", 10.0f},
    {"DT_QVCAMERA", "fGlaiveLockFinishDist", 10.0f}, {"DT_QVCAMERA", "fGlaiveLockFinishTimePause", 1.4f},
    {"DT_QVCAMERA", "fStrafeOrbitDeg", 150.0f}, {"DT_QVCAMERA", "fStrafeLerpTime", 0.2f},
    {"DT_QVCAMERA", "fPayOffCancelTimeDefault", 0.2f}, {"DT_QVCAMERA", "fPayOffCancelTimeAfterRest", 1.0f},
    {"DT_QVCAMERA", "fCoolDownTimeBetweenPayOffs", 5.0f}, {"DT_QVCAMERA", "fAbilityWindow", 6.0f},
    {"DT_QVCAMERA", "fKeyPressWindow", 10.0f}, {"DT_QVCAMERA", "fGroundTestRayLength", 30.0f},
    {"DT_QVCAMERA", "fPayOffDistanceFromTarget", 1.0f}, {"DT_QVCAMERA", "fPayOffOverShoulderPosPitchDeg", 5.0f},
    {"DT_QVCAMERA", "fPayOffOverShoulderPosDistFromTarget", 3.0f},
    {"DT_QVCAMERA", "fPayOffOverShoulderPosOrbitDegNear", 135.0f},
    {"DT_QVCAMERA", "fPayOffOverShoulderPosOrbitDegFar", 170.0f},
    {"DT_QVCAMERA", "fPayOffOverShoulderPosNearDist", 3.0f}, {"DT_QVCAMERA", "fPayOffOverShoulderPosFarDist", 30.0f},
    {"DT_QVCAMERA", "fPayOffCloseupDistanceFromTarget", 8.0f},
    {"DT_QVCAMERA", "fPayOffCamOverTheShoulderMinFireVeloc", 7.0f},
    {"DT_QVCAMERA", "fPayOffCamStandardCloseMinFireVeloc", 7.0f},
    {"DT_QVCAMERA", "fPayOffCamWatchLandingMinFireVeloc", 6.0f},
    {"DT_QVCAMERA", "fPayOffCamWatchLandingTimeDialation", 0.5f}, {"DT_QVCAMERA", "fWatchLandingMinFireDist", 5.0f},
    {"DT_QVCAMERA", "fWatchLandingTotalFadeInOutTimeStart", 0.2f},
    {"DT_QVCAMERA", "fWatchLandingTotalFadeInOutTimeEnd", 0.5f},
    {"DT_QVTARGETING", "fRangedTargetSelectMaxHorizAngle", 15.0f},
    {"DT_QVTARGETING", "fRangedTargetSelectMaxVertAngle", 15.0f},
    {"DT_QVTARGETING", "fRangedTargetInnerMaxHorizAngle", 20.5f},
    {"DT_QVTARGETING", "fRangedTargetInnerMaxVertAngle", 20.0f},
    {"DT_QVTARGETING", "fRangedTargetOuterMaxHorizAngle", 25.0f},
    {"DT_QVTARGETING", "fRangedTargetOuterMaxVertAngle", 25.0f}, {"DT_QVTARGETING", "fRangedTargetMaxDist", 30.0f},
    {"DT_QVTARGETING", "fRangedTargetFrustumBasePlaneSize", 1.0f}, {"DT_QVTARGETING", "fRangedTargetOffsetDist", 0.0f},
    {"DT_QVTARGETING", "fRangedTargetTimeOutTime", 1.0f}, {"DT_QVTARGETING", "fHardLockTargetMaxDist", 30.0f},
    {"DT_QVTARGETING", "fZFar", 20.0f}, {"DT_QVTARGETING", "fZRear", 3.0f}, {"DT_QVTARGETING", "fZXYFar", 5.0f},
    {"DT_QVTARGETING", "fXFar", 5.0f}, {"DT_QVTARGETING", "fYFar", 1.0f},
    {"DT_RANIM_PLENK_AIM_TARGET", "mAimRayOffsetLength", 0.0f},
    {"DT_RANIM_PLENK_AIM_TARGET", "mMaxYawChangePerSecond", 0.0f},
    {"DT_RANIM_PLENK_AIM_TARGET", "mMaxPitchChangePerSecond", 0.0f},
    {"DT_RANIM_PLENK_AIM_TARGET", "mRadialAimPosRadius", 0.0f},
    {"DT_RANIM_PLENK_AIM_TARGET", "mPredictiveTargetingFrame", -1.0f},
    {"DT_RANIM_PLENK_AIM_TARGET", "mBlendOrientAnglePerFrame", 360.0f},
    {"DT_RANIM_PLENK_AIM_PLAYER", "mAimRayOffsetLength", 0.0f},
    {"DT_RANIM_PLENK_AIM_PLAYER", "mMaxYawChangePerSecond", 0.0f},
    {"DT_RANIM_PLENK_AIM_PLAYER", "mMaxPitchChangePerSecond", 0.0f},
    {"DT_RANIM_PLENK_AIM_PLAYER", "mRadialAimPosRadius", 0.0f},
    {"DT_RANIM_PLENK_AIM_GRIP", "mAimRayOffsetLength", 0.0f},
    {"DT_RANIM_PLENK_AIM_GRIP", "mMaxYawChangePerSecond", 0.0f},
    {"DT_RANIM_PLENK_AIM_GRIP", "mMaxPitchChangePerSecond", 0.0f},
    {"DT_RANIM_PLENK_AIM_GRIP", "mRadialAimPosRadius", 0.0f},
};

TEST_F(GameStartUpValues, DefinitionFieldsLeftOutReadTheirStartUpValues)
{
    for (const FieldRow& row : kFieldDefaults) {
        const DEF_MAP_FIELD* field = FindField(row.type, row.field);
        ASSERT_NE(field, nullptr) << row.type << "." << row.field;
        EXPECT_EQ(field->mhDefinitionType, DT_FLOAT) << row.type << "." << row.field;
        EXPECT_EQ(std::bit_cast<float>(uint32_t(field->mDefaultValue)), row.value) << row.type << "." << row.field;
    }
}

struct NamePair {
    const char* first;
    const char* second;
};
const NamePair kRootTypes[] = {
    {"ASSET_TYPE_CAMERASHAKE", "DT_CAMERASHAKE"}, {"ASSET_TYPE_AIABILITIES", "DT_AIABILITIES"},
    {"ASSET_TYPE_BODY_COLLISION_DAMAGE", "DT_BODY_COLLISION_DAMAGE"},
    {"ASSET_TYPE_COSTUME_CATALOG", "DT_COSTUME_CATALOG"}, {"ASSET_TYPE_FINISHINGMOVE", "DT_FINISHINGMOVE"},
    {"ASSET_TYPE_FMVSUBTITLES", "DT_FMV_SUBTITLES"}, {"ASSET_TYPE_VURORLOCK", "DT_VURORLOCKSET"},
    {"ASSET_TYPE_GLAIVEDEF", "DT_EMBERBRAND"}, {"ASSET_TYPE_LOCOMOTION", "DT_LOCOMOTION"},
    {"ASSET_TYPE_RANKPROFILE", "DT_RANKPROFILE"}, {"ASSET_TYPE_POWERGEM", "DT_POWERGEM"},
    {"ASSET_TYPE_PLENK_CAMPAIGN", "DT_PLENK_CAMPAIGN"}, {"ASSET_TYPE_MPENCOUNTER", "DT_MPENCOUNTER"},
    {"ASSET_TYPE_MPENCOUNTERDECK", "DT_MPENCOUNTERDECK"}, {"ASSET_TYPE_MPMODEDESC", "DT_MPMODEDESC"},
    {"ASSET_TYPE_MPOPTIONS", "DT_MPOPTIONS"}, {"ASSET_TYPE_PLENK_PREFS", "DT_PLENK_PREFS"},
    {"ASSET_TYPE_QVCAMERA", "DT_QVCAMERA"}, {"ASSET_TYPE_QVTARGETING", "DT_QVTARGETING"},
    {"ASSET_TYPE_UNLOCKTABLE", "DT_UNLOCKTABLE"},
};
const NamePair kBaseTypes[] = {
    {"DT_SPAWN", "DT_MARKER_SPEC"}, {"DT_RANIM_PLENK_VUROR_LOCK", "DT_RANIM_PARAM_SETTER_ANGLEBASE"},
    {"DT_RANIM_PLENK_REACH_PLAYER", "DT_RANIM_PARAM_SETTER_REACHBASE"},
    {"DT_RANIM_PLENK_SPEEDDIRECTION_PLAYER", "DT_RANIM_PARAM_SETTER_SPEEDDIRECTIONBASE"},
    {"DT_RANIM_PLENK_ANGLE_PLAYER", "DT_RANIM_PARAM_SETTER_ANGLEBASE"},
    {"DT_RANIM_PLENK_TELEPORT", "DT_RANIM_PARAM_SETTER_ANGLEBASE"},
    {"DT_RANIM_PLENK_AIM_TARGET", "DT_RANIM_PARAM_SETTER_AIMBASE"},
    {"DT_RANIM_PLENK_HIT_REACT", "DT_RANIM_PARAM_SETTER_ANGLEBASE"},
    {"DT_RANIM_PLENK_AIM_PLAYER", "DT_RANIM_PARAM_SETTER_AIMBASE"},
    {"DT_RANIM_PLENK_SPEEDDIRECTION_SCRIPTED", "DT_RANIM_PARAM_SETTER_SPEEDDIRECTIONBASE"},
    {"DT_RANIM_PLENK_AIM_GRIP", "DT_RANIM_PARAM_SETTER_AIMBASE"},
};
struct HeldType {
    const char* type;
    const char* field;
    const char* held;
};
const HeldType kHeldTypes[] = {
    {"DT_CAMERASHAKE", "tCurves", "DT_CAMERASHAKE_CURVE"}, {"DT_MINDSTATE", "fovParams", "DT_AIFOVPARAMS"},
    {"DT_MINDSTATE", "abilityCategories", "DT_ACTOR_ABILITY_CATEGORY"},
    {"DT_MINDSTATE", "abilityList", "DT_ACTORABILITY"}, {"DT_MINDSTATELIST", "normalState", "DT_MINDSTATE"},
    {"DT_MINDSTATELIST", "agitatedState", "DT_MINDSTATE"}, {"DT_MINDSTATELIST", "combatState", "DT_MINDSTATE"},
    {"DT_MINDSTATELIST", "sniperState", "DT_MINDSTATE"}, {"DT_AIABILITIES", "ai_mind_states", "DT_MINDSTATELIST"},
    {"DT_AIABILITIES", "weapons_list", "DT_ACTOR_WEAPON_LIST"},
    {"DT_HIT_REACTION_BONES_AND_SIGNALS", "mBoneList", "DT_HIT_REACTION_BONE"},
    {"DT_VUROR_BLOCKING_PARAMS", "mVurorBlockingDefaults", "DT_VUROR_BLOCKING_ENTRY"},
    {"DT_VUROR_BLOCKING_PARAMS", "mVurorBlockingList", "DT_VUROR_BLOCKING_ENTRY"},
    {"DT_BODY_ACCURATE_HIT_REACTIONS", "mHitReactionBonesAndSignals", "DT_HIT_REACTION_BONES_AND_SIGNALS"},
    {"DT_BODY_COLLISION_DAMAGE", "CollisionGroups", "DT_COLLISION_GROUP"},
    {"DT_COSTUME_CATALOG", "mCostumes", "DT_COSTUME_CATALOG_ENTRY"},
    {"DT_CONDITIONALBUTTONMATCH", "tButtonMatchState", "DT_BUTTONMATCHSTATE"},
    {"DT_CONDITIONALBUTTONMATCH", "tButtonMashState", "DT_BUTTONMASHSTATE"},
    {"DT_FINISHINGMOVESTAGE", "tPointAwardTable", "DT_FINISHINGMOVESTAGEPOINTS"},
    {"DT_FINISHINGMOVESTAGE", "tConditionalButtonMatch", "DT_CONDITIONALBUTTONMATCH"},
    {"DT_FINISHINGMOVE", "tStage", "DT_FINISHINGMOVESTAGE"}, {"DT_FMV_SUBTITLES", "subtitles", "DT_FMV_SUBTITLE"},
    {"DT_VURORLOCK", "tMinigame", "DT_MINIGAME"}, {"DT_VURORLOCKSET", "tVurorLocks", "DT_VURORLOCK"},
    {"DT_LOCOMOTION", "mContextList", "DT_LOCOMOTION_CONTEXT"},
    {"DT_MINIGAME", "tButtonMatchGame", "DT_BUTTONMATCH_MINIGAME"},
    {"DT_MINIGAME", "tButtonSwingMeterGame", "DT_BUTTONSWINGMETER_MINIGAME"},
    {"DT_MINIGAME", "tButtonMashGame", "DT_BUTTONMASH_MINIGAME"},
    {"DT_MINIGAME", "tStickSwipeGame", "DT_STICKSWIPE_MINIGAME"},
    {"DT_MINIGAME", "tStickRockGame", "DT_STICKROCK_MINIGAME"}, {"DT_RANKPROFILE", "mLocks", "DT_LOCK"},
    {"DT_RANKPROFILE", "tUnlockedPackages", "DT_UNLOCKEDPACKAGE"},
    {"DT_CAMPAIGN_STATE_MACHINE", "mCampaignLevelStates", "DT_CAMPAIGN_LEVEL_STATE"},
    {"DT_COLORGEM", "mColor", "DT_EMBERBRAND"},
    {"DT_PLENK_CAMPAIGN", "mCampaignStateMachines", "DT_CAMPAIGN_STATE_MACHINE"},
    {"DT_PLENK_CAMPAIGN", "mSingleplayerLevels", "DT_SINGLEPLAYERLEVEL"},
    {"DT_PLENK_CAMPAIGN", "mDatabank", "DT_UNLOCKABLES_DATABANK"},
    {"DT_PLENK_CAMPAIGN", "mConceptArt", "DT_UNLOCKABLES_CONCEPTART"},
    {"DT_PLENK_CAMPAIGN", "mCinematic", "DT_UNLOCKABLES_CINEMATIC"}, {"DT_PLENK_CAMPAIGN", "mTrailer", "DT_TRAILERS"},
    {"DT_PLENK_CAMPAIGN", "mTutorialLevels", "DT_TUTORIALLEVEL"},
    {"DT_PLENK_CAMPAIGN", "mGlaiveColorGems", "DT_COLORGEM"}, {"DT_PLENK_CAMPAIGN", "mGlaivePowerGems", "DT_POWERGEM"},
    {"DT_MPGAMEOPTIONS", "strOptionValues", "DT_MPGAMEOPTS_CHOICE"},
    {"DT_MPMODEDESC", "gameOptions", "DT_MPGAMEOPTIONS"}, {"DT_MPMODEDESC", "requiredAssets", "DT_MPGAMEASSETS"},
    {"DT_MPENCOUNTERDECK", "mMpEncounters", "DT_MPENCOUNTERINSTANCE"},
    {"DT_PLENK_PREFS", "mAchievements", "DT_UNLOCKABLE_ACHIEVEMENTS"},
    {"DT_PLENK_PREFS", "mVurorPointsCategory", "DT_VURORPOINTS_CATEGORY"},
    {"DT_PLENK_PREFS", "mCostumes", "DT_COSTUME"}, {"DT_SPAWN", "mpMarkerRelationships", "DT_RELATIONSHIP"},
    {"DT_SPAWN", "mFrameRanges", "DT_NAMED_FRAME_RANGE"}, {"DT_SPAWN", "mpMarkers", "DT_MARKER_SPEC"},
    {"DT_SPAWN", "mpEventPoints", "DT_EVENT_POINT"}, {"DT_SPAWN", "mAISpawnDef", "DT_AISPAWNER"},
    {"DT_SPAWN", "mMPEncounterSpawnDef", "DT_MPENCOUNTERSPAWN"}, {"DT_SPAWN", "mVfxSpawnDef", "DT_VFXSPAWNER"},
    {"DT_UNLOCKPACKAGE", "tUnlockPrerequisites", "DT_UNLOCKPREREQUISITES"},
    {"DT_UNLOCKPACKAGE", "tUnlockActions", "DT_UNLOCKACTION"}, {"DT_UNLOCKTABLE", "tUnlockPackage", "DT_UNLOCKPACKAGE"},
    {"DT_RANIM_PLENK_REACH_PLAYER", "mCenterTransform", "DT_RANIM_TQPAIR"},
    {"DT_RANIM_PLENK_AIM_TARGET", "mCenterTransform", "DT_RANIM_TQPAIR"},
    {"DT_RANIM_PLENK_AIM_PLAYER", "mCenterTransform", "DT_RANIM_TQPAIR"},
    {"DT_RANIM_PLENK_AIM_GRIP", "mCenterTransform", "DT_RANIM_TQPAIR"},
};

TEST_F(GameStartUpValues, AssetTypesDerivedTypesAndFieldsNameTheirTypes)
{
    for (const NamePair& row : kRootTypes) {
        const DEF_ASSET* asset = FindDefAsset(NameCrc(row.first));
        ASSERT_NE(asset, nullptr) << row.first;
        EXPECT_EQ(asset->mDefType, DefTypeFromName(row.second)) << row.first << " " << row.second;
        EXPECT_NE(asset->mDefType, 0u) << row.first;
    }
    for (const NamePair& row : kBaseTypes) {
        const DEF_MAP* type = FindRegisteredDefType(NameCrc(row.first));
        ASSERT_NE(type, nullptr) << row.first;
        ASSERT_NE(type->mBase, nullptr) << row.first;
        EXPECT_STREQ(type->mBase->mTypeName, row.second);
    }
    for (const HeldType& row : kHeldTypes) {
        const DEF_MAP_FIELD* field = FindField(row.type, row.field);
        ASSERT_NE(field, nullptr) << row.type << "." << row.field;
        const DefTypeHandle held = DefTypeFromName(row.held);
        EXPECT_NE(held, 0u) << row.held;
        EXPECT_TRUE(field->mhDefinitionType == held || field->mhSubDefinitionType == held)
            << row.type << "." << row.field << " " << row.held;
    }
}

} // namespace
