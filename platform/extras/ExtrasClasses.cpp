/*
 * Fills the class table by calling the DirectSound, SAX reader and XML DOM registrations one after
 * another.
 */
#include "platform/extras/ExtrasClasses.h"

#include "platform/extras/dsound/DirectSound.h"
#include "platform/extras/xml/SaxReader.h"
#include "platform/extras/xml/XmlDocument.h"

namespace QEL {

void RegisterExtraComClasses()
{
    RegisterDirectSoundClass();
    RegisterSAXReaderClass();
    RegisterXMLDOMClasses();
}

} // namespace QEL
