#include "physics/CollisionListeners.h"

MorvekCollisionListener::~MorvekCollisionListener() = default;
bool MorvekCollisionListener::Init() { return true; }

RenCollisionFilter::~RenCollisionFilter() = default;
bool RenCollisionFilter::Init() { return true; }
