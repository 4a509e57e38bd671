#include "LibGui/qt/wzselectboxqt.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibGui/qt/wzbuttonboxqt.h"
#include "LibGui/qt/wzlineeditqt.h"
#include "LibGui/qt/wztreewidgetqt.h"

#include <QLabel>
#include <QVBoxLayout>

WZSelectBoxQt::WZSelectBoxQt(const std::string& title, const std::string& label,
                             const std::vector<std::string>& choices, bool freeText, QWidget* parent)
    : WZDialogQt(parent)
    , m_choices(choices)
    , m_freeText(freeText)
    , m_answered(false)
{
    if (objectName().isEmpty())
        setObjectName("WZSelectBoxQt");
    resize(345, 420);
    setWindowTitle("Dialog");
    verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName("verticalLayout");
    verticalLayout->setSpacing(0);
    verticalLayout->setContentsMargins(0, 0, 0, 0);
    mButtonBox = raised_panel(new WZButtonBoxQt(this), "mButtonBox");
    verticalLayout->addWidget(mButtonBox);
    titleLabel = new QLabel("TextLabel", this);
    titleLabel->setObjectName("titleLabel");
    titleLabel->setMargin(5);
    verticalLayout->addWidget(titleLabel);
    selectList = new WZTreeWidgetQt(this);
    selectList->setObjectName("selectList");
    selectList->setColumnCount(1);
    selectList->setHeaderLabels({"1"});
    selectList->setHeaderHidden(true);
    verticalLayout->addWidget(selectList);
    valueField = new WZLineEditQt(this);
    valueField->setObjectName("valueField");
    verticalLayout->addWidget(valueField);
    buttonBox = raised_panel(new WZButtonBoxQt(this), "buttonBox");
    verticalLayout->addWidget(buttonBox);
    QMetaObject::connectSlotsByName(this);
    set_defaults(false);

    setWindowTitle(QString::fromStdString(title));
    if (label.empty())
        titleLabel->hide();
    else
        titleLabel->setText(QString::fromStdString(label));
    valueField->setVisible(m_freeText);
}

WZSelectBoxQt::~WZSelectBoxQt() = default;

void WZSelectBoxQt::set_defaults(bool withBase)
{
    if (withBase)
        WZDialogQt::set_defaults(true);
    buttonBox->set_link(mButtonBox);
    if (m_freeText) {
        buttonBox->add_okcancel("1ok_pressed()", "1cancel_pressed()", this);
        connect(this, &WZDialogQt::accept_dialog, this, &WZSelectBoxQt::ok_pressed, Qt::UniqueConnection);
        connect(this, &WZDialogQt::reject_dialog, this, &WZSelectBoxQt::cancel_pressed, Qt::UniqueConnection);
    } else {
        buttonBox->add_close(this, &WZSelectBoxQt::close_pressed, "Close this dialog.", /*spacer=*/true);
        // The window's close control acts as Close: a caller waiting for
        // the answer (a process prompt, the template choice) gets "".
        connect(this, &WZDialogQt::reject_dialog, this, &WZSelectBoxQt::close_pressed, Qt::UniqueConnection);
    }
    connect(selectList, &WZTreeWidgetQt::idSelected, this, &WZSelectBoxQt::list_selected, Qt::UniqueConnection);
}

void WZSelectBoxQt::dump(std::ostream& os, int indent) const
{
    WZDump d("WZSelectBoxQt", os, indent);
    d.write_heading("Base Class");
    WZDialogQt::dump(os, indent + 1);
}

int WZSelectBoxQt::update_display()
{
    selectList->clear();
    for (size_t i = 0; i < m_choices.size(); ++i)
        selectList->add(WZId(static_cast<int>(i), -1, -1), /*selected=*/false, m_choices[i]);
    return WZErrC_ok;
}

void WZSelectBoxQt::list_selected()
{
    const int index = selectList->m_selected.first_id();
    if (index < 0 || index >= static_cast<int>(m_choices.size())) {
        close_pressed();
        return;
    }
    if (m_freeText) {
        valueField->set_text(m_choices[index], /*block_signals=*/false);
        return;
    }
    answer(m_choices[index], WZErrC_ok);
}

void WZSelectBoxQt::close_pressed()
{
    cancel_pressed();
}

void WZSelectBoxQt::ok_pressed()
{
    // The base's read_display only reads back; nothing here can fail.
    read_display(true);
    answer(valueField->get_text(), WZErrC_ok);
}

void WZSelectBoxQt::cancel_pressed()
{
    answer("", WZErrC_okCancel);
}

void WZSelectBoxQt::answer(const std::string& result, int code)
{
    if (m_answered)
        return;
    m_answered = true;
    emit selected(result);
    dialog_done(code, false);
}
