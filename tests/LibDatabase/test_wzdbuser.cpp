// A database user's data inside its host object's record.
#include "LibCore/error/wzerror.h"
#include "LibDatabase/db/wzdbobject.h"
#include "LibDatabase/db/wzdbuser.h"

#include <gtest/gtest.h>

#include <sstream>

TEST(WZDBUser, NameLineWrittenAlwaysAndKeptWhenMissing)
{
    WZDBObject host;
    WZDBUser user;
    std::ostringstream empty;
    ASSERT_EQ(user.serialise_data(host, nullptr, &empty, "U", 0), WZErrC_ok);
    EXPECT_EQ(empty.str(), "!U+Name!\n");

    user.set_username("ann");
    std::ostringstream named;
    ASSERT_EQ(user.serialise_data(host, nullptr, &named, "U", 0), WZErrC_ok);
    EXPECT_EQ(named.str(), "!U+Name!ann\n");

    // Reading a record without the line keeps the name; with it takes it.
    // A record's entries are the lines after its class line (read_class
    // reads that one): a "{" line among them is a block within the record.
    std::istringstream none("}\n");
    ASSERT_EQ(host.read_class_entries(none), WZErrC_ok);
    std::istringstream unused;
    ASSERT_EQ(user.serialise_data(host, &unused, nullptr, "U", 0), WZErrC_ok);
    EXPECT_EQ(user.get_username(), "ann");

    std::istringstream withName("!U+Name!bob\n");
    ASSERT_EQ(host.read_class_entries(withName), WZErrC_ok);
    ASSERT_EQ(user.serialise_data(host, &unused, nullptr, "U", 0), WZErrC_ok);
    EXPECT_EQ(user.get_username(), "bob");
    WZDBUser copy(user);
    EXPECT_TRUE(copy == user);
}
