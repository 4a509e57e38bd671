// The form that asks for a query's prompt values.
//   Asking:    only when some prompt was not supplied, then with every
//              prompt and its value; every supplied flag is taken.
//   Typing:    a typed value is in its prompt at once, Cancel keeps it.
//   Ok:        expands the values into the query; a value that leaves the
//              query unreadable is shown and the form stays open.
#include "LibCore/error/wzerror.h"
#include "LibDatabase/db/wzquery.h"
#include "LibDatabase/db/wzquerycondtext.h"
#include "LibDatabase/db/wzqueryprompt.h"
#include "LibDatabase/qt/wzqueryformqt.h"
#include "LibGui/qt/wzbuttonboxqt.h"
#include "LibGui/qt/wzbuttonqt.h"
#include "LibGui/qt/wzformitemqt.h"
#include "LibGui/qt/wzformqt.h"
#include "tests/LibDatabase/docwintest.h"
#include "tests/LibGui/modaldialog.h"
#include "tests/LibGui/shownerrors.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <functional>
#include <string>
#include <vector>

namespace {

// Hears how the form ended, as a caller's slot does.
class Outcome : public QObject
{
    Q_OBJECT

public:
    // Holds one entry per finished signal, so an empty vector means the form has not ended and a
    // second entry would show that it ended twice.
    std::vector<int> results;

public slots:
    void finished(int result) { results.push_back(result); }
};

// Topic is the prompt without a value, and the one condition refers to Who alone. A typed Who is
// therefore what the tests can find again in the expanded condition.
const char* const C_Text = "Prompt: Title=Who, Value=Ann;\n"
                           "Prompt: Title=Level, Value=1;\n"
                           "Prompt: Title=Topic;\n"
                           "Condition: From=a, Value=n, Text=\"$<Who>\";\n";

class QueryForm : public ::testing::Test
{
protected:
    void SetUp() override
    {
        docwin::app();
        m_query.set_name("Q");
        m_query.set_text(C_Text);
        ASSERT_EQ(m_query.parse(false, nullptr), WZErrC_ok);
    }

    // Starts the form for m_query and, once it shows, acts on it; a form
    // the action leaves open is cancelled so that the test goes on.
    int run(const std::function<void(WZQueryFormQt&)>& act)
    {
        // The action has to be registered before start, which is what shows the form. It is copied
        // into the lambda. After an Ok or Cancel that closed the form isVisible is false, so
        // cancel_pressed does not add a second result.
        guitest::when_shown<WZQueryFormQt>([act](WZQueryFormQt* form) {
            act(*form);
            if (form->isVisible())
                form->cancel_pressed();
        });
        // The leading 1 is the prefix Qt's SLOT macro puts before a slot's signature; without it
        // the string would not name a slot. The tests read m_outcome as soon as this returns, so
        // they rely on the action having run by then.
        return WZQueryFormQt::start(WZSlotQt(&m_outcome, "1finished(int)"), m_query, nullptr);
    }

    // The lookup is not checked, so the title must be one that C_Text defines.
    std::string prompt(const char* title) const { return m_query.get_prompt_by_name(title)->get_value(); }

    WZQuery m_query;
    Outcome m_outcome;
};

// The prompt's title serves as the tag of its form item. The result is null both when no item has
// the tag and when the item's widget is no line edit.
QLineEdit* field(WZQueryFormQt& form, const char* title)
{
    WZFormItemQt* item = form.queryForm->get_item_by_tag(title);
    return item != nullptr ? qobject_cast<QLineEdit*>(item->get_widget()) : nullptr;
}

// Selecting the old text first makes the keys replace it: over Ann, typing Zoe leaves Zoe and not
// a mix of both. The keys go in one by one as a user's would, so the form reacts to each change. A
// missing field ends this helper, not the calling test.
void type_over(WZQueryFormQt& form, const char* title, const char* text)
{
    QLineEdit* edit = field(form, title);
    ASSERT_NE(edit, nullptr) << title;
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

// The label must equal the button's whole text. The loop is left right after the click, because
// the click may close the form whose buttons it walks through.
void press(WZQueryFormQt& form, const char* label)
{
    for (WZButtonQt* button : form.buttonBox->findChildren<WZButtonQt*>()) {
        if (button->text() == label) {
            button->click();
            return;
        }
    }
    ADD_FAILURE() << "no button " << label;
}

bool form_open()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (qobject_cast<WZQueryFormQt*>(widget) != nullptr && widget->isVisible())
            return true;
    return false;
}

} // namespace

TEST_F(QueryForm, NothingIsAskedWhenNoPromptLacksAValueAndTheFlagsAreTaken)
{
    const struct
    {
        const char* name;
        const char* text;
        std::vector<std::string> supplied;
    } cases[] = {
        {"a query without prompts", "Condition: From=a, Value=n, Text=\"x\";\n", {}},
        {"every prompt supplied", C_Text, {"Bob", "2", "maths"}},
    };
    // Both cases use the same m_query, whose text is set and parsed anew. The outcome is shared
    // too, and it has to stay empty through both.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_query.set_text(c.text);
        ASSERT_EQ(m_query.parse(false, nullptr), WZErrC_ok);
        m_query.supply_prompts(c.supplied);
        // WZErrC_ok tells the caller that nothing was asked, and the slot is not called; a form
        // that does open gives WZErrC_okNotFinished instead.
        EXPECT_EQ(WZQueryFormQt::start(WZSlotQt(&m_outcome, "1finished(int)"), m_query, nullptr), WZErrC_ok);
        EXPECT_FALSE(form_open());
        EXPECT_TRUE(m_outcome.results.empty());
        for (int i = 0; i < m_query.get_nprompts(); ++i)
            EXPECT_FALSE(m_query.get_prompt_no(i)->pop_supplied()) << i;
    }
}

TEST_F(QueryForm, OneUnsuppliedPromptAsksForAllOfThemWithTheirValues)
{
    // Two values for three prompts fill Who and Level in order and leave Topic unsupplied, which
    // is enough to bring up the form.
    m_query.supply_prompts({"Bob", "2"});
    std::vector<std::string> shown;
    const int started = run([&](WZQueryFormQt& form) {
        EXPECT_EQ(form.windowTitle(), "Query Values");
        EXPECT_EQ(form.objectName(), "WZQueryFormQt");
        // The marker keeps a missing field apart from Topic's field, which is there but empty.
        for (const char* title : {"Who", "Level", "Topic"}) {
            QLineEdit* edit = field(form, title);
            shown.push_back(edit != nullptr ? edit->text().toStdString() : "(no field)");
        }
        EXPECT_EQ(form.queryForm->get_nitems(), 3);
        // A refresh finds the fields by their labels and adds none.
        EXPECT_EQ(form.update_display(), WZErrC_ok);
        EXPECT_EQ(form.queryForm->get_nitems(), 3);
        press(form, "Ok");
    });
    EXPECT_EQ(started, WZErrC_okNotFinished);
    // Bob and 2 have replaced the Ann and 1 of the query text, so the fields start from the
    // supplied values.
    EXPECT_EQ(shown, (std::vector<std::string>{"Bob", "2", ""}));
    EXPECT_EQ(m_outcome.results, std::vector<int>{WZErrC_ok});
    for (int i = 0; i < m_query.get_nprompts(); ++i)
        EXPECT_FALSE(m_query.get_prompt_no(i)->pop_supplied()) << i;
}

TEST_F(QueryForm, TypingSetsThePromptAtOnceAndCancelKeepsIt)
{
    run([&](WZQueryFormQt& form) {
        // The prompt is read while the form is still open and before a button is pressed, which
        // proves that typing alone sets it.
        type_over(form, "Topic", "sums");
        EXPECT_EQ(prompt("Topic"), "sums");
        type_over(form, "Who", "Zoe");
        EXPECT_EQ(prompt("Who"), "Zoe");
        press(form, "Cancel");
    });
    EXPECT_EQ(m_outcome.results, std::vector<int>{WZErrC_okCancel});
    EXPECT_EQ(prompt("Topic"), "sums");
    EXPECT_EQ(prompt("Who"), "Zoe");
    // Cancel expands nothing.
    EXPECT_EQ(m_query.get_expanded(), C_Text);
}

TEST_F(QueryForm, OkExpandsTheTypedValuesIntoTheQuery)
{
    run([&](WZQueryFormQt& form) {
        type_over(form, "Who", "Zoe");
        press(form, "Ok");
    });
    EXPECT_EQ(m_outcome.results, std::vector<int>{WZErrC_ok});
    EXPECT_NE(m_query.get_expanded().find("Text=\"Zoe\""), std::string::npos) << m_query.get_expanded();
    ASSERT_EQ(m_query.get_nconditions(), 1);
    EXPECT_EQ(dynamic_cast<WZQueryCondText*>(m_query.get_condition(0))->get_text(), "Zoe");
    // Expanding keeps the three prompts: none is lost and none is added twice.
    EXPECT_EQ(m_query.get_nprompts(), 3);
}

TEST_F(QueryForm, AValueTheQueryCannotReadIsShownAndTheFormStays)
{
    guitest::ShownErrors shown;
    bool stayed = false;
    run([&](WZQueryFormQt& form) {
        // The quote inside the value ends the condition's text early: the line becomes Text="x";
        // Bogus"; and what follows the semicolon cannot be read.
        type_over(form, "Who", "x\"; Bogus");
        press(form, "Ok");
        // Taken inside the action, since run leaves no open form behind. Both parts matter: the
        // form is still visible and the slot has heard nothing.
        stayed = form.isVisible() && m_outcome.results.empty();
        // Put right, the same Ok closes it.
        type_over(form, "Who", "Zoe");
        press(form, "Ok");
    });
    EXPECT_TRUE(stayed);
    // One message for two presses of Ok: the second press, with Zoe typed, shows none. The
    // assertion also guards the index below.
    ASSERT_EQ(shown.texts().size(), 1u);
    EXPECT_NE(shown.texts()[0].find("error"), std::string::npos) << shown.texts()[0];
    EXPECT_EQ(m_outcome.results, std::vector<int>{WZErrC_ok});
    EXPECT_EQ(dynamic_cast<WZQueryCondText*>(m_query.get_condition(0))->get_text(), "Zoe");
}

#include "test_wzqueryformqt.moc"
