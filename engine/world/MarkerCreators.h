// The engine's creators of the marker kinds the dispatch hands on: visual
// scripts, actors, spawners, splines, prefabs, constraints, physics
// primitives and edge lists. Engine creation installs them once.
#pragma once

namespace Morvek {

void InstallMarkerCreators();

} // namespace Morvek
