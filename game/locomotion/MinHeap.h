// Morvek::MinHeap: a binary heap in a vector, smallest key on top. The key
// of an entry is read through the heap's key function each time it is
// compared, so entries may be references whose keys change while they are
// queued: such an entry is not moved until a push or pop passes it. Equal
// keys never swap: a new entry does not rise above an equal parent, and of
// two equal children the right one moves up.
#pragma once

#include <cstddef>
#include <vector>

namespace Morvek {

template <class T, class KeyFn>
class MinHeap {
public:
    explicit MinHeap(KeyFn key = KeyFn()) : mKey(key) {}

    void reserve(size_t n) { mItems.reserve(n); }
    void clear() { mItems.clear(); }  // keeps the storage
    bool empty() const { return mItems.empty(); }
    size_t size() const { return mItems.size(); }
    const T& top() const { return mItems.front(); }
    const std::vector<T>& items() const { return mItems; }

    void push(const T& item);
    T pop();  // the top entry; the heap must not be empty

private:
    std::vector<T> mItems;
    KeyFn mKey;
};

// ---------------------------------------------------------------------------

// Push and pop are the inner loop of a search: inlined into it, the search
// keeps the heap's storage and key table in registers across the calls.
template <class T, class KeyFn>
__attribute__((always_inline)) inline void MinHeap<T, KeyFn>::push(const T& item)
{
    const T value = item;  // the item may live in this heap's storage
    mItems.push_back(value);
    T* const items = mItems.data();
    size_t i = mItems.size() - 1;
    const auto key = mKey(value);
    while (i > 0) {
        const size_t parent = (i - 1) / 2;
        if (!(key < mKey(items[parent])))
            break;
        items[i] = items[parent];
        i = parent;
    }
    items[i] = value;
}

template <class T, class KeyFn>
__attribute__((always_inline)) inline T MinHeap<T, KeyFn>::pop()
{
    const T out = mItems.front();
    const T moving = mItems.back();
    mItems.pop_back();
    const size_t n = mItems.size();
    if (n == 0)
        return out;
    const auto key = mKey(moving);
    T* const items = mItems.data();
    size_t i = 0;
    // Each child's key is read once per level; the loop runs down to the last
    // full pair of children, then a lone left child at the end.
    for (;;) {
        const size_t left = 2 * i + 1, right = left + 1;
        if (right >= n)
            break;
        const auto leftKey = mKey(items[left]);
        const auto rightKey = mKey(items[right]);
        // Which child moves up is a coin toss to the branch predictor, so it
        // is chosen by arithmetic rather than by a jump.
        const bool takeLeft = leftKey < rightKey;
        const size_t child = right - size_t(takeLeft);
        const auto childKey = takeLeft ? leftKey : rightKey;
        if (!(childKey < key)) {
            items[i] = moving;
            return out;
        }
        items[i] = items[child];
        i = child;
    }
    const size_t left = 2 * i + 1;
    if (left < n && mKey(items[left]) < key) {
        items[i] = items[left];
        i = left;
    }
    items[i] = moving;
    return out;
}

} // namespace Morvek
