#include "app/ScreenFit.h"

#include <QApplication>
#include <QEvent>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <algorithm>

QRect AvailableArea(const QWidget* window)
{
    QScreen* screen = window ? window->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

void FitToScreen(QWidget* window)
{
    if (!window || !window->isWindow())
        return;
    const QRect area = AvailableArea(window);
    if (!area.isValid())
        return;
    // The frame is known once the window manager has framed the window.
    const QSize frame = window->isVisible()
        ? (window->frameGeometry().size() - window->size()).expandedTo(QSize(0, 0))
        : QSize(0, 0);
    const QSize room = (area.size() - frame).expandedTo(QSize(1, 1));
    if (window->minimumWidth() > room.width() || window->minimumHeight() > room.height())
        window->setMinimumSize(window->minimumSize().boundedTo(room));
    if (window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized))
        return;
    const QSize size = window->size().boundedTo(room);
    if (size != window->size())
        window->resize(size);
    const QSize outer = size + frame;
    const QPoint at = window->pos();
    const int x = std::clamp(at.x(), area.left(), std::max(area.left(), area.left() + area.width() - outer.width()));
    const int y = std::clamp(at.y(), area.top(), std::max(area.top(), area.top() + area.height() - outer.height()));
    if (x != at.x() || y != at.y())
        window->move(x, y);
}

namespace {
const char* const kFittedFrame = "nd_fittedFrame";

QSize frameOf(const QWidget* w)
{
    return (w->frameGeometry().size() - w->size()).expandedTo(QSize(0, 0));
}

class ScreenFitFilter : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::Show && type != QEvent::Resize && type != QEvent::Move)
            return false;
        auto* w = qobject_cast<QWidget*>(watched);
        if (!w || !w->isWindow() || !w->isVisible() || m_busy)
            return false;
        const Qt::WindowType kind = w->windowType();
        if (kind == Qt::Popup || kind == Qt::ToolTip || kind == Qt::SplashScreen || kind == Qt::Desktop)
            return false;
        // Windows that bypass the window manager are placed by someone else:
        // the tray icon lives inside the panel's slot, where its position is
        // relative to the slot, not the screen.
        if (w->windowFlags() & Qt::BypassWindowManagerHint)
            return false;
        // The window manager frames a window some time after it is shown;
        // the window moves then, and is fitted again with its frame. Other
        // moves are the user's, who may put a window partly off the screen.
        if (type == QEvent::Move && !frameChanged(w))
            return false;
        fit(w);
        // A window that the window manager frames where it stands gets no
        // move: its frame is looked for a few times in the first seconds.
        if (type == QEvent::Show) {
            for (int ms : { 100, 300, 700, 1500, 3000 }) {
                QTimer::singleShot(ms, w, [this, w] {
                    if (w->isVisible() && frameChanged(w))
                        fit(w);
                });
            }
        }
        return false;
    }

private:
    static bool frameChanged(const QWidget* w) { return w->property(kFittedFrame).toSize() != frameOf(w); }
    void fit(QWidget* w)
    {
        m_busy = true;
        FitToScreen(w);
        w->setProperty(kFittedFrame, frameOf(w));
        m_busy = false;
    }

    bool m_busy = false;
};
}

void InstallScreenFit(QApplication* app)
{
    if (app)
        app->installEventFilter(new ScreenFitFilter(app));
}
