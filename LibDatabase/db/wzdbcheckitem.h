#pragma once

#include <iosfwd>
#include <string>

class WZDBObject;

// One finding of the consistency checker: the object concerned, the error
// code, the short label of the notification list and the full message.
class WZDBCheckItem
{
public:
    WZDBCheckItem();
    WZDBCheckItem(const WZDBObject& object, int errorCode, const std::string& shortMessage, const std::string& message);
    WZDBCheckItem(const WZDBCheckItem& other) = default;
    virtual ~WZDBCheckItem();
    WZDBCheckItem& operator=(const WZDBCheckItem& other) = default;
    bool operator==(const WZDBCheckItem& other) const;
    bool operator!=(const WZDBCheckItem& other) const { return !(*this == other); }
    void set_defaults(bool all);

    virtual void dump(std::ostream& os, int indent) const;

    int get_id() const { return m_id; }
    int get_error_code() const { return m_errorCode; }
    const std::string& get_short_message() const { return m_shortMessage; }
    const std::string& get_message() const { return m_message; }

private:
    int m_id;
    int m_errorCode;
    std::string m_shortMessage;
    std::string m_message;
};

std::ostream& operator<<(std::ostream& os, const WZDBCheckItem& item);
