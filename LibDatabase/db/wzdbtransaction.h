#pragma once

#include "LibObject/object/wzobject.h"

#include <ostream>
#include <string>
#include <string_view>

// One undoable change of a database: its number (its position in the undo
// index), the name of the operation the user performed and its status.
class WZDBTransaction : public WZObject
{
public:
    enum E_Status { E_Done = 0, E_Undone = 1, E_Discarded = 2 };

    WZDBTransaction();
    WZDBTransaction(int id, const std::string& operation);
    WZDBTransaction(const WZDBTransaction& other);
    ~WZDBTransaction() override;

    void dump(std::ostream& os, int indent) const override;
    int serialise(std::istream* in, std::ostream* out, const std::string& prefix, int flags) override;
    void register_wzobject() override;

    WZDBTransaction& operator=(const WZDBTransaction& other);
    bool operator==(const WZDBTransaction& other) const;
    bool operator!=(const WZDBTransaction& other) const { return !(*this == other); }
    void set_defaults(bool all);
    static int create_wzobject(WZObject*& out, const WZObject* source);

    int get_id() const { return m_id; }
    int get_status() const { return m_status; }
    const std::string& get_operation() const { return m_operation; }
    void set_status(int status) { m_status = status; }

    // The value of the journal's "Transaction" field: id, ":" and the name.
    std::string write_tag() const;
    // The id at the start of a tag: its leading decimal digits, 0 when none,
    // INT_MAX when they go beyond it.
    static int read_transaction_tag(std::string_view tag);

private:
    int m_id;
    int m_status;
    std::string m_operation;
};

std::ostream& operator<<(std::ostream& os, const WZDBTransaction& transaction);
