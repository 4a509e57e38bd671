#include "LibDatabase/worker/wzscriptkeptengine.h"

#include <QtCore/QSet>
#include <QtCore/QtNumeric>
#include <QtScript/QScriptEngine>
#include <QtScript/QScriptValueIterator>

namespace {

const uint C_Accessor = QScriptValue::PropertyGetter | QScriptValue::PropertySetter;

// The same value: the same object, or equal plain values (NaN too, which
// is never equal to itself).
bool same(const QScriptValue& a, const QScriptValue& b)
{
    if (a.isNumber() && b.isNumber() && qIsNaN(a.toNumber()) && qIsNaN(b.toNumber()))
        return true;
    return a.strictlyEquals(b);
}

} // namespace

WZScriptKeptEngine::WZScriptKeptEngine(std::unique_ptr<QScriptEngine> engine)
    : m_engine(std::move(engine))
    , m_global(m_engine->globalObject())
{
    const QScriptValue regExp = m_global.property(QStringLiteral("RegExp"));
    m_exec = regExp.property(QStringLiteral("prototype")).property(QStringLiteral("exec"));
    m_emptyPattern = m_engine->newRegExp(QString(), QString());
    m_datePrototype = m_global.property(QStringLiteral("Date")).property(QStringLiteral("prototype"));
    m_getTime = m_datePrototype.property(QStringLiteral("getTime"));
    clear_last_match();
    // An engine whose shared objects could not be recorded whole is never
    // kept (see end).
    if (walk(&WZScriptKeptEngine::record_row) < 0)
        m_rows.clear();
    QScriptValueIterator it(m_global);
    while (it.hasNext()) {
        it.next();
        m_globals.push_back(Row{it.scriptName(), static_cast<uint>(it.flags()), it.value()});
    }
}

WZScriptKeptEngine::~WZScriptKeptEngine() = default;

QScriptEngine& WZScriptKeptEngine::begin()
{
    QScriptValue own = m_engine->newObject();
    own.setPrototype(m_global.prototype());
    for (const Row& row : m_globals)
        own.setProperty(row.name, row.value, QScriptValue::PropertyFlags(static_cast<int>(row.flags)));
    m_engine->setGlobalObject(own);
    return *m_engine;
}

bool WZScriptKeptEngine::end()
{
    m_engine->setGlobalObject(m_global);
    m_engine->clearExceptions();
    if (m_rows.empty())
        return false;
    clear_last_match();
    m_compared = 0;
    const long long rows = walk(&WZScriptKeptEngine::compare_row);
    m_engine->clearExceptions();
    return rows >= 0 && static_cast<std::size_t>(rows) == m_rows.size();
}

long long WZScriptKeptEngine::walk(RowCheck check)
{
    // The inner value of Date.prototype (a date itself) is no property: its
    // record is the first row.
    Row row;
    row.value = m_getTime.call(m_datePrototype);
    if (!(this->*check)(row))
        return -1;
    long long rows = 1;
    QSet<qint64> seen{m_global.objectId()};
    std::vector<QScriptValue> objects{m_global};
    const auto reach = [&](const QScriptValue& value) {
        if (!value.isObject() || seen.contains(value.objectId()))
            return;
        seen.insert(value.objectId());
        objects.push_back(value);
    };
    for (std::size_t i = 0; i < objects.size(); ++i) {
        const QScriptValue object = objects[i];
        row = Row{QScriptString(), 0, object.prototype()};
        if (!(this->*check)(row))
            return -1;
        ++rows;
        reach(row.value);
        QScriptValueIterator it(object);
        while (it.hasNext()) {
            it.next();
            row = Row{it.scriptName(), static_cast<uint>(it.flags()), QScriptValue()};
            if ((row.flags & C_Accessor) != 0)
                return -1;
            row.value = it.value();
            if (!(this->*check)(row))
                return -1;
            ++rows;
            reach(row.value);
        }
    }
    return rows;
}

bool WZScriptKeptEngine::record_row(const Row& row)
{
    m_rows.push_back(row);
    return true;
}

bool WZScriptKeptEngine::compare_row(const Row& row)
{
    if (m_compared >= m_rows.size())
        return false;
    const Row& was = m_rows[m_compared++];
    return row.name == was.name && row.flags == was.flags && same(row.value, was.value);
}

void WZScriptKeptEngine::clear_last_match()
{
    // RegExp.lastMatch, $1 … $9, input and the rest are the last match's:
    // matching the empty text makes them all empty, as in a new engine.
    m_exec.call(m_emptyPattern, QScriptValueList() << QScriptValue(QString()));
}
