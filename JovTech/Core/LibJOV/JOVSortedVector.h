#pragma once
// Vectors of key/value pairs kept in ascending key order. Inserting a key
// that is present puts the new pair in front of the equal ones, so find
// returns the newest; nothing is ever replaced.

#include "JovTech/Core/LibJOV/JovProfile.h"
#include "JovTech/Core/LibJOV/vectorAligned.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace jov {

template <class K, class V>
class JOVSortedVector : public std::vector<std::pair<K, V>> {
    using Base = std::vector<std::pair<K, V>>;

public:
    using iterator = typename Base::iterator;
    using const_iterator = typename Base::const_iterator;

    struct CompareFunc {
        bool operator()(const std::pair<K, V>& a, const K& key) const { return a.first < key; }
        bool operator()(const K& key, const std::pair<K, V>& a) const { return key < a.first; }
    };

    iterator find(const K& key);                        // the newest pair of the key, or end()
    const_iterator find(const K& key) const;
    iterator insert(const K& key, const V& value);      // in front of equal keys
    iterator upper_bound(const K& key);                 // first pair whose key is greater
    void free(AllocCategory category);                  // empties and gives the storage back
};

// Pairs store the value first so that 16-byte-aligned values stay aligned.
template <class K, class V>
struct SortedPairAligned {
    V second;
    K first;
};

template <class K, class V>
class JOVSortedVectorAligned : public vectorAligned<SortedPairAligned<K, V>> {
    using Base = vectorAligned<SortedPairAligned<K, V>>;

public:
    using iterator = typename Base::iterator;

    iterator find(const K& key);
    iterator insert(const K& key, const V& value);
    iterator upper_bound(const K& key);
    void free(AllocCategory category);                  // destroys the pairs, keeps the storage
};

// ---------------------------------------------------------------------------

template <class K, class V>
typename JOVSortedVector<K, V>::iterator JOVSortedVector<K, V>::find(const K& key)
{
    auto it = std::lower_bound(this->begin(), this->end(), key, CompareFunc());
    return (it != this->end() && !(key < it->first) && !(it->first < key)) ? it : this->end();
}

template <class K, class V>
typename JOVSortedVector<K, V>::const_iterator JOVSortedVector<K, V>::find(const K& key) const
{
    auto it = std::lower_bound(this->begin(), this->end(), key, CompareFunc());
    return (it != this->end() && !(key < it->first) && !(it->first < key)) ? it : this->end();
}

template <class K, class V>
typename JOVSortedVector<K, V>::iterator JOVSortedVector<K, V>::insert(const K& key, const V& value)
{
    auto it = std::lower_bound(this->begin(), this->end(), key, CompareFunc());
    return Base::insert(it, std::pair<K, V>(key, value));
}

template <class K, class V>
typename JOVSortedVector<K, V>::iterator JOVSortedVector<K, V>::upper_bound(const K& key)
{
    return std::upper_bound(this->begin(), this->end(), key, CompareFunc());
}

template <class K, class V>
void JOVSortedVector<K, V>::free(AllocCategory category)
{
    static JovProfileZone zone;
    JovProfileScope scope(category, &zone);
    Base().swap(*this);
}

template <class K, class V>
typename JOVSortedVectorAligned<K, V>::iterator JOVSortedVectorAligned<K, V>::find(const K& key)
{
    auto it = std::lower_bound(this->begin(), this->end(), key, [](const SortedPairAligned<K, V>& a, const K& k) { return a.first < k; });
    return (it != this->end() && !(key < it->first) && !(it->first < key)) ? it : this->end();
}

template <class K, class V>
typename JOVSortedVectorAligned<K, V>::iterator JOVSortedVectorAligned<K, V>::insert(const K& key, const V& value)
{
    auto it = std::lower_bound(this->begin(), this->end(), key, [](const SortedPairAligned<K, V>& a, const K& k) { return a.first < k; });
    return Base::insert(it, SortedPairAligned<K, V>{value, key});
}

template <class K, class V>
typename JOVSortedVectorAligned<K, V>::iterator JOVSortedVectorAligned<K, V>::upper_bound(const K& key)
{
    return std::upper_bound(this->begin(), this->end(), key, [](const K& k, const SortedPairAligned<K, V>& a) { return k < a.first; });
}

template <class K, class V>
void JOVSortedVectorAligned<K, V>::free(AllocCategory category)
{
    static JovProfileZone zone;
    JovProfileScope scope(category, &zone);
    this->clear();
}

} // namespace jov
