#include "platform/extras/ExtrasClasses.h"

#include "platform/extras/dsound/DirectSound.h"

namespace QEL {

void RegisterExtraComClasses()
{
    RegisterDirectSoundClass();
}

} // namespace QEL
