// E-mail leaves through the desktop's mail program or the local agent.
//   Desktop: the mailto link decodes to exactly the texts given, whatever
//            "&", "?", "#" or "<b>" they hold; the sender is not used.
//   Agent:   a fake "sendmail" first on PATH records its arguments and the
//            message: headers on one line each, one empty line, the body,
//            whole even with a line of one dot;
//            without an agent the warning, and the last message is kept.
//   Reader:  addresses split into names and mailbox; a message's headers up
//            to "Content-Length", then its body or first text/plain part.
#include "LibComms/email/wzemail.h"
#include "LibCore/error/wzerror.h"
#include "LibDate/date/wzdate.h"
#include "tests/common/wztest.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QUrl>
#include <QUrlQuery>

#include <string>
#include <sys/stat.h>

namespace {

// Catches the links the desktop would open, and gives the opener back.
class OpenedLinks
{
public:
    OpenedLinks()
    {
        // The lambda keeps a pointer to this object, so the guard must stay where it was built for
        // as long as the opener is set.
        WZEmail::set_url_opener([this](const QUrl& url) { links.push_back(url); });
    }
    // Were the lambda left installed, a later send to the desktop would write into the links of a
    // destroyed object.
    ~OpenedLinks() { WZEmail::set_url_opener(nullptr); }
    std::vector<QUrl> links;
};

// For the life of the guard a fake agent stands first on PATH, or PATH
// holds only an empty folder.
class FakeAgent
{
public:
    // The members are initialised in the order they are declared, before the body runs, so
    // m_oldPath holds the PATH from before the change below.
    explicit FakeAgent(bool present)
        : m_dir(wztest::temp_dir())
        , m_oldPath(qgetenv("PATH"))
    {
        if (present) {
            const std::string script = m_dir + "/sendmail";
            // Like sendmail, it ends the message at a line holding a
            // single "." unless told not to (-i, -oi).
            wztest::write_file(script, "#!/bin/sh\n"
                                       "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \""
                                           + m_dir
                                           + "/args\"\n"
                                             "dot=stops\n"
                                             "for a in \"$@\"; do case \"$a\" in -i|-oi) dot=kept;; esac; done\n"
                                             "if [ $dot = stops ]; then sed -e '/^\\.$/,$d'; else cat; fi > \""
                                           + m_dir + "/input\"\n");
            // A script is run by name from PATH only if it has the execute bit, which a freshly
            // written file normally lacks.
            chmod(script.c_str(), 0700);
        }
        // With an agent the old PATH stays behind the folder, since the script itself needs sed
        // and cat. Without one the old PATH is left out altogether, so that a real sendmail on the
        // test machine cannot be found and receive the mail.
        qputenv("PATH", QByteArray::fromStdString(m_dir) + (present ? ":" + m_oldPath : QByteArray()));
    }
    ~FakeAgent() { qputenv("PATH", m_oldPath); }
    // The script writes one argument per line, so an argument that held a line break would show up
    // here as two lines.
    std::string args() const { return wztest::read_file(m_dir + "/args"); }
    std::string input() const { return wztest::read_file(m_dir + "/input"); }

private:
    std::string m_dir;
    QByteArray m_oldPath;
};

} // namespace

TEST(WZEmail, TheDesktopLinkCarriesTheTextsUnchanged)
{
    const struct
    {
        const char* name;
        std::string subject, body;
    } rows[] = {
        {"plain texts", "Maths-1.0 Error Report", "Tag t W\nOS: Linux:x86_64\n"},
        {"a hash does not cut the body short", "Report #3", "line 1 # not the end\nline 2"},
        {"an ampersand adds no field", "a & b", "x&cc=someone@example.com&bcc=other@example.com"},
        {"a question mark and markup stay text", "why?", "<b>bold</b> 50% ?x=1"},
        {"an empty body", "Feedback", ""},
        {"UTF-8 text", "Fehler \xc3\xa4", "\xe2\x82\xac 5"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        OpenedLinks opened;
        ASSERT_EQ(WZEmail::send(row.subject, "help@example.com", row.body, "ignored@example.com", true), WZErrC_ok);
        // This has to stop the test on failure, as the next line reads the first link.
        ASSERT_EQ(opened.links.size(), 1u);
        const QUrl& url = opened.links[0];
        EXPECT_EQ(url.scheme(), "mailto");
        EXPECT_EQ(url.path(), "help@example.com");
        EXPECT_EQ(url.fragment(), "");
        const QUrlQuery query(url);
        // Only Subject and body may be there. Left unescaped, the body "x&cc=...&bcc=..." would
        // split into body, cc and bcc, and so add two recipients' fields.
        EXPECT_EQ(query.queryItems().size(), 2);
        // Full decoding undoes every percent code, so the comparison is with the text as given,
        // including its own "%" as in "50% ?x=1".
        EXPECT_EQ(query.queryItemValue("Subject", QUrl::FullyDecoded).toStdString(), row.subject);
        EXPECT_EQ(query.queryItemValue("body", QUrl::FullyDecoded).toStdString(), row.body);
        EXPECT_EQ(url.toString().indexOf("ignored"), -1);
    }
}

TEST(WZEmail, TheAgentGetsTheQuotedSenderHeadersABlankLineAndTheBody)
{
    const struct
    {
        const char* name;
        std::string subject, to, from, body;
        std::string message;
    } rows[] = {
        {"a plain message", "Hi", "to@example.com", "me@example.com", "Body\nline 2\n",
         "From: me@example.com\nTo: to@example.com\nSubject: Hi\nMime-Version: 1.0\n"
         "Content-type: text/plain; charset=\"utf-8\"\n\nBody\nline 2\n"},
        {"an HTML body", "Hi", "to@example.com", "me@example.com", "<html><body>x</body></html>",
         "From: me@example.com\nTo: to@example.com\nSubject: Hi\nMime-Version: 1.0\n"
         "Content-type: text/html; charset=\"utf-8\"\n\n<html><body>x</body></html>"},
        {"line breaks cannot add headers", "Hi\nBcc: spy@example.com", "to@example.com\r\nCc: x@example.com",
         "me@example.com\nTo: y@example.com", "B",
         "From: me@example.comTo: y@example.com\nTo: to@example.comCc: x@example.com\n"
         "Subject: HiBcc: spy@example.com\nMime-Version: 1.0\nContent-type: text/plain; charset=\"utf-8\"\n\nB"},
        // A line of one dot ended the message there for the agent.
        {"a line of one dot", "Hi", "to@example.com", "me@example.com", "Trace:\n.\nline after\n",
         "From: me@example.com\nTo: to@example.com\nSubject: Hi\nMime-Version: 1.0\n"
         "Content-type: text/plain; charset=\"utf-8\"\n\nTrace:\n.\nline after\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        FakeAgent agent(true);
        ASSERT_EQ(WZEmail::send(row.subject, row.to, row.body, row.from, false), WZErrC_ok);
        EXPECT_EQ(agent.input(), row.message);
        EXPECT_EQ(WZEmail::get_last_email(), row.message);
        // The four pieces take 4 + 3 + 3 + 1 = 11 characters. "-oi" keeps a line of one dot from
        // ending the message, "-t" makes sendmail take the recipients from the headers, and "-f"
        // is followed by the sender, which opens with a quote.
        EXPECT_EQ(agent.args().substr(0, 11), "-oi\n-t\n-f\n\"");
        EXPECT_EQ(agent.args().find('\n', 11), agent.args().size() - 1) << "the sender is one argument";
    }
}

TEST(WZEmail, WithoutAnAgentTheWarningLeavesTheLastMessage)
{
    {
        // The inner block ends this guard, which puts the real PATH back before the second guard
        // saves it.
        FakeAgent agent(true);
        ASSERT_EQ(WZEmail::send_agent("Kept", "to@example.com", "B", "me@example.com"), WZErrC_ok);
    }
    const std::string before = WZEmail::get_last_email();
    FakeAgent none(false);
    const int value = WZEmail::send("New", "to@example.com", "B", "me@example.com", false);
    EXPECT_TRUE(iswzwarn(value));
    const WZErrDetails* pending = get_wzerror()->error_details();
    ASSERT_NE(pending, nullptr);
    EXPECT_EQ(pending->get_code(), WZErrC_InvalidValue);
    EXPECT_NE(pending->get_details(WZErrAspectSystem).find("Could not run email agent."), std::string::npos);
    // The warning stays pending until it is cleared, and would otherwise be met by a later test.
    get_wzerror()->clear_all();
    EXPECT_EQ(WZEmail::get_last_email(), before);
    // Two empty texts would also pass the comparison above; this shows that the first message was
    // really stored.
    EXPECT_NE(before.find("Subject: Kept"), std::string::npos);
}

// The last word before the mailbox becomes the last name and the words ahead of it the first name,
// so "Ada King Lovelace" gives "Ada King" and "Lovelace", and a single name counts as the last
// name.
TEST(WZEmail, AnAddressSplitsIntoNamesAndMailbox)
{
    const struct
    {
        const char* name;
        std::string address, first, last, mailbox;
    } rows[] = {
        {"a quoted two-word name", "\"Ada Lovelace\" <ada@example.com>", "Ada", "Lovelace", "ada@example.com"},
        {"three names", "Ada King Lovelace <ada@example.com>", "Ada King", "Lovelace", "ada@example.com"},
        {"one name", "Ada <ada@example.com>", "", "Ada", "ada@example.com"},
        {"a bare mailbox", "\"ada@example.com\"", "", "", "ada@example.com"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The old values show that each output is overwritten, even where the result is empty, as
        // both names are for a bare mailbox.
        std::string first = "old", last = "old", mailbox = "old";
        EXPECT_EQ(WZEmail::split_address(row.address, first, last, mailbox), WZErrC_ok);
        EXPECT_EQ(first, row.first);
        EXPECT_EQ(last, row.last);
        EXPECT_EQ(mailbox, row.mailbox);
    }
}

TEST(WZEmail, AMessageFileReadsAsItsLinesJoined)
{
    const std::string path = wztest::temp_dir() + "/mail.txt";
    wztest::write_file(path, "To: a@example.com\nbody\n");
    std::string text = "old";
    EXPECT_EQ(WZEmail::read_email_file(path, text), WZErrC_ok);
    // The line breaks are dropped without a space in their place, so the end of one line runs into
    // the start of the next.
    EXPECT_EQ(text, "To: a@example.combody");

    EXPECT_TRUE(iswzwarn(WZEmail::read_email_file(path + ".missing", text)));
    // The text still held the first file's content, so a failed read empties it rather than
    // leaving the old message.
    EXPECT_EQ(text, "");
    const WZErrDetails* pending = get_wzerror()->error_details();
    ASSERT_NE(pending, nullptr);
    EXPECT_EQ(pending->get_code(), WZErrC_FileRead);
    get_wzerror()->clear_all();
}

// Content-Length marks where the body starts, but its number does not limit it: with 9 given, both
// lines of the first row arrive. Each body line gets a line break, even the last one that had
// none. In the multipart row the boundary stands on a folded header line; the preamble, the HTML
// part and the text after the closing "--XYZ--" are left out.
TEST(WZEmail, ParseTakesHeadersThenTheBodyOrItsFirstTextPart)
{
    const struct
    {
        const char* name;
        std::string message;
        std::string to, from, subject, body;
    } rows[] = {
        {"a plain message", "To: t@example.com\nFrom: f@example.com\nSubject: Hi\nContent-Length: 9\nline 1\nline 2",
         "t@example.com", "f@example.com", "Hi", "keptline 1\nline 2\n"},
        {"no Content-Length: headers only", "Subject: Hi\nline 1\nline 2", "kept", "kept", "Hi", "kept"},
        {"carriage returns alone end lines", "To: t@example.com\rSubject: Hi\rContent-Length: 2\rok", "t@example.com",
         "kept", "Hi", "keptok\n"},
        {"a multipart message gives its first plain part",
         "Subject: Parts\nContent-Type: multipart/alternative;\n boundary=\"XYZ\"\nContent-Length: 99\n"
         "preamble\n--XYZ\nContent-Type: text/html\n\n<p>no</p>\n--XYZ\nContent-Type: text/plain\n\nyes 1\n"
         "yes 2\n--XYZ--\nafter",
         "kept", "kept", "Parts", "keptyes 1\nyes 2\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Nothing is cleared first: body lines are appended.
        std::string to = "kept", from = "kept", subject = "kept", body = "kept";
        WZDate date;
        EXPECT_EQ(WZEmail::parse(row.message, to, from, subject, date, body), WZErrC_ok);
        // A header the message lacks leaves its variable alone, which is why such rows expect
        // "kept".
        EXPECT_EQ(to, row.to);
        EXPECT_EQ(from, row.from);
        EXPECT_EQ(subject, row.subject);
        EXPECT_EQ(body, row.body);
    }
}
