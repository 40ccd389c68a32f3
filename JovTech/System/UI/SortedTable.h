// Morvek::SortedTable: the game UI's table of (key, value) pairs kept in
// ascending key order. A key may be held more than once: insert always adds
// the pair in front of those with the same key, so find gives the newest.
#pragma once

#include <algorithm>
#include <utility>
#include <vector>

namespace Morvek {

template <class K, class V, unsigned N>
class SortedTable {
public:
    using value_type = std::pair<K, V>;
    using iterator = typename std::vector<value_type>::iterator;
    using const_iterator = typename std::vector<value_type>::const_iterator;

    struct PairLess {
        bool operator()(const value_type& a, const value_type& b) const { return a.first < b.first; }   // keys only
    };

    SortedTable() { mPairs.reserve(N); }

    iterator begin() { return mPairs.begin(); }
    iterator end() { return mPairs.end(); }
    const_iterator begin() const { return mPairs.begin(); }
    const_iterator end() const { return mPairs.end(); }
    size_t size() const { return mPairs.size(); }
    bool empty() const { return mPairs.empty(); }
    void clear() { mPairs.clear(); }

    iterator find(const K& key) { return FindIn(mPairs, key); }   // the newest pair of the key, or end
    const_iterator find(const K& key) const { return FindIn(mPairs, key); }
    std::pair<iterator, bool> insert(const value_type& pair)   // always inserts, before pairs of the same key
    {
        return {mPairs.insert(LowerBound(mPairs, pair.first), pair), true};
    }
    V& operator[](const K& key)   // inserts (key, empty value) when the key is missing
    {
        iterator at = find(key);
        if (at == end())
            at = insert(value_type(key, V{})).first;
        return at->second;
    }
    iterator erase(iterator position) { return mPairs.erase(position); }

private:
    template <class Pairs>
    static auto LowerBound(Pairs& pairs, const K& key)
    {
        return std::lower_bound(pairs.begin(), pairs.end(), value_type(key, V{}), PairLess());
    }
    template <class Pairs>
    static auto FindIn(Pairs& pairs, const K& key)
    {
        auto at = LowerBound(pairs, key);
        return at != pairs.end() && !(key < at->first) && !(at->first < key) ? at : pairs.end();
    }

    std::vector<value_type> mPairs;
};

} // namespace Morvek
