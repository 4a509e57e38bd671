// The base of the preferences pages: update_display loads the settings into
// the page, and only read_form stores them; opening and closing a page as a
// dialog never stores.
#include "LibGui/qt/wzsettingsformqt.h"
#include "LibGui/qt/wzwidgetmgrqt.h"
#include "tests/LibGui/guitestapp.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>

#include <sstream>
#include <string>

namespace {

// A page of one field over a setting held by the test.
class NamePage : public WZSettingsFormQt
{
public:
    NamePage(QWidget* parent, std::string& setting)
        : WZSettingsFormQt(parent)
        , m_setting(setting)
    {
        auto* layout = new QVBoxLayout(this);
        field = new QLineEdit(this);
        layout->addWidget(field);
    }
    int update_display() override
    {
        field->setText(QString::fromStdString(m_setting));
        return WZErrC_ok;
    }
    int read_form() const override
    {
        m_setting = field->text().toStdString();
        return WZErrC_ok;
    }
    QWidget* parent_widget() const { return m_parent; }
    QLineEdit* field;

private:
    std::string& m_setting;
};

} // namespace

TEST(WZSettingsFormQt, TheBaseLoadsAndStoresNothing)
{
    guitest::app();
    QWidget owner;
    WZSettingsFormQt page(&owner);
    EXPECT_EQ(page.update_display(), WZErrC_ok);
    EXPECT_EQ(page.read_form(), WZErrC_ok);
    std::ostringstream dump;
    page.dump(dump, 0);
    EXPECT_NE(dump.str().find("WZSettingsFormQt"), std::string::npos);
    EXPECT_EQ(dump.str().find("Base Class"), std::string::npos);
}

TEST(WZSettingsFormQt, OpeningFillsThePageAndOnlyReadFormStores)
{
    guitest::app();
    QWidget owner;
    std::string setting = "Ada";
    auto* page = new NamePage(&owner, setting);
    EXPECT_EQ(page->parent_widget(), &owner);
    QTimer::singleShot(0, page, [page, &setting] {
        EXPECT_EQ(page->field->text(), "Ada");
        page->field->setText("Grace");
        EXPECT_EQ(setting, "Ada");
        EXPECT_EQ(page->close_dialog(), WZErrC_ok); // reads the display, not the form
    });
    WZWidgetMgrQt::exec_dialog(*page);
    EXPECT_EQ(setting, "Ada");

    NamePage again(&owner, setting);
    again.update_display();
    again.field->setText("Grace");
    EXPECT_EQ(again.read_form(), WZErrC_ok);
    EXPECT_EQ(setting, "Grace");
    again.field->setText("Edith");
    again.update_display(); // a refresh puts the stored value back
    EXPECT_EQ(again.field->text(), "Grace");
}
