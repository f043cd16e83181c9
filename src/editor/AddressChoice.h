#pragma once

#include <QObject>

class QComboBox;

// Watches an editable address box and reports a choice only when the user
// makes one: Enter in the box, or an entry picked from its drop-down list.
// The box's own activation on focus loss, arrow keys or the wheel (which
// only move through the history) is not a choice.
class AddressChoice : public QObject
{
    Q_OBJECT
public:
    // Watches box for as long as it lives.
    static AddressChoice* attach(QComboBox* box);

Q_SIGNALS:
    void chosen();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit AddressChoice(QComboBox* box);
    void onActivated();

    QComboBox* m_box;
    bool m_fromList = false;
};
