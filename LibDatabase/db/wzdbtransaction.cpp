/*
 * Holds the record of one undoable database change and turns it into two written forms. The
 * serialised form carries id, status, operation name and the base object's data; the journal tag
 * carries only id and name, and reading a tag gives back just the id. Constructors go through
 * set_defaults, which also registers the class name with its factory.
 */
#include "LibDatabase/db/wzdbtransaction.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzerror.h"
#include "LibCore/error/wzpasson.h"
#include "LibCore/textstr/wznumber.h"
#include "LibObject/object/wzobjectcreate.h"
#include "LibObject/object/wzsrl.h"

#include <algorithm>
#include <climits>

namespace {
const std::string C_DBTransactionClassName = "WZDBTransaction";
// Runs during static initialisation, so the name is tied to its factory without a transaction
// having been constructed first.
WZObjectPreReg s_dbTransactionRegister(C_DBTransactionClassName, &WZDBTransaction::create_wzobject);
} // namespace

WZDBTransaction::WZDBTransaction()
{
    set_defaults(false);
}

WZDBTransaction::WZDBTransaction(int id, const std::string& operation)
{
    set_defaults(false);
    m_id = id;
    m_operation = operation;
}

WZDBTransaction::WZDBTransaction(const WZDBTransaction& other)
    : WZObject(other)
{
    // Assignment copies the fields but does not register the class name, so this call has to stay.
    set_defaults(false);
    *this = other;
}

WZDBTransaction::~WZDBTransaction() = default;

WZDBTransaction& WZDBTransaction::operator=(const WZDBTransaction& other)
{
    if (this == &other)
        return *this;
    WZObject::operator=(other);
    m_id = other.m_id;
    m_status = other.m_status;
    m_operation = other.m_operation;
    return *this;
}

bool WZDBTransaction::operator==(const WZDBTransaction& other) const
{
    return WZObject::operator==(other) && m_id == other.m_id && m_status == other.m_status
           && m_operation == other.m_operation;
}

void WZDBTransaction::set_defaults(bool all)
{
    // Constructors pass false because the base constructor has already set up that part.
    if (all)
        WZObject::set_defaults(true);
    m_id = -1;
    m_status = E_Done;
    m_operation.clear();
    register_wzobject();
}

int WZDBTransaction::create_wzobject(WZObject*& out, const WZObject* source)
{
    return wzobject_create<WZDBTransaction>(out, source, "WZDBTransaction");
}

void WZDBTransaction::register_wzobject()
{
    register_objectname(C_DBTransactionClassName, &WZDBTransaction::create_wzobject);
}

int WZDBTransaction::serialise(std::istream* in, std::ostream* out, const std::string& prefix, int flags)
{
    // The same calls serve reading and writing, so both directions share one field order and one
    // set of names.
    WZ_RETURN_ON_WARN(serialise_value(in, out, prefix, "id", WZSrlValue<int>(m_id)));
    WZ_RETURN_ON_WARN(serialise_value(in, out, prefix, "st", WZSrlValue<int>(m_status)));
    WZ_RETURN_ON_WARN(serialise_string(in, out, prefix, "op", m_operation, false));
    WZ_RETURN_ON_WARN(WZObject::serialise(in, out, "WZObject", flags));
    return WZErrC_ok;
}

std::string WZDBTransaction::write_tag() const
{
    // Id 12 with operation "Move" gives "12:Move"; a default transaction gives "-1:", which reads
    // back as 0.
    return std::to_string(m_id) + ":" + m_operation;
}

int WZDBTransaction::read_transaction_tag(std::string_view tag)
{
    // Digits only (unsigned: a '-' reads no number), saturated so that a
    // damaged tag cannot overflow; the undo index refuses ids this large
    // anyway.
    unsigned value = 0;
    wz_read_integer(tag, value);
    // Clamping comes before the cast: 3000000000 fits unsigned but not a 32-bit int, and becomes
    // 2147483647 instead of a negative id.
    return static_cast<int>(std::min<unsigned>(value, INT_MAX));
}

void WZDBTransaction::dump(std::ostream& os, int indent) const
{
    WZDump d("WZDBTransaction", os, indent);
    d.add_entry("m_id", std::to_string(m_id));
    d.add_entry("m_status", std::to_string(m_status));
    d.add_entry("m_operation", m_operation);
    d.write_heading("Base Class");
    WZObject::dump(d.get_stream(), d.get_indent() + 1);
}

std::ostream& operator<<(std::ostream& os, const WZDBTransaction& transaction)
{
    transaction.dump(os, 0);
    return os;
}
