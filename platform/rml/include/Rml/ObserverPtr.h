#pragma once

#include <memory>

namespace Rml
{

template <typename T>
class EnableObserverPtr;

// A pointer that becomes null when the object it observes is destroyed.
template <typename T>
class ObserverPtr
{
public:
    ObserverPtr() = default;
    T* get() const { return alive_ && *alive_ ? object_ : nullptr; }
    explicit operator bool() const { return get() != nullptr; }
    T* operator->() const { return get(); }

private:
    friend class EnableObserverPtr<T>;
    ObserverPtr(T* object, std::shared_ptr<bool> alive) : object_(object), alive_(std::move(alive)) {}

    T* object_ = nullptr;
    std::shared_ptr<bool> alive_;
};

// Base of objects that hand out observer pointers to themselves.
template <typename T>
class EnableObserverPtr
{
public:
    ObserverPtr<T> GetObserverPtr() const
    {
        return ObserverPtr<T>(static_cast<T*>(const_cast<EnableObserverPtr*>(this)), GetLifeFlag());
    }

    // True while the object lives; the event dispatcher holds it to skip a listener that was
    // deleted by an earlier listener of the same event.
    std::shared_ptr<bool> GetLifeFlag() const
    {
        if (!alive_)
            alive_ = std::make_shared<bool>(true);
        return alive_;
    }

protected:
    EnableObserverPtr() = default;
    EnableObserverPtr(const EnableObserverPtr&) {}
    EnableObserverPtr& operator=(const EnableObserverPtr&) { return *this; }
    ~EnableObserverPtr()
    {
        if (alive_)
            *alive_ = false;
    }

private:
    mutable std::shared_ptr<bool> alive_;
};

}  // namespace Rml
