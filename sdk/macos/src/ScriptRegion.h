// The Script Manager's current region, kept with the international resources
// and read back through GetScriptManagerVariable.
#pragma once

namespace MacStandIn {

long CurrentRegion();

} // namespace MacStandIn
