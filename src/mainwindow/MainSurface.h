#pragma once

#include <QMouseEvent>
#include <QWidget>

// The window's own surface under the controls: the gap between tree and list
// is the splitter, and the calendar draws here.
class MainSurface : public QWidget
{
    Q_OBJECT
public:
    explicit MainSurface(QWidget* parent = nullptr)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("MainSurface"));
        setMouseTracking(true);
    }

Q_SIGNALS:
    void mousePressed(const QPoint& pos, Qt::MouseButton button);
    void mouseMoved(const QPoint& pos, Qt::MouseButtons buttons);
    void mouseReleased(const QPoint& pos, Qt::MouseButton button);
    void resized();

protected:
    void mousePressEvent(QMouseEvent* e) override { Q_EMIT mousePressed(e->position().toPoint(), e->button()); }
    void mouseMoveEvent(QMouseEvent* e) override { Q_EMIT mouseMoved(e->position().toPoint(), e->buttons()); }
    void mouseReleaseEvent(QMouseEvent* e) override { Q_EMIT mouseReleased(e->position().toPoint(), e->button()); }
    void resizeEvent(QResizeEvent* e) override
    {
        QWidget::resizeEvent(e);
        Q_EMIT resized();
    }
};
