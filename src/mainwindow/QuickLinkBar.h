#pragma once

#include "mainwindow/ClickLabel.h"

#include <QDialog>
#include <QObject>
#include <QStringList>

#include <array>
#include <functional>

class QLineEdit;
class QPushButton;
class clsItems;

// A quick-link button: a coloured label that opens its item when clicked
// and takes an item dragged from the list.
class QuickLinkLabel : public ClickLabel
{
    Q_OBJECT
public:
    explicit QuickLinkLabel(const QString& text, QWidget* parent = nullptr);

Q_SIGNALS:
    void itemDropped();

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
};

// The ten quick links along the bottom of the main window: their captions,
// the items bound to them (each item's QuickLinkIndex) and the dialog that
// edits the captions. The labels are placed by the window's layout.
class QuickLinkBar : public QObject
{
    Q_OBJECT
public:
    static constexpr int kButtons = 10;
    static QStringList DefaultCaptions();

    QuickLinkBar(QWidget* labelParent, QObject* parent = nullptr);

    QuickLinkLabel* Label(int n) const { return m_labels[static_cast<size_t>(n - 1)]; }
    QStringList Captions() const;
    void SetCaptions(const QStringList& captions);

    // Position of the first item on button n, -1 when none.
    static int FindQuickLinkItem(const clsItems& items, int n);
    // Binds the item at index to button n: every other item there, in the
    // collection and in open item windows, is taken off it.
    static void AssignQuickLink(clsItems& items, int index, int n);

Q_SIGNALS:
    void linkClicked(int n);
    void itemDropped(int n);

private:
    std::array<QuickLinkLabel*, kButtons> m_labels {};
};

// The caption editor, "Quick Links": ten text boxes, Save, Cancel and Help.
class frmLinks : public QDialog
{
    Q_OBJECT
public:
    explicit frmLinks(const QStringList& captions, QWidget* parent = nullptr);

    QStringList Captions() const;

    std::array<QLineEdit*, QuickLinkBar::kButtons> Text {};
    QPushButton* Command1 = nullptr; // Save
    QPushButton* Command2 = nullptr; // Cancel
    QPushButton* Command3 = nullptr; // Help

Q_SIGNALS:
    void helpRequested();
};
