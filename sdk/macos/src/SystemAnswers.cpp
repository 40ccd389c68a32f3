// The fixed answers of the system stand-ins; see SystemAnswers.h.
#include "sdk/macos/src/SystemAnswers.h"

namespace MacStandIn {

SystemAnswers& Answers()
{
    static SystemAnswers answers;
    return answers;
}

void ResetAnswers() { Answers() = SystemAnswers{}; }

} // namespace MacStandIn
