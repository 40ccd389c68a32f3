// The engine's creators of the marker kinds the dispatch hands on: actors,
// constraints, physics primitives and edge lists. Engine creation installs
// them once.
#pragma once

namespace Morvek {

void InstallMarkerCreators();

} // namespace Morvek
