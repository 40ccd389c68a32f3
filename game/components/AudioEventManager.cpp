/*
 * Keeps, for each registered entity, the tags of the audio-event group that its attribute map
 * holds. RegisterRen takes them from the map as it is at that moment, so later changes need a new
 * call, and FindEvents returns a pointer into the store.
 */
#include "game/components/AudioEventManager.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/defs/AttribMap.h"

namespace Morvek {

AudioEventManager* gpAudioEventManager = nullptr;

uint32_t AudioEventGroupCrc()
{
    static const uint32_t crc = NameCrc("ATTRIB_GROUP_AUDIO_EVENT");
    return crc;
}

AudioEventManager::AudioEventManager() = default;
AudioEventManager::~AudioEventManager() = default;

void AudioEventManager::RegisterRen(RenID ren)
{
    const Ren* record = RenGetRecord(ren);
    const Def::AttribTagGroup* group = Def::FindAttribTagGroup(AudioEventGroupCrc());
    if (!record || !group || !group->mTagSpecs)
        return;
    std::vector<uint32_t> tags;
    // A tag of 0 ends the group's table.
    for (const Def::AttribTagSpec* entry = group->mTagSpecs; entry->mTag != 0; ++entry)
        if (Def::AttribMapContains(record->attribs, entry->mTag))
            tags.push_back(entry->mTag);
    // Registering again replaces the old list or removes it, so a list that FindEvents returns is
    // not empty.
    if (tags.empty())
        mEvents.erase(ren);
    else
        mEvents[ren] = std::move(tags);
}

const std::vector<uint32_t>* AudioEventManager::FindEvents(RenID ren) const
{
    const auto it = mEvents.find(ren);
    return it == mEvents.end() ? nullptr : &it->second;
}

void AudioEventManager::DestroyComp(RenID ren)
{
    mEvents.erase(ren);
}

void AudioEventManager::DestroyAllComps()
{
    mEvents.clear();
}

} // namespace Morvek
