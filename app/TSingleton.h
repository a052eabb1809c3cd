// TSingleton: the base of every service class (framework, fonts, sound, timer, score
// database). Each service T derives from TSingleton<T> and is reached through T::Get(),
// which creates the one instance on first use; T::Del() deletes it again.
#pragma once

template <typename T> class TSingleton
{
public:
    virtual ~TSingleton() = default;

    // The one instance, created with T's default constructor when there is none.
    static T* Get()
    {
        if (s_instance == nullptr)
        {
            s_instance = new T();
        }
        return s_instance;
    }

    // Deletes the instance (if any) and empties the pointer; a later Get makes a new one.
    static void Del()
    {
        delete s_instance;
        s_instance = nullptr;
    }

private:
    static inline T* s_instance = nullptr;
};
