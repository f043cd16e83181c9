#pragma once

#include "model/clsItem.h"

#include <QIcon>
#include <QPointer>
#include <QWidget>

#include <array>
#include <memory>

class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QTimer;
class frmMain;

// One alarm: a small topmost window of its own for an item whose alarm time
// came. While it is open it is the item's only holder; closing it puts the
// item back into the document's collection unless it was opened in an editor
// or deleted.
//
// The opener creates the window (which counts itself as an open item window),
// calls Init with the item's position, shows it and hands the item over with
// Hold once it has taken it out of the collection.
class frmAlarm : public QWidget
{
    Q_OBJECT
    // The quick-link button of the held item: a drop on that button while
    // the item is out of the collection takes it off, as for an editor.
    Q_PROPERTY(int quickLinkIndex READ QuickLinkIndex WRITE SetQuickLinkIndex)
public:
    explicit frmAlarm(frmMain* owner = nullptr);
    ~frmAlarm() override;

    // Binds the window to the item at position in the collection; call before
    // the item is removed.
    void Init(int position);
    // Takes ownership of the item bound by Init.
    void Hold(std::unique_ptr<clsItem> item);
    void SetOnTop();
    void SetAlarmMode();
    static QString SecondsToString(qint32 seconds);

    // Alarm windows open now; the rest of OpenItemWindows are editors.
    static int OpenCount();

    const clsItem* item() const { return m_item; }
    bool ReturnFlag() const { return m_return; }
    int QuickLinkIndex() const;
    void SetQuickLinkIndex(int n);
    bool WarnMode() const { return m_warnMode; }
    int FlashPhase() const { return m_phase; }

    QGroupBox* frmSubject;
    QLabel* lblSubject;
    // The countdown frame; a member may not carry its class's name (frmAlarm).
    QGroupBox* frmAlarmFrame;
    QLabel* lblAlarm;
    QPushButton* DoneButton;
    QPushButton* CancelButton;
    QPushButton* Edit;
    QPushButton* DeleteButton;
    QPushButton* cmdHelp;
    QPushButton* SnoozeButton;
    QComboBox* SnoozeList;
    QComboBox* WarningList;
    QTimer* Timer1;
    QTimer* Timer2;
    QTimer* Timer3;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void buildControls();
    void Timer1_Timer();
    void Timer2_Timer();
    void SnoozeButton_Click();
    void DoneButton_Click();
    void CancelButton_Click();
    void Edit_Click();
    void DeleteButton_Click();
    // Ends the window after a button's action, once the button's own signal
    // has returned: deleting a widget inside its signal corrupts the heap.
    void closeLater();
    void placeOnScreen();
    void release();
    void Unload();

    QPointer<frmMain> m_owner;
    clsItem* m_item = nullptr;
    std::unique_ptr<clsItem> m_held;
    bool m_return = true;
    bool m_byButton = false;
    bool m_unloaded = false;
    bool m_warnMode = false;
    bool m_countWritten = false;
    qint32 m_lastCount = 0;
    qint16 m_phase = 1;
    std::array<QIcon, 2> m_icons;
};
