// Audio events of entities: the attributes of the audio-event group an
// entity carries name the sounds its animation and game events play. The
// manager keeps, per registered entity, which of those attributes it has.
#pragma once

#include "engine/entity/Ren.h"

#include <cstdint>
#include <map>
#include <vector>

namespace Morvek {

class AudioEventManager {
public:
    AudioEventManager();
    virtual ~AudioEventManager();

    // Records the audio-event attributes of the entity's own map; an entity
    // without any is not kept.
    virtual void RegisterRen(RenID ren);
    const std::vector<uint32_t>* FindEvents(RenID ren) const;  // the tags recorded, or null
    virtual void DestroyComp(RenID ren);
    virtual void DestroyAllComps();

private:
    std::map<RenID, std::vector<uint32_t>> mEvents;
};

uint32_t AudioEventGroupCrc();  // "ATTRIB_GROUP_AUDIO_EVENT"

extern AudioEventManager* gpAudioEventManager; // the process-wide manager; null until the engine creates it

} // namespace Morvek
