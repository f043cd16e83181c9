#pragma once

#include <QString>

// The folder for this user's per-session files (the single-instance socket):
// $XDG_RUNTIME_DIR when it is a folder of this user's, otherwise a folder of
// our own in the temporary folder, created 0700. A folder there that another
// user made, or a link, is never used: "" then.
QString RuntimeFolder();
