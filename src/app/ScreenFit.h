#pragma once

#include <QRect>

class QApplication;
class QWidget;

// The available area (without panels) of the screen a window is on, or of
// the primary screen.
QRect AvailableArea(const QWidget* window);

// Keeps a top-level window inside its screen's available area: its minimum
// and current sizes are clamped to the area and it is moved into it, so that
// no menu bar or title bar lies beyond the screen's edge at any scale.
void FitToScreen(QWidget* window);

// Fits every top-level window as it is shown or resized.
void InstallScreenFit(QApplication* app);
