// Behaviour kit: standing over the feet, staggering and tripping.
#include "Behaviours.h"

namespace ART::detail {

Posture prepareBalance(ContextState&, Agent&, RunningBehaviour& b, float)
{
    return {Posture::Hold, paramFloat(b, "stiffness", 1.0f)};
}

void observeBalance(ContextState&, Agent&, RunningBehaviour&, float) {}

} // namespace ART::detail
