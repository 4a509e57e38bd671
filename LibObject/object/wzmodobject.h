#pragma once

#include <cstdio>

class WZObject;

// Tells whether a stored object changed since a baseline was recorded, by
// comparing its text form with that of a copy taken at the time.
class WZModObject
{
public:
    WZModObject();
    WZModObject(const WZModObject& other);
    virtual ~WZModObject();
    WZModObject& operator=(const WZModObject& other);
    bool operator==(const WZModObject& other) const;
    void set_defaults(bool base = true);

    // Takes a new baseline of object, which must outlive this or the next call.
    int record_baseline(WZObject* object);
    // True when the text forms differ, and when no baseline is held.
    bool is_modified() const;

    virtual void print(FILE* out, int indent) const;

private:
    WZObject* m_watched;
    WZObject* m_baseline;
};
