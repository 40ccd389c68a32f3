// Behaviour kit (stand-in over the physics kit stand-in): the receiver an
// agent reports its behaviours to. Before each call the kit writes the
// behaviour's (or event's) name and its values into the receiver's fields;
// calls are made only inside the kit's step.
#pragma once

#include <cstdint>

namespace ART {

enum FeedbackValueType : int32_t { kFeedbackInt = 0, kFeedbackFloat = 1, kFeedbackBool = 2, kFeedbackObject = 3 };

// One value of a feedback call. An object is pointer-wide.
struct FeedbackValue {
    union {
        int32_t i;
        float f;
        bool b;
        void* object;
    } value;
    int32_t type;  // FeedbackValueType
};

// What an object value points to where a behaviour reports a point on the
// body: a world position and a scalar (a speed or a depth, signed).
struct FeedbackPoint {
    float position[3];
    float scalar;
};

class ARTFeedbackInterface {
public:
    static constexpr int kMaxValues = 32;
    static constexpr int kMaxName = 64;  // with the terminating zero; longer names are cut

    virtual ~ARTFeedbackInterface() = default;
    virtual int onBehaviourStart() { return -1; }
    virtual int onBehaviourFailure() { return -1; }
    virtual int onBehaviourSuccess() { return -1; }
    virtual int onBehaviourFinish() { return -1; }
    virtual int onBehaviourEvent() { return -1; }
    virtual int onBehaviourRequest() { return -1; }

    // Written by the kit before each call.
    char m_name[kMaxName] = {};
    FeedbackValue m_values[kMaxValues] = {};
    int32_t m_numValues = 0;
};

} // namespace ART
