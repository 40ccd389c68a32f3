#include "JovTech/System/UI/UIHooks.h"

namespace Morvek {

UIHooks::~UIHooks() = default;

UIHooks& DefaultUIHooks()
{
    static UIHooks hooks;
    return hooks;
}

} // namespace Morvek
