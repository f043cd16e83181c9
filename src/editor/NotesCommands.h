#pragma once

#include <QObject>

#include <memory>

class QAction;
class QMenu;
class QPrinter;
class RichTextBox;
class clsStyle;
class frmEdit;

// The notes' commands of an editor window: formatting from the Format menu,
// the notes' pop-up menu and the toolbar, the font, size and style boxes,
// find, spelling, notes files, printing and text styles. Made by the window
// once its menus and toolbar exist; lives as its child.
class NotesCommands : public QObject
{
    Q_OBJECT
public:
    explicit NotesCommands(frmEdit* form);
    ~NotesCommands() override;

    QMenu* popupMenu() const { return m_popup; }

    void FontDialog();
    void FontColor();
    void Background();
    void Find();
    void FindAgain();
    void CheckSpelling();
    void OpenFile();
    void SaveFile();
    void PrintNotes();
    void PageSetup();
    // The printer every editor prints the notes on, so that Page Setup holds
    // for the next Print.
    static QPrinter& Printer();
    void AddStyle();
    void ShowStyles();
    void ApplyStyle(const clsStyle& style);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildPopupMenu();
    void connectCommands();
    void connectBoxes();
    void chooseStyle(int index);
    // Runs a formatting step on the notes, then gives them the focus and
    // shows the new state.
    template <typename F>
    void format(F step);
    bool findFrom(int from, bool wrap);

    frmEdit* m_form;
    RichTextBox* m_box;
    QMenu* m_popup = nullptr;
};

// Tells every open editor that the document's styles changed.
class StyleEvents : public QObject
{
    Q_OBJECT
public:
    static StyleEvents& instance();
Q_SIGNALS:
    void changed();
};
