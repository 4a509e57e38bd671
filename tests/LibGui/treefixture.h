// A shown window holding one list and tree widget, for the tree tests.
#pragma once

#include "LibGui/qt/wztreewidgetqt.h"
#include "tests/LibGui/guitestapp.h"

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QTest>

#include <string>

namespace treetest {

class TreeFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        guitest::app();
        m_window.setObjectName("ListWindow");
        m_window.resize(500, 400);
        m_tree = new WZTreeWidgetQt(&m_window);
        m_tree->setObjectName("exercises");
        m_tree->setGeometry(0, 0, 480, 380);
        m_window.show();
    }

    // Week rows with days below them: A(1) with A1(11), A2(12); B(2);
    // C(3) with C1(31); D(4). Pre-order: A A1 A2 B C C1 D.
    void fill_letters()
    {
        if (m_tree->columnCount() < 2)
            m_tree->setColumnCount(2);
        m_tree->start_refill();
        QTreeWidgetItem* a = m_tree->add(WZId(1, -1, -1), "A", "");
        m_tree->add(a, WZId(11, -1, -1), "A1", "");
        m_tree->add(a, WZId(12, -1, -1), "A2", "");
        m_tree->add(WZId(2, -1, -1), "B", "");
        QTreeWidgetItem* c = m_tree->add(WZId(3, -1, -1), "C", "");
        m_tree->add(c, WZId(31, -1, -1), "C1", "");
        m_tree->add(WZId(4, -1, -1), "D", "");
        m_tree->complete_refill();
        m_tree->expandAll();
    }

    QTreeWidgetItem* row(int id) { return m_tree->get_item(WZId(id, -1, -1)); }

    // A mouse press on the row's cell in the column, as the user makes it.
    void click(int id, int column, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTreeWidgetItem* item = row(id);
        ASSERT_NE(item, nullptr);
        m_tree->scrollToItem(item);
        const QRect rect = m_tree->visualItemRect(item);
        const int x = m_tree->header()->sectionViewportPosition(column) + m_tree->columnWidth(column) / 2;
        QTest::mouseClick(m_tree->viewport(), Qt::LeftButton, modifiers, QPoint(x, rect.center().y()));
    }

    // The ticked rows' first texts in pre-order, joined by " ".
    std::string ticked_rows()
    {
        std::string text;
        for (QTreeWidgetItem* item : m_tree->get_all_items()) {
            if (!m_tree->m_ticked.is_marked(m_tree->get_item_id(item)))
                continue;
            text += (text.empty() ? "" : " ") + item->text(0).toStdString();
        }
        return text;
    }

    QWidget m_window;
    WZTreeWidgetQt* m_tree = nullptr;
};

} // namespace treetest
