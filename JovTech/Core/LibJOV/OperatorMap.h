#pragma once
// An owning map from keys to polymorphic callees. A callee is called with
// (arg, result pointer) and writes its own result.

#include <map>

namespace jov {

template <class Arg, class Result, class Callee, class Key, class Response>
class OperatorMap {
public:
    OperatorMap() = default;
    virtual ~OperatorMap();
    OperatorMap(const OperatorMap&) = delete;
    OperatorMap& operator=(const OperatorMap&) = delete;

    bool insert(const Key& key, Callee* callee);                     // false (callee not stored, not deleted) when the key is present
    bool erase(const Key& key);                                      // deletes the callee; false when absent
    bool operator()(const Key& key, Arg arg, Result* result) const;  // false when no callee is registered
    size_t size() const { return mCallees.size(); }

private:
    std::map<Key, Callee*> mCallees;
};

template <class Arg, class Result, class Callee, class Key, class Response>
OperatorMap<Arg, Result, Callee, Key, Response>::~OperatorMap()
{
    for (auto& entry : mCallees)
        delete entry.second;
}

template <class Arg, class Result, class Callee, class Key, class Response>
bool OperatorMap<Arg, Result, Callee, Key, Response>::insert(const Key& key, Callee* callee)
{
    return mCallees.emplace(key, callee).second;
}

template <class Arg, class Result, class Callee, class Key, class Response>
bool OperatorMap<Arg, Result, Callee, Key, Response>::erase(const Key& key)
{
    auto it = mCallees.find(key);
    if (it == mCallees.end())
        return false;
    delete it->second;
    mCallees.erase(it);
    return true;
}

template <class Arg, class Result, class Callee, class Key, class Response>
bool OperatorMap<Arg, Result, Callee, Key, Response>::operator()(const Key& key, Arg arg, Result* result) const
{
    auto it = mCallees.find(key);
    if (it == mCallees.end())
        return false;
    (*it->second)(arg, result);
    return true;
}

} // namespace jov
