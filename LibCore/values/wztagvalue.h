#pragma once

#include <iosfwd>
#include <map>
#include <string>

// A map from text tags to text values (one value per tag, ordered by tag in
// byte order) with typed getters.
class WZTagValue
{
public:
    WZTagValue();
    WZTagValue(const WZTagValue& other);
    virtual ~WZTagValue();

    WZTagValue& operator=(const WZTagValue& other);
    bool operator==(const WZTagValue& other) const;
    void set_defaults(bool base = true);

    void set(const std::string& tag, const std::string& value);
    std::string get_string(const std::string& tag, const std::string& default_value) const;
    // The default only when the tag is absent: a present empty value reads 0.
    int get_int(const std::string& tag, int default_value) const;
    double get_double(const std::string& tag, double default_value) const;

    virtual std::ostream& dump(std::ostream& os, int indent) const;

    std::map<std::string, std::string> m_values;
};

std::ostream& operator<<(std::ostream& os, const WZTagValue& values);
