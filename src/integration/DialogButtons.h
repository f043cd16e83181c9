#pragma once

#include <QString>

#include <functional>

class QDialog;
class QHBoxLayout;
class QPushButton;

// The row the small dialogs end with: Help at the left, Cancel and the action
// at the right. The action is the default button and is left for the caller
// to connect; Cancel rejects the dialog and Help opens the dialog's topic.
QHBoxLayout* MakeDialogButtons(QDialog* dialog, const QString& actionCaption,
    const std::function<void(const QString&)>& help, const QString& topic, QPushButton*& action,
    QPushButton*& cancel, QPushButton*& helpButton);
