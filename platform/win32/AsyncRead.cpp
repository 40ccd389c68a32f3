#include "platform/win32/ThreadHandle.h"

namespace QEL {

bool RunCompletedReads()
{
    return false;
}

}  // namespace QEL
