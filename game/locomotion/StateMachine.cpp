/*
 * Builds the bare instance, tied to controller and owner, before the template enters any state.
 */
#include "game/locomotion/StateMachine.h"

namespace Morvek {

std::unique_ptr<StateMachineInstance> StateController::_CreateInstance(void* owner) const
{
    auto instance = std::make_unique<StateMachineInstance>();
    instance->controller = this;
    instance->owner = owner;
    return instance;
}

} // namespace Morvek
