// The completer's choices.
//   Filter:  contained text, ASCII letters folded, in the stored order.
//   Copies:  choices and flag travel; a copy has no model to pop up.
//   Model:   set_choices loads Qt's list; set_defaults leaves it until the
//            next load.
//   Lists:   add_string and split_string trim, drop empties and repeats.
#include "LibGui/qt/wzcompleterqt.h"
#include "tests/LibGui/guitestapp.h"

#include <gtest/gtest.h>

#include <QStringListModel>

using Strings = std::vector<std::string>;

namespace {
// Checks the two lists a completer works with: the stored choices that get_choices() filters, and
// the Qt string list model behind the popup. model_list() reads the model, and gives an empty list
// both for an empty model and for none, so a test that must tell these apart looks at model()
// itself.
QStringList model_list(const WZCompleterQt& completer)
{
    auto* model = qobject_cast<QStringListModel*>(completer.model());
    return model != nullptr ? model->stringList() : QStringList();
}
} // namespace

TEST(WZCompleterQt, FiltersByContainedTextIgnoringCaseInTheStoredOrder)
{
    guitest::app();
    WZCompleterQt completer;
    // A new completer has no choices, so even the empty filter finds none.
    EXPECT_EQ(completer.get_nchoices(), 0);
    EXPECT_TRUE(completer.get_choices("").empty());
    completer.set_choices({"Apple", "banana", "Grape"});
    const struct
    {
        const char* name;
        // A match may lie inside a choice: AP is found at the start of Apple and in the middle of
        // Grape.
        const char* filter;
        Strings found;
    } cases[] = {
        {"upper-case filter finds both cases", "AP", {"Apple", "Grape"}},
        {"lower-case filter", "an", {"banana"}},
        {"no match", "x", {}},
        {"empty filter gives all in order", "", {"Apple", "banana", "Grape"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(completer.get_choices(c.filter), c.found);
    }
    // Filtering leaves the model with the full list.
    EXPECT_EQ(model_list(completer), QStringList({"Apple", "banana", "Grape"}));
}

TEST(WZCompleterQt, CopiesCarryTheChoicesButOnlyTheOriginalPopsThemUp)
{
    guitest::app();
    WZCompleterQt completer;
    completer.set_choices({"one", "two"});
    completer.set_showall(true);
    const WZCompleterQt copy(completer);
    // Equality holds although the copy has no model, so it says nothing about the popup.
    EXPECT_TRUE(copy == completer);
    EXPECT_EQ(copy.get_choices(""), Strings({"one", "two"}));
    EXPECT_TRUE(copy.get_showall());
    EXPECT_EQ(copy.model(), nullptr);

    completer.set_defaults(true);
    EXPECT_EQ(completer.get_nchoices(), 0);
    EXPECT_EQ(model_list(completer), QStringList({"one", "two"})) << "the popup keeps its list until a load";
    // The reset has emptied the choices, so this assignment loads an empty list in place of one
    // and two. An early return for self-assignment would leave the old list in the popup.
    WZCompleterQt& self = completer;
    completer = self;
    EXPECT_TRUE(model_list(completer).isEmpty()) << "assigning to itself reloads the model";
}

TEST(WZCompleterQt, ListsTakeTrimmedTextsOnce)
{
    Strings list;
    std::string blanks = "   ";
    add_string(list, blanks);
    EXPECT_TRUE(list.empty());
    std::string letter = "  a ";
    add_string(list, letter);
    std::string again = "a";
    add_string(list, again);
    EXPECT_EQ(list, Strings({"a"}));

    Strings split;
    // The commas give x, a y with a leading blank, an empty piece and x again; trimming and
    // dropping the empty and repeated pieces leave x and y.
    split_string(split, "x, y,,x", ",");
    EXPECT_EQ(split, Strings({"x", "y"}));
}
