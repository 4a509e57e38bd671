#pragma once

#include "LibDatabase/db/wzdbobject.h"

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

class WZObjectSpecChild;
class WZVarSpec;

// An object specification: the schema of one kind of database object,
// written in the specification language. Kept in the database's spec
// container; its name and text are stored, its definitions (variables,
// child slots, inherited names, flags, scripts) are rebuilt by parsing the
// text.
class WZObjectSpec : public WZDBObject
{
public:
    explicit WZObjectSpec(const std::string& name = std::string());
    WZObjectSpec(const WZObjectSpec& other);
    ~WZObjectSpec() override;
    WZObjectSpec& operator=(const WZObjectSpec& other);
    bool operator==(const WZObjectSpec& other) const;
    bool operator!=(const WZObjectSpec& other) const { return !(*this == other); }
    void set_defaults(bool all);
    static int create_wzobject(WZObject*& out, const WZObject* source);

    void dump(std::ostream& os, int indent) const override;
    int serialise(std::istream* in, std::ostream* out, const std::string& prefix, int flags) override;
    void register_wzobject() override;
    bool uses_spec() const override { return false; }
    bool can_run_scripts() const override { return false; }

    const std::string& get_name() const;
    void set_name(const std::string& name);
    const std::string& get_text() const;
    void set_text(const std::string& text);

    int get_nvarspecs() const;
    WZVarSpec* get_varspec_by_index(int index) const;
    WZVarSpec* get_varspec_by_name(const std::string& tag) const;
    int get_nassoc(const std::string& name) const;
    WZVarSpec* get_assoc_by_index(const std::string& name, int index) const;
    // Takes ownership; a definition of a tag already there is deleted.
    void add_varspec(WZVarSpec* definition);

    int get_nchildren() const;
    WZObjectSpecChild* get_child_by_index(int index) const;
    WZObjectSpecChild* get_child_by_name(const std::string& memberTag) const;
    void add_child(WZObjectSpecChild* definition);

    int get_ninherited() const;
    const std::string& get_inherited_by_index(int index) const;
    void add_inherited(const std::string& name);
    std::vector<std::string> get_inherited(bool withOwn) const;

    bool is_base_only() const;
    void set_baseonly(bool baseOnly);
    bool is_defunct() const;
    void set_defunct(bool defunct);
    void set_file_info(const std::string& fileName, int line);

    // Parses the text into the spec (adding to what it holds); errLine
    // (may be null) gets the line of the failing statement, -1 on success.
    int parse(int* errLine);
    int clear_variables();
    int apply_inheritance(const WZObjectSpec& base);
    int handle_rename(const std::string& oldName, const std::string& newName);
    bool referenced(const std::string& name) const;
    int export_spec(std::ostream& os) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

std::ostream& operator<<(std::ostream& os, const WZObjectSpec& spec);
