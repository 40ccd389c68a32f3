// The contact records the kit's stepping hands out: one summary per pair of
// materials in contact during a step, and the full record of one contact.
// The application reads them by field. Side A is the object that comes
// first in the scene's object list.
#pragma once

#include "DMMTypes.h"

namespace Pixelux {

struct ContactSummary {
    Vector position;                 // the fastest contact of the pair
    Tet* tetA = nullptr;             // tets of that contact
    Tet* tetB = nullptr;
    Material* materialA = nullptr;
    Material* materialB = nullptr;
    uint32_t count = 0;              // contacts of the pair at or above the scene's statistics speed
    float meanSpeed = 0.0f;          // mean approach speed of those contacts
    float maxSpeed = 0.0f;           // largest approach speed of the pair
};

struct CONTACT {
    Tet* tetA = nullptr;
    Tet* tetB = nullptr;
    Material* materialA = nullptr;
    Material* materialB = nullptr;
    Vector position;
    Vector normal;                   // from tetB towards tetA
    float normalVelocity = 0.0f;     // negative while the tets approach each other
};

}  // namespace Pixelux
