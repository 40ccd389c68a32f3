#pragma once
// Objects bound to names by their name CRC. The binder owns its objects:
// binding a name again deletes the object bound before.

#include "JovTech/Core/LibJOV/NameCrc.h"

#include <map>
#include <string>
#include <type_traits>

template <class T>
class Binder {
    static_assert(std::is_pointer_v<T>, "a binder holds pointers to the objects it owns");

public:
    Binder() = default;
    ~Binder();
    Binder(const Binder&) = delete;
    Binder& operator=(const Binder&) = delete;

    T AddBinding(const std::string& name, T object);  // replaces (and deletes) an earlier object of the name
    T LookupBinding(const char* name) const;           // null when not bound
    size_t size() const { return mBindings.size(); }
    template <class F>
    void ForEach(F&& f) const   // every bound object, in name-CRC order
    {
        for (const auto& entry : mBindings)
            f(entry.second);
    }

private:
    std::map<uint32_t, T> mBindings;
};

template <class T>
Binder<T>::~Binder()
{
    for (auto& entry : mBindings)
        delete entry.second;
}

template <class T>
T Binder<T>::AddBinding(const std::string& name, T object)
{
    auto [it, added] = mBindings.emplace(NameCrc(name.c_str()), object);
    if (!added && it->second != object) {
        delete it->second;  // the object's destructor does its own clean-up
        it->second = object;
    }
    return it->second;
}

template <class T>
T Binder<T>::LookupBinding(const char* name) const
{
    auto it = mBindings.find(NameCrc(name));
    return it == mBindings.end() ? nullptr : it->second;
}
