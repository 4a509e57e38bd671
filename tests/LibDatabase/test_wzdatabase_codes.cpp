// The engine's error codes: registered in one run of consecutive numbers,
// in their documented order, each under its own name with its message.
#include "LibCore/error/wzerror.h"
#include "LibDatabase/db/wzdatabase.h"
#include "LibDatabase/db/wzlockable.h"

#include <gtest/gtest.h>

// Walks one table of expected codes and checks each row twice: its constant against the row's
// position, then the name and message that the shared error registry returns for that number. The
// checks are EXPECTs, so one wrong row does not stop the rows after it from being checked.
TEST(WZDatabaseCodes, EngineCodesInOrderWithNamesAndMessages)
{
    struct Code
    {
        int number;
        const char* name;
        const char* message;
    };
    // Row order is part of the expectation, since a row's index is its distance from the first
    // code. A code added between two others needs its row at the same place, or each later row
    // fails.
    const Code codes[] = {
        {WZDatabase::WZErrC_NotADatabase, "WZErrC_NotADatabase", "The specified file is not a WZDatabase file."},
        {WZDatabase::WZErrC_InvalidDatabaseVersion, "WZErrC_InvalidDatabaseVersion",
         "The database file version is not recognised."},
        {WZDatabase::WZErrC_NewerAppVersion, "WZErrC_NewerAppVersion",
         "The database file was written with a newer version of the app."},
        {WZDatabase::WZErrC_ObjectIdNotFound, "WZErrC_ObjectIdNotFound",
         "Could not find the specified object ID in the database."},
        {WZDatabase::WZErrC_CorruptDatabase, "WZErrC_CorruptDatabase", "Corrupt database file."},
        {WZDatabase::WZErrC_CorruptPartial, "WZErrC_CorruptPartial", "Corrupt database session file."},
        {WZDatabase::WZErrC_Intermediate, "WZErrC_Intermediate", "Some files still remain from last session."},
        {WZDatabase::WZErrC_DatabaseNotLoaded, "WZErrC_DatabaseNotLoaded", "No database file loaded."},
        {WZDatabase::WZErrC_DatabaseReadOnly, "WZErrC_DatabaseReadOnly", "Database opened read-only."},
        {WZDatabase::WZErrC_DatabaseAlreadyLoaded, "WZErrC_DatabaseAlreadyLoaded", "Database file already loaded."},
        {WZDatabase::WZErrC_WrongAppType, "WZErrC_WrongAppType", "Database file for different application type."},
        {WZDatabase::WZErrC_InvalidObjectSpec, "WZErrC_InvalidObjectSpec",
         "Cannot use that object spec with this type of object."},
        {WZDatabase::WZErrC_UnfilledVariables, "WZErrC_UnfilledVariables", "Not all variables have been filled in."},
        {WZDatabase::WZErrC_ExtraVariables, "WZErrC_ExtraVariables", "This object has extra un-needed variables."},
        {WZDatabase::WZErrC_InvalidChild, "WZErrC_InvalidChild", "This object type cannot have a child of that type."},
        {WZLockable::WZErrC_ObjectNotLocked, "WZErrC_ObjectNotLocked",
         "Attempting to edit a record that is not locked."},
        {WZLockable::WZErrC_ObjectLocked, "WZErrC_ObjectLocked", "The specified record is locked elsewhere."},
    };
    for (size_t i = 0; i < sizeof codes / sizeof codes[0]; ++i) {
        const Code& c = codes[i];
        // Names the row in a failure message, which would otherwise show only the loop's shared
        // lines; the trace ends with each pass.
        SCOPED_TRACE(c.name);
        // Row 4, WZErrC_CorruptDatabase, must be the first number plus 4, and WZLockable's first
        // code, row 15, must follow straight on from WZDatabase's last at 14. Row 0 is compared
        // with itself, so the run's starting number is not fixed here.
        EXPECT_EQ(codes[0].number + static_cast<int>(i), c.number);
        // Looked up by number, so two codes registered with their texts swapped fail here even
        // though their numbers are in sequence.
        EXPECT_EQ(c.name, get_wzerror()->get_code(c.number).get_name());
        EXPECT_EQ(c.message, get_wzerror()->get_code(c.number).get_description());
    }
}
