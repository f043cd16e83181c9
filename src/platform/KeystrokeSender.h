#pragma once

#include <QString>

#include <vector>

class QWidget;

// Types into a control as the keyboard would: text goes in character by
// character as typed text (a "{", "+" or "~" is that character, never a key
// name), Tab and Enter as those keys.
struct Keystroke
{
    enum Kind { Text, Tab, Enter } kind = Text;
    QString text;
};

void SendKeystrokes(QWidget* target, const std::vector<Keystroke>& keys);
