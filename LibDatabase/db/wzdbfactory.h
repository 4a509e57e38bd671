#pragma once

#include "LibCore/ptrarray/wzptrarray.h"

// A base of a database class T that creates its instances and keeps them
// until the program ends.
template <class T>
class WZDBFactory
{
public:
    virtual ~WZDBFactory() {}

    static T* create_instance()
    {
        T* instance = new T();
        m_database.push_back(instance);
        return instance;
    }

    static WZPtrArray<T> m_database;
};

template <class T>
WZPtrArray<T> WZDBFactory<T>::m_database(true);
