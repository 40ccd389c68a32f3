// The animation layer's questions to the AI: an AI's current ability with
// the data it executes with, the rate of that ability's definition, and the
// events its chores send (the move set's go cues, animation ends, finished
// blocks), which its brain hears and hands to its behaviour first; a chore's
// cue goes to the behaviour's cue handler before that. A chore-less move-set
// state runs the AI's current ability.
#pragma once

namespace Morvek {

void BindAIAnimServices();   // the game's start-up

} // namespace Morvek
