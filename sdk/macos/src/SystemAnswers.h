// Stand-in internals (not a system header): the fixed answers the Gestalt,
// I/O-registry, Process Manager and renderer stand-ins give about this
// machine. Tests change them to reach other branches of their callers.
#pragma once

#include "CoreServices/MacTypes.h"

#include <string>

namespace MacStandIn {

struct SystemAnswers {
    // Gestalt: system 10.5.8, QuickTime 7.6, a 2.4 GHz processor.
    bool systemVersionKnown = true; // 'sys1', 'sys2', 'sys3'
    SInt32 systemMajor = 10;
    SInt32 systemMinor = 5;
    SInt32 systemPatch = 8;
    bool legacySystemVersionKnown = true; // 'sysv'
    SInt32 quickTimeVersion = 0x07600000;  // 'qtim'
    bool quickTimeKnown = true;
    SInt32 processorMHz = 2400; // 'mclk', and the I/O registry's clock-frequency
    bool quickTimeHasMP3Decoder = true;
    bool quickTimeHasJPEGImporter = true;
    bool quickTimeHasJPEGExporter = true;

    // The display's graphics card in the I/O registry (a virtual PCI card
    // whose renderer is llvmpipe). gpuKnown false: the card is not found.
    bool gpuKnown = true;
    UInt32 gpuVendorID = 0x1AF4;
    UInt32 gpuDeviceID = 0x1050;
    UInt32 gpuRevisionID = 1;
    UInt32 gpuSubsystemID = 0x11001AF4;
    std::string gpuModel = "llvmpipe";

    // The OpenGL renderer that drives every display: accelerated, with the
    // GeForce 8 family renderer ID and 512 MiB of memory.
    bool rendererAccelerated = true;
    SInt32 rendererID = 0x00022600;
    SInt32 rendererVideoMemory = 512 * 1024 * 1024;
    SInt32 rendererTextureMemory = 512 * 1024 * 1024;

    // The process that launched this one (a launcher other than ourselves).
    UInt32 launcherPSNHigh = 0;
    UInt32 launcherPSNLow = 1;
};

SystemAnswers& Answers();
void ResetAnswers();

} // namespace MacStandIn
