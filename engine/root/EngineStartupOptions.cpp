#include "engine/root/EngineStartupOptions.h"

namespace Morvek {

EngineStartupOptions::EngineStartupOptions() = default;

// Every string the record owns goes with it.
EngineStartupOptions::~EngineStartupOptions() = default;

} // namespace Morvek
