// The names of the web drive's files as its log shows them.
//   LongNames: a name too long for the mirror folder is named in the log cut
//              after whole characters, wherever its multi-byte characters
//              fall against the cut.
#include "tests/LibComms/googletest.h"

#include "LibComms/web/wzwebfile.h"

#include "tests/common/wztest.h"

#include <string>
#include <vector>

using WZGoogleLogNames = GoogleFixture;

namespace {

// The longest part of a name the log shows, in characters.
constexpr std::size_t C_ShownChars = 80;

// A name of `ascii` plain letters and then copies of `wide` up to past the
// length a file name may have.
struct LongName
{
    std::string title;
    std::string shown; // what the log names: the first characters, then an ellipsis
};

LongName long_name(std::size_t ascii, const std::string& wide)
{
    LongName name;
    name.title = std::string(ascii, 'a');
    name.shown = name.title;
    for (std::size_t chars = ascii; name.title.size() <= WZWebFile::C_MaxNameBytes; ++chars) {
        name.title += wide;
        if (chars < C_ShownChars)
            name.shown += wide;
    }
    name.shown += "\xE2\x80\xA6";
    return name;
}

} // namespace

TEST_F(WZGoogleLogNames, ALongNameIsCutAfterWholeCharacters)
{
    store_valid_token();
    // Every width of a multi-byte character, at every offset against the
    // cut: the plain letters before it move the cut through each of its
    // bytes.
    std::vector<LongName> names;
    for (const std::string& wide :
         {std::string("\xC3\xA9"), std::string("\xE2\x82\xAC"), std::string("\xF0\x9F\x98\x80")}) {
        for (std::size_t ascii = C_ShownChars - 2 * wide.size(); ascii < C_ShownChars; ++ascii)
            names.push_back(long_name(ascii, wide));
    }
    for (std::size_t i = 0; i < names.size(); ++i)
        m_server.seed(QString::fromStdString("x" + std::to_string(i)), QString::fromStdString(names[i].title), "long\n",
                      googletest::iso(cloudtest::C_Start - 100));
    const std::string logBefore = cloudtest::cloud_log();
    start_listed();
    const std::string logged = cloudtest::cloud_log().substr(logBefore.size());
    for (const LongName& name : names) {
        SCOPED_TRACE(name.title);
        EXPECT_NE(logged.find("Skipped the web drive file \"" + name.shown + "\": "), std::string::npos);
    }
}
