// The class registry and the object base: ids, lookups, cloning, equality, dump.
#include "LibObject/object/wzobjectindex.h"
#include "tests/LibObject/objtestclasses.h"

#include "LibCore/textstr/wzformat.h"

#include <cstdio>

// These static objects register both classes before any test runs, which lets the tests below look
// them up by name and read their text blocks.
static WZObjectPreReg s_regItem("TstItem", TstItem::create_wzobject);
static WZObjectPreReg s_regOther("TstOther", TstOther::create_wzobject);

namespace {

// Serves as a non-null starting value for an out pointer, so a test can tell that a call really
// reset it to null.
WZObject s_dummy;

// Reports success yet hands back no object, the case where a caller cannot rely on the return code
// alone.
int other_create(WZObject*& out, const WZObject*)
{
    out = nullptr;
    return WZErrC_ok;
}

// The index prints to a C stream, so the output goes through a temporary file. It must be rewound
// before reading, since the position stands at the end after printing.
std::string print_to_string(const WZObjectIndex& index, int indent)
{
    FILE* file = std::tmpfile();
    index.print(file, indent);
    std::rewind(file);
    std::string text;
    char buffer[256];
    size_t n;
    // The buffer is not null-terminated, so exactly the number of bytes read is appended; a read
    // of 0 ends the loop.
    while ((n = std::fread(buffer, 1, sizeof(buffer), file)) > 0)
        text.append(buffer, n);
    std::fclose(file);
    return text;
}

// An object of a class registered under a given name and create function.
class TstNamed : public WZObject
{
public:
    // Registration runs in the constructor, so the object has its class id as soon as it exists.
    // The create function may be null, as for TstCloneNone.
    TstNamed(const char* name, WZCreateFn createFn) { register_objectname(name, createFn); }
};

int failing_create(WZObject*&, const WZObject*)
{
    return wzerror(WZErrC_Error, wzlocation(__FILE__, __LINE__), "%s", "no memory for it");
}

// Returns a warning rather than an error; cloning must treat this as a failure too.
int warning_create(WZObject*&, const WZObject*)
{
    return wzwarning(WZErrC_Error, wzlocation(__FILE__, __LINE__), "%s", "not now");
}

} // namespace

using RegistryTest = ObjTest;

TEST_F(RegistryTest, CloningFailsWhenTheClassCannotMakeACopy)
{
    struct Case
    {
        const char* name;
        WZCreateFn createFn;
        const char* message; // %d is the class id
    } cases[] = {
        {"TstCloneNone", nullptr, "Object %d has no cloner."},
        {"TstCloneThrows", failing_create, "Create function failed for %d"},
        {"TstCloneWarns", warning_create, "Create function failed for %d"},
        {"TstCloneEmpty", other_create, "Create function failed for %d"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The registration outlives this object: the read after the loop still finds TstCloneEmpty
        // by name.
        TstNamed object(c.name, c.createFn);
        ASSERT_GE(object.get_class_id(), 0);
        // Starts at a known address. When clone_class throws, the assignment inside the lambda
        // never happens, so the pointer must still be the same afterwards.
        WZObject* clone = &object;
        EXPECT_EQ(wz_sprintf(c.message, object.get_class_id()),
                  thrown_message([&] { return clone = object.clone_class(); }));
        EXPECT_EQ(&object, clone);
        // Pending errors would otherwise carry over into the next case, and the read after the
        // loop expects to start with none.
        get_wzerror()->clear_all();
    }

    // Reading a block of a class whose create function makes nothing
    // creates nothing and, with no error pending, fails as a null result:
    // a caller must not take the missing object for one read.
    std::istringstream in("{TstCloneEmpty\n!a!1\n}\n");
    WZObject* created = &s_dummy;
    // The returned number combines both parts: the severity times 100000, plus the error code.
    EXPECT_EQ(100000 * WZErrSeverityError + WZErrC_NullPointer, WZObject::read_class(in, created, 0));
    EXPECT_EQ(nullptr, created);
}

TEST_F(RegistryTest, NewNamesTakeTheNextIdAndKnownNamesKeepTheirFirstRegistration)
{
    // A separate index, independent of the classes registered above, so its ids start at 0.
    WZObjectIndex index;
    // Neither a valid id nor the -1 used for unregistered objects, so the check for 0 proves that
    // append wrote the value.
    int id = -5;
    index.append("Alpha", TstItem::create_wzobject, id);
    EXPECT_EQ(0, id);
    index.append("Beta", nullptr, id);
    EXPECT_EQ(1, id);
    // The known name yields its old id 0 and other_create is dropped: the entry keeps its first
    // create function and the size stays 2.
    index.append("Alpha", other_create, id);
    EXPECT_EQ(0, id);
    EXPECT_EQ(TstItem::create_wzobject, index.find_name("Alpha")->get_create_fn());
    EXPECT_EQ(2, index.size());
    EXPECT_EQ("Beta", index.find_id(1)->get_name());
    // The id -1 and an unknown name give null without throwing, while an id at or past the size,
    // here 2 with ids 0 and 1 in use, throws.
    EXPECT_EQ(nullptr, index.find_id(-1));
    EXPECT_EQ(nullptr, index.find_name("Gamma"));
    EXPECT_EQ("Element 2 out of bounds (2 items)", thrown_message([&] { return index.find_id(2); }));

    EXPECT_EQ("WZObjectIndex Object:\n"
              "    WZObjectIndexEntry Object:\n"
              "     ID   = 0\n"
              "     Name = Alpha\n"
              "    WZObjectIndexEntry Object:\n"
              "     ID   = 1\n"
              "     Name = Beta\n",
              print_to_string(index, 0));
}

TEST_F(RegistryTest, StoredClassesRegisterAtStartAndObjectsCarryTheirClassId)
{
    const int itemId = WZObject::get_id_from_name("TstItem");
    ASSERT_GE(itemId, 0);
    // The lookup by name answers -1 for an unknown class, whereas get_class_index_entry below
    // throws for one.
    EXPECT_EQ(-1, WZObject::get_id_from_name("NoSuchClass"));
    TstItem item;
    EXPECT_EQ(itemId, item.get_class_id());
    EXPECT_EQ("TstItem", item.get_class_name());
    WZObjectIndexEntry* entry = nullptr;
    EXPECT_EQ(WZErrC_ok, item.get_class_index_entry("TstOther", entry));
    EXPECT_EQ("TstOther", entry->get_name());
    EXPECT_EQ("Object Nope not in class index",
              thrown_message([&] { return item.get_class_index_entry("Nope", entry); }));
}

TEST_F(RegistryTest, AnUnregisteredObjectCanBeNeitherClonedNorWritten)
{
    WZObject root;
    EXPECT_EQ(-1, root.get_class_id());
    EXPECT_EQ("Object has invalid id -1", thrown_message([&] { return root.clone_class(); }));
    std::ostringstream out;
    EXPECT_EQ("Object has invalid id -1", thrown_message([&] { return root.write_class(out, 0); }));
    // The id is checked before anything is written, so the failure leaves no partial block in the
    // stream.
    EXPECT_EQ("", out.str());
}

TEST_F(RegistryTest, CloneKeepsClassMembersAndKeptEntries)
{
    // TstItem does not know the member Unknown, so reading keeps it as an extra entry instead of
    // dropping it.
    TstItem* item = read_text<TstItem>("{TstItem\n!N!7\n!Unknown!x\n}\n");
    ASSERT_NE(nullptr, item);
    // Changed after reading, so the clone has to take the current members, not just what the text
    // held.
    item->m_name = "copied";
    WZObject* clone = item->clone_class();
    ASSERT_NE(nullptr, clone);
    TstItem* typed = dynamic_cast<TstItem*>(clone);
    ASSERT_NE(nullptr, typed);
    EXPECT_EQ(*item, *typed);
    EXPECT_EQ(1, typed->get_nserentries());
    // The entry is duplicated, not shared: the addresses differ while the written text is the
    // same. Each object can therefore be deleted on its own.
    EXPECT_NE(item->get_serentry(0), typed->get_serentry(0));
    EXPECT_EQ(write_text(*item), write_text(*typed));
    delete clone;
    delete item;
}

TEST_F(RegistryTest, CreateFunctionRefusesASourceOfAnotherClass)
{
    TstOther other;
    WZObject* out = nullptr;
    EXPECT_EQ("Dynamic cast to TstItem failed.", thrown_message([&] { return TstItem::create_wzobject(out, &other); }));
    EXPECT_EQ(nullptr, out);
}

TEST_F(RegistryTest, EqualityAssignmentAndDump)
{
    TstItem a;
    TstItem b;
    // The qualified call compares the base part alone, whatever comparison TstItem itself has.
    EXPECT_TRUE(a.WZObject::operator==(b));
    TstOther other;
    EXPECT_FALSE(a.WZObject::operator==(other));

    // Assigning the base part of another class takes its class id.
    WZObject& base = a;
    // Going through the base reference selects the assignment of WZObject. The object stays a
    // TstItem in C++, but its class id becomes that of TstOther.
    base = other;
    EXPECT_EQ(other.get_class_id(), a.get_class_id());

    // Objects each holding their own connection data differ.
    TstItem c;
    TstItem d;
    // Even passing false gives the object connection data of its own, which is what makes two
    // otherwise equal items differ here.
    c.block_signals(false);
    d.block_signals(false);
    EXPECT_FALSE(c.WZObject::operator==(d));

    WZObject plain;
    std::ostringstream dump;
    plain.dump(dump, 0);
    EXPECT_NE(std::string::npos, dump.str().find("WZObject"));
    EXPECT_NE(std::string::npos, dump.str().find("Read Entries"));
    EXPECT_NE(std::string::npos, dump.str().find("Connections"));
    // Unlike dump, the stream operator writes nothing for a plain base object.
    std::ostringstream nothing;
    nothing << plain;
    EXPECT_EQ("", nothing.str());
}
