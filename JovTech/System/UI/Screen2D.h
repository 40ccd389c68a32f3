// The scale of a virtual 2-D screen (800 x 600 for the development texts)
// onto the back buffer, with the correction for a back buffer of another
// shape.
#pragma once

namespace Morvek {

struct Screen2D {
    float xScale = 1.0f;
    float xScaleAspect = 1.0f;      // the x scale through the aspect correction
    float yScale = 1.0f;
    float backBufferAspect = 1.0f;
    float aspectCorrection = 1.0f;  // back-buffer aspect / virtual aspect
    float virtualAspect = 1.0f;

    // Against the full-screen viewport of the device (nothing without one).
    void SetVirtualScreen(float width, float height);
    // Against a back buffer of the given size.
    void SetVirtualScreen(float width, float height, float backBufferWidth, float backBufferHeight);
    void UseVirtual800x600() { SetVirtualScreen(800.0f, 600.0f); }
};

} // namespace Morvek
