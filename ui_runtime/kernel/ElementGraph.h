// Changes the element tree of one presentation: re-parenting, detaching and
// inserting before a sibling. It owns no element; the hub does.
#pragma once

#include "ui_runtime/kernel/ElementHub.h"

namespace Kivra {

class CElementGraph {
public:
    explicit CElementGraph(CElementHub* hub) : mHub(hub) {}
    virtual ~CElementGraph() = default;

    // Leaves the current parent; none (or a stale handle) leaves the element without one,
    // else it becomes the new parent's last child.
    void SetParent(ElementRef element, ElementRef newParent);
    void RemoveFromParent(ElementRef element) { SetParent(element, kNoElement); }
    // Directly in front of the sibling (first when the list is empty); nothing when the element is its own sibling.
    void InsertBefore(ElementRef element, ElementRef sibling, ElementRef newParent);

    CElementHub* GetHub() const { return mHub; }

private:
    CElementHub* mHub;
};

} // namespace Kivra
