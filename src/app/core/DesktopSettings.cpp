/*
 * Keeps per-machine flags in the program's QSettings store and writes or removes an XDG autostart
 * desktop entry. The flag getters and setters all go through flag and setFlag, which open a fresh
 * QSettings each time. SetStartAtLogin builds the entry with execArgument and writes it
 * atomically; StartsAtLogin reads the same file back. AskStartAtLoginOnce records the question as
 * asked, skips it when the entry is already active, and writes the entry only on Yes.
 */
#include "app/core/DesktopSettings.h"

#include "app/core/modApplication.h"
#include "app/core/modMessages.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>

namespace {
QSettings machineSettings()
{
    return QSettings(QStringLiteral("Nimbledesk"), QStringLiteral("Nimbledesk"));
}

// A missing key yields fallback, so on a new machine notifications read as on and the once-only
// flags as not yet done.
bool flag(const char* key, bool fallback)
{
    return machineSettings().value(QLatin1String(key), fallback).toBool();
}

void setFlag(const char* key, bool on)
{
    QSettings s = machineSettings();
    s.setValue(QLatin1String(key), on);
    // Writes the change out now rather than when s is destroyed.
    s.sync();
}

// An Exec argument: quoted when it holds a reserved character, then escaped
// as every desktop entry string is.
QString execArgument(const QString& path)
{
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    // Quoting is all or nothing: one reserved character anywhere quotes the whole path; otherwise
    // the path passes through with only the two replacements below.
    bool quote = false;
    for (QChar c : path)
        quote = quote || reserved.contains(c);
    QString out = path;
    if (quote) {
        out.clear();
        for (QChar c : path) {
            if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
                out += QLatin1Char('\\');
            out += c;
        }
        out = QLatin1Char('"') + out + QLatin1Char('"');
    }
    // Runs after quoting, so backslashes added there are doubled too: the path a\b becomes "a\\b"
    // and then "a\\\\b".
    out.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    // A field code sign would be expanded by the launcher.
    out.replace(QLatin1Char('%'), QStringLiteral("%%"));
    return out;
}
}

bool NotificationsEnabled()
{
    return flag("Desktop/Notifications", true);
}

void SetNotificationsEnabled(bool on)
{
    setFlag("Desktop/Notifications", on);
}

bool AskedStartAtLogin()
{
    return flag("Desktop/AskedStartAtLogin", false);
}

void SetAskedStartAtLogin()
{
    setFlag("Desktop/AskedStartAtLogin", true);
}

bool ExplainedKeepsRunning()
{
    return flag("Desktop/ExplainedKeepsRunning", false);
}

void SetExplainedKeepsRunning()
{
    setFlag("Desktop/ExplainedKeepsRunning", true);
}

QString AutostartEntryPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/autostart/")
        + QLatin1String(kDesktopEntryId) + QStringLiteral(".desktop");
}

bool StartsAtLogin()
{
    QFile f(AutostartEntryPath());
    if (!f.open(QIODevice::ReadOnly))
        return false;
    // Desktops switch an entry off in place rather than removing it.
    while (!f.atEnd()) {
        const QByteArray line = f.readLine().trimmed();
        // Any line of the file may match. An unreadable file counts as not starting at login, and
        // a readable one with neither line counts as starting.
        if (line == "Hidden=true" || line == "X-GNOME-Autostart-enabled=false")
            return false;
    }
    return true;
}

bool SetStartAtLogin(bool on, const QString& programPath, QString* error)
{
    const QString path = AutostartEntryPath();
    if (!on) {
        // Turning off also succeeds when there is no file to remove.
        if (!QFile::exists(path) || QFile::remove(path))
            return true;
        *error = QStringLiteral("%1 could not be removed.").arg(path);
        return false;
    }
    // The autostart folder may not exist yet; if it cannot be made, the failure shows up as the
    // open error below.
    QDir().mkpath(QFileInfo(path).absolutePath());
    // QSaveFile replaces the entry only on commit, so a failed write leaves any earlier entry as
    // it was.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) {
        *error = f.errorString();
        return false;
    }
    const QString entry = QStringLiteral("[Desktop Entry]\n"
                                         "Type=Application\n"
                                         "Name=Nimbledesk\n"
                                         "Comment=Waits in the notification area and raises the alarms of your items\n"
                                         "Exec=%1\n"
                                         "Icon=nimbledesk\n"
                                         "Terminal=false\n"
                                         "StartupWMClass=Nimbledesk\n"
                                         "X-GNOME-Autostart-enabled=true\n")
                              .arg(execArgument(programPath));
    f.write(entry.toUtf8());
    if (!f.commit()) {
        *error = f.errorString();
        return false;
    }
    return true;
}

void AskStartAtLoginOnce(const QString& programPath)
{
    if (AskedStartAtLogin())
        return;
    // Asked once, whatever the answer or however the box ends.
    SetAskedStartAtLogin();
    // An entry that exists and is not switched off needs no question.
    if (StartsAtLogin())
        return;
    if (ShowMessage(QStringLiteral("Alarms come up only while Nimbledesk runs. Do you want it to start when you "
                                   "log in, waiting in the notification area?\r\rYou can change this later with "
                                   "Start at Login in the Options menu."),
            vbYesNo | vbQuestion, QStringLiteral("Start at Login"))
        != vbYes)
        return;
    QString error;
    if (!SetStartAtLogin(true, programPath, &error))
        ShowMessage(error, vbCritical, QStringLiteral("Error"));
}
