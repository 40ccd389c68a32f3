// The camera controller: moves the active game camera between its modes.
#pragma once

#include <cstdint>

namespace Morvek {

class QVCameraController {
public:
    QVCameraController();
    virtual ~QVCameraController();

    virtual void Update(float dt);
};


} // namespace Morvek
