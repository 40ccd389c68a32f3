/*
 * Gives the handler interface empty default bodies, so a subclass overrides just the events it
 * needs, and turns a press of a mouse button, key or pad button into a skip request that nothing
 * in these methods clears.
 */
#include "input/MorvekInputHandler.h"

MorvekInputHandler::~MorvekInputHandler() = default;
void MorvekInputHandler::OnMouseAxes(int, float, float, float, float, float, float, int, int) {}
void MorvekInputHandler::OnMouseButton(int, int, uint32_t, int, int) {}
void MorvekInputHandler::OnKey(int, int, uint32_t, char, bool, bool, bool) {}
void MorvekInputHandler::OnStick(int, int, float, float, float, float, float, float) {}
void MorvekInputHandler::OnButton(int, int, uint32_t) {}
void MorvekInputHandler::OnReserved() {}

namespace {
// Equals kInputPressed; the held state is 2, so holding a button asks for nothing further.
constexpr uint32_t kPressed = 1;
}

void MorvekMovieInputHandler::OnMouseButton(int, int, uint32_t state, int, int)
{
    if (state == kPressed)
        skipRequested = true;
}

void MorvekMovieInputHandler::OnKey(int, int, uint32_t state, char, bool, bool, bool)
{
    if (state == kPressed)
        skipRequested = true;
}

void MorvekMovieInputHandler::OnButton(int, int, uint32_t state)
{
    if (state == kPressed)
        skipRequested = true;
}

MorvekMovieInputHandler& MorvekGetMovieInputHandler()
{
    static MorvekMovieInputHandler handler;
    return handler;
}
