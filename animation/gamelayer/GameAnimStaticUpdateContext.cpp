/*
 * Defines, at compile time, the type record that names StaticUpdateContext as this context's
 * parent.
 */
#include "animation/gamelayer/GameAnimStaticUpdateContext.h"

namespace Morvek::AnimTypes {

constinit const Animation::AnimTypeInfo GameAnimStaticUpdateContext{"GameAnimStaticUpdateContext", &Animation::AnimTypes::StaticUpdateContext};

} // namespace Morvek::AnimTypes
