// The automation types the XML interfaces pass: VARIANT_BOOL and the
// VARIANT forms they use (empty, 32-bit integer, float, string, boolean).
#pragma once

#include "platform/win32/ComBase.h"

typedef short VARIANT_BOOL;
#define VARIANT_TRUE VARIANT_BOOL(-1)
#define VARIANT_FALSE VARIANT_BOOL(0)

typedef unsigned short VARTYPE;
enum : VARTYPE { VT_EMPTY = 0, VT_I4 = 3, VT_R4 = 4, VT_BSTR = 8, VT_BOOL = 11, VT_TYPEMASK = 0x0FFF };

struct VARIANT {
    VARTYPE vt;
    WORD wReserved1;
    WORD wReserved2;
    WORD wReserved3;
    union {
        LONG lVal;
        FLOAT fltVal;
        BSTR bstrVal;
        VARIANT_BOOL boolVal;
        void* byref;
    };
};

inline void VariantInit(VARIANT* v)
{
    if (v) {
        *v = VARIANT{};
        v->vt = VT_EMPTY;
    }
}
