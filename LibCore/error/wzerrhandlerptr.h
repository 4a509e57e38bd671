#pragma once

class WZErrHandler;

// Registers a handler with the registry for the lifetime of this object;
// the registry deletes it on removal when its deletion is managed.
class WZErrHandlerPtr
{
public:
    explicit WZErrHandlerPtr(WZErrHandler* handler);
    ~WZErrHandlerPtr();
    WZErrHandlerPtr(const WZErrHandlerPtr&) = delete;
    WZErrHandlerPtr& operator=(const WZErrHandlerPtr&) = delete;

    WZErrHandler* get() const { return m_handler; }

private:
    WZErrHandler* m_handler;
};
