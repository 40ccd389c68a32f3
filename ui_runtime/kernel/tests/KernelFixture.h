// A kernel of its own for each test, with handlers that record the events
// they see as "tag:name" and notification listeners that record the kinds.
#pragma once

#include "ui_runtime/kernel/Kernel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace KivraTest {

class KernelTest : public testing::Test {
public:
    // A handler that logs "tag:name" and answers handled (or not).
    struct Recorder {
        KernelTest* test;
        std::string tag;
        bool handles = true;
        Kivra::CHandleEventTriggers record{&Recorder::OnEvent, 0, 0x3FFFFFFF};

        static bool OnEvent(Kivra::CElement& event, uintptr_t user, int32_t)
        {
            Recorder* self = reinterpret_cast<Recorder*>(user);
            self->test->seen.push_back(self->tag + ":" + Kivra::GetEventName(event));
            return self->handles;
        }
    };

    ~KernelTest() override
    {
        for (Recorder* recorder : recorders)
            delete recorder;
    }

    Kivra::CHandleEventTriggers* Handler(const char* tag, int32_t priority = 0x3FFFFFFF, bool handles = true)
    {
        Recorder* recorder = new Recorder{this, tag, handles};
        recorder->record.user = reinterpret_cast<uintptr_t>(recorder);
        recorder->record.priority = priority;
        recorders.push_back(recorder);
        return &recorder->record;
    }
    void Listen(Kivra::CPresentation* p, Kivra::ElementRef target, const char* name, const char* tag,
                int32_t priority = 0x3FFFFFFF, bool handles = true)
    {
        p->GetEventRegistrar().RegisterHandler(target, name, Handler(tag, priority, handles), 0);
    }
    Kivra::ElementRef Event(Kivra::ElementRef target, const char* name, int32_t presentationId = -1)
    {
        return kernel.CreateEvent(target, name, nullptr, presentationId)->GetElementID();
    }
    Kivra::CElement* Resolve(Kivra::ElementRef ref) const { return kernel.GetElementHub().Resolve(ref); }

    Kivra::CKernel kernel;
    std::vector<std::string> seen;
    std::vector<Recorder*> recorders;
};

} // namespace KivraTest
