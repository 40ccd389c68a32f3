// The COM classes of the extras that CoCreateInstance hands out, put into its
// table by the program's start-up: nothing else in the program reaches their
// code, so without this call a static link would leave them out.
#pragma once

namespace QEL {

void RegisterExtraComClasses();

} // namespace QEL
