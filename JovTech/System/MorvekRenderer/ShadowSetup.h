// Morvek::ShadowSetup: the shadow settings of the frame and the per-view
// shadow slots, kept in the frame context.
#pragma once

namespace Morvek {

struct ShadowSetup {
    bool enabled = false;        // "PyrrsShadows-Enabled"; set from the start-up options, kept by the defaults
    bool targetsReady = false;   // set when the front object rebuilds the shadow targets and passes
    int mapSize = 512;
    float shadowAlpha = 1.0f;    // how dark shadows are; a world sets it
    int splitLimit = -1;         // the world's limit on cascade splits, -1 none           // S: the shadow map is 3S × S, three slots side by side

    void SetDefaults();          // every field with a default gets it
    void Update();               // the per-frame set-up of the shadow slots
};

} // namespace Morvek
