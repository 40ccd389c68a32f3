// Stand-in internals shared by the Carbon parts of sdk/macos (not a system
// header): event targets for windows and controls, the user-focus target,
// and the hook through which SDL events become Carbon events.
#pragma once

#include "Carbon/CarbonEvents.h"

union SDL_Event;

namespace MacStandIn {

// A target whose unhandled events go on to the parent (a window's to the
// application's); null parent ends the chain.
EventTargetRef CreateEventTarget(EventTargetRef parent);
void DisposeEventTarget(EventTargetRef target); // removes its handlers too
void SetUserFocusTarget(EventTargetRef target); // null: the application target

// A new event of this class and kind stamped with the current event time (null if it cannot be made).
EventRef NewEventNow(UInt32 eventClass, UInt32 kind);

// Translators see every SDL event the event loop pumps, in the order they
// were added; one that returns true has consumed the event. The loop itself
// turns SDL_QUIT into the 'quit' Apple event and window focus changes into
// application activation events.
using SDLEventTranslator = bool (*)(const SDL_Event& event);
void AddSDLEventTranslator(SDLEventTranslator translator);

// Pumps SDL once on the main thread (nothing elsewhere or before SDL's event
// subsystem is up) and dispatches what the translators and the loop make of it.
void PumpSDLEvents();

} // namespace MacStandIn
