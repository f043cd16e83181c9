#pragma once

// Call before the QApplication is created. Chromium refuses to start as root
// with its sandbox on, so only then is the sandbox switched off; the shared
// OpenGL contexts are what WebEngine needs from the application object.
void PrepareWebEngineEnvironment();
