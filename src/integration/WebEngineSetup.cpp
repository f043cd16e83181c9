/*
 * Sets process-wide WebEngine settings that must be in place before the application object exists.
 */
#include "integration/WebEngineSetup.h"

#include <QCoreApplication>

#include <unistd.h>

void PrepareWebEngineEnvironment()
{
    if (::geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}
