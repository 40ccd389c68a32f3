#include "JovTech/System/UI/UIHooksQV.h"

namespace Morvek {

UIHooksQV& GameUIHooks()
{
    static UIHooksQV hooks;
    return hooks;
}

} // namespace Morvek
