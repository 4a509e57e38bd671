// Look defaults scaled by the screen's physical density.
//   Density:  above 120 dots per inch the factor is the density over 120;
//             at or below it, and with no screen, 1.0.
//   Sizes:    stored unscaled, read scaled and truncated.
//   Instance: one, made on first use and owned by its slot.
#include "LibGui/qt/wzqmldefaults.h"
#include "LibGui/qt/wzscreenqt.h"
#include "tests/LibGui/guitestapp.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>

namespace {

// A fixed physical density for the life of the guard; 0 stands for no screen.
class ScreenDpi
{
public:
    // The density is set for the guard's scope and cleared by the destructor, so an assertion that
    // leaves a test early cannot pass its density on to the next one.
    explicit ScreenDpi(double dpi) { WZScreenQt::set_test_physical_dpi(dpi); }
    ~ScreenDpi() { WZScreenQt::clear_test_physical_dpi(); }
    // Not copyable: a copy going out of scope would clear the density while the first guard still
    // stands.
    ScreenDpi(const ScreenDpi&) = delete;
    ScreenDpi& operator=(const ScreenDpi&) = delete;
};

} // namespace

TEST(WZQmlDefaults, SizesAreScaledByTheScreensDensityAboveOneHundredAndTwentyDpi)
{
    guitest::app();
    // The stored sizes are 40, 10, 14 and 18. At 180 dpi the factor is 180 / 120 = 1.5, which
    // gives 60, 15, 21 and 27. The row at 120 dpi pins the edge, where the factor is still 1.0.
    const struct
    {
        const char* name;
        double dpi;
        double expectScaling;
        int expectToolbar, expectSmall, expectMedium, expectLarge;
    } cases[] = {
        {"96 dpi reads the stored sizes", 96, 1.0, 40, 10, 14, 18},
        {"120 dpi keeps the factor 1.0", 120, 1.0, 40, 10, 14, 18},
        {"180 dpi is a factor of 1.5", 180, 1.5, 60, 15, 21, 27},
        {"no screen keeps the factor 1.0", 0, 1.0, 40, 10, 14, 18},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The guard comes before the defaults because they read the density while they are
        // constructed.
        ScreenDpi dpi(c.dpi);
        const WZQmlDefaults defaults;
        EXPECT_EQ(defaults.get_scaling(), c.expectScaling);
        EXPECT_EQ(defaults.get_toolbarheight(), c.expectToolbar);
        EXPECT_EQ(defaults.get_fontsmall(), c.expectSmall);
        EXPECT_EQ(defaults.get_fontmedium(), c.expectMedium);
        EXPECT_EQ(defaults.get_fontlarge(), c.expectLarge);
    }
}

TEST(WZQmlDefaults, ASizeIsStoredAsGivenAndReadScaledAndTruncated)
{
    guitest::app();
    ScreenDpi dpi(180);
    WZQmlDefaults defaults;
    defaults.set_fontmedium(11);
    // 11 * 1.5 is 16.5, truncated to 16.
    EXPECT_EQ(defaults.get_fontmedium(), 16);
    defaults.set_scaling(1.0);
    // Reading 11 again at factor 1.0 shows that the setter kept the given number and not the
    // scaled 16.
    EXPECT_EQ(defaults.get_fontmedium(), 11) << "the stored size is the one given";
    defaults.set_scaling(1.5);
    defaults.set_toolbarheight(-3);
    // -3 * 1.5 is -4.5; truncation gives -4 where rounding down would give -5.
    EXPECT_EQ(defaults.get_toolbarheight(), -4) << "toward zero";
}

TEST(WZQmlDefaults, TheDensityIsReadOnceWhenTheDefaultsAreSet)
{
    guitest::app();
    ScreenDpi dpi(180);
    WZQmlDefaults defaults;
    // The density changes under an object that already exists. Its factor stays 1.5 until
    // set_defaults reads the density again and finds 96, which is below 120.
    WZScreenQt::set_test_physical_dpi(96);
    EXPECT_EQ(defaults.get_scaling(), 1.5);
    defaults.set_defaults();
    EXPECT_EQ(defaults.get_scaling(), 1.0);
}

TEST(WZQmlDefaults, ColoursAndCopiesKeepEveryMember)
{
    guitest::app();
    ScreenDpi dpi(96);
    WZQmlDefaults defaults;
    EXPECT_EQ(defaults.get_fontcolour(), "#000000");
    EXPECT_EQ(defaults.get_buttonfontcolour(), "#00AA00");
    EXPECT_EQ(defaults.get_toolbarcolour(), "#EEEEEE");
    EXPECT_FALSE(defaults.get_mobile());
    // The text is no valid colour name and holds a non-ASCII letter, so it comes back intact only
    // if the member keeps plain text.
    defaults.set_fontcolour(QString::fromUtf8("#112233 \u00e9"));
    defaults.set_scaling(2.0);
    const WZQmlDefaults copy(defaults);
    EXPECT_TRUE(copy == defaults);
    EXPECT_EQ(copy.get_fontcolour(), QString::fromUtf8("#112233 \u00e9"));
    // 18 * 2.0 = 36; a copy that took its factor from the 96 dpi screen would read 18.
    EXPECT_EQ(copy.get_fontlarge(), 36) << "the factor is copied too";
    WZQmlDefaults other;
    EXPECT_FALSE(other == defaults);
}

TEST(WZQmlDefaults, OneInstanceIsMadeOnFirstUseAndOwnedByItsSlot)
{
    guitest::app();
    // The slot owns the instance, so the test only compares pointers and deletes nothing.
    WZQmlDefaults* first = wzqmldefaults();
    EXPECT_EQ(wzqmldefaults(), first);
    EXPECT_TRUE(WZQmlDefaults::is_managed());
}

TEST(WZScreenQt, ThePhysicalDensityIsThePrimaryScreensUnlessATestSetsIt)
{
    guitest::app();
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(WZScreenQt::physical_dpi(), screen->physicalDotsPerInch());
    {
        // The inner scope ends the set density, so the check after it sees the real screen's value
        // again.
        ScreenDpi dpi(180);
        EXPECT_EQ(WZScreenQt::physical_dpi(), 180);
    }
    EXPECT_EQ(WZScreenQt::physical_dpi(), screen->physicalDotsPerInch());
}
