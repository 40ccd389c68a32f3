// The push side of the input layer: the input object calls every registered
// handler from inside its state setters. Every operation does nothing unless
// a handler overrides it.
#pragma once

#include <cstdint>

class MorvekInputHandler {
public:
    virtual ~MorvekInputHandler();
    // The rotations are always passed as 0.
    virtual void OnMouseAxes(int mouse, float x, float xRot, float y, float yRot, float z, float zRot, int cursorX, int cursorY);
    virtual void OnMouseButton(int mouse, int button, uint32_t state, int cursorX, int cursorY);
    // device is always 0; character is what the key types with the current shift state, or 0.
    virtual void OnKey(int device, int key, uint32_t state, char character, bool shift, bool ctrl, bool alt);
    virtual void OnStick(int controller, int stick, float x, float xRot, float y, float yRot, float z, float zRot);
    virtual void OnButton(int controller, int button, uint32_t state);
    virtual void OnReserved();   // never called
};

// Registered while a full-screen movie is open: any press asks for a skip.
class MorvekMovieInputHandler : public MorvekInputHandler {
public:
    void OnMouseButton(int mouse, int button, uint32_t state, int cursorX, int cursorY) override;
    void OnKey(int device, int key, uint32_t state, char character, bool shift, bool ctrl, bool alt) override;
    void OnButton(int controller, int button, uint32_t state) override;

    bool skipRequested = false;
};

// The one process-wide movie handler.
MorvekMovieInputHandler& MorvekGetMovieInputHandler();
