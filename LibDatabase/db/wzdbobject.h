#pragma once

#include "LibCore/ptrarray/wzptrarray.h"
#include "LibDatabase/db/wzdbobjectlinks.h"
#include "LibDatabase/db/wzdbtag.h"
#include "LibDatabase/db/wzdbversion.h"
#include "LibDatabase/db/wzlockable.h"
#include "LibDatabase/db/wzupdatecounter.h"
#include "LibDate/date/wzdate.h"
#include "LibObject/object/wzid.h"
#include "LibObject/object/wzobject.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class WZDatabase;
class WZDBContainerBase;
class WZDBNote;
class WZObjectSpec;
class WZVariable;
class WZDBScript;
class WZDBScriptCache;
class WZNotifyItem;
class WZNotifyList;
class WZDBNotifyItems;

// Base of every object a database stores: id, state, place in the object
// tree (parent, container tag, member tag), child containers, managed
// children, links, notification items, change marks, the edit lock with its
// backup copy, and the base keys of its record.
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
    // The prefix under which a derived class keeps this base part's fields
    // ("WZDBObject"): one string for every caller, made once, since a load
    // passes it for every record and a literal would be made a string each time.
    static const std::string& base_prefix();
    void register_wzobject() override;
    // Replaces the id oldId wherever the object keeps it by newId.
    virtual void remap_id(int oldId, int newId);
    // Replaces every id the object keeps (parent, spec, link targets and
    // the ids a class keeps of its own) by newId(id), all in one pass, so
    // that a whole set of objects is renumbered at once without an id
    // being moved twice. remap_id goes through here: a class that keeps
    // ids of its own overrides this one.
    virtual void remap_ids(const std::function<int(int)>& newId);
    // Follows the object of oldId to newId, where this document moved it
    // (WZDatabase::change_id): the ids are this document's own, and other
    // devices know the object by its creation, so the move is no change of
    // anyone's. What changes is saved again, and every version and stamp
    // stays as it was: a move here is never told as a change made here,
    // and never comes after another device's change.
    void follow_id(int oldId, int newId);
    virtual const std::string& get_container_tag() const;
    virtual bool allow_children() const { return false; }
    virtual WZDBObject* get_child_by_mtag(const std::string& memberTag) const;
    virtual int get_num_member_tag(const std::string& memberTag) const;
    virtual int on_remove();
    virtual int on_add();
    virtual std::string get_summary() const { return std::string(); }
    // The object as it stands is the program's own planning, which every
    // host that shares the document redoes for itself, not a change of the
    // user's: a merge that replaces it loses nothing the user made, and
    // tells nothing.
    virtual bool is_planning() const { return false; }
    virtual bool uses_spec() const { return true; }
    virtual bool sysval_is_calculated(const std::string& tag) const;
    virtual void trigger_update_vars();
    virtual bool apply_note(const WZDBNote& note);
    virtual void mark_structure_change();
    virtual bool can_run_scripts() const { return true; }
    // Runs the trigger script "on_" + event found for the object, if any.
    virtual int run_trigger_script(const std::string& event);
    // System values: the hooks through which a class supplies and receives
    // the values of its system-value variables (variables below).
    virtual int apply_objectspec(const WZObjectSpec& spec);
    virtual std::string get_sysvalue(const std::string& tag) const;
    virtual std::string get_sysvalue(const std::string& name, const std::string& assoc) const;
    virtual void set_sysvalue(const std::string& tag, const std::string& value);
    virtual void set_sysvalue(const std::string& name, const std::string& assoc, const std::string& value);
    virtual bool pre_validate_value(const std::string& name, const std::string& assoc, const std::string& value,
                                    std::string& message) const;

    // Variables (the object's own, and with withParents its ancestors').
    int get_nvars(bool withParents) const;
    WZVariable* get_var_by_index(int index, bool withParents) const;
    WZVariable* get_var_by_tag(const std::string& tag, bool withParents) const;
    bool var_is_calculated(const std::string& tag) const;
    int get_nassoc(const std::string& name) const;
    WZVariable* get_assoc_by_index(const std::string& name, int index) const;
    std::string get_var_value(const std::string& tag, bool withParents, bool advanceAuto);
    void set_var_value(const std::string& tag, const std::string& value, bool withParents);
    WZVariable* add_var(WZVariable* variable);
    int remove_var_by_index(int index);
    void clear_vars();
    int update_vars();
    // Resolves the references and expressions of a text in place:
    // WZErrC_okFinished, or WZErrC_okNotFinished while a reference waits,
    // or WZErrC_okFailed when the text would grow past its bound.
    int apply_vars(std::string& text, bool advanceAuto, WZDBScriptCache* cache);
    int expand_var(WZVariable& variable);
    static int locate_next_var(const std::string& text, int pos);
    static int extract_var(const std::string& text, int pos, std::string& name, char& modifier, int& parents);
    static int extract_var(const std::string& text, int pos, std::string& name);
    int locate_vars(const std::string& text);
    void set_number_seq(int offset);
    int copy_values(const WZDBObject& source, bool sourceParents, bool ownParents, bool overwrite, bool clearMissing);
    int append_values(const WZDBObject& source, bool sourceParents, bool ownParents, bool overwrite);
    std::string var_to_string(const WZVariable& variable) const;
    int var_from_string(const std::string& entry);
    bool pre_validate_value(const std::string& tag, const std::string& value, std::string& message) const;
    bool post_validate_values(std::string& message);
    template <class T>
    static void set_value_changed(T& member, const T& value, bool& changed)
    {
        if (!(member == value)) {
            member = value;
            changed = true;
        }
    }

    // Scripts: the object's own, and found by name along the object, its
    // spec, the database object and the database object's spec.
    int get_nscripts() const;
    WZDBScript* get_script_no(int index);
    const WZDBScript* get_script_no(int index) const;
    WZDBScript* get_script(const std::string& name) const;
    WZDBScript* edit_script(const std::string& name);
    int get_all_scripts(WZPtrArray<const WZDBScript>& list) const;
    int add_script(WZDBScript* script);
    int remove_script(int index);
    int clear_scripts();

    // Identity and state.
    int get_id() const;
    int get_create_id() const;
    const WZDate& get_create_time() const;
    // The host that created the object, part of its identity across
    // copies; empty for an object made without copies or by an older
    // program (stored under "CH" only when set).
    const std::string& get_create_host() const;
    void set_create_host(const std::string& host);
    const WZDate& get_modify_time() const;
    const std::string& get_modify_loc() const;
    // The version the object holds, as kept in a document with copies (see
    // WZDBVersion, which these questions go to with the object's stamps),
    // so that a merge orders two versions of the object alike on every
    // host and tells an edit made after another from two made apart.
    // Older documents and documents without copies hold no marks.
    //
    // The host that made the version held: "MH", or the creating host while
    // the object is as created; empty when not known (an older program's
    // change, or one made without copies).
    const std::string& get_modify_host() const;
    // The stamp of the version this one was made from; blank for none.
    const WZDate& get_base_time() const;
    // When the version was made by the clock of the host that made it.
    const WZDate& get_made_at() const;
    // Whether this version was made after the maker had seen the other one
    // (WZDBVersion::follows).
    bool follows(const WZDBObject& other) const;
    // Whether this version names the host as the maker of a change later
    // than the host's latest, `held` (WZDBVersion::names_unmade_change).
    bool names_unmade_change(const WZDBObject& held, const std::string& host) const;
    // The hosts the version includes and, per host, the stamp of the newest
    // change included in microseconds after the object's creation; empty
    // when not known (older programs, documents without copies).
    std::vector<std::pair<std::string, long long>> get_included() const;
    // Whether the version has a place in the one order of versions; those
    // of older programs have none and are ordered as they always were.
    bool has_order() const;
    // Below 0 when this version comes before the other, above when after,
    // 0 for the same version; both must have a place.
    int compare_order(const WZDBObject& other) const;
    // Whether this version includes the change the other one is.
    bool includes(const WZDBObject& other) const;
    // A merge kept this version over the other (or they are one version):
    // it now also includes what the other included, all but the other's
    // own change when that lost (withHead false), which stays lost; true
    // when that is more than it included.
    bool join_included(const WZDBObject& other, bool withHead);
    // This version, of an earlier build that knew no places, names the
    // other as the version it was made from: it includes it and all it
    // included (WZDBVersion::join_made_from); true when that is more.
    bool join_made_from(const WZDBObject& from);
    // Whether join_made_from would include more.
    bool gains_from(const WZDBObject& from) const;
    WZId get_ids(int sequence) const;
    void set_id(int id, const WZDate& createTime, bool fresh);
    // Takes another id and keeps its creation identity, its times and its
    // version: a merge puts a newer copy of an object in the place of the
    // same object held here under another id, and a renumbering moves it
    // (see follow_id).
    void take_id(int id);
    // Whether the other object holds what this one holds, whenever and
    // under whichever id either was last changed: the records both write
    // with the flags are compared.
    bool same_content(const WZDBObject& other, int flags) const;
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

    // Change marks. With useNow the modification stamp is the database's
    // next (WZDatabase::stamp_change), or the clock for an object of none.
    void mark_changed(const std::string& location, bool useNow);
    // Called by a setter before it changes what the record holds (the mark
    // comes after the change): the database keeps the object's text as it
    // was, so that undoing the step needs no rebuild.
    void keep_before_change();

    // Notification items: owned by the object, copied with it, not stored
    // in its record and not compared. A null item raises the assertion
    // failure "Assertion Failed: nentry != nullptr" and changes nothing.
    int add_notify(WZNotifyItem* item);
    // Offers every item, in order, to the list, which keeps its own copies.
    void get_notify(WZNotifyList& list) const;
    void clear_notify();

    // Alert state.
    int get_alert_state() const;
    void set_alert_state(int level, bool raiseOnly);

    // Links.
    void add_link(int id, const std::string& tag);
    std::vector<WZDBObjectLink> get_links(const std::string& tag) const;
    const WZDBObjectLinks& get_all_links() const;
    int remove_link(int id, const std::string& tag, bool warn);

    // Editing: lock and back up, then commit or revert.
    int edit(int lockId, bool created);
    int commit();
    int revert();
    bool is_edited() const;
    bool get_created() const;
    const WZDBObject* get_backup() const;

    using WZLockable::get_lock_id;

protected:
    // For a derived class that registers its own class in its constructor:
    // the base's registration would be overwritten at once (a load makes an
    // object per record, so it is left out).
    struct DerivedRegisters
    {};
    explicit WZDBObject(DerivedRegisters);

private:
    int check_edit_state() const;
    // The object's variables and scripts, the shared empty lists when it has
    // none (few objects have any); the edit forms make room for them first.
    const WZPtrArray<WZVariable>& variables() const;
    const WZPtrArray<WZDBScript>& scripts() const;
    WZPtrArray<WZVariable>& edit_variables();
    WZPtrArray<WZDBScript>& edit_scripts();
    void set_applied_spec(int specId);
    void clear_trigger_update_vars();
    int read_variables_and_scripts(const std::string& scriptTag, const std::vector<std::string>& entries, int flags);
    // Takes the record's own fields under the prefix from the kept entries
    // (variable lines into variables); hasBlocks tells whether any member
    // block is kept.
    void read_fields(const std::string& prefix, std::vector<std::string>& variables, bool& hasBlocks);
    int write_variables(std::ostream& out, const std::string& tag) const;
    int write_scripts(std::ostream& out, const std::string& tag, int flags) const;
    bool same_variables_and_scripts(const WZDBObject& other) const;

    // The members, held in the object itself (a load makes one object per
    // record, so they take no block of their own) and laid out largest
    // first so that the many objects of a large document pack tightly
    // (dumps list them in their documented order). What few objects have
    // (child containers, managed children, notification items, variables,
    // scripts and an edit's backup) lives apart, in Branches, only once
    // there is any.
    // The marks held, or none; and the object's own stamps they are judged with.
    const WZDBVersion& version() const;
    WZDBVersion::Stamps stamps() const;
    // Records the version marks of a change made here with copies, the
    // object holding `before` until now and the clock reading `clock`.
    void mark_version(const WZDate& before, const std::string& here, const WZDate& clock);

    struct Impl
    {
        struct Branches;

        Impl();
        ~Impl();
        Impl(const Impl&) = delete;
        Impl& operator=(const Impl&) = delete;
        // Reached as impl->member: like members kept behind a pointer, they
        // stay changeable from the object's const functions.
        Impl* operator->() const { return const_cast<Impl*>(this); }

        const std::vector<WZDBContainerBase*>& containers() const;
        const WZDBNotifyItems* notify_items() const;
        const std::vector<WZDBObject*>& children() const;
        Branches& branches();
        void delete_children();
        // The copy an edit keeps to revert to; null outside an edit.
        WZDBObject* backup() const;
        void set_backup(WZDBObject* backup);

        WZDate m_createTime = WZDate(WZDate::E_Blank);
        WZDate m_modifyTime = WZDate(WZDate::E_Blank);
        WZDBTag m_containerTag;
        WZDBTag m_memberTag;
        WZDBObjectLinks m_link;
        std::unique_ptr<Branches> m_branches;
        WZDBObject* m_parent = nullptr;
        WZDatabase* m_ownerDatabase = nullptr;
        // The location text, kept once per distinct text (there are few:
        // one per source line that marks changes); null for none.
        const std::string* m_modifyLoc = nullptr;
        // The creating host, shared like the location texts; null for none.
        const std::string* m_createHost = nullptr;
        // The version marks of a change made with copies (get_modify_host);
        // null while there are none.
        WZDBVersion::Owner m_version;
        int m_id = -1;
        int m_parentId = -1;
        int m_specId = -1;
        int m_createID = -1;
        int m_alertState = 0;
        char m_state = E_Normal;
        bool m_objectSerialised = false;
        bool m_triggerUpdateVars = false;
        bool m_created = false;
        // Inside follow_id: a change marks the object to be saved only.
        bool m_following = false;
    };
    Impl impl;
};

std::ostream& operator<<(std::ostream& os, const WZDBObject& object);
