#include "platform/extras/ExtrasClasses.h"

#include "platform/extras/dsound/DirectSound.h"
#include "platform/extras/xml/SaxReader.h"

namespace QEL {

void RegisterExtraComClasses()
{
    RegisterDirectSoundClass();
    RegisterSAXReaderClass();
}

} // namespace QEL
