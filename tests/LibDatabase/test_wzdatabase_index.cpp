// An undo index file whose transaction ids lie beyond what the file could
// hold comes from damage: it is refused at once, before placeholders for
// the missing ids fill the memory.
#include "LibCore/error/wzerror.h"
#include "LibDatabase/db/wzdbindex.h"
#include "tests/common/wztest.h"

#include <gtest/gtest.h>

namespace {

std::string entry(int id)
{
    return "@T:\n{WZDBTransaction\n!id!" + std::to_string(id) + "\n!st!0\n!op!X\n}\n";
}

} // namespace

TEST(WZDBIndexDamage, IdBeyondWhatTheFileCanHoldIsRefused)
{
    const struct
    {
        const char* name;
        std::string text;
        bool refused;
        int size; // transactions afterwards
    } cases[] = {
        // A gap that a file of this length could have held: placeholders.
        {"small gap", entry(0) + entry(20), false, 21},
        // One byte per id is already far below any real entry's length.
        {"id past the file length", entry(0) + entry(1000), true, 1},
        {"id at the fixed limit", entry(0) + entry(WZDBIndex::C_MaxTransactionId), true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = wztest::temp_dir() + "/doc.wzdbindex";
        wztest::write_file(path, c.text);
        WZDBIndex index;
        index.initialise(path);
        const int ret = index.load();
        EXPECT_EQ(iswzwarn(ret), c.refused);
        if (c.refused) {
            const std::string text = get_wzerror()->get_details(WZErrAspectSystem);
            EXPECT_NE(text.find("is out of range."), std::string::npos) << text;
        }
        get_wzerror()->clear_all();
        EXPECT_EQ(index.size(), c.size);
    }
}
