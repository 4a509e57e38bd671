#pragma once

#include "LibDatabase/db/wzdbobjectlink.h"
#include "LibDatabase/db/wzlockable.h"
#include "LibDatabase/db/wzupdatecounter.h"
#include "LibDate/date/wzdate.h"
#include "LibObject/object/wzid.h"
#include "LibObject/object/wzobject.h"

#include <string>
#include <vector>

class WZDatabase;
class WZDBContainerBase;
class WZDBNote;
class WZObjectSpec;

// Base of every object a database stores: id, state, place in the object
// tree (parent, container tag, member tag), child containers, managed
// children, links, change marks, the edit lock with its backup copy, and the
// base keys of its record.
class WZDBObject : public WZObject, public WZUpdateCounter, protected WZLockable
{
public:
    enum E_ObjectState : char {
        E_Normal = 'N',
        E_Deleted = 'D',
        E_Edited = 'E',
        E_Locked = 'L',
    };

    static const std::string C_Trigger;
    static const std::string C_CreateTrigger;
    static const std::string C_EditTrigger;
    static const std::string C_RecalculateTrigger;
    static const std::string C_StartupTrigger;

    WZDBObject();
    WZDBObject(const WZDBObject& other);
    ~WZDBObject() override;

    WZDBObject& operator=(const WZDBObject& other);
    bool operator==(const WZDBObject& other) const;
    bool operator!=(const WZDBObject& other) const { return !(*this == other); }
    void set_defaults(bool all);
    static int create_wzobject(WZObject*& out, const WZObject* source);

    // Virtual operations, in slot order.
    void dump(std::ostream& os, int indent) const override;
    int serialise(std::istream* in, std::ostream* out, const std::string& prefix, int flags) override;
    void register_wzobject() override;
    virtual void remap_id(int oldId, int newId);
    virtual const std::string& get_container_tag() const;
    virtual bool allow_children() const { return false; }
    virtual WZDBObject* get_child_by_mtag(const std::string& memberTag) const;
    virtual int get_num_member_tag(const std::string& memberTag) const;
    virtual int on_remove();
    virtual int on_add();
    virtual std::string get_summary() const { return std::string(); }
    virtual bool uses_spec() const { return true; }
    virtual bool sysval_is_calculated(const std::string& tag) const;
    virtual void trigger_update_vars();
    virtual bool apply_note(const WZDBNote& note);
    virtual void mark_structure_change();
    virtual bool can_run_scripts() const { return true; }
    // Runs the object's trigger script, "on_" followed by the event. Scripts
    // join with their own subsystem; until then there is none to run.
    virtual int run_trigger_script(const std::string& event) { (void)event; return 0; }

    // Identity and state.
    int get_id() const;
    int get_create_id() const;
    const WZDate& get_create_time() const;
    const WZDate& get_modify_time() const;
    const std::string& get_modify_loc() const;
    WZId get_ids(int sequence) const;
    void set_id(int id, const WZDate& createTime, bool fresh);
    E_ObjectState get_obj_state() const;
    void set_state(E_ObjectState state);
    int get_specid() const;
    const std::string& get_member_tag() const;
    bool get_serialised() const;
    bool get_trigger_update_vars() const;

    // The object tree.
    int get_parent_id() const;
    WZDBObject* get_parent() const;
    WZDatabase* get_database() const;
    void set_parent(WZDBObject* parent, const std::string& containerTag, const std::string& memberTag,
                    WZDatabase* database);
    void set_parent_ptr(WZDBObject* parent, WZDatabase* database);
    WZDBContainerBase& add_container(WZDBContainerBase& container);
    WZDBContainerBase* get_container(const std::string& containerTag) const;
    int get_ncontainers() const;
    WZDBContainerBase* get_container_no(int index) const;
    int remap_container(const std::string& oldTag, const std::string& newTag);
    int clear_containers();
    int get_children_by_mtag(const std::string& memberTag, WZPtrArray<WZDBObject>& children) const;
    int add_managed_child(WZDBObject* child);
    WZDBObject* extract_managed_child();
    int get_nmanaged_children() const;

    // Change marks.
    void mark_changed(const std::string& location, bool useNow);

    // Alert state.
    int get_alert_state() const;
    void set_alert_state(int level, bool raiseOnly);

    // Links.
    void add_link(int id, const std::string& tag);
    std::vector<WZDBObjectLink> get_links(const std::string& tag) const;
    const std::vector<WZDBObjectLink>& get_all_links() const;
    int remove_link(int id, const std::string& tag, bool warn);

    // Editing: lock and back up, then commit or revert.
    int edit(int lockId, bool created);
    int commit();
    int revert();
    bool is_edited() const;
    bool get_created() const;
    const WZDBObject* get_backup() const;

    using WZLockable::get_lock_id;

private:
    int check_edit_state() const;

    struct Impl;
    Impl* impl;
};

std::ostream& operator<<(std::ostream& os, const WZDBObject& object);
