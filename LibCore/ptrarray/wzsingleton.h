#pragma once

// Base of a class with one process-wide instance: T derives from
// WZSingleton<T>. The slot holds the registered instance and whether the
// slot owns it; each class has a free accessor that fills the slot on first
// use. The slot is not locked: first calls from two threads at once are not
// allowed.
template <typename T>
class WZSingleton
{
public:
    virtual ~WZSingleton() {}

    // Registers object when the slot is empty; a registration never
    // replaces an instance.
    static void register_instance(T* object, bool manage)
    {
        if (m_object == nullptr) {
            m_object = object;
            m_manageDeletion = manage;
        }
    }

    // Empties the slot, deleting the instance when the slot owns it.
    static void release_instance()
    {
        if (m_object != nullptr) {
            T* object = m_object;
            m_object = nullptr;
            if (m_manageDeletion)
                delete object;
        }
    }

    static T* get_instance() { return m_object; }
    static bool is_managed() { return m_manageDeletion; }

protected:
    static T* m_object;
    static bool m_manageDeletion;
};

template <typename T>
T* WZSingleton<T>::m_object = nullptr;
template <typename T>
bool WZSingleton<T>::m_manageDeletion = false;
