// The fixed component list of this system, filtered by the stand-ins'
// answers (SystemAnswers.h) so tests can take a component away.
#include <QuickTime/Components.h>

#include "sdk/macos/src/SystemAnswers.h"

struct ComponentRecord {
    OSType type;
    OSType subType;
    bool MacStandIn::SystemAnswers::*present;
};

namespace {

ComponentRecord gComponents[] = {
    {'sdec', '.mp3', &MacStandIn::SystemAnswers::quickTimeHasMP3Decoder},
    {'grip', 'JPEG', &MacStandIn::SystemAnswers::quickTimeHasJPEGImporter},
    {'grex', 'JPEG', &MacStandIn::SystemAnswers::quickTimeHasJPEGExporter},
};

} // namespace

Component FindNextComponent(Component previous, const ComponentDescription* looking)
{
    if (!looking)
        return nullptr;
    const size_t count = sizeof gComponents / sizeof gComponents[0];
    size_t start = 0;
    if (previous) {
        start = static_cast<size_t>(previous - gComponents) + 1;
        if (start > count)
            return nullptr;
    }
    for (size_t i = start; i < count; ++i) {
        ComponentRecord& record = gComponents[i];
        if (!(MacStandIn::Answers().*record.present))
            continue;
        if ((looking->componentType == 0 || looking->componentType == record.type) &&
            (looking->componentSubType == 0 || looking->componentSubType == record.subType))
            return &record;
    }
    return nullptr;
}

OSErr EnterMovies() { return noErr; }
