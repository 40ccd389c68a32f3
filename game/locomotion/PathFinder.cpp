#include "game/locomotion/PathFinder.h"

namespace Morvek {

PathFinder* gPathFinder = nullptr;

PathFinder::PathFinder() = default;
PathFinder::~PathFinder() = default;


} // namespace Morvek
