// The last-known-good copy is refreshed only by a save that verified; every
// other later save (unverified, failing its verification, rotating the
// backups) leaves it holding the text that verified.
#include "LibCore/error/wzerror.h"
#include "LibDatabase/db/wzdatabase.h"
#include "tests/LibDatabase/dbtestutil.h"
#include "tests/common/wztest.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Its verifying loads fail once `fail` is set.
class SwitchedVerification : public WZDatabase
{
public:
    SwitchedVerification()
        : WZDatabase("T")
    {
    }
    WZDatabase* create_verification_db(const std::string&) const override
    {
        return new WZDatabase(fail ? "Other" : "T");
    }
    bool fail = false;
};

} // namespace

TEST(WZDatabaseLastGood, LaterSavesNeverChangeTheLastKnownGoodCopy)
{
    struct Row
    {
        const char* name;
        std::function<void(SwitchedVerification&, wztest::TestClock&)> save;
    };
    const Row rows[] = {
        {"an unverified save",
         [](SwitchedVerification& db, wztest::TestClock&) { EXPECT_EQ(WZErrC_ok, db.save(true, false, false)); }},
        {"an unverified save that rotates the backups",
         [](SwitchedVerification& db, wztest::TestClock& clock) {
             clock.advance(7201);
             EXPECT_EQ(WZErrC_ok, db.save(true, false, false));
         }},
        {"a save whose verification fails",
         [](SwitchedVerification& db, wztest::TestClock&) {
             db.fail = true;
             EXPECT_TRUE(iswzerr(dbtest::value_of([&] { return db.save(true, false, true); })));
             get_wzerror()->clear_all();
             db.fail = false;
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        wztest::TestClock clock;
        const std::string path = wztest::temp_dir() + "/doc.zavozar";
        const std::string lastGood = WZDatabase::get_scratch_name(path) + ".lkg";
        SwitchedVerification db;
        ASSERT_EQ(WZErrC_ok, db.create(path, false));
        dbtest::add_objects(db, 3);
        clock.advance(7201);
        ASSERT_EQ(WZErrC_ok, db.save(true, false, true));
        const std::string verified = wztest::read_file(path);
        ASSERT_EQ(verified, wztest::read_file(lastGood));

        for (int i = 0; i < 2; ++i) {
            dbtest::add_objects(db, 2);
            clock.advance(10);
            row.save(db, clock);
            EXPECT_EQ(verified, wztest::read_file(lastGood));
        }
        // The next verified save takes the copy up to the document again.
        clock.advance(10);
        ASSERT_EQ(WZErrC_ok, db.save(true, false, true));
        EXPECT_NE(verified, wztest::read_file(path));
        EXPECT_EQ(wztest::read_file(path), wztest::read_file(lastGood));
    }
}
