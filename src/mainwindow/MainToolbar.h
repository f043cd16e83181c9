#pragma once

#include <QIcon>
#include <QObject>
#include <QString>

class QAction;
class QToolBar;

// The buttons of the main window's toolbar, by key, and the items dropped on
// them. Buttons carry no captions; each action's object name is its key.
class MainToolbar : public QObject
{
    Q_OBJECT
public:
    // Clears bar and fills it with the buttons in order.
    explicit MainToolbar(QToolBar* bar);

    QToolBar* bar() const { return m_bar; }
    QAction* button(const QString& key) const;

    // The toolbar's picture set: the list's pictures where the list has them
    // (kinds and sharing), the toolbar's own otherwise.
    static QIcon Picture(int number);

    // x in the toolbar's coordinates. Items may be dropped from the left edge
    // of "Contact" to the right edge of "Share", or of "Call" while "Share"
    // is hidden.
    bool ItemDropAllowed(int x) const;
    // Key of the first button whose horizontal extent holds x; "" for none
    // or a separator.
    QString ButtonKeyAt(int x) const;

Q_SIGNALS:
    void buttonClicked(const QString& key);
    // An item from the list was dropped on the button with this key.
    void itemDropped(const QString& key);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Left and right edge (exclusive) of a shown button; false if hidden.
    bool extent(const QString& key, int* left, int* right) const;

    QToolBar* m_bar;
};
