// The script operations of WZDBObject: the object's own scripts, the lookup
// by name along the object, its spec, the database object and the database
// object's spec, trigger scripts, and the variable and script parts of the
// object record.
#include "LibDatabase/db/wzdbobject.h"

#include "LibCore/error/wzpasson.h"
#include "LibDatabase/db/wzdatabase.h"
#include "LibDatabase/db/wzdatabaseimpl.h"
#include "LibDatabase/db/wzdbrecord.h"
#include "LibDatabase/db/wzdbscript.h"
#include "LibDatabase/db/wzobjectspec.h"
#include "LibDatabase/worker/wzscriptwatch.h"
#include "LibDatabase/db/wzvariable.h"
#include "LibObject/object/wzserialisationentry.h"

#include <memory>
#include <set>

namespace {

// Whether the object's record carries the variable: derived values and the
// system values the class computes are never stored, and an initialised
// variable only when it is an ordinary one with a value.
bool stored_variable(const WZDBObject& object, const WZVariable& variable)
{
    if (variable.isderived())
        return false;
    if (variable.issysvalue() && object.sysval_is_calculated(variable.get_tag()))
        return false;
    const bool ordinaryWithValue = !variable.issysvalue() && !variable.get_value().empty();
    return ordinaryWithValue || !variable.isinitialised();
}

// The tag of a variable's text entry, as var_from_string reads it.
std::string entry_tag(const std::string& entry)
{
    std::size_t separator = entry.find('#');
    if (separator == std::string::npos)
        separator = entry.find(' ');
    return entry.substr(0, separator);
}

WZDBScript* find_in(const WZDBObject* owner, const std::string& name)
{
    if (owner == nullptr)
        return nullptr;
    for (int i = 0; i < owner->get_nscripts(); ++i) {
        const WZDBScript* script = owner->get_script_no(i);
        if (script->get_name() == name)
            return const_cast<WZDBScript*>(script);
    }
    return nullptr;
}

bool is_trigger(const WZDBScript& script)
{
    return script.get_name().compare(0, WZDBObject::C_Trigger.size(), WZDBObject::C_Trigger) == 0;
}

void append_scripts(const WZDBObject* owner, bool withTriggers, WZPtrArray<const WZDBScript>& list)
{
    if (owner == nullptr)
        return;
    for (int i = 0; i < owner->get_nscripts(); ++i)
        if (withTriggers || !is_trigger(*owner->get_script_no(i)))
            list.push_back(owner->get_script_no(i));
}

} // namespace

int WZDBObject::get_nscripts() const
{
    // An object without branches (nearly every one) holds none.
    return impl->m_branches ? scripts().size() : 0;
}

WZDBScript* WZDBObject::get_script_no(int index)
{
    return index < 0 || index >= scripts().size() ? nullptr : scripts()[index];
}

const WZDBScript* WZDBObject::get_script_no(int index) const
{
    return index < 0 || index >= scripts().size() ? nullptr : scripts()[index];
}

WZDBScript* WZDBObject::get_script(const std::string& name) const
{
    if (WZDBScript* own = find_in(this, name))
        return own;
    const WZDatabase* db = get_database();
    if (db == nullptr)
        return nullptr;
    if (WZDBScript* fromSpec = find_in(db->get_objectspec_by_id(get_specid()), name))
        return fromSpec;
    if (WZDBScript* fromDatabase = find_in(db, name))
        return fromDatabase;
    return find_in(db->get_objectspec_by_id(db->get_specid()), name);
}

WZDBScript* WZDBObject::edit_script(const std::string& name)
{
    return get_script(name);
}

int WZDBObject::get_all_scripts(WZPtrArray<const WZDBScript>& list) const
{
    if (list.size() > 0)
        return wzerror(WZErrC_ArrayFull, wzlocation(__FILE__, __LINE__), "The array already contains values.");
    list.set_managed(false);
    if (const WZDatabase* db = get_database()) {
        append_scripts(db, false, list);
        append_scripts(db->get_objectspec_by_id(db->get_specid()), true, list);
        append_scripts(db->get_objectspec_by_id(get_specid()), false, list);
    }
    append_scripts(this, false, list);
    return WZErrC_ok;
}

int WZDBObject::add_script(WZDBScript* script)
{
    edit_scripts().push_back(script);
    return WZErrC_ok;
}

int WZDBObject::remove_script(int index)
{
    if (index >= 0 && index < scripts().size())
        edit_scripts().remove(index);
    return WZErrC_ok;
}

int WZDBObject::clear_scripts()
{
    if (scripts().size() > 0)
        edit_scripts().clear();
    return WZErrC_ok;
}

int WZDBObject::run_trigger_script(const std::string& event)
{
    WZDBScript* script = edit_script(C_Trigger + event);
    if (script == nullptr)
        return WZErrC_ok;
    const int ret = WZ_PASS_ON(script->run(*this, false));
    return iswzwarn(ret) ? ret : WZErrC_ok;
}

// The trigger of an event on every object of the document that runs
// scripts. An object's trigger is looked up along the object, its spec, the
// database and the database's spec; most objects hold no script of their
// own and many share a spec, so until a trigger has run (a script may change
// any script or spec) the spec's and the database's part of the lookup is
// made once per run of objects of one spec rather than once per object.
int WZDatabase::run_trigger_script(const std::string& event)
{
    // A scratch copy runs no script (WZDBScript::run): its objects are not
    // even looked through, which a verifying load would pay per object.
    if (is_scratch())
        return WZErrC_ok;
    // The runs on all the objects share one time limit.
    const WZScriptWatch::Sweep sweep;
    const std::string name = C_Trigger + event;
    bool reuse = true;
    bool looked = false;
    int lastSpecId = -1;
    WZDBScript* shared = nullptr; // the spec's or the database's trigger
    WZDBScript* common = nullptr; // the database's or its spec's
    bool commonLooked = false;
    // Every object in index order, the index read at each step (a script
    // may add or remove objects).
    for (int i = 0; i < impl->m_object.size(); ++i) {
        WZDBObject* object = impl->m_object[i];
        if (!object->can_run_scripts() || object->get_obj_state() == E_Deleted)
            continue;
        WZDBScript* script = nullptr;
        if (!reuse || object->get_nscripts() > 0 || object->get_database() != this) {
            script = object->edit_script(name);
        } else {
            if (!looked || object->get_specid() != lastSpecId) {
                if (!commonLooked) {
                    common = find_in(this, name);
                    if (common == nullptr)
                        common = find_in(get_objectspec_by_id(get_specid()), name);
                    commonLooked = true;
                }
                lastSpecId = object->get_specid();
                shared = find_in(get_objectspec_by_id(lastSpecId), name);
                if (shared == nullptr)
                    shared = common;
                looked = true;
            }
            script = shared;
        }
        if (script == nullptr)
            continue;
        reuse = false;
        const int ret = WZ_PASS_ON(script->run(*object, false));
        if (iswzwarn(ret))
            return ret;
    }
    return WZErrC_ok;
}

// ---------------------------------------------------------------- record

// scriptTag is empty when the record kept no member block, so that none of
// its entries can be a script.
int WZDBObject::read_variables_and_scripts(const std::string& scriptTag, const std::vector<std::string>& entries,
                                           int flags)
{
    clear_scripts();
    for (int i = 0; i < get_nserentries();) {
        const WZSerialisationEntry* entry = get_serentry(i);
        if (entry->get_entrytype() != WZSerialisationEntry::E_TaggedClass || entry->get_tag() != scriptTag) {
            ++i;
            continue;
        }
        const std::string block = entry->get_value();
        remove_serentry(i);
        WZObject* created = nullptr;
        const int ret = WZ_PASS_ON(object_from_string(block, created, flags));
        std::unique_ptr<WZObject> owned(created);
        if (iswzwarn(ret))
            return ret;
        WZDBScript* script = dynamic_cast<WZDBScript*>(created);
        if (script == nullptr)
            return wzerror(WZErrC_DynamicCast, wzlocation(__FILE__, __LINE__), "Dynamic cast to WZDBScript failed.");
        owned.release();
        edit_scripts().push_back(script);
    }
    // A variable that the record would carry but lacks was removed after the
    // object held it: a record read over the object (a journal replayed at
    // open, a redo rebuilt) takes it away, as a fresh read never makes it.
    if (variables().size() > 0) {
        std::set<std::string> named;
        for (const std::string& entry : entries)
            named.insert(entry_tag(entry));
        for (int i = variables().size(); i-- > 0;) {
            const WZVariable* variable = variables()[i];
            if (variable && stored_variable(*this, *variable) && named.count(variable->get_tag()) == 0)
                edit_variables().remove(i);
        }
    }
    for (int i = 0; i < variables().size(); ++i)
        if (variables()[i])
            variables()[i]->mark_initialised();
    for (const std::string& entry : entries) {
        const int ret = WZ_PASS_ON(var_from_string(entry));
        if (iswzwarn(ret))
            return ret;
    }
    return WZErrC_ok;
}

int WZDBObject::write_variables(std::ostream& out, const std::string& tag) const
{
    for (int i = 0; i < variables().size(); ++i) {
        const WZVariable* variable = variables()[i];
        if (!variable || !stored_variable(*this, *variable))
            continue;
        const int ret = WZ_PASS_ON(wzdb_write_text(out, tag, var_to_string(*variable)));
        if (iswzwarn(ret))
            return ret;
    }
    return WZErrC_ok;
}

int WZDBObject::write_scripts(std::ostream& out, const std::string& tag, int flags) const
{
    for (int i = 0; i < scripts().size(); ++i) {
        const int ret = WZ_PASS_ON(WZSerialisationEntry::write_tagged_class(tag, *scripts()[i], out, flags));
        if (iswzwarn(ret))
            return ret;
    }
    return WZErrC_ok;
}

bool WZDBObject::same_variables_and_scripts(const WZDBObject& other) const
{
    const WZPtrArray<WZVariable>& a = variables();
    const WZPtrArray<WZVariable>& b = other.variables();
    if (a.size() != b.size() || scripts().size() != other.scripts().size())
        return false;
    for (int i = 0; i < a.size(); ++i)
        if ((a[i] == nullptr) != (b[i] == nullptr) || (a[i] && !(*a[i] == *b[i])))
            return false;
    for (int i = 0; i < scripts().size(); ++i)
        if (!(*scripts()[i] == *other.scripts()[i]))
            return false;
    return true;
}
