#pragma once

#include "LibCore/error/wzerrhandler.h"

#include <ostream>

// Writes each offered record's user text and a newline to a stream.
class WZErrHandlerStream : public WZErrHandler
{
public:
    WZErrHandlerStream(std::ostream& stream, bool immediate, bool intermediate, bool delayed, bool manageDeletion);
    WZErrHandlerStream(const WZErrHandlerStream& other);
    ~WZErrHandlerStream() override;
    // Copies only the base flags; the target keeps its stream.
    WZErrHandlerStream& operator=(const WZErrHandlerStream& other);
    bool operator==(const WZErrHandlerStream& other) const;

    void set_defaults(bool withBase = true);

    std::ostream& dump(std::ostream& os, int indent) const override;
    int handle(WZErrDetails& record) override;

private:
    std::ostream& m_stream;
};
