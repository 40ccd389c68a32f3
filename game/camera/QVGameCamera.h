// Morvek::QVGameCamera: this game's camera, made by the engine's camera
// system. Its own modes and influences come with the game's camera modes;
// until then it hands every request and update to the base.
#pragma once

#include "game/camera/GameCamera.h"

namespace Morvek {

class QVGameCamera : public GameCamera {
public:
    QVGameCamera() = default;
    ~QVGameCamera() override = default;

    void AddInfluence(RenID, bool, float) override {}
    void RemoveInfluence(RenID) override {}
    void RemoveAllInfluences() override {}
    void SetMinFov(float) override {}
    void SetMaxFov(float) override {}
    void PushCamera() override {}
    void PopCamera() override {}
};

} // namespace Morvek
