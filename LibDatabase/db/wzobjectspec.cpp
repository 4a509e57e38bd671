#include "LibDatabase/db/wzobjectspec.h"

#include "LibCore/textstr/wzshorttext.h"
#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzpasson.h"
#include "LibCore/error/wzpasson.h"
#include "LibDatabase/db/wzdbparser.h"
#include "LibDatabase/db/wzdbscript.h"
#include "LibDatabase/db/wzobjectspecchild.h"
#include "LibDatabase/worker/wzscriptwatch.h"
#include "LibDatabase/db/wzspecparser.h"
#include "LibDatabase/db/wzvarspec.h"
#include "LibObject/object/wzobjectcreate.h"
#include "LibObject/object/wzsrl.h"
#include "LibObject/object/wzsrlobjectarray.h"

#include <algorithm>
#include <ostream>

static WZObjectPreReg s_preRegWZObjectSpec("WZObjectSpec", &WZObjectSpec::create_wzobject);

namespace {
const std::string C_Empty;

void replace_all(std::string& text, const std::string& pattern, const std::string& replacement)
{
    if (pattern.empty() || pattern == replacement)
        return;
    for (std::size_t at = text.find(pattern); at != std::string::npos; at = text.find(pattern, at)) {
        text.replace(at, pattern.size(), replacement);
        at += replacement.size();
    }
}
} // namespace

struct WZObjectSpec::Impl
{
    std::string m_name;
    WZPtrArray<WZVarSpec> m_varSpec{true};
    WZPtrArray<WZObjectSpecChild> m_child{true};
    std::vector<std::string> m_inherit;
    bool m_baseOnly = false;
    bool m_defunct = false;
    std::string m_text;
    std::string m_fileName;
    int m_fileLine = 0;
};

WZObjectSpec::WZObjectSpec(const std::string& name)
    : WZDBObject()
    , impl(new Impl)
{
    set_defaults(false);
    impl->m_name = name;
}

WZObjectSpec::WZObjectSpec(const WZObjectSpec& other)
    : WZDBObject(other)
    , impl(new Impl)
{
    set_defaults(false);
    *this = other;
}

WZObjectSpec::~WZObjectSpec() = default;

WZObjectSpec& WZObjectSpec::operator=(const WZObjectSpec& other)
{
    if (this == &other)
        return *this;
    WZDBObject::operator=(other);
    *impl = *other.impl;
    return *this;
}

bool WZObjectSpec::operator==(const WZObjectSpec& other) const
{
    const Impl& a = *impl;
    const Impl& b = *other.impl;
    if (!WZDBObject::operator==(other) || a.m_name != b.m_name || a.m_varSpec.size() != b.m_varSpec.size()
        || a.m_child.size() != b.m_child.size() || a.m_inherit != b.m_inherit || a.m_baseOnly != b.m_baseOnly
        || a.m_defunct != b.m_defunct || a.m_text != b.m_text || a.m_fileName != b.m_fileName
        || a.m_fileLine != b.m_fileLine)
        return false;
    for (int i = 0; i < a.m_varSpec.size(); ++i)
        if (!(*a.m_varSpec[i] == *b.m_varSpec[i]))
            return false;
    for (int i = 0; i < a.m_child.size(); ++i)
        if (!(*a.m_child[i] == *b.m_child[i]))
            return false;
    return true;
}

void WZObjectSpec::set_defaults(bool all)
{
    if (all)
        WZDBObject::set_defaults(true);
    impl->m_name.clear();
    impl->m_varSpec.clear();
    impl->m_child.clear();
    impl->m_inherit.clear();
    impl->m_baseOnly = impl->m_defunct = false;
    impl->m_text.clear();
    impl->m_fileName.clear();
    impl->m_fileLine = 0;
    register_wzobject();
}

int WZObjectSpec::create_wzobject(WZObject*& out, const WZObject* source)
{
    return wzobject_create<WZObjectSpec>(out, source, "WZObjectSpec");
}

void WZObjectSpec::register_wzobject()
{
    register_objectname("WZObjectSpec", &WZObjectSpec::create_wzobject);
}

void WZObjectSpec::dump(std::ostream& os, int indent) const
{
    WZDump d("WZObjectSpec", os, indent);
    d.add_entry("impl->m_name", impl->m_name);
    for (int i = 0; i < impl->m_varSpec.size(); ++i)
        d.add_entry("impl->m_varSpec", impl->m_varSpec[i]->get_tag(), i);
    for (int i = 0; i < impl->m_child.size(); ++i)
        d.add_entry("impl->m_child", impl->m_child[i]->get_member_tag(), i);
    for (std::size_t i = 0; i < impl->m_inherit.size(); ++i)
        d.add_entry("impl->m_inherit", impl->m_inherit[i], static_cast<int>(i));
    d.add_entry("impl->m_baseOnly", impl->m_baseOnly ? "1" : "0");
    d.add_entry("impl->m_defunct", impl->m_defunct ? "1" : "0");
    d.add_entry("impl->m_text", impl->m_text);
    d.add_entry("impl->m_fileName", impl->m_fileName);
    d.add_entry("impl->m_fileLine", std::to_string(impl->m_fileLine));
    d.write_heading("Base Class");
    WZDBObject::dump(d.get_stream(), d.get_indent() + 1);
}

std::ostream& operator<<(std::ostream& os, const WZObjectSpec& spec)
{
    spec.dump(os, 0);
    return os;
}

int WZObjectSpec::serialise(std::istream* in, std::ostream* out, const std::string& prefix, int flags)
{
    int ret = WZ_PASS_ON(serialise_string(in, out, prefix, "name", impl->m_name, false));
    // The definitions are rebuilt by parsing: read when a record has them,
    // never written.
    if (in && !iswzwarn(ret))
        ret = WZ_PASS_ON(
            serialise_object(in, nullptr, prefix, "varSpec", WZSrlObjectArray<WZVarSpec>(impl->m_varSpec, flags)));
    if (in && !iswzwarn(ret))
        ret = WZ_PASS_ON(
            serialise_object(in, nullptr, prefix, "child", WZSrlObjectArray<WZObjectSpecChild>(impl->m_child, flags)));
    if (!iswzwarn(ret))
        ret = WZ_PASS_ON(serialise_value(in, out, prefix, "baseOnly", WZSrlValue<bool>(impl->m_baseOnly)));
    if (!iswzwarn(ret))
        ret = WZ_PASS_ON(serialise_value(in, out, prefix, "defunct", WZSrlValue<bool>(impl->m_defunct)));
    if (!iswzwarn(ret))
        ret = WZ_PASS_ON(serialise_string_vector(in, out, prefix, "inherit", impl->m_inherit));
    if (!iswzwarn(ret))
        ret = WZ_PASS_ON(serialise_string(in, out, prefix, "text", impl->m_text, false));
    // A record read from a text comes from no spec file, failed or not.
    if (in) {
        impl->m_fileName.clear();
        impl->m_fileLine = 0;
    }
    if (iswzwarn(ret))
        return ret;
    WZ_RETURN_ON_WARN(WZDBObject::serialise(in, out, "DB", flags));
    return WZErrC_ok;
}

const std::string& WZObjectSpec::get_name() const
{
    return impl->m_name;
}
void WZObjectSpec::set_name(const std::string& name)
{
    impl->m_name = name;
}
const std::string& WZObjectSpec::get_text() const
{
    return impl->m_text;
}
void WZObjectSpec::set_text(const std::string& text)
{
    // A record line drops CR and NUL, so the text keeps neither: it is what
    // a save reads back (the spec file reader drops CR too).
    impl->m_text = text;
    impl->m_text.erase(
        std::remove_if(impl->m_text.begin(), impl->m_text.end(), [](char c) { return c == '\r' || c == '\0'; }),
        impl->m_text.end());
}

int WZObjectSpec::get_nvarspecs() const
{
    return impl->m_varSpec.size();
}

WZVarSpec* WZObjectSpec::get_varspec_by_index(int index) const
{
    return index < 0 || index >= impl->m_varSpec.size() ? nullptr : impl->m_varSpec[index];
}

WZVarSpec* WZObjectSpec::get_varspec_by_name(const std::string& tag) const
{
    for (int i = 0; i < impl->m_varSpec.size(); ++i)
        if (impl->m_varSpec[i]->get_tag() == tag)
            return impl->m_varSpec[i];
    return nullptr;
}

int WZObjectSpec::get_nassoc(const std::string& name) const
{
    int count = 0;
    for (int i = 0; i < impl->m_varSpec.size(); ++i)
        if (impl->m_varSpec[i]->match_assoc(name))
            ++count;
    return count;
}

WZVarSpec* WZObjectSpec::get_assoc_by_index(const std::string& name, int index) const
{
    for (int i = 0; i < impl->m_varSpec.size(); ++i)
        if (impl->m_varSpec[i]->match_assoc(name) && index-- == 0)
            return impl->m_varSpec[i];
    return nullptr;
}

void WZObjectSpec::add_varspec(WZVarSpec* definition)
{
    if (definition && get_varspec_by_name(definition->get_tag())) {
        delete definition;
        return;
    }
    impl->m_varSpec.push_back(definition);
}

int WZObjectSpec::get_nchildren() const
{
    return impl->m_child.size();
}

WZObjectSpecChild* WZObjectSpec::get_child_by_index(int index) const
{
    return index < 0 || index >= impl->m_child.size() ? nullptr : impl->m_child[index];
}

WZObjectSpecChild* WZObjectSpec::get_child_by_name(const std::string& memberTag) const
{
    for (int i = 0; i < impl->m_child.size(); ++i)
        if (impl->m_child[i]->get_member_tag() == memberTag)
            return impl->m_child[i];
    return nullptr;
}

void WZObjectSpec::add_child(WZObjectSpecChild* definition)
{
    impl->m_child.push_back(definition);
}

int WZObjectSpec::get_ninherited() const
{
    return static_cast<int>(impl->m_inherit.size());
}

const std::string& WZObjectSpec::get_inherited_by_index(int index) const
{
    return index < 0 || index >= get_ninherited() ? C_Empty : impl->m_inherit[static_cast<std::size_t>(index)];
}

void WZObjectSpec::add_inherited(const std::string& name)
{
    impl->m_inherit.push_back(name);
}

std::vector<std::string> WZObjectSpec::get_inherited(bool withOwn) const
{
    std::vector<std::string> names = impl->m_inherit;
    if (withOwn)
        names.push_back(impl->m_name);
    std::sort(names.begin(), names.end());
    return names;
}

bool WZObjectSpec::is_base_only() const
{
    return impl->m_baseOnly;
}
void WZObjectSpec::set_baseonly(bool baseOnly)
{
    impl->m_baseOnly = baseOnly;
}
bool WZObjectSpec::is_defunct() const
{
    return impl->m_defunct;
}
void WZObjectSpec::set_defunct(bool defunct)
{
    impl->m_defunct = defunct;
}

void WZObjectSpec::set_file_info(const std::string& fileName, int line)
{
    impl->m_fileName = fileName;
    impl->m_fileLine = line;
}

int WZObjectSpec::parse(int* errLine)
{
    int localLine = -1;
    int& line = errLine ? *errLine : localLine;
    line = -1;
    if (!WZDBParser::is_valid_name(impl->m_name))
        return wzwarnuser(WZErrC_FileLineInvalid, wzlocation(__FILE__, __LINE__),
                          "The \"%s\" spec name is invalid - It should only contain letters, numbers or the \"_\" "
                          "character",
                          wz_short_text(impl->m_name).c_str());
    WZSpecParser parser;
    parser.tokenise(impl->m_text);
    return WZ_PASS_ON(parser.parse(line, impl->m_fileName, impl->m_fileLine, *this));
}

int WZObjectSpec::clear_variables()
{
    // A parse deletes the spec's scripts; one of them may be the script
    // running now (a prompt lets the window's events through).
    if (WZScriptWatch::running())
        return wzwarning(WZErrC_InvalidValue, wzlocation(__FILE__, __LINE__),
                         "The spec %s cannot be parsed again while a script runs.",
                         wz_short_text(impl->m_name).c_str());
    impl->m_varSpec.clear();
    impl->m_child.clear();
    impl->m_inherit.clear();
    impl->m_baseOnly = impl->m_defunct = false;
    return clear_scripts();
}

int WZObjectSpec::apply_inheritance(const WZObjectSpec& base)
{
    for (int i = 0; i < base.get_nvarspecs(); ++i) {
        const WZVarSpec* from = base.get_varspec_by_index(i);
        WZVarSpec* own = get_varspec_by_name(from->get_tag());
        if (own == nullptr)
            impl->m_varSpec.push_back(new WZVarSpec(*from));
        else if (!own->defined_in_spec())
            *own = *from;
    }
    for (int i = 0; i < base.get_nchildren(); ++i) {
        const WZObjectSpecChild* from = base.get_child_by_index(i);
        if (get_child_by_name(from->get_member_tag()) == nullptr)
            impl->m_child.push_back(new WZObjectSpecChild(*from));
    }
    for (int i = 0; i < base.get_nscripts(); ++i) {
        const WZDBScript* from = base.get_script_no(i);
        bool present = false;
        for (int k = 0; k < get_nscripts() && !present; ++k)
            present = get_script_no(k)->get_name() == from->get_name();
        if (!present)
            add_script(new WZDBScript(*from));
    }
    for (const std::string& name : base.impl->m_inherit)
        if (std::find(impl->m_inherit.begin(), impl->m_inherit.end(), name) == impl->m_inherit.end())
            impl->m_inherit.push_back(name);
    return WZErrC_ok;
}

int WZObjectSpec::handle_rename(const std::string& oldName, const std::string& newName)
{
    replace_all(impl->m_text, "inherits " + oldName + ";", "inherits " + newName + ";");
    replace_all(impl->m_text, "${" + oldName + "}", "${" + newName + "}");
    return WZErrC_ok;
}

bool WZObjectSpec::referenced(const std::string& name) const
{
    if (std::find(impl->m_inherit.begin(), impl->m_inherit.end(), name) != impl->m_inherit.end())
        return true;
    for (int i = 0; i < impl->m_child.size(); ++i)
        if (impl->m_child[i]->get_spec_name() == name)
            return true;
    return false;
}

int WZObjectSpec::export_spec(std::ostream& os) const
{
    os << WZDBParser::C_ExportSpecSep << '\n' << std::flush;
    os << "{" << impl->m_name << '\n' << std::flush;
    os << impl->m_text;
    if (impl->m_text.empty() || impl->m_text.back() != '\n')
        os << '\n';
    os << "}" << '\n' << std::flush;
    return WZErrC_ok;
}
