#pragma once

#include "LibComms/thread/wzthread.h"
#include "LibDatabase/db/wzdbcontainer.h"
#include "LibDatabase/db/wzdbindex.h"
#include "LibDatabase/db/wzdbobject.h"
#include "LibDate/date/wzdate.h"

#include <condition_variable>
#include <iosfwd>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class WZActionMgr;
class WZDBChecker;
class WZDBReadAhead;
class WZDBTextSum;
class WZExternalDB;
class WZIdString;
class WZLockFile;
class WZObjectSpec;
class WZQuery;
class WZStringOut;

// One document's database: owns every object of the document in an id
// index (the database object itself has id 0 and is not in the index),
// keeps the containers of specs, queries and notes, the header record, the
// file names of the file set and the undo index.
//
// The file set: the document D; beside it D.new and D.old during a save; in
// the scratch folder (application-data folder + "/scratch") the journal
// ".bpu", the last-known-good copy ".lkg", the backups ".bk0".., the restore
// copy ".bkc" and the owner record ".owner", named by the file name and a key
// of D's canonical path; in the cache folder under a key folder of that
// path's initials, by the same name, the undo base ".wzdbbase", the undo
// index ".wzdbindex" and the lock ".dblock" (WZDBFileSet::scratch_name and
// cache_name, whose constants hold the endings). No two documents share one
// of them, and every path that reaches D names the same ones.
class WZDatabase : public virtual WZDBObject
{
public:
    enum E_RecalcLevel { E_RecalcPartial = 0, E_RecalcFull = 1 };

    static int WZErrC_NotADatabase;
    static int WZErrC_InvalidDatabaseVersion;
    static int WZErrC_NewerAppVersion;
    static int WZErrC_ObjectIdNotFound;
    static int WZErrC_CorruptDatabase;
    static int WZErrC_CorruptPartial;
    static int WZErrC_Intermediate;
    static int WZErrC_DatabaseNotLoaded;
    static int WZErrC_DatabaseReadOnly;
    static int WZErrC_DatabaseAlreadyLoaded;
    static int WZErrC_WrongAppType;
    static int WZErrC_InvalidObjectSpec;
    static int WZErrC_UnfilledVariables;
    static int WZErrC_ExtraVariables;
    static int WZErrC_InvalidChild;

    static const std::string C_DlmtDBIdentifier;
    static const std::string C_DlmtVersion;
    static const std::string C_DlmtTransaction;
    static const std::string C_ObjectStart;
    static const std::string C_IdMgr;
    static const std::string C_DatabaseService;
    static const std::string C_DatabasePartDirParam;
    static const std::string C_DatabasePartDirLabel;
    static const std::string C_DatabaseTag;
    static const std::string C_DatabaseAllTag;
    static const std::string C_SpecTag;
    static const std::string C_DefaultSpecName;
    static const std::string C_TopLevelSpecName;
    static const std::string C_DefaultChildName;
    static const std::string C_QueryTag;
    static const std::string C_NoteTag;
    static const std::string C_SystemReference;

    explicit WZDatabase(const std::string& appType = std::string());
    WZDatabase(const WZDatabase& other);
    ~WZDatabase() override;

    WZDatabase& operator=(const WZDatabase& other);
    bool operator==(const WZDatabase& other) const;
    bool operator!=(const WZDatabase& other) const { return !(*this == other); }
    void set_defaults(bool all);
    static int create_wzobject(WZObject*& out, const WZObject* source);

    // Virtual operations.
    void dump(std::ostream& os, int indent) const override;
    int serialise(std::istream* in, std::ostream* out, const std::string& prefix, int flags) override;
    void register_wzobject() override;
    virtual int create_object(WZDBObject* parent, const std::string& memberTag, int specId, WZDBObject** created);
    virtual int current_appfileversion() const { return 0; }
    virtual int upgrade_appfileversion();
    virtual int update_feature(int count) { return count; }
    virtual int initialise(bool flag);
    virtual bool has_user_data() const { return true; }
    virtual bool use_save_validation() const { return false; }
    bool uses_spec() const override { return true; }
    const std::string& get_container_tag() const override;
    virtual int recalculate(E_RecalcLevel level);
    virtual int containers_resolved() { return 0; }
    // One pass of background work, on the background thread; the engine's
    // does nothing.
    virtual int background_recalculate() { return 0; }
    virtual WZDatabase* create_verification_db(const std::string& appType) const;

    // Objects.
    bool is_loaded() const;
    bool is_readonly() const;
    int get_nobjects() const;
    WZDBObject* get_object_by_index(int index) const;
    WZDBObject* get_object_by_id(int id) const;
    WZDBObject* get_object_parent(int id) const;
    int allocate_id();
    int get_unique_id() const;
    int add_object(WZDBObject* object, WZDBObject* parent, const std::string& containerTag,
                   const std::string& memberTag, int specId, const std::string& operation, int id);
    int next_id() const;
    WZDBObject* get_object_by_createid(int createId, const WZDate& createTime) const;
    bool is_ancestor(int id, int ancestorId) const;
    WZDBContainerBase* get_object_container(int id) const;
    int delete_object(int id, const std::string& operation);
    int extract_object(int id, WZDBObject*& copy, bool resolve);
    // Ends an operation made of steps with an empty operation name (as a
    // paste does). A named add, delete, replace or merge, and the edit of an
    // existing object, start an operation of their own: changes made before
    // them are journalled first as a step that cannot be undone.
    [[nodiscard]] int complete_operation(const std::string& operation);
    // Journals the changes made since the last journal write as a step that
    // cannot be undone, so that an operation starting now records only its
    // own changes (and a change that must stay, such as a finished practice
    // run, is never taken back by an undo).
    [[nodiscard]] int journal_pending();
    int resolve_containers();
    // An edit of one object: the database's own id edits the database
    // record (its own scripts among its data), whose commit updates no
    // variables and runs no trigger.
    int edit_object(int id, bool created, int lockId);
    int commit_object(int id, const std::string& operation);
    int revert_object(int id);
    // True while an object or the database record is being edited.
    bool object_edited() const;

    // Cloning, replacing, renumbering, merging and re-parenting.
    int clone_object(int id, WZDBObject*& copy);
    int replace_object(int id, WZDBObject* object, const std::string& containerTag, const std::string& memberTag,
                       int specId, const std::string& operation);
    virtual int change_id(WZDBObject& object, int newId);
    virtual int merge_objects(int toId, int fromId);
    // The caller names a new parent that is neither the object nor one of
    // its descendants (is_ancestor tells).
    int reparent(WZDBObject* object, WZDBObject* newParent, const std::string& memberTag);

    // Specs, variables and scripts (the specs in wzdatabasequeries.cpp).
    // A spec that cannot be parsed, or whose inherited, member or default
    // spec names do not resolve, is a user warning naming it; so is a spec
    // that inherits itself or a chain deeper than C_MaxInheritDepth.
    static const int C_MaxInheritDepth;
    int get_nobjectspecs() const;
    WZObjectSpec* get_objectspec_by_index(int index) const;
    int default_spec_id() const;
    int get_objectspec_id_for_name(const std::string& name) const;
    // Within one outermost call of these two, each spec is parsed once:
    // a spec parsed well is not parsed again as another's base.
    int parse_objectspec(WZObjectSpec& spec, int* errLine);
    // keepGoing: a warning stays pending and the next spec is parsed.
    int parse_objectspecs(bool keepGoing);
    // Adds "Default" and "TopLevel" when missing. They are built in: kept
    // under the reserved ids below, outside the object order and the
    // journal, and made again at every load until their text is changed
    // (then they become ordinary stored specs, see set_spec_text). So a
    // new or older document gains them without moving its objects' ids.
    static const int C_DefaultSpecId;
    static const int C_TopLevelSpecId;
    int create_default_spec();
    bool is_builtin_spec(const WZObjectSpec& spec) const;
    // Sets a spec's text. A built-in spec is first replaced by a stored
    // spec of the same name (operation "Add objectspec") that every
    // reference follows, so the new text is saved.
    int set_spec_text(WZObjectSpec*& spec, const std::string& text);
    // Makes a built-in spec a stored one with the text, as one "Add
    // objectspec" operation: a spec of the same name under a new id, which
    // every reference to the built-in's id follows; spec then points at it.
    // Any other spec is left alone.
    int store_builtin_spec(WZObjectSpec*& spec, const std::string& text);
    // Adds the spec under the database object (operation "Add objectspec"),
    // unparsed.
    int add_objectspec(WZObjectSpec* spec);
    virtual int add_sysquants(WZObjectSpec& spec);
    // Gives the object its spec and makes its children conform. An object
    // whose spec id names no spec (an undone addition, a merged file) gets
    // "Default" with a pending user warning naming it.
    virtual int apply_objectspec_to_db(WZDBObject* object, int specId, bool creating);
    int apply_objectspecs();
    int rename_spec(const std::string& oldName, const std::string& newName);
    bool objectspec_referenced(const std::string& name, std::string& referencedBy) const;
    // Spec choices and the edit of one spec (wzdatabasespecedit.cpp).
    // Every spec in container order as (spec id, -1, -1) and its name;
    // withNone puts "<None>" with the empty id first.
    WZIdString get_specs(bool withNone) const;
    // The specs a new child of the object may take: for each array slot of
    // the object's spec, in order, the slot's spec and the specs derived
    // from it (neither base-only nor defunct), each id once; "<None>" first
    // when asked. Empty when the object or its spec is missing.
    WZIdString get_allowable_specs(int id, bool withNone) const;
    // The spec of that name is made with the text when there is none;
    // otherwise it gets the text (replace) or, when its text differs, has
    // it appended after a line feed (set_spec_text, so a built-in spec
    // becomes a stored one). Then every spec is parsed; a spec's parse
    // warning stays pending and the others are still parsed.
    int set_spec_source(const std::string& name, const std::string& text, bool replace);
    // Begins the edit of a spec: locked under lockId and backed up
    // (edit_object). A spec being edited refuses a second edit. A built-in
    // spec is stored first (store_builtin_spec), so its edit is journalled
    // and saved; its reserved id still names it in the commit or revert.
    int edit_objectspec(int id, int lockId);
    // Applies every spec to every object again; then, while the spec's edit
    // is open, ends it as the undo step "Edit objectspec" (so the objects'
    // changes undo with the text). A spec that is not being edited is only
    // applied.
    int commit_objectspec(int id);
    // Ends the spec's edit, putting its backup back (revert_object), parses
    // it again and applies every spec. An id that names no spec leaves
    // WZErrC_NullPointer "Could not locate object spec %d".
    int revert_objectspec(int id);
    // Deleting and merging specs (wzdatabaseschema.cpp).
    // True when an object of the database (the database object included)
    // has the spec of that id.
    bool objectspec_in_use(int id) const;
    // The first other spec in the database's order whose text is exactly
    // that spec's text, or -1.
    int identical_spec(int id) const;
    // Every object replaces its references to the id fromId by toId (so the
    // objects of one spec become objects of the other); each object that
    // changes is marked changed.
    void remap_spec(int fromId, int toId);
    // Deletes the spec as the operation "Delete objectspec", then brings
    // every object into line with the remaining specs (not recorded: the
    // caller completes the operation).
    int delete_objectspec(int id);
    // The sorted distinct non-empty values of the variable over every
    // object of the database.
    int get_var_values(const std::string& tag, std::vector<std::string>& values) const;
    bool is_mandatory(int id, bool ignoreCount) const;
    bool object_allow_children(int id) const;
    // Works out the variables of the objects below the id (all with -1).
    int update_vars(int id, bool recalculate);
    WZObjectSpec* get_objectspec_by_id(int id) const;
    WZObjectSpec* get_objectspec_by_name(const std::string& name) const;
    WZObjectSpec* get_child_base_spec(const WZDBObject& object) const;
    std::vector<std::string> get_derived_specs(const WZObjectSpec& base, bool includeBaseOnly,
                                               bool includeDefunct) const;
    // The sorted distinct values of a variable over the objects of a spec,
    // from a parameter "${SPEC} $<VARIABLE>".
    int get_ref_constraint_values(const std::string& parameter, std::vector<std::string>& values) const;
    virtual int get_system_references(const std::string& tag, std::vector<std::string>& values) const;
    // The window action manager that scripts' window calls (WZGuiCall)
    // reach; null unless set. The database does not own it.
    WZActionMgr* get_actionmgr() const;
    void set_actionmgr(WZActionMgr* manager);
    // Runs the trigger script of the event on every living object that can
    // run scripts (the database object's own scripts are not run).
    int run_trigger_script(const std::string& event) override;
    // Removes the script of that index from the object's own scripts (the
    // database's own id: from the database record's) as the one undoable
    // operation named: the object is edited, marked changed and committed,
    // so the journal and the next save keep the removal and Undo brings
    // the script back. An index out of range changes nothing and records
    // no step; an object already being edited is refused (not locked).
    int delete_script(int objectId, int index, const std::string& operation);
    // A scratch database (a save's verification copy, and later imports,
    // templates and pulled copies) runs no script.
    void set_scratch(bool scratch);
    bool is_scratch() const;
    // A copy read back only to check its text (a save's verification, the
    // check that a file loads) keeps its values as written: it works out
    // no calculated value, and so hands the script worker nothing.
    void set_values_as_written(bool asWritten);
    bool values_as_written() const;
    // The number of this document session's code for the script worker,
    // which keeps an engine for one document's code only: taken anew when
    // a document is loaded, created or unloaded (and when another's content
    // is assigned), never the same for two sessions of this program.
    long long code_owner() const;
    // A script is running: its prompts and watchdog let events through,
    // and meanwhile the document is neither unloaded nor its specs parsed.
    bool is_script_running() const;
    // Counts an address that a script of this document opens: the number
    // counted before it in this document session (since the document was
    // loaded or created, up to its unload). One address of a session opens
    // unasked, whatever sweeps and runs the scripts ran in.
    int count_script_address();

    // Queries (wzdatabasequeries.cpp). The queries are parsed at load;
    // running them belongs to the editors.
    // A new empty query, owned by the caller until added under C_QueryTag
    // (a database of an application may make a derived query).
    virtual WZQuery* create_query();
    int get_nqueries() const;
    WZQuery* get_query_no(int index) const;
    // The query with that id; null when there is none or it is no query.
    WZQuery* get_query_id(int id) const;
    // The first query of exactly that name, or null.
    WZQuery* get_query_by_name(const std::string& name) const;
    // Parses every query in container order. An error ends it at once; a
    // warning ends it unless goOn, when it stays pending with the location
    // and the next query is parsed.
    int parse_queries(bool goOn);
    // Adds the query under C_QueryTag (operation "Add query"); a null query
    // is ignored.
    int add_query(WZQuery* query);
    // Deletes the object with that id as the operation "Delete query".
    int delete_query(int id);
    // The spec file: every spec, then every query, each as a block after a
    // line of 72 '#' ("{Name" ... "}", "<Name" ... ">"). The file is
    // written beside its name and renamed over it only when complete.
    int export_specs(const std::string& fileName) const;
    // Reads a spec file whole (a failed read, a folder: wz_read_failure, nothing
    // taken), then a block is stored at its end line (an existing one by name
    // gets the text, unparsed). The first error of form ends it: "(file:line): error: ...".
    int import_specs(const std::string& fileName);
    // Reads the file into a scratch copy of this database's specs and
    // parses everything there; this database is not changed.
    int validate_specfile(const std::string& fileName) const;
    // validate_specfile, then import_specs, on one reading of the file.
    int do_import(const std::string& fileName);
    // Whole documents (wzdatabaseimport.cpp).
    // Writes the complete database text (as a full save, without a journal
    // line) to the file, or with an empty file name into *text (when text
    // is not null). refresh: the variables are worked out first. appType,
    // when not empty, is the application type the file's database record
    // carries (not on the text path). The file is written beside its name
    // and renamed over it once complete: a failed export leaves what was
    // there. Refused when not loaded or opened read-only.
    int export_db(const std::string& fileName, std::string* text, bool refresh, const std::string& appType);
    // Merges the document in the file (read-only load, which refuses
    // another application type) or, with an empty file name, in *text into
    // this one: its specs get corresponding specs here (added under a free
    // name when they differ), its objects fresh ids with every reference
    // following, its top-level objects become top-level here. Records no
    // operation of its own and does not save; the specs it adds are each an
    // "Add objectspec". A failure before the specs leaves this database as
    // it was.
    int import_db(const std::string& fileName, const std::string* text);
    // Whether a whole document text reads as a document of this database's
    // type, read into a separate database (nothing here changes): a text is
    // checked so before it replaces this one (replace_file), which reloads
    // the file without its journal when the text does not read. Otherwise
    // the warn-user WZErrC_CorruptDatabase "<source> does not read as a
    // document of this application: <why>", why in words (it is empty, it
    // is no database file, it was cut short or changed after it was written
    // and so no longer matches its sum, it is another application's).
    [[nodiscard]] int check_text(const std::string& text, const std::string& source) const;
    // Why a whole document text did not read, in check_text's words: what
    // its sum says (cut short, changed after it was written), else what the
    // reader raised, the newest pending error (no database file, invalid
    // data).
    static std::string unread_reason(const std::string& text);
    // The consistency checker of this database (owned by it).
    WZDBChecker* get_checker() const;
    // True when the ids are equal, or both are specs and the spec of specId
    // lists the base spec's name among those it inherits.
    bool is_spec_derived_from(int baseId, int specId) const;

    // Notes.
    int get_nnotes() const;
    WZDBNote* get_note_no(int index) const;
    // The note with that id; null when there is none or it is no note.
    WZDBNote* get_note_id(int id);
    void set_active_note(int id, bool keep, int type);
    bool is_active_note(int type) const;
    int apply_active_note(WZDBObject* object);
    int delete_note(int id);
    // A note with the text, as the one operation "Add note".
    int add_note(const std::string& text);
    // The note-link setting: link texts separated by ','. Setting a
    // different text marks the database object changed.
    const std::string& get_noteurl() const;
    void set_noteurl(const std::string& noteUrl);
    // The link texts: inner empty fields kept, a trailing one dropped.
    std::vector<std::string> get_noteurls() const;

    // Background recalculation and script errors (wzdatabaserecalc.cpp).
    // The database's own thread (nothing in this program starts it) waits
    // for a wake-up for at most C_RecalcWaitMs and then, unless paused,
    // makes one background_recalculate() pass. A failing pass is handed to
    // the error handlers and dropped; the loop goes on. A class that
    // overrides background_recalculate stops the thread in its own
    // destructor: a pass must not run on a half-destroyed object.
    static const int C_RecalcWaitMs;
    int start_recalc_thread(WZThread::E_ThreadPriority priority);
    // Asks the thread to end and waits for it; returns at once when it does
    // not run. Always WZErrC_ok.
    int stop_recalc_thread();
    // Wakes the thread for a pass; always WZErrC_ok. A wake-up that comes
    // while a pass runs is lost: the next pass follows the wait's time-out.
    int signal_recalc_thread();
    // Sets the pause flag and wakes the thread.
    void pause_background(bool pause);
    bool get_pause_background() const;
    // The completion flag: a background recalculation sets it when done;
    // recalc_complete() reads and clears it in one step.
    void signal_recalc_complete();
    bool recalc_complete();
    // The next script with an error text after `previous` (null: the first
    // one). The specs are searched in their order, then the objects in index
    // order (the specs already searched and deleted objects left out), then
    // the database object's own scripts. specId names the owning spec,
    // objectId the owning object (0 for the database object); the other is
    // -1. Null after the last one: there is no wrap-around. A previous
    // script that is no longer in the database starts from the first.
    // Last come the failures kept by keep_script_errors, with both ids -1.
    WZDBScript* get_error_script(WZDBScript* previous, int& objectId, int& specId);
    // Keeps a copy of each of the object's own scripts that failed, until
    // the document is closed, so that get_error_script still finds it once
    // the object is gone: a start-up script's failure on an object that a
    // clean-up removes right after the load. At most C_MaxKeptScriptErrors.
    void keep_script_errors(const WZDBObject& object);
    static const int C_MaxKeptScriptErrors = 100;

    // External copies (wzdatabasecopies.cpp): each copy is the whole
    // database text on a cloud target, one per host; this database pushes
    // its own and pulls (replaces itself by, or merges) the others'.
    int get_nexternals() const;
    // Null when the index is out of range.
    WZExternalDB* get_external_no(int index) const;
    // The first copy of exactly that file name, or of that type; null when none.
    WZExternalDB* get_external_name(const std::string& fileName) const;
    WZExternalDB* get_external_type(int typeCode) const;
    // Appends a copy and hands it back, then brings it in step: mode 0
    // pushes, mode 1 merges the copy into this database (first taking
    // nothing for granted about what was merged), any other mode pulls all.
    int add_external(int typeCode, const std::string& fileName, int mode, WZExternalDB*& added);
    // Deletes every copy of the type; always WZErrC_ok.
    int remove_external(int typeCode);
    // Writes this database's text to the copy; nothing when the copy cannot
    // push and force is off. Records no push time (save does).
    int push(WZExternalDB& copy, bool force);
    // Pushes to every copy (manual ones only with includeManual); a warning
    // of one copy stays pending and the others go on.
    int push_all(bool includeManual, bool force);
    // Reads the copy and replaces this database by it or merges it in:
    // WZErrC_okFileChanged after a replace, WZErrC_okFileNotChanged when the
    // copy held nothing new (or no host's copy was left to read),
    // WZErrC_ok after a merge or when the copy could
    // not be read (unavailable, unreadable: logged and told in details, or
    // written by a newer release). A replace happens only when allowed and
    // when it loses nothing: this database holds no user data, or the copy
    // holds every object here at the same or a later modification time.
    // A replace deletes the copies held before (the copy's list is read).
    int pull(WZExternalDB& copy, bool allowReplace, std::string& details);
    // Pulls every copy with news, of every host, in one go (so that no
    // host's copy waits behind others that keep changing); copies that are
    // unavailable are passed over. A change made here that a copy replaced
    // is told once all are met, unless the version held then is it or was
    // made after seeing it. Nothing while an object is being edited: a merge or replace would
    // free it under its editor.
    int pull_all(bool allowReplace);
    // Finishes a replace or merge: intermediate files removed, saved
    // without a push, counted as saved.
    virtual int pull_complete();
    // Takes the database object's own data from a newer copy: the next
    // free id when the other's is greater.
    virtual int pull_db_data(const WZDatabase& other);
    // Copies a remote object in under its own id; a local object holding
    // that id moves to a new one.
    int clone_external_object(const WZDBObject& remote, int remoteNextId);
    // 0 never pulled, 1 pulled without change, 2 replaced, 3 merged.
    int sync_state() const;
    // How many changes made here merges have replaced by another host's
    // later change of the same object since the count was cleared.
    int replaced_changes() const;
    void clear_replaced_changes();
    // A save is due, or a push: a copy was not pushed since the data were
    // last written, a save without a push (the final autosave) left
    // changes the copies lack, or the target refuses to send on what it
    // took (see push_refused).
    bool needs_push() const;
    // A push left due (skipped while a copy was downloading, failed, or
    // left by a save without a push) that can go now: nothing unsaved, a
    // copy that can push lacks the last write, and, with afterWait, the
    // wait after a failed push is over. A failed push is tried again after
    // C_FirstPushRetrySecs, the wait doubling with each try that fails once
    // it was over (not with saves meanwhile) up to C_MaxPushRetrySecs, so
    // that a target that keeps refusing is not written at every update
    // cycle; a push that gets through ends the wait (see WZBackOff).
    bool push_retry_due(bool includeManual, bool afterWait) const;
    static constexpr long C_FirstPushRetrySecs = 30;
    static constexpr long C_MaxPushRetrySecs = 600;
    bool is_syncing() const;
    // A copy's target refused a push that waits there for its next try (the
    // web drive tries again at its own cycle); and the try of every such
    // push now, as the close makes it.
    bool push_refused() const;
    void retry_refused_pushes();
    // 4 with no copies; else 1 if any copy is unavailable, 0 if any
    // initialises, 3 if any uploads, 2 if any downloads, else 4.
    int get_cloud_state() const;
    // A copy of another host does not read (see tell_unread_copies): what
    // was done there since its last copy that read is not here.
    bool has_unread_copy() const;
    bool has_ext_data();
    // Each copy's details and report, then the cloud log, newest first.
    std::string get_merge_details() const;

    // Header fields.
    int get_file_version() const;
    int get_appfileversion() const;
    const std::string& get_app_release() const;
    const std::string& get_comment() const;
    void set_comment(const std::string& comment);
    const std::string& get_app_type() const;
    int get_loadid() const;
    void set_loadid(int loadId);
    int get_backup_count() const;
    int set_backup_count(int count);
    bool get_autosave() const;
    int set_autosave(bool autosave);
    const WZDate& get_last_write() const;
    const std::string& get_write_host() const;
    const WZDate& get_latest_write() const;
    const WZDate& get_last_backup() const;
    const WZDBIndex& get_dbindex() const;

    // Modification stamps, a hybrid logical clock: a change (and a write,
    // and a replace by a copy) is stamped with the clock, or when the clock
    // is behind the newest stamp this document has seen, a tick after that
    // one (1 to 1000 microseconds, fixed for the host name, so that two
    // hosts do not stamp two changes made unseen of each other alike). The
    // clock's own stamps are whole seconds: changes of one second share
    // their stamp, as they did, and an undo rebuilt from the journal stamps
    // as the undo from memory does.
    // The stamps order this host's writes, replaces and changes after
    // everything it has seen; they never order two hosts' edits made apart
    // (the merge asks their clocks, see merge_copy) and are never shown as
    // a date: the clock reading, handed back in `clock`, is what a write
    // shows. The newest stamp is kept while the document's text is read
    // (each record as it is applied), raised by the write times when the
    // document is set up (initialise) and by a merged copy's newest, and
    // follows every stamp given out; a document with none starts from the
    // clock.
    // The stamp takes this computer's clock no further ahead than its
    // verdict allows (bound_clock), as a change's place and maker's clock
    // do (WZDBObject::mark_version) and a creation (add_object): a clock
    // found running ahead of the others decides nothing at its own
    // reading. What a write shows is the reading itself.
    WZDate stamp_change(WZDate* clock = nullptr);
    // This clock's reading `clock` no further ahead than the judges of the
    // sources this document's copies go to allow (WZReferenceClock::bound
    // over them): what another source found of this clock never places
    // this document's changes. The reading itself without a copy.
    WZDate bound_clock(const WZDate& clock) const;

    // Change tracking.
    bool db_has_changed_since(long counter) const;
    // Changed since the last save, but for what the window's opening alone
    // computed while it is kept back (see begin_opening).
    bool needs_save() const;
    // The window's opening of the document (its first computation: a new
    // session planned, the first update) runs between these two. While the
    // document waits for a journal that continues it and that a running
    // program holds (its folder was renamed under that program; see
    // WZDBFileSet::take_waiting_sets), what the opening alone computed is
    // neither journalled nor saved: saved, the document would no longer be
    // the text that journal continues, and the open after that program has
    // ended could not bring its steps back. It is computed again then. The
    // first change after the opening is journalled and saved with it, as
    // usual.
    void begin_opening();
    void end_opening();
    long get_last_db_update() const;
    void mark_db_structure_change(const WZDBObject& object);
    long get_last_structure_change() const;

    // Database text. A whole text (since 0) ends with its sum
    // (WZDBTextSum); a whole text read (isPartial false) whose sum does not
    // match it is refused as damaged, one without a sum is read as it is.
    [[nodiscard]] int write(std::ostream& os, long since, bool header, const std::string& operation,
                            int fileVersion) const;
    [[nodiscard]] int read(std::istream& is, bool isPartial, bool skipSaved);
    // The class name of the first object block of a database file (its
    // database record), without loading it; empty when there is none.
    std::string first_object(const std::string& fileName) const;

    // The file set: names.
    static std::string get_scratch_name(const std::string& name);
    static std::string partial_name(const std::string& name);
    static std::string get_cache_name(const std::string& name, bool forceCache);
    // Sets the path the document goes by, and finds the file it leads to
    // (WZDBFileSet::canonical_path: through every link, made or not yet):
    // the document's file from then on, which every save, verification,
    // restore and recovery writes and every name of its set (journal, undo
    // files, copies, backups, owner record, lock) is made from. A link
    // re-pointed or removed later moves nothing: the save writes the file
    // found, or is refused as when its folder is gone.
    void set_filename(const std::string& name);
    const std::string& get_filename() const;
    // The document's file, found when its path was set; empty with no path.
    const std::string& get_file() const;
    // The path the document is opened again by (after a restore, a failed
    // open): the path it goes by while that still leads to its file, else
    // the file itself.
    std::string get_reopen_name() const;
    const std::string& get_partial_file() const;
    const std::string& get_base_file() const;
    const std::string& get_index_file() const;

    // The file set: saving.
    [[nodiscard]] int save(bool push, bool includeManual, bool validate);
    // A save whose files are written on another thread while this one goes
    // on with the document (a window's autosave), in three parts:
    // begin_save makes the text on this thread (the save's steps 0 and 1)
    // and takes what the later steps need of the document; the job's
    // write() makes those steps (2 to 6) on any thread, from that text and
    // what was taken alone, never the document itself; end_save, back on
    // this thread, takes their outcome into the document and returns the
    // save's. Changes made meanwhile are not in the text: they stay unsaved
    // and in the journal, for the next save. An end (WZDBReadPace) stops
    // the write as it stops a save. Until end_save, every other save, Save
    // As, clean or unload of the document first waits for the write and
    // ends the job. No job, and WZErrC_ok, when there is nothing to save
    // (a read-only document, one with no name).
    class SaveJob;
    [[nodiscard]] int begin_save(bool push, bool includeManual, bool validate, std::shared_ptr<SaveJob>& job);
    [[nodiscard]] int end_save(SaveJob& job);
    // Loads the file into a separate database and, when it loads, makes the
    // last-known-good copy of it; WZErrC_okCancel when an end stopped it
    // (WZDBReadPace): no verdict, and the copy as it was.
    [[nodiscard]] int verify(const std::string& path, const std::string& appType) const;
    // Whether the file at path loads as a document of this database's type
    // (read into a separate database, nothing written): a recovery copy is
    // checked so before it replaces anything. Otherwise the warn-user
    // WZErrC_CorruptDatabase "Unable to load database <path>.", with the
    // read's report as its detail and its words after it for the user; a
    // file that could not be read keeps the read's code, WZErrC_FileRead.
    [[nodiscard]] int check_loads(const std::string& path) const;
    [[nodiscard]] int save_snapshot(bool includeManual);
    // Puts a snapshot (a backup, or the copy an earlier restore kept) in the
    // document's place. The document as it is now, unsaved changes and all,
    // is kept first in a restore copy of its own (keptName, see
    // WZDBFileSet::next_restore_copy), which no later restore or rotation
    // touches: every restore can be taken back, any number of times. The
    // save that follows rotates no backup, so no snapshot leaves the list.
    // A snapshot that does not load puts the document back from that copy.
    [[nodiscard]] int restore_snapshot(const std::string& snapshot, std::string& keptName);
    // Moves the document to a new name and saves it there, all or nothing
    // (the protocol is stated where SaveAs starts, wzdatabasesave.cpp): its
    // text is written at the new name as a save writes it and read back, its
    // journal and undo files follow under the new name's names (unless those
    // are recorded as another document's: then undo starts afresh there),
    // and only then does it take the new names. A step that fails (a full
    // disk, a folder that cannot be written, a folder of that name, a device
    // gone) puts back what it made at the new name, and the document keeps
    // its name, files and lock: the warn-user WZErrC_FileCreate "<document>
    // was not saved as <name>: <what failed, and why, in words> It keeps its
    // name, files and lock, where every change is kept.". The old name's
    // files are left as they were: it opens with every step made until the
    // Save As. The document's own file by another path is a plain save.
    [[nodiscard]] int save_as(const std::string& name, bool includeManual);
    // Save As by a program that holds the document's lock: the new name's
    // lock is taken before anything is written (WZLockFile::lock_new_name).
    // A name another program holds is refused, nothing written, and the
    // document keeps its name, files and lock. Once the document goes by
    // the new name, `lock` holds that name's lock and the previous one is
    // let go; until then the previous one is held throughout.
    [[nodiscard]] int save_as(const std::string& name, bool includeManual, WZLockFile& lock);
    [[nodiscard]] int clean_intermediate(bool keepPartial, bool clean);
    // False when the scratch files of this document's names (journal,
    // last-known-good copy, backups) are recorded as another document's.
    bool scratch_files_owned() const;
    // The folder of the document's file (through a link, its target's) was
    // there while it was open (it was read from it or saved into it) and is
    // gone now: it was renamed, moved or taken
    // away with the document. A save is refused, and an unload keeps the
    // journal (with its history) for the open at the document's new place.
    bool moved_away() const;

    // The file set: loading and closing.
    // The full load of the document `name`:
    //  readOnly        no cleaning, no saving, no journal writes;
    //  create          a missing file is made, from templateName when given;
    //  keepPartial     the journal and undo index are kept (not reported or
    //                  removed as left-overs);
    //  replayPartial   an existing journal is replayed over the document;
    //  clean           the intermediate files are removed instead of checked;
    //  skipClean       they are neither checked nor removed;
    //  removeLeftovers the recovery load after the user chose to remove the
    //                  files an interrupted save left (D.new, D.old): they
    //                  are removed first, and the journal, undo index and
    //                  undo base are kept and the journal is replayed.
    // In the standard check (none of clean, skipClean, removeLeftovers) a
    // D.new or D.old beside a D that loads is set aside with a warning (a
    // D.old that is a hard link of D is removed) and the open goes on; only
    // when D does not load does the open stop with WZErrC_Intermediate "File
    // %s exists with main database.", so that the user can be asked.
    [[nodiscard]] int load(const std::string& name, bool readOnly, bool create, const std::string& templateName,
                           bool keepPartial, bool replayPartial, bool clean, bool skipClean,
                           bool removeLeftovers = false);
    // The same load, neither read-only nor skipping the check of the
    // intermediate files.
    [[nodiscard]] int load(const std::string& name, bool create, const std::string& templateName, bool keepPartial,
                           bool replayPartial, bool clean);
    // The read-only load of an existing document: nothing is created,
    // cleaned, saved or journalled.
    [[nodiscard]] int read(const std::string& name, bool keepPartial, bool replayPartial);
    [[nodiscard]] int create(const std::string& name, bool overwrite);
    [[nodiscard]] int unload();
    // Closes a document whose open failed once it was read (of another
    // type, or its set-up failed), every file of its set left as it is: the
    // journal holds the last run's steps, which the recovery that follows
    // replays or keeps aside and tells. Its path and file stay set for that
    // recovery (get_file, get_reopen_name), as after an open whose read
    // failed.
    [[nodiscard]] int unload_failed_open();
    // What the last load told of journals it kept aside (the user's texts),
    // empty when it kept none. An open that fails after the journal was
    // kept aside has its failure answered by the user, which clears what
    // is pending: the recovery tells these again (WZDBLoadQt), so that no
    // step kept aside goes untold.
    const std::vector<std::string>& journals_told_aside() const;
    // Why the next load's journal does not continue the document, told in
    // place of the usual reason when that load keeps it aside: a recovery
    // that put another text in the document's place knows it. The next
    // load alone uses it.
    void set_next_aside_reason(const std::string& why);
    // The first step of the next load's journal that undo may take back,
    // when a recovery put back a text holding records of steps the replay
    // goes over (WZDBLineage::steps_held): undo rebuilds from that text, so
    // a step below it would not go alone. The next load alone uses it.
    void set_next_undo_floor(int floor);
    // The document's text read ahead of the next load (on a thread of its
    // own, while the window turns its event loop): that load parses it in
    // place of reading the file, when it is the file it opens and the file
    // has not changed since; else it reads the file. Whatever happens, the
    // next load alone uses it.
    void set_next_read_ahead(WZDBReadAhead ahead);
    [[nodiscard]] int replace_file(const std::string& text);
    bool has_partial(const std::string& name) const;
    [[nodiscard]] int load_partial(bool skipSaved);

    // The journal, undo and redo.
    [[nodiscard]] int save_partial(const std::string& name);
    [[nodiscard]] int remove_partial(const std::string& name);
    [[nodiscard]] int load_base();
    // Every undo and redo, whichever window starts it (a menu, the quick
    // tour): an application that does more around a step (plans again)
    // overrides both, and calls these for the step itself.
    [[nodiscard]] virtual int undo();
    [[nodiscard]] virtual int redo();
    bool can_undo() const;
    bool can_redo() const;
    std::string get_undo_operation() const;
    std::string get_redo_operation() const;
    // Takes the object's text as it was before the operation under way
    // changes it, for undo to apply from memory; called where an operation
    // begins changing an object (an edit, an extraction, an add under it).
    void keep_before_image(const WZDBObject& object);

protected:
    // The merge step of a pull: every object of the read copy into this
    // database, counted in the cloud log. Of two versions of an object the
    // later in the one order of versions wins (WZDBObject::compare_order),
    // and keeps what both included. Versions of an older program are
    // ordered as it did: the one made after seeing the other wins
    // (WZDBObject::follows); two made apart are ordered by the clocks of
    // the hosts that made them (the stamps decide only a tie). A version
    // made here that the copy's replaces without having seen it is kept to
    // be told when the pull ends (tell_lost_changes). Versions whose maker is not known (older
    // documents) are ordered by their stamps, and one of them counts as
    // made here when it is later than theirMerge (the write of ours that
    // the copy has merged) and than ourMerge (the write of the copy's host
    // that this database merged last).
    // A scratch database read from a copy's text; null and the reason in
    // why when the text reads as no database.
    std::unique_ptr<WZDatabase> read_copy(const std::string& text, std::string& why);
    // took (when given) tells whether anything here changed.
    int merge_copy(WZDatabase& scratch, const WZDate& theirMerge, const WZDate& ourMerge, std::string& details,
                   bool* took = nullptr);
    // The end of pull_all: the hosts whose copies did not read (cut short,
    // changed on their way, no database of this application) are told to
    // the user, each once until a copy of it reads again: the warning
    // names the copy, the host, why, and that what was done there is not
    // here yet. WZErrC_ok when there is nothing new to tell.
    int tell_unread_copies();
    // Tells what the judges of this document's sources found of this clock
    // and has them keep it (see pull_all): after a pull, and after a push
    // of a session that reached no copy (held by a kept verdict).
    void tell_clock();
    // Tells the changes made here that the pulls since the last call
    // replaced, each once, in the details and the count (replaced_changes),
    // but not one that the version held now is, or was made after seeing
    // (whichever copies came in between, and in whatever order).
    void tell_lost_changes(std::string& details);

private:
    // One spec's parse, its bases parsed first (or taken from the pass);
    // height gets the levels of its longest inheritance chain.
    int parse_objectspec_once(WZObjectSpec& spec, int* errLine, int& height);
    // Where each record of a written text begins and whose record it is,
    // in the order written.
    struct WrittenRecords
    {
        std::vector<size_t> starts;
        std::vector<const WZDBObject*> objects;
    };
    // The records a journal write appended (text[starts[k]] up to the next
    // start, the last one up to end): a save that follows it copies them
    // instead of writing the same objects again.
    struct JournalChunk
    {
        std::shared_ptr<const std::string> text;
        WrittenRecords records;
        size_t end = 0;
    };
    // Appends the changes since the last journal write; with transaction
    // set they open a transaction of that name (an empty name makes a step
    // that cannot be undone). made, when given, gets the records appended.
    [[nodiscard]] int append_journal(const std::string& name, bool transaction, JournalChunk* made = nullptr);
    // A chunk of database text: the objects changed since `since` (0: the
    // whole text, the header first and every object kept; below 0: every
    // object), the header lines first also with `header`, and with
    // `transaction` a transaction named `operation` opened (else, after an
    // undo, the step in force named). A fileVersion other than -1 must be
    // the loaded version.
    struct ChunkSpec
    {
        long since = 0;
        bool header = false;
        std::string operation;
        bool transaction = false;
        int fileVersion = -1;
    };
    // Writes the chunk to os. An object whose record reuse holds has that
    // record copied: it must be what writing the object gives now.
    [[nodiscard]] int write_chunk(std::ostream& os, const ChunkSpec& spec, const JournalChunk* reuse = nullptr) const;
    // Writes the chunk to a text made in memory; records gets where each
    // record begins in it and whose record it is.
    [[nodiscard]] int write_listed_chunk(WZStringOut& text, const ChunkSpec& spec, WrittenRecords& records) const;
    // read(), a whole text read through sum, which judges it against its
    // sum once its records are read, before any of them takes effect.
    [[nodiscard]] int read_text(std::istream& is, bool isPartial, bool skipSaved, WZDBTextSum* sum);
    // The identifier and version lines that start a document or a journal;
    // a version this build cannot read is refused (nothing written), so
    // that no save writes what no open can read.
    [[nodiscard]] int write_header(std::ostream& os) const;
    // The header line of a journal that names the document text it starts
    // from (WZDBLineage::C_StartsTag).
    [[nodiscard]] int write_journal_start(std::ostream& os) const;
    [[nodiscard]] int undo_redo(bool undo);
    // The images of the changes a journal write carried, as a new step
    // (added set: a transaction was added) or folded into the last one.
    // The records are in the text the write appended, which the images
    // share: starts[k] is where the k-th record begins, end where the last
    // one ends.
    void record_undo_step(const std::string& name, bool added, const std::shared_ptr<const std::string>& written,
                          const std::vector<size_t>& starts, size_t end);
    // Undoes or redoes the step of a transaction from its images; applied
    // false when memory does not hold them (the caller rebuilds).
    [[nodiscard]] int apply_undo_images(bool undo, int transaction, bool& applied);
    [[nodiscard]] int rebuild_for_undo(bool& emptied);
    // Gives the step an undo (undone set) or redo stopped on its status
    // back, before anything else changed.
    void put_back_step(bool undone);
    [[nodiscard]] int set_aside_journal();
    // What a journal replay reads, read whole before any of it takes
    // effect: the undo index and the journal (each with whether it is
    // there at all).
    struct ReplayTexts
    {
        bool indexThere = false;
        std::string index;
        bool journalThere = false;
        std::string journal;
    };
    // Reads them. A file that is there and cannot be read (its open or a
    // read fails) is wz_read_failure, and nothing has changed: a journal or
    // an index that was not read is neither replayed, cut nor set aside.
    [[nodiscard]] int read_replay_texts(ReplayTexts& texts) const;
    // load_partial of the texts read_replay_texts read: the index taken
    // from its text, the journal's text replayed. A failure here is one of
    // what was read.
    [[nodiscard]] int replay_texts(ReplayTexts& texts, bool skipSaved);
    // load_base; emptied is set once the database was emptied for the
    // rebuild: a failure before (a file that could not be read) changed
    // nothing in memory.
    [[nodiscard]] int load_base(bool& emptied);
    // WZErrC_Intermediate naming the first intermediate file found: D.new and
    // D.old (with saveFiles), the journal and the undo index (without
    // keepPartial). Scratch files of another document of the same file name
    // are set aside first.
    [[nodiscard]] int check_intermediate(bool keepPartial, bool saveFiles);
    int find_for_edit(int id, WZDBObject*& object) const;
    // verify; without flushCopy the last-known-good copy's name is left for
    // the caller to flush with the scratch folder (a save's backups follow).
    [[nodiscard]] int verify_file(const std::string& path, const std::string& appType, bool flushCopy) const;
    // The job begun and not yet ended, waited for and ended (end_save):
    // what every other step on the file set does first.
    [[nodiscard]] int end_pending_save();
    // Both save_as: with a lock, the new name's is taken first and follows
    // the document (see SaveAs).
    [[nodiscard]] int save_as_names(const std::string& name, bool includeManual, WZLockFile* lock);
    // Empties the database of its objects, scripts and containers; it is no
    // longer loaded. The names of its files are left to the caller.
    [[nodiscard]] int empty_out();
    // Makes the scratch files of this document's names its own, once per
    // name (see WZDBFileSet::claim_scratch). WZErrC_ok when they are this
    // document's; when they are recorded as another document's, the warning
    // that refused them (raised at the first call, returned at every later
    // one): the caller then neither writes, moves nor deletes them. Former
    // names not taken or an owner not recorded leave the names this
    // document's: those failures stay pending, told.
    [[nodiscard]] int claim_scratch_files();
    void register_containers();
    int copy_in(const WZDBObject& remote, int remoteNextId);
    // Whether the copy holds every object here, each as it is here or a
    // version that follows it, or one made apart from it that wins and
    // replaces nothing made here: then a replace by the copy loses nothing
    // and overwrites no change of this host's. The first object that stops
    // it is named in missing.
    bool holds_all_of(const WZDatabase& scratch, const WZDate& theirMerge, const WZDate& ourMerge,
                      std::string& missing) const;
    // Raises the newest stamp seen to the document's write times (the
    // objects' stamps are seen while the text is read).
    void see_stamps();
    // The body of the background thread, and its entry (the database given
    // as a WZObject).
    int func();
    static int run_func(WZObject* database);

    struct Impl;
    std::unique_ptr<Impl> impl;
    // The steps of read() and of write_chunk(), in wzdatabasetext.cpp, of
    // load(), in wzdatabaseload.cpp, and of save() and save_as(), in
    // wzdatabasesave.cpp.
    struct TextReader;
    struct TextWriter;
    struct Loader;
    struct Saver;
    struct SaveAs;
};

class WZDatabase::SaveJob
{
public:
    explicit SaveJob(std::unique_ptr<Saver> saver);
    ~SaveJob();
    SaveJob(const SaveJob&) = delete;
    SaveJob& operator=(const SaveJob&) = delete;

    // On any thread, once: the save's steps after the text, under that
    // thread's pace. Returns their outcome (a record thrown becomes its
    // value), which end_save takes.
    [[nodiscard]] int write();

private:
    friend class WZDatabase;
    // Waits until write() has returned.
    void wait();

    std::unique_ptr<Saver> m_saver;
    int m_written = 0;
    bool m_done = false;
    std::mutex m_doneLock;
    std::condition_variable m_doneSignal;
};

std::ostream& operator<<(std::ostream& os, const WZDatabase& database);
std::istream& operator>>(std::istream& is, WZDatabase& database);
