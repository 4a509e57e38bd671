// Adaptors over the date types store their stored forms and read them back.
#include "tests/LibObject/objtestclasses.h"

#include "LibCore/error/wzpasson.h"
#include "LibDate/date/wzdate.h"
#include "LibDate/date/wzdateslot.h"
#include "LibDate/date/wzduration.h"

namespace {

// A stored class with date members, one of them defaulting to the blank date.
class TstDated : public WZObject
{
public:
    // The base part is already constructed when this body runs, so false limits the reset to this
    // class's own members.
    TstDated() { set_defaults(false); }
    TstDated(const TstDated& other) = default;
    void set_defaults(bool base)
    {
        if (base)
            WZObject::set_defaults(true);
        // This has to stay the same value as the default given in serialise, or a fresh object
        // would start writing a CT line.
        m_created = WZDate::C_Blank;
        m_when = WZDate();
        m_length = WZDuration(0);
        m_slot = WZDateSlot();
        m_gaps.clear();
        register_wzobject();
    }
    void register_wzobject() override { register_objectname("TstDated", create_wzobject); }
    static int create_wzobject(WZObject*& out, const WZObject*)
    {
        // Nothing here keeps the new object: whoever receives the pointer owns it, and the tests
        // put it in a unique_ptr.
        out = new TstDated();
        return WZErrC_ok;
    }
    int serialise(std::istream* in, std::ostream* out, const std::string& prefix, int flags) override
    {
        // One sequence of calls serves reading and writing, so tags and their order cannot drift
        // apart between the two. Changing a tag makes text stored earlier unreadable for that
        // member.
        WZSrlValue<WZDate> created(m_created);
        created.set_default(WZDate::C_Blank);
        WZ_RETURN_ON_WARN(serialise_value(in, out, prefix, "CT", created));
        WZ_RETURN_ON_WARN(serialise_value(in, out, prefix, "W", WZSrlValue<WZDate>(m_when)));
        WZ_RETURN_ON_WARN(serialise_value(in, out, prefix, "D", WZSrlValue<WZDuration>(m_length)));
        WZ_RETURN_ON_WARN(serialise_value(in, out, prefix, "Slot", WZSrlValue<WZDateSlot>(m_slot)));
        WZ_RETURN_ON_WARN(serialise_value(in, out, prefix, "G", WZSrlValueVector<WZDuration>(m_gaps)));
        // The base fields come last and under their own prefix, not the one passed in.
        return WZObject::serialise(in, out, "WZObject", flags);
    }
    WZDate m_created;
    WZDate m_when;
    WZDuration m_length;
    WZDateSlot m_slot;
    std::vector<WZDuration> m_gaps;
};

// A namespace-scope object is set up before the tests run, so the class name can already be
// resolved when the first text is read.
WZObjectPreReg s_regDated("TstDated", TstDated::create_wzobject);

} // namespace

using SrlDatesTest = ObjTest;

TEST_F(SrlDatesTest, DateMembersRoundTripInTheirStoredForms)
{
    TstDated dated;
    std::string blankText = write_text(dated);
    EXPECT_EQ(std::string::npos, blankText.find("!CT!")); // at its blank default

    dated.m_created = WZDate(2026, 11, 12, 13, 45, 30, 250000, 0);
    // Only the first field is set, so a partly filled date has to survive as well as a full one.
    dated.m_when = WZDate(1999, 0, 0, 0, 0, 0, 0, 0);
    dated.m_length = WZDuration(2, 3600, 5);
    // The slot copies its ends from the two dates above, so they must be assigned first.
    dated.m_slot = WZDateSlot(dated.m_when, dated.m_created, true);
    // The zero duration must still count as an element, which the size check after reading shows.
    dated.m_gaps = {WZDuration(60), WZDuration(0)};
    const std::string text = write_text(dated);

    // The expected text comes from streaming the date itself, which ties the stored form to the
    // stream operator without spelling it out.
    std::ostringstream created;
    created << dated.m_created;
    EXPECT_NE(std::string::npos, text.find("!CT!" + created.str() + "\n"));

    std::unique_ptr<TstDated> back(read_text<TstDated>(text));
    ASSERT_NE(nullptr, back);
    EXPECT_EQ(0, back->get_nserentries());
    EXPECT_TRUE(dated.m_created == back->m_created);
    EXPECT_TRUE(dated.m_when == back->m_when);
    EXPECT_TRUE(dated.m_length == back->m_length);
    EXPECT_TRUE(dated.m_slot == back->m_slot);
    ASSERT_EQ(2u, back->m_gaps.size());
    EXPECT_TRUE(back->m_gaps[0] == WZDuration(60));
    // Comparing the whole text also covers what has no check of its own above, such as the second
    // gap.
    EXPECT_EQ(text, write_text(*back));

    // A missing line resets the member with a default to the blank date.
    std::unique_ptr<TstDated> reset(read_text<TstDated>(blankText));
    ASSERT_NE(nullptr, reset);
    EXPECT_TRUE(reset->m_created == WZDate::C_Blank);
}
