#include "game/locomotion/PathFinder.h"

namespace Morvek {

PathFinder* gpPathFinder = nullptr;

PathFinder::PathFinder() = default;
PathFinder::~PathFinder() = default;


} // namespace Morvek
