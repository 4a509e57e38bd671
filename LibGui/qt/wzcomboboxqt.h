#pragma once

#include "LibObject/object/wzid.h"

#include <QComboBox>

#include <iosfwd>
#include <string>
#include <vector>

class WZIdString;

// A combo box whose items carry the WZId of their choice (Qt::UserRole, as
// a QLine): windows set and read the choice by id and hear of the user's
// choice through idSelected. Loading and set_current_id emit nothing.
class WZComboBoxQt : public QComboBox
{
    Q_OBJECT

public:
    explicit WZComboBoxQt(QWidget* parent = nullptr);
    ~WZComboBoxQt() override;
    // Connects again on every call.
    void set_defaults(bool withBase = true);
    virtual void dump(std::ostream& os, int indent) const;

    void add(const WZId& id, const std::string& text);
    // The entry whose id equals current in all three parts becomes current
    // (the last such); none: the first item.
    int load(const WZIdString& list, const WZId& current);
    // Item i gets the id i/-1/-1; the text equal to current becomes current.
    int load(const std::vector<std::string>& texts, const std::string& current);
    WZId get_current_id() const;
    // An id no item has changes nothing.
    void set_current_id(const WZId& id);
    std::string get_text() const;

signals:
    void idSelected(WZId id);

public slots:
    void item_selected(int index);

protected:
    void focusInEvent(QFocusEvent* event) override;
};

std::ostream& operator<<(std::ostream& os, const WZComboBoxQt& box);
