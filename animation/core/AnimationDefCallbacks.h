#pragma once
// The definition callbacks of the chore-set types that carry a runtime
// object: creating, deleting, folding and unfolding a block of such a type
// makes or destroys its object, and adding it to (removing it from) an array
// hands its block to the array's owner (back to the object). Chores, block
// groups and blocks also keep the block whose array holds them.

namespace Morvek::Animation {

// Registers the callbacks of the thirty-one wrapped chore-set types; their
// types must be registered already.
void RegisterAnimationDefCallbacks();

} // namespace Morvek::Animation
