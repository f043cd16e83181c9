/*
 * A topmost alarm window for one item, opened by the main window. The constructor builds the
 * controls, counts the window as open, rings and raises it. Init points m_item at the item by its
 * list position, and Hold then takes ownership once the caller has removed the item from the list.
 * Three timers update the countdown label, flash the icon and subject, and repeat the ring. Each
 * button changes the item, then closeLater blocks further clicks and queues the close. Unload runs
 * once, from closeEvent or the destructor, and gives the held item back to App().Items unless Open
 * or Delete took it.
 */
#include "alarms/frmAlarm.h"

#include "alarms/AlarmSound.h"
#include "app/FormRegistry.h"
#include "app/core/AppState.h"
#include "app/core/Clock.h"
#include "app/core/modDates.h"
#include "mainwindow/frmMain.h"
#include "model/modRecurrence.h"
#include "model/clsItems.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTextLayout>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {
// Windows constructed minus windows unloaded; placeOnScreen uses it to offset each new window, and
// OpenCount reports it.
int g_openAlarms = 0;
constexpr int kSubjectLines = 3;

// Snooze choices in minutes, stored as each list entry's data and read back in SnoozeButton_Click.
constexpr int kSnoozeMinutes[] = { 5, 10, 15, 30, 60 };
// Each Warn Me caption is paired with the minutes before the start at which the next alarm falls;
// 0 alarms at the start itself.
const std::pair<const char*, int> kWarnMeChoices[] = { { "When Due", 0 }, { "5 minutes before", 5 },
    { "10 minutes before", 10 }, { "15 minutes before", 15 }, { "30 minutes before", 30 } };

// Pads to at least two digits: 7 gives "07", while 125 stays "125".
QString twoDigits(qint64 n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

// The subject in at most maxLines lines of width; a subject that goes on
// further ends in an ellipsis. Long words break anywhere, so nothing is cut
// at the label's edge.
QString fitSubject(const QString& subject, const QFont& font, int width, int maxLines, bool* elided)
{
    // Collapsing whitespace and newlines first keeps line breaks inside the subject from using up
    // the three lines.
    const QString text = subject.simplified();
    const QFontMetrics metrics(font);
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    *elided = false;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        // On the last allowed line (index 2 when maxLines is 3), all the remaining text is elided
        // into one line instead of wrapping further; elided is set only when characters were
        // actually dropped.
        if (lines.size() == maxLines - 1) {
            const QString rest = text.mid(line.textStart());
            const QString last = metrics.elidedText(rest, Qt::ElideRight, width);
            *elided = last != rest;
            lines << last;
            break;
        }
        // Trimming drops the space at which the line broke.
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines.join(QLatin1Char('\n'));
}

QString endTimeSuffix(const clsItem& item)
{
    // Items without a positive duration show no end time.
    if (item.xDuration <= 0)
        return {};
    return QStringLiteral(" - ") + FormatMediumTime(AddSecondsToDate(item.DateStart, 60LL * item.xDuration));
}
}

// A top-level window with only a title bar, system menu and close button, so it has no minimise or
// maximise.
frmAlarm::frmAlarm(frmMain* owner)
    : QWidget(nullptr,
          Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
              | Qt::WindowCloseButtonHint)
    , m_owner(owner)
{
    setObjectName(QStringLiteral("frmAlarm"));
    // Closing deletes the window, which reaches the destructor and Unload a second time; Unload's
    // guard makes that second call do nothing.
    setAttribute(Qt::WA_DeleteOnClose);
    // The alarm must not take the keys the user is typing elsewhere: a stray
    // Space or Enter could otherwise complete or delete the item.
    setAttribute(Qt::WA_ShowWithoutActivating);
    // The tip with the whole subject shows without a click on the window first.
    setAttribute(Qt::WA_AlwaysShowToolTips);
    FormRegistry::Register(this);
    m_icons = { QIcon(QStringLiteral(":/icons/alarm/alarm1.svg")), QIcon(QStringLiteral(":/icons/alarm/alarm2.svg")) };
    buildControls();

    // Load.
    m_return = true;
    // Phase 1 means the next flash paints the subject red and shows the first icon.
    m_phase = 1;
    setWindowIcon(m_icons[0]);
    // Both counters are decremented in Unload, which runs once.
    ++App().OpenItemWindows;
    ++g_openAlarms;
    if (m_owner)
        m_owner->UpdateMenus();
    SetOnTop();
    // Rings once on opening; Timer3 repeats the sound every 30 seconds after Init.
    AlarmSound::Ring();
}

frmAlarm::~frmAlarm()
{
    Unload();
}

int frmAlarm::OpenCount()
{
    return g_openAlarms;
}

void frmAlarm::buildControls()
{
    // Both labels are about 46 average characters wide.
    const int textWidth = fontMetrics().averageCharWidth() * 46;

    frmSubject = new QGroupBox(QStringLiteral("Alarm"), this);
    frmSubject->setObjectName(QStringLiteral("frmSubject"));
    lblSubject = new QLabel(frmSubject);
    lblSubject->setObjectName(QStringLiteral("lblSubject"));
    // Plain text keeps markup-like characters in a subject from being rendered.
    lblSubject->setTextFormat(Qt::PlainText);
    // Init breaks the subject into lines itself.
    lblSubject->setWordWrap(false);
    lblSubject->setFixedWidth(textWidth);
    QFont bold = lblSubject->font();
    bold.setBold(true);
    lblSubject->setFont(bold);
    (new QVBoxLayout(frmSubject))->addWidget(lblSubject);

    frmAlarmFrame = new QGroupBox(this);
    frmAlarmFrame->setObjectName(QStringLiteral("frmAlarmFrame"));
    lblAlarm = new QLabel(frmAlarmFrame);
    lblAlarm->setObjectName(QStringLiteral("lblAlarm"));
    lblAlarm->setTextFormat(Qt::PlainText);
    lblAlarm->setWordWrap(true);
    lblAlarm->setFixedWidth(textWidth);
    // Leaves room for two lines, because the countdown followed by an end time can wrap once.
    lblAlarm->setFixedHeight(fontMetrics().lineSpacing() * 2 + 2);
    (new QVBoxLayout(frmAlarmFrame))->addWidget(lblAlarm);

    auto button = [this](const char* name, const char* caption, const char* tip) {
        auto* b = new QPushButton(QLatin1String(caption), this);
        b->setObjectName(QLatin1String(name));
        if (tip)
            b->setToolTip(QLatin1String(tip));
        // No button becomes default by taking focus; keyPressEvent alone sends Enter to Snooze.
        b->setAutoDefault(false);
        return b;
    };
    DoneButton = button("DoneButton", "Done", nullptr);
    CancelButton = button("CancelButton", "Turn Off", "Cancel this alarm");
    Edit = button("Edit", "Open", "Open this item");
    DeleteButton = button("DeleteButton", "Delete", "Delete this item");
    cmdHelp = button("cmdHelp", "Help", nullptr);
    SnoozeButton = button("SnoozeButton", "Snooze", "Snooze the alarm until later");
    SnoozeButton->setDefault(true);

    SnoozeList = new QComboBox(this);
    SnoozeList->setObjectName(QStringLiteral("SnoozeList"));
    for (int minutes : kSnoozeMinutes)
        SnoozeList->addItem(QStringLiteral("for %1 minutes").arg(minutes), minutes);
    // Snooze starts at the first choice, 5 minutes.
    SnoozeList->setCurrentIndex(0);
    WarningList = new QComboBox(this);
    WarningList->setObjectName(QStringLiteral("WarningList"));
    for (const auto& [caption, minutes] : kWarnMeChoices)
        WarningList->addItem(QLatin1String(caption), minutes);
    WarningList->setCurrentIndex(0);
    // Hidden at first, so only SnoozeList shows until SetAlarmMode switches to warning mode.
    WarningList->hide();

    auto* grid = new QGridLayout(this);
    grid->addWidget(frmSubject, 0, 0, 2, 2);
    grid->addWidget(frmAlarmFrame, 2, 0, 2, 2);
    grid->addWidget(SnoozeButton, 5, 0);
    // The two lists share one place; only one is shown at a time.
    grid->addWidget(SnoozeList, 5, 1);
    grid->addWidget(WarningList, 5, 1);
    grid->addWidget(DoneButton, 0, 2);
    grid->addWidget(CancelButton, 1, 2);
    grid->addWidget(Edit, 2, 2);
    grid->addWidget(DeleteButton, 3, 2);
    grid->addWidget(cmdHelp, 5, 2);
    // The empty row 4 separates the labels from the Snooze and Help row at the bottom.
    grid->setRowStretch(4, 1);
    grid->setColumnStretch(1, 1);
    // The window keeps its size hint and cannot be resized.
    grid->setSizeConstraint(QLayout::SetFixedSize);

    // The lists come first: a window that gets the keyboard gives it to them.
    QWidget::setTabOrder(SnoozeList, WarningList);
    QWidget::setTabOrder(WarningList, SnoozeButton);
    QWidget::setTabOrder(SnoozeButton, DoneButton);
    QWidget::setTabOrder(DoneButton, CancelButton);
    QWidget::setTabOrder(CancelButton, Edit);
    QWidget::setTabOrder(Edit, DeleteButton);
    QWidget::setTabOrder(DeleteButton, cmdHelp);

    connect(SnoozeButton, &QPushButton::clicked, this, &frmAlarm::SnoozeButton_Click);
    connect(DoneButton, &QPushButton::clicked, this, &frmAlarm::DoneButton_Click);
    connect(CancelButton, &QPushButton::clicked, this, &frmAlarm::CancelButton_Click);
    connect(Edit, &QPushButton::clicked, this, &frmAlarm::Edit_Click);
    connect(DeleteButton, &QPushButton::clicked, this, &frmAlarm::DeleteButton_Click);
    connect(cmdHelp, &QPushButton::clicked, this, [this] {
        if (m_owner)
            m_owner->DoHelp(QStringLiteral("alarms.htm"));
    });

    // Timer1 refreshes the countdown every second, Timer2 flashes every half second, and Timer3
    // rings every 30 seconds; Init starts all three.
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &frmAlarm::Timer1_Timer);
    Timer2 = new QTimer(this);
    Timer2->setObjectName(QStringLiteral("Timer2"));
    Timer2->setInterval(500);
    connect(Timer2, &QTimer::timeout, this, &frmAlarm::Timer2_Timer);
    Timer3 = new QTimer(this);
    Timer3->setObjectName(QStringLiteral("Timer3"));
    Timer3->setInterval(30000);
    connect(Timer3, &QTimer::timeout, this, [] { AlarmSound::Ring(); });
}

void frmAlarm::Init(int position)
{
    clsItems* items = App().Items.get();
    // Here m_item points into the live list; Hold later makes this window the owner once the
    // caller removes the item.
    m_item = items ? items->Item(position) : nullptr;
    setWindowTitle(QStringLiteral("Alarm"));
    // An invalid position leaves a titled but empty window with no timers running.
    if (!m_item)
        return;
    bool elided = false;
    lblSubject->setText(fitSubject(
        m_item->subject, lblSubject->font(), lblSubject->contentsRect().width(), kSubjectLines, &elided));
    lblSubject->setToolTip(elided ? m_item->subject : QString());
    // At least one line tall, so an empty subject still keeps its row.
    lblSubject->setFixedHeight(std::max(lblSubject->sizeHint().height(), lblSubject->fontMetrics().lineSpacing()));
    // From here on the item alarms again at its due time unless the user
    // chooses otherwise.
    m_item->NextAlarm = m_item->DateStart;
    // The caption follows what Done will do: a rule that cannot move the
    // date completes the item like a one-off.
    if (IsRepeatingRule(m_item->RepeatType))
        DoneButton->setText(QStringLiteral("Repeat"));
    // The three updates run once immediately, so the window opens filled in before the timers take
    // over.
    SetAlarmMode();
    Timer1_Timer();
    Timer2_Timer();
    // Placed after the labels are filled, because adjustSize in placeOnScreen measures the final
    // text.
    placeOnScreen();
    Timer1->start();
    Timer2->start();
    Timer3->start();
}

void frmAlarm::Hold(std::unique_ptr<clsItem> item)
{
    // A null item leaves ownership with the caller and keeps m_item as Init set it.
    if (!item)
        return;
    m_held = std::move(item);
    m_item = m_held.get();
    // Listed in HeldItems while it is outside the collection; release takes it off the list again.
    App().HeldItems.push_back(m_item);
}

int frmAlarm::QuickLinkIndex() const
{
    // Returns 0 when this window holds no item.
    return m_held ? m_held->QuickLinkIndex : 0;
}

void frmAlarm::SetQuickLinkIndex(int n)
{
    if (m_held)
        m_held->QuickLinkIndex = static_cast<qint16>(n);
}

void frmAlarm::release()
{
    auto& held = App().HeldItems;
    // Erase-remove of every entry equal to m_item; nothing changes if the item was never listed.
    held.erase(std::remove(held.begin(), held.end(), m_item), held.end());
}

void frmAlarm::SetOnTop()
{
    // Already on top: changing the flags again would needlessly rebuild the native window.
    if (windowFlags() & Qt::WindowStaysOnTopHint)
        return;
    const bool shown = isVisible();
    const QSize keep = size();
    // Changing a window flag hides a shown widget, so the size is kept and the window is shown
    // again.
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    resize(keep);
    if (shown)
        show();
}

void frmAlarm::placeOnScreen()
{
    // Falls back to the primary screen before the window has a screen; with no screen at all it
    // stays where it is.
    QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!s)
        return;
    adjustSize();
    const QRect area = s->availableGeometry();
    // Several alarms stand a little apart, so that each one shows.
    const int step = fontMetrics().lineSpacing() * 2 * ((g_openAlarms - 1) % 8);
    // Centred on the available area, then shifted down and right: the first alarm gets no offset,
    // the second two line heights, and the ninth starts over at the centre.
    move(area.center() - QPoint(width() / 2, height() / 2) + QPoint(step, step));
}

QString frmAlarm::SecondsToString(qint32 seconds)
{
    // The sign is dropped because callers add "ago" or "in" themselves; widening to 64 bits keeps
    // negating the minimum qint32 from overflowing.
    const qint64 s = seconds < 0 ? -qint64(seconds) : qint64(seconds);
    // For example, 3725 seconds gives h 1, m 2, c 5 and "01:02:05 hours", and 125 gives "02:05
    // minutes".
    const qint64 h = s / 3600;
    const qint64 m = (s - 3600 * h) / 60;
    const qint64 c = s - 3600 * h - 60 * m;
    if (h > 0)
        return twoDigits(h) + QLatin1Char(':') + twoDigits(m) + QLatin1Char(':') + twoDigits(c)
            + QStringLiteral(" hours");
    if (m > 0)
        return twoDigits(m) + QLatin1Char(':') + twoDigits(c) + QStringLiteral(" minutes");
    return twoDigits(c) + QStringLiteral(" seconds");
}

void frmAlarm::Timer1_Timer()
{
    if (!m_item)
        return;
    const clsItem& item = *m_item;
    const QDateTime now = Clock::now();
    const QString due = FormatMediumTime(item.DateStart);
    // On the same calendar day the label counts seconds; on any other day it shows the long date.
    if (DoubleToDate(item.DateStart) == now.date()) {
        // Positive while the start is ahead: due at 14:30:00 and read at 14:25:10 gives 290, shown
        // as "04:50 minutes".
        const qint32 d = DoubleSecondsOfDay(item.DateStart) - now.time().msecsSinceStartOfDay() / 1000;
        // The first write happens whatever the count: an alarm opened on the
        // very second it falls due would otherwise keep an empty label.
        if (m_countWritten && d == m_lastCount)
            return;
        // From the due second on, the count shows time elapsed.
        if (d <= 0) {
            frmAlarmFrame->setTitle(QStringLiteral("Was due..."));
            lblAlarm->setText(SecondsToString(-d) + QStringLiteral(" ago, at ") + due + endTimeSuffix(item));
        } else {
            frmAlarmFrame->setTitle(QStringLiteral("Is due in..."));
            lblAlarm->setText(SecondsToString(d) + QStringLiteral(", at ") + due + endTimeSuffix(item));
        }
        m_lastCount = d;
        m_countWritten = true;
        return;
    }
    // Across days, the start is compared with the start of today, so an item dated yesterday
    // counts as past.
    frmAlarmFrame->setTitle(Clock::todayDouble() > item.DateStart ? QStringLiteral("Was due...")
                                                                  : QStringLiteral("Is due in..."));
    lblAlarm->setText(FormatLongDate(item.DateStart) + QStringLiteral(", at ") + due + endTimeSuffix(item));
}

void frmAlarm::Timer2_Timer()
{
    if (!m_item)
        return;
    // Flashing begins only once the item is due; before that the subject and icon stay as they
    // are.
    if (CompareDateTimes(Clock::nowDouble(), m_item->DateStart) >= 0) {
        QPalette p = lblSubject->palette();
        p.setColor(QPalette::WindowText, m_phase == 1 ? QColor(Qt::red) : QColor(Qt::black));
        lblSubject->setPalette(p);
        setWindowIcon(m_icons[m_phase == 1 ? 0 : 1]);
        // Phases alternate with each Timer2 tick, which makes one red and black cycle per second.
        m_phase = m_phase == 1 ? 2 : 1;
    }
    // Puts the title back if anything else changed it.
    if (windowTitle() != QLatin1String("Alarm"))
        setWindowTitle(QStringLiteral("Alarm"));
    // Checked every half second, so the window switches from warning mode to snooze mode as the
    // start passes.
    SetAlarmMode();
}

void frmAlarm::SetAlarmMode()
{
    if (!m_item)
        return;
    // Before the start the choices are warnings ahead of it; from the start on they are snooze
    // times.
    const bool warn = CompareDateTimes(Clock::nowDouble(), m_item->DateStart) < 0;
    // Returns early when the mode is unchanged and a list is already visible, so focus is not
    // pulled back on every tick.
    if (warn == m_warnMode && (SnoozeList->isVisibleTo(this) || WarningList->isVisibleTo(this)))
        return;
    m_warnMode = warn;
    WarningList->setVisible(warn);
    SnoozeList->setVisible(!warn);
    if (warn) {
        SnoozeButton->setText(QStringLiteral("Warn Me"));
        SnoozeButton->setToolTip(QStringLiteral("Warn me again before time due"));
    } else {
        SnoozeButton->setText(QStringLiteral("Snooze"));
        SnoozeButton->setToolTip(QStringLiteral("Snooze the alarm until later"));
    }
    // Keys typed into the window go to the list first, never to a button
    // that completes or deletes the item.
    (warn ? WarningList : SnoozeList)->setFocus();
}

void frmAlarm::SnoozeButton_Click()
{
    // m_byButton makes the buttons act once: after closeLater has run, further clicks are ignored.
    if (m_byButton || !m_item)
        return;
    if (m_warnMode) {
        // Warn Me sets the next alarm the chosen minutes before the start, so 15 for a 10:00 start
        // alarms at 09:45.
        const QVariant lead = WarningList->currentData();
        if (lead.isValid())
            m_item->NextAlarm = AddSecondsToDate(m_item->DateStart, -60LL * lead.toInt());
    } else {
        // Snooze counts from now, not from the start: 10 minutes chosen at 10:03 alarms at 10:13.
        const QVariant minutes = SnoozeList->currentData();
        if (minutes.isValid())
            m_item->NextAlarm = AddSecondsToDate(Clock::nowDouble(), 60LL * minutes.toInt());
    }
    // m_return stays true, so Unload puts the item back in the list with its new NextAlarm.
    closeLater();
}

void frmAlarm::DoneButton_Click()
{
    if (m_byButton || !m_item)
        return;
    // An item that RepeatRecord leaves not done is then passed through RepeatAfter with the
    // current time and gets its next alarm set.
    m_item->RepeatRecord();
    // A repeating item keeps its advance warning at its next date. An item
    // handled late may have reached a time today that is already past; it
    // would alarm again at once.
    if (m_item->Done != 1) {
        RepeatAfter(*m_item, Clock::nowDouble());
        m_item->SetNextAlarm();
    }
    closeLater();
}

void frmAlarm::CancelButton_Click()
{
    if (m_byButton || !m_item)
        return;
    // The item goes back to the list with its reminder set to "No Warning".
    m_item->xReminder = QStringLiteral("No Warning");
    closeLater();
}

void frmAlarm::Edit_Click()
{
    // Open needs both an owned item and an owner to hand it to.
    if (m_byButton || !m_held || !m_owner)
        return;
    // Order matters: closeLater blocks the other buttons, m_return false keeps Unload from adding
    // the item back, and release drops it from HeldItems before ownership passes to the editor.
    closeLater();
    m_return = false;
    release();
    std::unique_ptr<clsItem> item = std::move(m_held);
    m_item = nullptr;
    m_owner->EditRecord(std::move(item), QString());
}

void frmAlarm::DeleteButton_Click()
{
    if (m_byButton || !m_item)
        return;
    // Same order as Open, except that the item goes to the owner's deleted list instead of the
    // editor.
    closeLater();
    m_return = false;
    release();
    // A misclick on a window that pops up over everything must not cost the
    // item: Undo puts it back like a delete from the list.
    std::unique_ptr<clsItem> item = std::move(m_held);
    m_item = nullptr;
    // Without an owner, the item is destroyed when this local goes out of scope.
    if (m_owner && item)
        m_owner->RememberDeleted(std::move(item));
}

void frmAlarm::closeLater()
{
    // Marks the close as coming from a button, so closeEvent keeps the NextAlarm just set.
    m_byButton = true;
    Timer1->stop();
    Timer2->stop();
    Timer3->stop();
    for (QPushButton* b : { SnoozeButton, DoneButton, CancelButton, Edit, DeleteButton })
        b->setEnabled(false);
    // The close is queued rather than called here, so the click handler finishes before the window
    // deletes itself.
    QMetaObject::invokeMethod(this, [this] { close(); }, Qt::QueuedConnection);
}

void frmAlarm::keyPressEvent(QKeyEvent* event)
{
    // The Snooze button is the window's default button.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && SnoozeButton->isEnabled()) {
        // Enter reaches Snooze only while the button is enabled, which stops once a button has
        // closed the window.
        SnoozeButton->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

void frmAlarm::showEvent(QShowEvent* event)
{
    // Each time the window is shown, focus goes back to the list for the current mode.
    QWidget::showEvent(event);
    (m_warnMode ? WarningList : SnoozeList)->setFocus();
}

void frmAlarm::closeEvent(QCloseEvent* event)
{
    // Closed from the title bar or by the program: the item alarms again at
    // its due time.
    if (!m_byButton && m_item)
        m_item->NextAlarm = m_item->DateStart;
    // Unload runs here for the close and again from the destructor, where its guard makes it do
    // nothing.
    Unload();
    event->accept();
}

void frmAlarm::Unload()
{
    // The guard makes the body run once, whether it is reached from the close event, the
    // destructor or both.
    if (m_unloaded)
        return;
    m_unloaded = true;
    Timer1->stop();
    Timer2->stop();
    Timer3->stop();
    // Taken off HeldItems before it is given back.
    release();
    if (m_return && m_held) {
        // A missing collection is created first, so the item has somewhere to go.
        if (!App().Items)
            App().Items = std::make_unique<clsItems>();
        auto giveBack = [this] { App().Items->Add(std::move(m_held)); };
        // With an owner, the item is added while the main list keeps its selection.
        if (m_owner)
            m_owner->KeepSelectionWhile(giveBack);
        else
            giveBack();
    }
    // Anything still held at this point is destroyed.
    m_held.reset();
    m_item = nullptr;
    // Never taken below zero.
    if (App().OpenItemWindows > 0)
        --App().OpenItemWindows;
    // Balances the increment in the constructor.
    --g_openAlarms;
    if (m_owner)
        m_owner->UpdateMenus();
}
