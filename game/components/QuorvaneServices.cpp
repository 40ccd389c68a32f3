#include "game/components/QuorvaneServices.h"

#include "game/ai/AIManager.h"
#include "game/player/PlayerManager.h"

#include <random>

namespace Morvek {

namespace {

QuorvaneServices gServices;

} // namespace

QuorvaneServices& GetQuorvaneServices() { return gServices; }
void ResetQuorvaneServices() { gServices = QuorvaneServices{}; }

bool IsPlayerRen(RenID ren) { return ren != 0 && RenIsLocalPlayer(ren); }

bool IsAIRen(RenID ren) { return ren != 0 && gpAIManager && gpAIManager->HasAIComp(ren); }

float PlayerFactorOf(RenID ren, PlayerFactor factor)
{
    const float neutral = factor == PlayerFactor::kLifeDrain ? 0.0f : 1.0f;
    if (!gServices.playerFactor || !IsPlayerRen(ren))
        return neutral;
    return gServices.playerFactor(ren, factor);
}

float RandomDraw()
{
    if (gServices.random)
        return gServices.random();
    static std::minstd_rand generator(12345u);
    return std::uniform_real_distribution<float>(0.0f, 1.0f)(generator);
}

} // namespace Morvek
