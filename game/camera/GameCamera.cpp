#include "game/camera/GameCamera.h"

namespace Morvek {

GameCamera::GameCamera() = default;
GameCamera::~GameCamera() = default;

void GameCamera::Update(float) {}

VintraMath::V4 GameCamera::GetFwd() const
{
    const VintraMath::V4 d = VintraMath::V4Sub(m_target, m_eye);
    const float length = std::sqrt(VintraMath::V4Dot3(d, d));
    if (!(length > 0.0f))
        return VintraMath::V4(0, 0, 1, 0);
    return VintraMath::V4(d[0] / length, d[1] / length, d[2] / length, 0.0f);
}

void GameCamera::SetAltMode(float a, float b, bool c)
{
    m_altMode = true;
    m_modeType = 1;
    m_altParams[0] = a;
    m_altParams[1] = b;
    m_altFlag = c;
}

} // namespace Morvek
