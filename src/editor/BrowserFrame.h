#pragma once

#include <QFrame>

class QLabel;

// The editor's browser area. This first version holds the address it was
// sent to and shows it; the embedded web engine takes its place with the
// web page work, behind the same few calls.
class BrowserFrame : public QFrame
{
    Q_OBJECT
public:
    explicit BrowserFrame(QWidget* parent = nullptr);

    // Navigates bypassing any cache.
    void Navigate(const QString& address);
    void Stop();
    QString LocationURL() const { return m_location; }
    QString LocationName() const { return m_title; }
    void setOffline(bool offline) { m_offline = offline; }
    bool Offline() const { return m_offline; }

Q_SIGNALS:
    void titleChanged();
    void navigateComplete(const QString& address);

private:
    QLabel* m_label;
    QString m_location;
    QString m_title;
    bool m_offline = false;
};
