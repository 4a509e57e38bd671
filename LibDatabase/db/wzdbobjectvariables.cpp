// The variable operations of WZDBObject: lookup, setting, working out
// references and expressions, applying a specification, copying values
// between objects and the text entry of a variable in the object record.
#include "LibDatabase/db/wzdbobject.h"

#include "LibCore/textstr/wzshorttext.h"
#include "LibCore/error/wzpasson.h"
#include "LibCore/textstr/wznumber.h"
#include "LibCore/textstr/wzwhitespace.h"
#include "LibDatabase/db/wzdatabase.h"
#include "LibDatabase/db/wzdbparser.h"
#include "LibDatabase/db/wzdbrecord.h"
#include "LibDatabase/db/wzobjectspec.h"
#include "LibDatabase/db/wzvariable.h"

#include <QtCore/QByteArray>
#include <QtCore/QCryptographicHash>

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <unordered_set>

namespace {

const int C_MaxReferences = 10000;
const int C_MaxExpressions = 100;
const int C_MaxRenumbering = 100;
// Parent chains are walked at most this far: a chain of a damaged file
// that loops must not hang a lookup.
const int C_MaxAncestors = 1000;
// A value grows no larger than this while its references and expressions
// are worked out: a spec that repeats a large value thousands of times
// would otherwise take gigabytes for every object.
const std::size_t C_MaxValueSize = WZVariable::C_MaxValueSize;

// The variables whose values are being worked out right now: met again
// (a value that refers to itself, or values that refer to each other), a
// variable gives its current text instead of being worked out once more.
thread_local std::unordered_set<const WZVariable*> t_expanding;

// The spec being applied and its object, named by the warnings of its
// variables (before the object records the spec's id).
struct Applying
{
    static thread_local const Applying* t_current;
    const WZDBObject* object;
    const WZObjectSpec* spec;
    const Applying* outer;
    Applying(const WZDBObject* o, const WZObjectSpec* s)
        : object(o)
        , spec(s)
        , outer(t_current)
    {
        t_current = this;
    }
    ~Applying() { t_current = outer; }
};
thread_local const Applying* Applying::t_current = nullptr;

struct Expanding
{
    const WZVariable* variable;
    explicit Expanding(const WZVariable* v)
        : variable(v)
    {
        t_expanding.insert(v);
    }
    ~Expanding() { t_expanding.erase(variable); }
};

void split_tag(const std::string& tag, std::string& name, std::string& assoc)
{
    if (!WZVarSpec::split_assoc(tag, name, assoc)) {
        name = tag;
        assoc.clear();
    }
}

std::string padded(long long number, int width)
{
    char format[32];
    std::snprintf(format, sizeof format, "%%0%dlld", width);
    const int size = std::snprintf(nullptr, 0, format, number);
    std::string text(static_cast<std::size_t>(size) + 1, '\0');
    std::snprintf(&text[0], text.size(), format, number);
    text.resize(static_cast<std::size_t>(size));
    return text;
}

// Replacing `replaced` characters of the text by `inserted` ones would grow
// it past the bound (a text that is already larger may still shrink).
bool too_large(const std::string& text, std::size_t replaced, std::size_t inserted)
{
    return inserted > replaced && text.size() - replaced + inserted > C_MaxValueSize;
}

// The spec whose variables an object is working out: the one being
// applied, else the one it has.
std::string spec_name(const WZDBObject& object)
{
    for (const Applying* a = Applying::t_current; a; a = a->outer)
        if (a->object == &object)
            return a->spec->get_name();
    const WZDatabase* db = object.get_database();
    const WZObjectSpec* spec = db && object.get_specid() >= 0 ? db->get_objectspec_by_id(object.get_specid()) : nullptr;
    return spec ? spec->get_name() : std::string("(none)");
}

// The expression at `index` of a text as written, before its references
// were filled in: every object of a spec has the same form, whatever its
// own values. Kept as a digest, as the remembered forms may be many.
std::string expression_form(const std::string& written, int index)
{
    const QByteArray digest = QCryptographicHash::hash(
        QByteArray::fromRawData(written.data(), static_cast<int>(written.size())), QCryptographicHash::Sha256);
    return "form " + digest.toHex().toStdString() + " " + std::to_string(index);
}

// A value grown past its bound keeps nothing of what it was worked out
// to: its cache drops every result and keeps the digest of the text that
// grew too large (WZDBScriptCache::refuse).
int refuse(WZDBScriptCache* cache, WZDBScriptCache::Digest grown)
{
    if (cache != nullptr)
        cache->refuse(grown);
    return WZErrC_okFailed;
}

long long plus(long long a, long long b)
{
    if (b > 0 && a > LLONG_MAX - b)
        return LLONG_MAX;
    if (b < 0 && a < LLONG_MIN - b)
        return LLONG_MIN;
    return a + b;
}

} // namespace

// ---------------------------------------------------------------- lookup

int WZDBObject::get_nvars(bool withParents) const
{
    int count = 0;
    const WZDBObject* object = this;
    for (int depth = 0; object && depth < C_MaxAncestors; ++depth) {
        count += object->variables().size();
        if (!withParents)
            break;
        object = object->get_parent();
    }
    return count;
}

WZVariable* WZDBObject::get_var_by_index(int index, bool withParents) const
{
    if (index < 0)
        return nullptr;
    const WZDBObject* object = this;
    for (int depth = 0; object && depth < C_MaxAncestors; ++depth) {
        const int own = object->variables().size();
        if (index < own)
            return object->variables()[index];
        if (!withParents)
            break;
        index -= own;
        object = object->get_parent();
    }
    return nullptr;
}

WZVariable* WZDBObject::get_var_by_tag(const std::string& tag, bool withParents) const
{
    const WZDBObject* object = this;
    for (int depth = 0; object && depth < C_MaxAncestors; ++depth) {
        const WZPtrArray<WZVariable>& list = object->variables();
        for (int i = 0; i < list.size(); ++i)
            if (list[i] && list[i]->get_tag() == tag)
                return list[i];
        if (!withParents)
            break;
        object = object->get_parent();
    }
    return nullptr;
}

bool WZDBObject::var_is_calculated(const std::string& tag) const
{
    const WZVariable* variable = get_var_by_tag(tag, false);
    return variable && variable->isderived();
}

int WZDBObject::get_nassoc(const std::string& name) const
{
    int count = 0;
    for (int i = 0; i < variables().size(); ++i)
        if (variables()[i] && variables()[i]->match_assoc(name))
            ++count;
    return count;
}

WZVariable* WZDBObject::get_assoc_by_index(const std::string& name, int index) const
{
    for (int i = 0; i < variables().size(); ++i)
        if (variables()[i] && variables()[i]->match_assoc(name) && index-- == 0)
            return variables()[i];
    return nullptr;
}

// ---------------------------------------------------------------- system-value hooks

std::string WZDBObject::get_sysvalue(const std::string& tag) const
{
    std::string name, assoc;
    split_tag(tag, name, assoc);
    return get_sysvalue(name, assoc);
}

std::string WZDBObject::get_sysvalue(const std::string& name, const std::string&) const
{
    return WZDBParser::C_VarStart + name + WZDBParser::C_VarEnd;
}

void WZDBObject::set_sysvalue(const std::string& tag, const std::string& value)
{
    std::string name, assoc;
    split_tag(tag, name, assoc);
    set_sysvalue(name, assoc, value);
}

void WZDBObject::set_sysvalue(const std::string&, const std::string&, const std::string&)
{
}

bool WZDBObject::pre_validate_value(const std::string&, const std::string&, const std::string&, std::string&) const
{
    return true;
}

bool WZDBObject::pre_validate_value(const std::string& tag, const std::string& value, std::string& message) const
{
    std::string name, assoc;
    split_tag(tag, name, assoc);
    return pre_validate_value(name, assoc, value, message);
}

bool WZDBObject::post_validate_values(std::string& message)
{
    for (int i = 0; i < variables().size(); ++i) {
        if (!variables()[i])
            continue;
        const std::string tag = variables()[i]->get_tag();
        if (!pre_validate_value(tag, get_var_value(tag, false, false), message))
            return false;
    }
    return true;
}

// ---------------------------------------------------------------- values

std::string WZDBObject::get_var_value(const std::string& tag, bool withParents, bool advanceAuto)
{
    WZVariable* variable = get_var_by_tag(tag, withParents);
    if (variable == nullptr)
        return WZDBParser::C_VarStart + tag + WZDBParser::C_VarEnd;
    if (variable->get_isauto() && variable->iscached() && advanceAuto) {
        const std::string current = variable->get_value();
        const long long number = wz_text_to_integer<long long>(current);
        variable->set_value(padded(plus(number, 1), static_cast<int>(current.size())), true);
        return current;
    }
    if (!variable->iscached() && t_expanding.count(variable) == 0) {
        if (variable->issysvalue())
            return get_sysvalue(tag);
        variable->clone_spec();
        expand_var(*variable);
    }
    return variable->get_value();
}

void WZDBObject::set_var_value(const std::string& tag, const std::string& value, bool withParents)
{
    WZVariable* variable = get_var_by_tag(tag, withParents);
    if (variable && variable->get_value() == value)
        return;
    keep_before_change();
    if (variable)
        variable->set_value(value, true);
    else
        add_var(new WZVariable(tag, value, true));
    set_sysvalue(tag, value);
    trigger_update_vars();
    mark_changed(WZDB_HERE, true);
}

WZVariable* WZDBObject::add_var(WZVariable* variable)
{
    edit_variables().push_back(variable);
    trigger_update_vars();
    return variable;
}

int WZDBObject::remove_var_by_index(int index)
{
    if (index < 0 || index >= variables().size())
        return WZErrC_ok;
    keep_before_change();
    edit_variables().remove(index);
    trigger_update_vars();
    mark_changed(WZDB_HERE, true);
    return WZErrC_ok;
}

void WZDBObject::clear_vars()
{
    for (int i = variables().size() - 1; i >= 0; --i)
        if (!variables()[i] || !variables()[i]->issysvalue())
            edit_variables().remove(i);
}

// ---------------------------------------------------------------- references and expressions

int WZDBObject::locate_next_var(const std::string& text, int pos)
{
    const std::size_t found = text.find(WZDBParser::C_VarStart, static_cast<std::size_t>(pos < 0 ? 0 : pos));
    return found == std::string::npos ? static_cast<int>(text.size()) : static_cast<int>(found);
}

int WZDBObject::extract_var(const std::string& text, int pos, std::string& name, char& modifier, int& parents)
{
    name.clear();
    modifier = ' ';
    parents = 0;
    const std::size_t innerStart = static_cast<std::size_t>(pos) + WZDBParser::C_VarStart.size();
    const std::size_t close = innerStart <= text.size() ? text.find(WZDBParser::C_VarEnd, innerStart)
                                                        : std::string::npos;
    const int end = close == std::string::npos ? static_cast<int>(text.size()) - 1 : static_cast<int>(close);
    std::string inner = innerStart >= text.size()
                            ? std::string()
                            : text.substr(innerStart, (close == std::string::npos ? text.size() : close) - innerStart);
    std::size_t at = 0;
    for (;;) {
        if (inner.size() - at >= 3 && inner.compare(at, 1, WZDBParser::C_VarModifier) == 0) {
            modifier = inner[at + 1];
            at += 2;
        } else if (inner.size() - at >= 1 && inner.compare(at, 1, WZDBParser::C_VarParent) == 0) {
            ++parents;
            at += 1;
        } else {
            break;
        }
    }
    name = inner.substr(at);
    return end;
}

int WZDBObject::extract_var(const std::string& text, int pos, std::string& name)
{
    char modifier;
    int parents;
    return extract_var(text, pos, name, modifier, parents);
}

int WZDBObject::apply_vars(std::string& text, bool advanceAuto, WZDBScriptCache* cache)
{
    // A copy read back to check its text works nothing out.
    const WZDatabase* db = get_database();
    if (db != nullptr && db->values_as_written())
        return WZErrC_okNotFinished;
    // The text as written names the forms of its expressions (below); a
    // text without a mark has none.
    const std::string written = text.find('$') == std::string::npos ? std::string() : text;
    bool allResolved = true;
    int pos = 0;
    for (int budget = C_MaxReferences; budget > 0; --budget) {
        pos = locate_next_var(text, pos);
        if (pos >= static_cast<int>(text.size()))
            break;
        std::string name;
        char modifier;
        int parents;
        const int end = extract_var(text, pos, name, modifier, parents);
        WZDBObject* start = this;
        for (int n = 0; n < parents && start; ++n)
            start = start->get_parent();
        const WZVariable* variable = start ? start->get_var_by_tag(name, true) : nullptr;
        if (variable && variable->isinitialised()) {
            std::string value = start->get_var_value(name, true, advanceAuto);
            if (modifier == 'U' || modifier == 'u' || modifier == 'L' || modifier == 'l') {
                const bool upper = modifier == 'U' || modifier == 'u';
                for (char& ch : value)
                    if (static_cast<unsigned char>(ch) < 128)
                        ch = static_cast<char>(upper ? std::toupper(static_cast<unsigned char>(ch))
                                                     : std::tolower(static_cast<unsigned char>(ch)));
            }
            const std::size_t replaced = static_cast<std::size_t>(end - pos + 1);
            if (too_large(text, replaced, value.size()))
                return refuse(cache, WZDBScriptCache::digest_of(text));
            text.replace(static_cast<std::size_t>(pos), replaced, value);
        } else {
            allResolved = false;
            ++pos;
        }
    }
    if (!allResolved)
        return WZErrC_okNotFinished;
    // The text with its references filled in: one whose expressions grew it
    // too large before is refused again at once, without evaluating them.
    WZDBScriptCache::Digest resolved = 0;
    if (cache != nullptr && text.find(WZDBParser::C_ExprStart) != std::string::npos) {
        resolved = WZDBScriptCache::digest_of(text);
        if (cache->refused(resolved))
            return WZErrC_okFailed;
    }
    for (int i = 0; i < C_MaxExpressions; ++i) {
        const std::size_t start = text.find(WZDBParser::C_ExprStart);
        if (start == std::string::npos)
            break;
        std::size_t end = text.size() - 1;
        int depth = 1;
        for (std::size_t k = start + WZDBParser::C_ExprStart.size(); k < text.size(); ++k) {
            if (text[k] == '(') {
                ++depth;
            } else if (text[k] == ')' && --depth == 0) {
                end = k;
                break;
            }
        }
        const std::string expression = text.substr(start, end - start + 1);
        // The form names the written expression for the cache, which
        // remembers a form stopped on one object for every object.
        const std::string form = expression_form(written, i);
        bool failed = false;
        bool tooLarge = false;
        std::string result;
        const long long document = db ? db->code_owner() : 0;
        if (cache) {
            result = cache->evaluate(expression, i, failed, form, document);
            tooLarge = cache->too_large();
        } else {
            WZDBScriptCache temporary;
            result = temporary.evaluate(expression, 0, failed, form, document);
            tooLarge = temporary.too_large();
        }
        if (tooLarge || (!failed && too_large(text, expression.size(), result.size())))
            return refuse(cache, resolved);
        // A failing expression stays in the text as it was written; the
        // ones after it are not evaluated (the search always starts from
        // the front, so it would only be met again).
        if (failed)
            break;
        text.replace(start, expression.size(), result);
    }
    return WZErrC_okFinished;
}

int WZDBObject::expand_var(WZVariable& variable)
{
    const Expanding guard(&variable);
    std::string copy = variable.get_value();
    const bool advanceAuto = !variable.isderived() && !variable.isinitialised();
    const int ret = WZ_PASS_ON(apply_vars(copy, advanceAuto, &variable.get_script_cache()));
    if (iswzwarn(ret))
        return ret;
    if (ret == WZErrC_okFailed) {
        // Too large: the variable keeps its text as written and stays
        // unfinished, so the values that refer to it wait too; the object
        // and its document stay usable.
        if (variable.first_report())
            wzwarnuser(WZErrC_InvalidValue, WZ_HERE,
                       "The variable %s of the spec %s grows past %zu MB when its references and expressions are "
                       "worked out; it is left as written.",
                       wz_short_text(variable.get_tag()).c_str(), wz_short_text(spec_name(*this)).c_str(),
                       C_MaxValueSize >> 20);
        variable.set_value(variable.get_value(), false);
        return WZErrC_okNotFinished;
    }
    variable.set_value(copy, ret == WZErrC_okFinished);
    return ret;
}

int WZDBObject::update_vars()
{
    // Most objects of a document have no variables: nothing to work out.
    // An object without branches has none, and a load applies the specs and
    // then updates every object, so that case is told apart at once.
    if (!impl->m_branches) {
        impl->m_triggerUpdateVars = false;
        return WZErrC_ok;
    }
    const WZPtrArray<WZVariable>& list = variables();
    if (list.size() == 0) {
        clear_trigger_update_vars();
        return WZErrC_ok;
    }
    for (int i = 0; i < list.size(); ++i) {
        WZVariable* variable = list[i];
        if (!variable)
            continue;
        const std::string& tag = variable->get_tag();
        if ((!variable->isderived() && variable->isinitialised()) || sysval_is_calculated(tag)) {
            if (variable->issysvalue())
                variable->set_value(get_sysvalue(tag), variable->isinitialised());
        } else {
            variable->clone_spec();
        }
    }
    for (bool progressed = true; progressed;) {
        progressed = false;
        for (int i = 0; i < list.size(); ++i) {
            WZVariable* variable = list[i];
            if (!variable || variable->isinitialised() || (variable->isprompt() && !variable->isderived())
                || sysval_is_calculated(variable->get_tag()))
                continue;
            const int ret = WZ_PASS_ON(expand_var(*variable));
            if (iswzwarn(ret))
                return ret;
            if (ret == WZErrC_okFinished) {
                progressed = true;
                if (variable->issysvalue())
                    set_sysvalue(variable->get_tag(), variable->get_value());
            }
        }
    }
    for (int i = 0; i < list.size(); ++i) {
        WZVariable* variable = list[i];
        if (variable && variable->issysvalue() && !variable->isinitialised()
            && (!variable->isprompt() || variable->isderived()) && !sysval_is_calculated(variable->get_tag()))
            set_sysvalue(variable->get_tag(), variable->get_value());
    }
    clear_trigger_update_vars();
    return WZErrC_ok;
}

int WZDBObject::locate_vars(const std::string& text)
{
    for (int pos = locate_next_var(text, 0); pos < static_cast<int>(text.size()); pos = locate_next_var(text, pos)) {
        std::string tag;
        pos = extract_var(text, pos, tag) + 1;
        if (get_var_by_tag(tag, true) == nullptr) {
            WZVariable* variable = add_var(new WZVariable(tag, "", false));
            variable->set_isprompt(true);
        }
    }
    trigger_update_vars();
    return WZErrC_ok;
}

void WZDBObject::set_number_seq(int offset)
{
    update_vars();
    for (int i = 0; i < variables().size(); ++i) {
        const WZVariable* variable = variables()[i];
        if (!variable || variable->isderived())
            continue;
        std::string copy = variable->get_value();
        for (int iteration = 0; iteration < C_MaxRenumbering; ++iteration) {
            std::size_t mark = copy.find('#');
            auto digit_at = [&copy](std::size_t at) {
                return at < copy.size() && std::isdigit(static_cast<unsigned char>(copy[at]));
            };
            while (mark != std::string::npos && !digit_at(mark + 1))
                mark = copy.find('#', mark + 1);
            if (mark == std::string::npos)
                break;
            std::size_t end = mark + 1;
            while (end < copy.size() && std::isdigit(static_cast<unsigned char>(copy[end])))
                ++end;
            const int digits = static_cast<int>(end - mark - 1);
            const long long number = wz_text_to_integer<long long>(
                std::string_view(copy).substr(mark + 1, end - mark - 1));
            const bool last = end == copy.size();
            copy.replace(mark, end - mark, padded(plus(number, offset), digits));
            if (last)
                break;
        }
        const std::string tag = variable->get_tag();
        set_var_value(tag, copy, false);
    }
}

// ---------------------------------------------------------------- copying values

int WZDBObject::copy_values(const WZDBObject& source, bool sourceParents, bool ownParents, bool overwrite,
                            bool clearMissing)
{
    for (int i = 0; i < variables().size(); ++i) {
        WZVariable* variable = variables()[i];
        if (!variable || (!overwrite && variable->isinitialised()))
            continue;
        const WZVariable* from = source.get_var_by_tag(variable->get_tag(), sourceParents);
        if (from)
            variable->set_value(from->get_value(), from->isinitialised());
        else if (clearMissing)
            variable->set_value("", true);
    }
    if (ownParents && get_parent() && get_parent() != this) {
        const int ret = WZ_PASS_ON(get_parent()->copy_values(source, sourceParents, true, overwrite, clearMissing));
        if (iswzwarn(ret))
            return ret;
    }
    trigger_update_vars();
    return WZErrC_ok;
}

int WZDBObject::append_values(const WZDBObject& source, bool sourceParents, bool ownParents, bool overwrite)
{
    const int count = source.get_nvars(sourceParents);
    for (int i = 0; i < count; ++i) {
        const WZVariable* from = source.get_var_by_index(i, sourceParents);
        if (!from)
            continue;
        const WZVariable* own = get_var_by_tag(from->get_tag(), ownParents);
        if (!own || overwrite || !own->isinitialised() || own->get_value().empty()) {
            const std::string tag = from->get_tag();
            const std::string value = from->get_value();
            set_var_value(tag, value, ownParents);
        }
    }
    trigger_update_vars();
    return WZErrC_ok;
}

// ---------------------------------------------------------------- specs

int WZDBObject::apply_objectspec(const WZObjectSpec& spec)
{
    if (!uses_spec())
        return wzerror(WZDatabase::WZErrC_InvalidObjectSpec, wzlocation(__FILE__, __LINE__),
                       "This object does not use object specs.");
    // An object without variables given a spec without any (nearly every
    // object of a document, at every load) only takes the spec's id: there
    // is nothing to link, remove or work out.
    if (!impl->m_branches && spec.get_nvarspecs() == 0) {
        impl->m_triggerUpdateVars = false;
        set_applied_spec(spec.get_id());
        return WZErrC_ok;
    }
    for (int i = 0; i < spec.get_nvarspecs(); ++i) {
        const WZVarSpec* definition = spec.get_varspec_by_index(i);
        WZVariable* variable = get_var_by_tag(definition->get_tag(), false);
        if (variable == nullptr)
            variable = add_var(
                new WZVariable(definition->get_tag(), "", definition->isderived() ? false : get_serialised()));
        variable->link(*definition);
    }
    for (int i = variables().size() - 1; i >= 0; --i) {
        const WZVariable* variable = variables()[i];
        if (variable && variable->get_value().empty() && spec.get_varspec_by_name(variable->get_tag()) == nullptr)
            remove_var_by_index(i);
    }
    set_applied_spec(get_specid());
    const Applying applying(this, &spec);
    const int ret = WZ_PASS_ON(update_vars());
    if (ret != WZErrC_ok && iswzwarn(ret))
        return ret;
    set_applied_spec(spec.get_id());
    return WZErrC_ok;
}

// ---------------------------------------------------------------- text entries

std::string WZDBObject::var_to_string(const WZVariable& variable) const
{
    return variable.get_tag() + (variable.isinitialised() ? "#1 " : "#0 ") + wz_stream_out(variable.get_value());
}

int WZDBObject::var_from_string(const std::string& entry)
{
    std::size_t separator = entry.find('#');
    if (separator == std::string::npos)
        separator = entry.find(' ');
    if (separator == std::string::npos || separator + 2 >= entry.size()
        || !std::isdigit(static_cast<unsigned char>(entry[separator + 1])) || entry[separator + 2] != ' ')
        return wzerror(WZErrC_FileLineInvalid, wzlocation(__FILE__, __LINE__), "Invalid embedded variable %s",
                       entry.c_str());
    const std::string tag = entry.substr(0, separator);
    const std::string value = wz_stream_in(entry.substr(separator + 3));
    const bool initialised = entry[separator + 1] == '1';
    if (WZVariable* variable = get_var_by_tag(tag, false))
        variable->set_value(value, initialised);
    else
        add_var(new WZVariable(tag, value, initialised));
    trigger_update_vars();
    return WZErrC_ok;
}
