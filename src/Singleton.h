#pragma once

#include <cstdlib>
#include <mutex>

// Base of the process-wide services. The instance is created with T's default constructor on
// the first call of Instance() (from any thread, exactly once) and deleted at process exit.
// Exit handlers run in the reverse order of registration, so services created last are
// destroyed first. After destruction Instance() returns null.
template <class T>
class CSingleton
{
public:
    static T* Instance()
    {
        std::call_once(s_created, [] { s_instance = new T(); });
        return s_instance;
    }

    virtual ~CSingleton() = default;

    CSingleton(const CSingleton&) = delete;
    CSingleton& operator=(const CSingleton&) = delete;

protected:
    CSingleton() { std::atexit(&CSingleton::DestroyInstance); }

private:
    static void DestroyInstance()
    {
        T* instance = s_instance;
        s_instance = nullptr;
        delete instance;
    }

    static inline T* s_instance = nullptr;
    static inline std::once_flag s_created;
};
