// Component Manager and Movie Toolbox start-up: the components this system
// has (the MP3 sound decompressor, the JPEG graphics importer and exporter,
// over FFmpeg and libjpeg-turbo), as far as start-up asks for them.
#pragma once

#include <CoreServices/MacErrors.h>
#include <CoreServices/MacTypes.h>

typedef struct ComponentRecord* Component;

struct ComponentDescription {
    OSType componentType;
    OSType componentSubType;
    OSType componentManufacturer;
    UInt32 componentFlags;
    UInt32 componentFlagsMask;
};

// The next component after `previous` (null: the first) of the type and
// subtype (0 matches any); null when there is none.
Component FindNextComponent(Component previous, const ComponentDescription* looking);
OSErr EnterMovies();
