// The world as the sound planes see it: trigger volumes and the side of a
// plane an entity stands on, audio sources and their music, a plane's mixer
// presets ("ATTRIB_GROUP_MIXER_PRESETS") and the mate volumes made beside it.
#pragma once

#include "JovTech/System/Tonvel/PlaneManager.h"

namespace Morvek {

class SoundPlaneWorld : public PlaneWorld {
public:
    bool IsPlane(uint32_t volume) override;
    bool SideOf(uint32_t volume, uint32_t entity, bool& positive) override;
    bool SourceOf(uint32_t volume, uint32_t source, bool& positive, uint32_t& music) override;
    bool HasPresetGroup(uint32_t volume) override;
    bool Preset(uint32_t volume, bool farSide, std::string& name) override;
    void ActivatePreset(uint32_t presetCrc) override;
    uint32_t CreateMateVolume(uint32_t plane, const char* name, bool positive, const std::string& preset) override;
    void HookVolume(uint32_t volume, uint32_t source) override;
    void StartSource(uint32_t source) override;
    void StopSource(uint32_t source) override;
    bool WorldLoading() override;
};

SoundPlaneWorld& GetSoundPlaneWorld();   // the one the engine hands its plane manager

} // namespace Morvek
