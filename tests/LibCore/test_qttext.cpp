// Text crosses the Qt boundary one way: QString::fromStdString and
// QString::toStdString, UTF-8 both ways and whole. These pin what the
// program relies on: an embedded NUL is kept (a name or a value read from
// a document may hold one), and a byte that is not UTF-8 becomes the
// replacement character instead of cutting the text short.
#include <gtest/gtest.h>

#include <QString>

#include <string>

TEST(QtText, CrossesTheBoundaryWholeAndAsUtf8)
{
    const struct
    {
        const char* why;
        std::string text;
        int qtLength;
        bool roundTrips;
    } cases[] = {
        {"plain text", "Times tables", 12, true},
        {"an embedded NUL is kept", std::string("a\0b", 3), 3, true},
        {"UTF-8 letters",
         "Gr\xc3\xbc\xc3\x9f"
         "e",
         5, true},
        {"a byte that is not UTF-8",
         "a\xff"
         "b",
         3, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const QString qt = QString::fromStdString(c.text);
        EXPECT_EQ(qt.size(), c.qtLength);
        EXPECT_EQ(qt.toStdString() == c.text, c.roundTrips);
    }
    EXPECT_EQ(QString::fromStdString("a\xff"
                                     "b")
                  .at(1),
              QChar(QChar::ReplacementCharacter));
}
