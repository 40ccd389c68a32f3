// The GL extension enums and entry points (see <OpenGL/gl.h>).
#pragma once

#include <OpenGL/gl.h>
