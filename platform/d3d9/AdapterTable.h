// The Direct3D adapters: one record per accelerated OpenGL renderer of each
// display taken, with the display's usable modes and the renderer's probed
// capabilities. Built once by the Direct3D object.
#pragma once

#include "platform/d3d9/GLCaps.h"

#include <CoreGraphics/CGDirectDisplay.h>

#include <cstdint>

struct QELDisplayModeRec {
    int32_t modeIndex; // in the display's mode array, or in the fixed windowed list
    int32_t width, height;
    int32_t refresh; // 16.16 Hz
    int32_t bitsPerPixel;
    uint8_t stretched;
};

struct QELAdapterRecord {
    uint32_t displayID;
    int32_t modeCount;
    QELDisplayModeRec* modes; // records of the same display share one list
    int32_t videoMemory;
    int32_t textureMemory;
    uint8_t isGeForceFX, isGeForce8, isRadeonX1000, isRadeonX2000;
    QELGLCaps glCaps;
    uint32_t rendererID;
    uint8_t accelerated;
    int32_t maxSamples;
    int32_t deviceID, vendorID, revisionID, subsystemID;
    char model[64];
};

struct QELAdapterTable {
    int32_t displayCount;
    int32_t adapterCount;
    QELAdapterRecord* adapters;
    uint8_t built;
};

namespace QEL {

// Fills the table once (a built table returns at once). allRenderers takes
// software renderers too.
void BuildAdapterTable(QELAdapterTable* table, bool allRenderers);
void FreeAdapterTable(QELAdapterTable* table); // each shared mode list once
// The display-mode filter, windowed fit and 32-bit rule of the mode lists.
bool IsUsableDisplayMode(CGDirectDisplayID display, CFDictionaryRef mode, bool windowed);

} // namespace QEL
