#include "animation/gamelayer/GameAnimParamSetters.h"

namespace Morvek {

void RegisterGameAnimParamSetterCallbacks()
{
    using Def::RegisterDefCallbacks;
    RegisterDefCallbacks<DefRAnimPlenkAimGrip, GameAnimParamSetter_AimPlenkGrip>("DT_RANIM_PLENK_AIM_GRIP");
    RegisterDefCallbacks<DefRAnimPlenkAimPlayer, GameAnimParamSetter_AimPlenkPlayer>("DT_RANIM_PLENK_AIM_PLAYER");
    RegisterDefCallbacks<DefRAnimPlenkAimTarget, GameAnimParamSetter_AimPlenkTarget>("DT_RANIM_PLENK_AIM_TARGET");
    RegisterDefCallbacks<DefRAnimPlenkAnglePlayer, GameAnimParamSetter_AnglePlenkPlayer>("DT_RANIM_PLENK_ANGLE_PLAYER");
    RegisterDefCallbacks<DefRAnimPlenkVurorLock, GameAnimParamSetter_AnglePlenkVurorLock>("DT_RANIM_PLENK_VUROR_LOCK");
    RegisterDefCallbacks<DefRAnimPlenkHitReact, GameAnimParamSetter_AnglePlenkHitReact>("DT_RANIM_PLENK_HIT_REACT");
    RegisterDefCallbacks<DefRAnimPlenkTeleport, GameAnimParamSetter_AnglePlenkTeleport>("DT_RANIM_PLENK_TELEPORT");
    RegisterDefCallbacks<DefRAnimPlenkReachPlayer, GameAnimParamSetter_ReachPlenkPlayer>("DT_RANIM_PLENK_REACH_PLAYER");
    RegisterDefCallbacks<DefRAnimPlenkSpeedDirectionPlayer, GameAnimParamSetter_SpeedDirectionPlenkPlayer>(
        "DT_RANIM_PLENK_SPEEDDIRECTION_PLAYER");
    RegisterDefCallbacks<DefRAnimPlenkSpeedDirectionScripted, GameAnimParamSetter_SpeedDirectionPlenkScripted>(
        "DT_RANIM_PLENK_SPEEDDIRECTION_Scripted");
}

} // namespace Morvek
