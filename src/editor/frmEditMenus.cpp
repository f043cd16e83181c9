// The editor's toolbar and menus, which entries are enabled, and how the
// buttons follow the notes' selection.
#include "editor/frmEdit.h"

#include "app/core/AppState.h"
#include "editor/BrowserFrame.h"
#include "editor/EditorHost.h"
#include "editor/EditorIcons.h"
#include "editor/NotesFormat.h"
#include "editor/RichTextBox.h"
#include "model/clsStyles.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimeEdit>
#include <QToolBar>
#include <QToolButton>

#include <optional>

namespace {
// Describes one toolbar entry; BuildToolbar turns each into a QAction and files it in Buttons
// under its key.
struct ButtonSpec
{
    // Key for Buttons lookups and the suffix of the action's object name "tb" + key.
    // ShowTextButtons, ShowBrowserButtons, UpdateEditMenus and BuildToolbar look keys up by these
    // exact strings and use the result directly, so every key they name must appear in kButtons.
    const char* key;
    // Picks the branch in BuildToolbar: Separator adds a toolbar separator, Placeholder a widget
    // holding combo boxes, and the rest an icon action. Only Toggle makes the action checkable.
    enum Kind { Push, Toggle, DropDown, Separator, Placeholder } kind;
    // Index handed to EditorIcons::toolbar. Only the action kinds read it, so separators and
    // placeholders carry 0. Delete and RemoveURL share index 9.
    int picture;
    // Tooltip for the action kinds; separators and placeholders ignore it, and the combo boxes set
    // their own.
    const char* tip;
    // Starting enabled state, applied only to the action kinds. UpdateEditMenus later overwrites
    // it for the buttons it maps to menu entries.
    bool enabled;
};

// Table order is the left-to-right order on the toolbar. Each run of buttons between separators
// forms a group that ShowTextButtons or ShowBrowserButtons shows or hides as a whole.
const ButtonSpec kButtons[] = {
    { "New", ButtonSpec::DropDown, 1, "New item", true },
    { "Delete", ButtonSpec::Push, 9, "Delete this item", true },
    { "Duplicate", ButtonSpec::Push, 11, "Duplicate this item", false },
    { "Print", ButtonSpec::Push, 2, "Print the notes field", true },
    { "editGroup", ButtonSpec::Separator, 0, "", true },
    { "Spelling", ButtonSpec::Push, 10, "Check spelling", true },
    { "fontGroup", ButtonSpec::Separator, 0, "", true },
    { "placeHolder", ButtonSpec::Placeholder, 0, "", true },
    { "Bold", ButtonSpec::Toggle, 3, "Bold", false },
    { "Italic", ButtonSpec::Toggle, 4, "Italic", false },
    { "Underline", ButtonSpec::Toggle, 5, "Underline", false },
    { "color", ButtonSpec::Push, 22, "Color", true },
    { "stylesPlaceHolder", ButtonSpec::Placeholder, 0, "", true },
    { "alignGroup", ButtonSpec::Separator, 0, "", true },
    { "Left", ButtonSpec::Toggle, 6, "Left alignment", false },
    { "Center", ButtonSpec::Toggle, 7, "Center alignment", false },
    { "Right", ButtonSpec::Toggle, 8, "Right alignment", false },
    { "Hanging", ButtonSpec::Toggle, 23, "Hanging indent", false },
    { "marginGroup", ButtonSpec::Separator, 0, "", true },
    { "MoreMargin", ButtonSpec::Push, 24, "More margin", false },
    { "LessMargin", ButtonSpec::Push, 25, "Less margin", false },
    { "webGroup", ButtonSpec::Separator, 0, "", true },
    { "Home", ButtonSpec::Push, 16, "Navigate browser to Home page", true },
    { "Search", ButtonSpec::Push, 20, "Navigate browser to default search page", true },
    { "Back", ButtonSpec::Push, 13, "Browser Back", true },
    { "Forward", ButtonSpec::Push, 14, "Browser Forward", true },
    { "Stop", ButtonSpec::Push, 15, "Browser Stop", true },
    { "Load", ButtonSpec::Push, 12, "Browser Refresh", true },
    { "bookmarkGroup", ButtonSpec::Separator, 0, "", true },
    { "SaveURL", ButtonSpec::Push, 17, "Set current web page as Home Page", true },
    { "SaveURLItem", ButtonSpec::Push, 18, "Add current web page to References", true },
    { "RemoveURL", ButtonSpec::Push, 9, "Remove Reference", true },
    { "favoriteGroup", ButtonSpec::Separator, 0, "", true },
    { "Favorite", ButtonSpec::Toggle, 19, "Favorite item", true },
    { "helpGroup", ButtonSpec::Separator, 0, "", true },
    { "Help", ButtonSpec::Push, 21, "Help", true },
};

// Marks the font box's entry for a font the notes use but the system lacks.
constexpr int kMissingFontRole = Qt::UserRole + 1;

// The eight kinds of the New menus and their DoNewItem codes.
const struct
{
    // Object name of the File > New entry; buildMenus also uses it as the key in Menu.
    const char* menuName;
    // Text of both the File > New entry and the New button's drop-down entry; the drop-down also
    // builds its object name "tbNew" + caption from it.
    const char* caption;
    // Value handed to the host's DoNewItem callback. The New menu and the New button's drop-down
    // both read this table, so both lists send the same codes.
    int code;
} kNewKinds[] = {
    { "mnuFileCritical", "Critical", 4 },
    { "mnuFileWarning", "Warning", 3 },
    { "mnuFileTask", "Task", 6 },
    { "mnuFileProposed", "Question", 2 },
    { "mnuFileDocument", "Document", 5 },
    { "mnuFileNote", "Information", 1 },
    { "mnuFileWeb", "Web", 9 },
    { "mnuFileContact", "Contact", 8 },
};

// The entries UpdateEditMenus switches off before deciding.
const char* const kManaged[] = { "mnuFileOpen", "mnuFileSaveAs", "mnuFilePageSetup", "mnuFilePrint", "mnuEditCut",
    "mnuEditCopy", "mnuEditPaste", "mnuEditUsername", "mnuEditPassword", "mnuEditUsernamePassword",
    "mnuEditPasteEmail", "mnuEditFind", "mnuEditFindAgain", "mnuEditSelectAll", "mnuEditSpell", "mnuStyleFont",
    "mnuStyleColor", "mnuStyleBackground", "mnuStyleRegular", "mnuStyleBold", "mnuStyleItalic", "mnuStyleUnderline",
    "mnuStyleStrike", "mnuStyleBullet", "mnuStyleSuperscript", "mnuStyleSubscript", "mnuStyleLeft",
    "mnuStyleCenter", "mnuStyleRight", "mnuStyleHangingIndent", "mnuStyleMoreMargins", "mnuStyleLessMargins",
    "mnuStyleAddStyle", "mnuStyleStyles", "mnuBrowserLoad", "mnuBrowserBack", "mnuBrowserForward",
    "mnuBrowserStop", "mnuBrowserURL", "mnuBrowserURLItem", "mnuBrowserRemove", "mnuBrowserHome",
    "mnuBrowserSearch" };
}

// Builds the top toolbar from kButtons and wires its buttons. It must run after buildMenus: the
// Bold to Right buttons are connected to Menu entries, and Menu is empty until buildMenus fills
// it.
void frmEdit::BuildToolbar()
{
    // A fixed toolbar with 16-pixel icons that cannot be moved or torn off.
    Toolbar1 = new QToolBar(this);
    Toolbar1->setObjectName(QStringLiteral("Toolbar1"));
    Toolbar1->setMovable(false);
    Toolbar1->setFloatable(false);
    Toolbar1->setIconSize(QSize(16, 16));
    addToolBar(Qt::TopToolBarArea, Toolbar1);

    for (const ButtonSpec& button : kButtons) {
        const QString key = QLatin1String(button.key);
        QAction* action = nullptr;
        switch (button.kind) {
        case ButtonSpec::Separator:
            action = Toolbar1->addSeparator();
            break;
        // Both placeholder keys share this branch, and the key decides which combo boxes go into
        // the holder widget.
        case ButtonSpec::Placeholder: {
            auto* holder = new QWidget(Toolbar1);
            auto* row = new QHBoxLayout(holder);
            row->setContentsMargins(2, 0, 2, 0);
            // "placeHolder" holds the font name and size boxes; the other placeholder,
            // "stylesPlaceHolder", holds the styles box.
            if (key == QLatin1String("placeHolder")) {
                cmbFont = new QComboBox(holder);
                cmbFont->setObjectName(QStringLiteral("cmbFont"));
                cmbFont->setToolTip(QStringLiteral("Font name"));
                cmbFont->setMinimumContentsLength(12);
                cmbFont->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
                cmbSize = new QComboBox(holder);
                cmbSize->setObjectName(QStringLiteral("cmbSize"));
                cmbSize->setToolTip(QStringLiteral("Font size"));
                cmbSize->setMinimumContentsLength(3);
                cmbSize->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
                row->addWidget(cmbFont);
                row->addWidget(cmbSize);
            } else {
                cmbStyles = new QComboBox(holder);
                cmbStyles->setObjectName(QStringLiteral("cmbStyles"));
                cmbStyles->setToolTip(QStringLiteral("Font name, size, color and background"));
                cmbStyles->setMinimumContentsLength(10);
                cmbStyles->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
                row->addWidget(cmbStyles);
            }
            // addWidget returns an action for the holder, so the Show*Buttons methods can hide the
            // combo boxes by hiding that action.
            action = Toolbar1->addWidget(holder);
            break;
        }
        // Push, Toggle and DropDown buttons show an icon only; the text stays empty and the tip
        // explains the button.
        default:
            action = Toolbar1->addAction(EditorIcons::toolbar(button.picture), QString());
            action->setToolTip(QLatin1String(button.tip));
            action->setCheckable(button.kind == ButtonSpec::Toggle);
            action->setEnabled(button.enabled);
            break;
        }
        // Separators and placeholders also get "tb"-prefixed names and Buttons entries, so their
        // visibility can be switched like any button.
        action->setObjectName(QStringLiteral("tb") + key);
        Buttons.insert(key, action);
    }

    // Drop-down for the New button, with the same kinds and codes as File > New.
    mnuNewButton = new QMenu(this);
    mnuNewButton->setObjectName(QStringLiteral("mnuNewButton"));
    for (const auto& kind : kNewKinds) {
        QAction* a = mnuNewButton->addAction(QLatin1String(kind.caption));
        a->setObjectName(QStringLiteral("tbNew") + QLatin1String(kind.caption));
        const int code = kind.code;
        // Code is captured by value for each entry. The host callback is tested on every click, so
        // while the host has not set DoNewItem the entry does nothing.
        connect(a, &QAction::triggered, this, [code] {
            if (editorHost().DoNewItem)
                editorHost().DoNewItem(code);
        });
    }
    // The split popup mode lets the arrow part of the New button open mnuNewButton.
    QAction* newButton = Buttons.value(QStringLiteral("New"));
    newButton->setMenu(mnuNewButton);
    if (auto* button = qobject_cast<QToolButton*>(Toolbar1->widgetForAction(newButton)))
        button->setPopupMode(QToolButton::MenuButtonPopup);

    // Buttons that share a menu entry's command run it through the entry.
    const std::pair<const char*, const char*> viaMenu[] = { { "Bold", "mnuStyleBold" },
        { "Italic", "mnuStyleItalic" }, { "Underline", "mnuStyleUnderline" }, { "Left", "mnuStyleLeft" },
        { "Center", "mnuStyleCenter" }, { "Right", "mnuStyleRight" } };
    // Each of these buttons triggers its checkable menu entry, so a click runs the menu's format
    // handler, and UpdateFormatState then sets the check state of both the button and the entry.
    for (const auto& [key, menu] : viaMenu)
        connect(Buttons.value(QLatin1String(key)), &QAction::triggered, Menu.value(QLatin1String(menu)),
            &QAction::trigger);
    connect(Buttons.value(QStringLiteral("Duplicate")), &QAction::triggered, this, &frmEdit::DuplicateRecord);
    connect(Buttons.value(QStringLiteral("Delete")), &QAction::triggered, this, &frmEdit::DeleteRecord);
    connect(Buttons.value(QStringLiteral("Load")), &QAction::triggered, this, &frmEdit::NavigateToAddress);
    // HelpTopic is evaluated at click time, so the topic follows the current tab and focus.
    connect(Buttons.value(QStringLiteral("Help")), &QAction::triggered, this, [this] {
        if (editorHost().DoHelp)
            editorHost().DoHelp(HelpTopic());
    });
    connectWebCommands();
}

// Creates the File, Edit, Format, Browser and Help menus and registers each entry in Menu under
// its object name. UpdateEditMenus, UpdateFormatState and BuildToolbar find entries only through
// those names.
void frmEdit::buildMenus()
{
    QMenuBar* bar = menuBar();
    // Adds an entry to a menu, names it, files it in Menu, and returns the action so the caller
    // can connect it.
    auto entry = [this](QMenu* menu, const char* name, const QString& caption,
                     const QKeySequence& keys = QKeySequence()) {
        QAction* a = menu->addAction(caption);
        a->setObjectName(QLatin1String(name));
        if (!keys.isEmpty()) {
            a->setShortcut(keys);
            // The window shortcut context makes the key work whenever this window is active,
            // whichever child has focus.
            a->setShortcutContext(Qt::WindowShortcut);
        }
        Menu.insert(QLatin1String(name), a);
        return a;
    };

    mnuFile = bar->addMenu(QStringLiteral("File"));
    mnuFile->setObjectName(QStringLiteral("mnuFile"));
    QMenu* newMenu = mnuFile->addMenu(QStringLiteral("New"));
    newMenu->setObjectName(QStringLiteral("mnuFileNew"));
    // Each File > New entry sends its kind's code to DoNewItem, the same way as the toolbar
    // drop-down.
    for (const auto& kind : kNewKinds) {
        const int code = kind.code;
        connect(entry(newMenu, kind.menuName, QLatin1String(kind.caption)), &QAction::triggered, this, [code] {
            if (editorHost().DoNewItem)
                editorHost().DoNewItem(code);
        });
    }
    entry(mnuFile, "mnuFileOpen", QStringLiteral("Open File..."), QKeySequence(Qt::CTRL | Qt::Key_O));
    entry(mnuFile, "mnuFileSaveAs", QStringLiteral("Save File..."));
    connect(entry(mnuFile, "mnuFileDuplicate", QStringLiteral("Duplicate")), &QAction::triggered, this,
        &frmEdit::DuplicateRecord);
    connect(entry(mnuFile, "mnuFileDelete", QStringLiteral("Delete")), &QAction::triggered, this,
        &frmEdit::DeleteRecord);
    // Separators get object names of their own, so they can be found by name like the entries.
    mnuFile->addSeparator()->setObjectName(QStringLiteral("mnuFileBar0"));
    entry(mnuFile, "mnuFilePageSetup", QStringLiteral("Page Setup..."));
    entry(mnuFile, "mnuFilePrint", QStringLiteral("Print..."), QKeySequence(Qt::CTRL | Qt::Key_P));

    mnuEdit = bar->addMenu(QStringLiteral("Edit"));
    mnuEdit->setObjectName(QStringLiteral("mnuEdit"));
    QAction* cut = entry(mnuEdit, "mnuEditCut", QStringLiteral("Cu&t"));
    QAction* copy = entry(mnuEdit, "mnuEditCopy", QStringLiteral("&Copy"));
    QAction* paste = entry(mnuEdit, "mnuEditPaste", QStringLiteral("&Paste"));
    // F2, F3, F4 and F9 are set on the paste-credential entries; UpdateEditMenus decides when they
    // are enabled.
    entry(mnuEdit, "mnuEditUsernamePassword", QStringLiteral("Paste Username and Password"), QKeySequence(Qt::Key_F2));
    entry(mnuEdit, "mnuEditUsername", QStringLiteral("Paste Username"), QKeySequence(Qt::Key_F3));
    entry(mnuEdit, "mnuEditPassword", QStringLiteral("Paste Password"), QKeySequence(Qt::Key_F4));
    entry(mnuEdit, "mnuEditPasteEmail", QStringLiteral("Paste Email"), QKeySequence(Qt::Key_F9));
    mnuEdit->addSeparator()->setObjectName(QStringLiteral("mnuEditBar0"));
    entry(mnuEdit, "mnuEditFind", QStringLiteral("Find"), QKeySequence(Qt::CTRL | Qt::Key_F));
    entry(mnuEdit, "mnuEditFindAgain", QStringLiteral("Find Again"), QKeySequence(Qt::CTRL | Qt::Key_G));
    mnuEdit->addSeparator()->setObjectName(QStringLiteral("mnuEditBar1"));
    QAction* selectAll = entry(mnuEdit, "mnuEditSelectAll", QStringLiteral("Select All"),
        QKeySequence(Qt::CTRL | Qt::Key_A));
    mnuEdit->addSeparator()->setObjectName(QStringLiteral("mnuEditBar2"));
    entry(mnuEdit, "mnuEditSpell", QStringLiteral("Check Spelling"));

    // The clipboard commands act on the focused text control or web page.
    auto onFocused = [this](auto onLine, auto onNotes, auto onPage) {
        QWidget* w = QApplication::focusWidget();
        // Focus in another window, such as a dialog, must not receive this window's clipboard
        // commands.
        if (!w || w->window() != this)
            return;
        if (w == WebBrowser1 || WebBrowser1->isAncestorOf(w))
            onPage(WebBrowser1);
        else if (auto* line = qobject_cast<QLineEdit*>(w))
            onLine(line);
        else if (auto* combo = qobject_cast<QComboBox*>(w); combo && combo->lineEdit())
            onLine(combo->lineEdit());
        else if (w == RichTextBox1)
            onNotes(RichTextBox1);
    };
    // Each clipboard entry passes onFocused three small handlers that call the matching Cut, Copy,
    // Paste or Select All operation on whichever target has focus.
    connect(cut, &QAction::triggered, this, [onFocused] {
        onFocused([](QLineEdit* e) { e->cut(); }, [](QTextEdit* t) { t->cut(); },
            [](BrowserFrame* b) { b->Cut(); });
    });
    connect(copy, &QAction::triggered, this, [onFocused] {
        onFocused([](QLineEdit* e) { e->copy(); }, [](QTextEdit* t) { t->copy(); },
            [](BrowserFrame* b) { b->Copy(); });
    });
    connect(paste, &QAction::triggered, this, [onFocused] {
        onFocused([](QLineEdit* e) { e->paste(); }, [](QTextEdit* t) { t->paste(); },
            [](BrowserFrame* b) { b->Paste(); });
    });
    connect(selectAll, &QAction::triggered, this, [onFocused] {
        onFocused([](QLineEdit* e) { e->selectAll(); }, [](QTextEdit* t) { t->selectAll(); },
            [](BrowserFrame* b) { b->SelectAll(); });
    });

    mnuStyle = bar->addMenu(QStringLiteral("Format"));
    mnuStyle->setObjectName(QStringLiteral("mnuStyle"));
    entry(mnuStyle, "mnuStyleFont", QStringLiteral("Font"));
    entry(mnuStyle, "mnuStyleRegular", QStringLiteral("Normal"), QKeySequence(Qt::CTRL | Qt::Key_T));
    QAction* bold = entry(mnuStyle, "mnuStyleBold", QStringLiteral("Bold"), QKeySequence(Qt::CTRL | Qt::Key_B));
    QAction* italic = entry(mnuStyle, "mnuStyleItalic", QStringLiteral("Italic"), QKeySequence(Qt::CTRL | Qt::Key_I));
    QAction* underline
        = entry(mnuStyle, "mnuStyleUnderline", QStringLiteral("Underline"), QKeySequence(Qt::CTRL | Qt::Key_U));
    entry(mnuStyle, "mnuStyleStrike", QStringLiteral("Strike Through"));
    entry(mnuStyle, "mnuStyleBullet", QStringLiteral("Bullet"));
    entry(mnuStyle, "mnuStyleSuperscript", QStringLiteral("Superscript"));
    entry(mnuStyle, "mnuStyleSubscript", QStringLiteral("Subscript"));
    entry(mnuStyle, "mnuStyleColor", QStringLiteral("Font Color"));
    entry(mnuStyle, "mnuStyleBackground", QStringLiteral("Background"));
    mnuStyle->addSeparator();
    entry(mnuStyle, "mnuStyleMoreMargins", QStringLiteral("More Margin"));
    entry(mnuStyle, "mnuStyleLessMargins", QStringLiteral("Less Margin"));
    QAction* left = entry(mnuStyle, "mnuStyleLeft", QStringLiteral("Left Alignment"), QKeySequence(Qt::CTRL | Qt::Key_L));
    QAction* center = entry(mnuStyle, "mnuStyleCenter", QStringLiteral("Center Alignment"));
    QAction* right
        = entry(mnuStyle, "mnuStyleRight", QStringLiteral("Right Alignment"), QKeySequence(Qt::CTRL | Qt::Key_R));
    entry(mnuStyle, "mnuStyleHangingIndent", QStringLiteral("Hanging Indent"));
    mnuStyle->addSeparator();
    entry(mnuStyle, "mnuStyleAddStyle", QStringLiteral("Add Style"));
    entry(mnuStyle, "mnuStyleStyles", QStringLiteral("Styles..."));
    // These entries are made checkable so UpdateFormatState can show the format at the cursor on
    // them.
    for (const char* name : { "mnuStyleBold", "mnuStyleItalic", "mnuStyleUnderline", "mnuStyleStrike",
             "mnuStyleBullet", "mnuStyleSuperscript", "mnuStyleSubscript", "mnuStyleLeft", "mnuStyleCenter",
             "mnuStyleRight", "mnuStyleHangingIndent" })
        Menu.value(QLatin1String(name))->setCheckable(true);

    // The character toggles switch a mixed selection off as a whole.
    auto format = [this](void (*step)(QTextEdit*)) {
        step(RichTextBox1);
        RichTextBox1->setFocus();
        UpdateFormatState();
    };
    connect(bold, &QAction::triggered, this, [format] { format(NotesFormat::toggleBold); });
    connect(italic, &QAction::triggered, this, [format] { format(NotesFormat::toggleItalic); });
    connect(underline, &QAction::triggered, this, [format] { format(NotesFormat::toggleUnderline); });
    // The captureless lambdas convert to the function pointer that format takes. The alignment
    // codes are 0 for left, 2 for center and 1 for right, the same codes UpdateFormatState checks.
    connect(left, &QAction::triggered, this, [format] { format([](QTextEdit* b) { NotesFormat::setAlignment(b, 0); }); });
    connect(center, &QAction::triggered, this,
        [format] { format([](QTextEdit* b) { NotesFormat::setAlignment(b, 2); }); });
    connect(right, &QAction::triggered, this,
        [format] { format([](QTextEdit* b) { NotesFormat::setAlignment(b, 1); }); });

    mnuBrowser = bar->addMenu(QStringLiteral("Browser"));
    mnuBrowser->setObjectName(QStringLiteral("mnuBrowser"));
    entry(mnuBrowser, "mnuBrowserHome", QStringLiteral("Home"));
    entry(mnuBrowser, "mnuBrowserSearch", QStringLiteral("Search"));
    entry(mnuBrowser, "mnuBrowserBack", QStringLiteral("Back"));
    entry(mnuBrowser, "mnuBrowserForward", QStringLiteral("Forward"));
    entry(mnuBrowser, "mnuBrowserStop", QStringLiteral("Stop"));
    // Refresh runs NavigateToAddress, the same slot as the toolbar's Load button.
    connect(entry(mnuBrowser, "mnuBrowserLoad", QStringLiteral("Refresh")), &QAction::triggered, this,
        &frmEdit::NavigateToAddress);
    mnuBrowser->addSeparator()->setObjectName(QStringLiteral("mnuBrowserBar0"));
    entry(mnuBrowser, "mnuBrowserURL", QStringLiteral("Set Home"));
    entry(mnuBrowser, "mnuBrowserURLItem", QStringLiteral("Add Reference"));
    entry(mnuBrowser, "mnuBrowserRemove", QStringLiteral("Remove Reference"));

    mnuHelp = bar->addMenu(QStringLiteral("Help"));
    mnuHelp->setObjectName(QStringLiteral("mnuHelp"));
    // F1 and the toolbar Help button both ask the host for help on HelpTopic's result.
    connect(entry(mnuHelp, "mnuHelpIndex", QStringLiteral("Help"), QKeySequence(Qt::Key_F1)), &QAction::triggered,
        this, [this] {
            if (editorHost().DoHelp)
                editorHost().DoHelp(HelpTopic());
        });
}

// Switches the toolbar to note editing: it shows the record, font, alignment and margin groups and
// hides the web groups. New, Help and helpGroup are left untouched, and Favorite is shown in both
// modes.
void frmEdit::ShowTextButtons()
{
    for (const char* key : { "Delete", "Duplicate", "Print", "Favorite", "favoriteGroup", "Spelling", "editGroup",
             "fontGroup", "placeHolder", "Bold", "Italic", "Underline", "color", "stylesPlaceHolder", "alignGroup",
             "Left", "Center", "Right", "marginGroup", "MoreMargin", "LessMargin", "Hanging" })
        Buttons.value(QLatin1String(key))->setVisible(true);
    for (const char* key : { "webGroup", "Home", "Search", "Back", "Forward", "Stop", "Load", "bookmarkGroup",
             "SaveURL", "SaveURLItem", "RemoveURL" })
        Buttons.value(QLatin1String(key))->setVisible(false);
}

// The reverse of ShowTextButtons: it shows the record and web groups and hides the spelling, font,
// alignment and margin groups.
void frmEdit::ShowBrowserButtons()
{
    for (const char* key : { "Delete", "Duplicate", "Print", "Favorite", "favoriteGroup", "webGroup", "Home",
             "Search", "Back", "Forward", "Stop", "Load", "bookmarkGroup", "SaveURL", "SaveURLItem", "RemoveURL" })
        Buttons.value(QLatin1String(key))->setVisible(true);
    for (const char* key : { "Spelling", "editGroup", "fontGroup", "placeHolder", "Bold", "Italic", "Underline",
             "color", "stylesPlaceHolder", "alignGroup", "Left", "Center", "Right", "marginGroup", "MoreMargin",
             "LessMargin", "Hanging" })
        Buttons.value(QLatin1String(key))->setVisible(false);
}

// Disables every entry in kManaged, then enables a union of sets chosen by the focused widget and
// the selected tab. Finally it copies each mapped menu entry's enabled state to its toolbar
// button. Entries outside kManaged, such as Duplicate, Delete and the New items, keep their state.
void frmEdit::UpdateEditMenus()
{
    // Enables each named entry; this lambda only ever switches entries on, never off.
    auto enable = [this](std::initializer_list<const char*> names) {
        for (const char* name : names)
            Menu.value(QLatin1String(name))->setEnabled(true);
    };
    for (const char* name : kManaged)
        Menu.value(QLatin1String(name))->setEnabled(false);

    QWidget* focus = QApplication::focusWidget();
    // Focus in another window is treated as no focus, so only the entries chosen by the selected
    // tab can end up enabled.
    if (focus && focus->window() != this)
        focus = nullptr;
    const bool notes = focus == RichTextBox1;
    const bool web = focus && (focus == WebBrowser1 || WebBrowser1->isAncestorOf(focus));
    // A line edit or combo box that is not the notes box and is not inside the browser. Editors
    // whose parent is a date or time picker are left out, so the pickers get no clipboard or
    // credential entries.
    const bool textBox = focus && !notes && !web
        && (qobject_cast<QLineEdit*>(focus) || qobject_cast<QComboBox*>(focus)) && !qobject_cast<QDateEdit*>(focus)
        && !qobject_cast<QDateEdit*>(focus->parentWidget()) && !qobject_cast<QTimeEdit*>(focus->parentWidget());
    const QString page = SelectedTabKey();

    if (notes) {
        enable({ "mnuFileOpen", "mnuFileSaveAs", "mnuEditCut", "mnuEditCopy", "mnuEditPaste", "mnuEditFind",
            "mnuEditSelectAll", "mnuEditSpell", "mnuEditUsername", "mnuEditPassword", "mnuEditUsernamePassword",
            "mnuEditPasteEmail", "mnuStyleFont", "mnuStyleColor", "mnuStyleBackground", "mnuStyleRegular",
            "mnuStyleBold", "mnuStyleItalic", "mnuStyleUnderline", "mnuStyleStrike", "mnuStyleBullet",
            "mnuStyleSuperscript", "mnuStyleSubscript", "mnuStyleLeft", "mnuStyleCenter", "mnuStyleRight",
            "mnuStyleHangingIndent", "mnuStyleMoreMargins", "mnuStyleLessMargins", "mnuStyleAddStyle",
            "mnuStyleStyles" });
        // Find Again needs notes focus and a remembered search text.
        if (!App().LastFindText.isEmpty())
            enable({ "mnuEditFindAgain" });
    }
    // Text boxes get clipboard, select-all and credential paste, but no find, print or format
    // entries.
    if (textBox)
        enable({ "mnuEditCut", "mnuEditCopy", "mnuEditPaste", "mnuEditSelectAll", "mnuEditUsername",
            "mnuEditPassword", "mnuEditUsernamePassword", "mnuEditPasteEmail" });
    // A web page gets Copy and Paste but no Cut, and it also gets Save File.
    if (web)
        enable({ "mnuFileSaveAs", "mnuEditCopy", "mnuEditPaste", "mnuEditUsername", "mnuEditPassword",
            "mnuEditUsernamePassword", "mnuEditPasteEmail" });
    if (page == QLatin1String("Web"))
        enable({ "mnuBrowserLoad", "mnuBrowserBack", "mnuBrowserForward", "mnuBrowserStop", "mnuBrowserHome",
            "mnuBrowserSearch", "mnuBrowserURL", "mnuBrowserURLItem" });
    if (page == QLatin1String("References"))
        enable({ "mnuBrowserRemove" });
    // Page Setup and Print depend only on the tab. For example, with a line edit focused on the
    // Properties tab, the clipboard and credential entries plus Page Setup and Print are on, and
    // every format entry is off.
    if (page == QLatin1String("Properties") || page == QLatin1String("Notes") || page == QLatin1String("Web"))
        enable({ "mnuFilePageSetup", "mnuFilePrint" });

    // Toolbar buttons that mirror a menu entry. Buttons left out of this list keep their own
    // enabled state.
    const std::pair<const char*, const char*> follow[] = { { "Print", "mnuFilePrint" }, { "Spelling", "mnuEditSpell" },
        { "color", "mnuStyleColor" }, { "Bold", "mnuStyleBold" }, { "Italic", "mnuStyleItalic" },
        { "Underline", "mnuStyleUnderline" }, { "Left", "mnuStyleLeft" }, { "Center", "mnuStyleCenter" },
        { "Right", "mnuStyleRight" }, { "Hanging", "mnuStyleHangingIndent" }, { "MoreMargin", "mnuStyleMoreMargins" },
        { "LessMargin", "mnuStyleLessMargins" }, { "Home", "mnuBrowserHome" }, { "Search", "mnuBrowserSearch" },
        { "Back", "mnuBrowserBack" }, { "Forward", "mnuBrowserForward" }, { "Stop", "mnuBrowserStop" },
        { "Load", "mnuBrowserLoad" }, { "SaveURL", "mnuBrowserURL" }, { "SaveURLItem", "mnuBrowserURLItem" },
        { "RemoveURL", "mnuBrowserRemove" } };
    for (const auto& [button, menu] : follow)
        Buttons.value(QLatin1String(button))->setEnabled(Menu.value(QLatin1String(menu))->isEnabled());
}

// Sets the check state of the format buttons and entries, and the font boxes, from the format at
// the notes cursor. When a query returns no value, the check is cleared and the combo box is left
// as it was.
void frmEdit::UpdateFormatState()
{
    const QTextCursor cursor = RichTextBox1->textCursor();
    // A null button name updates only the menu entry, for the formats that have no toolbar button.
    auto check = [this](const char* button, const char* menu, bool on) {
        if (button)
            Buttons.value(QLatin1String(button))->setChecked(on);
        Menu.value(QLatin1String(menu))->setChecked(on);
    };
    check("Bold", "mnuStyleBold", NotesFormat::bold(cursor).value_or(false));
    check("Italic", "mnuStyleItalic", NotesFormat::italic(cursor).value_or(false));
    check("Underline", "mnuStyleUnderline", NotesFormat::underline(cursor).value_or(false));
    check(nullptr, "mnuStyleStrike", NotesFormat::strikeThrough(cursor).value_or(false));
    check(nullptr, "mnuStyleBullet", NotesFormat::bullet(cursor).value_or(false));
    // A positive offset checks Superscript and a negative one checks Subscript. A zero offset or
    // no value clears both.
    const std::optional<int> offset = NotesFormat::offset(cursor);
    check(nullptr, "mnuStyleSuperscript", offset && *offset > 0);
    check(nullptr, "mnuStyleSubscript", offset && *offset < 0);

    const std::optional<int> alignment = NotesFormat::alignment(cursor);
    check("Left", "mnuStyleLeft", alignment && *alignment == 0);
    check("Center", "mnuStyleCenter", alignment && *alignment == 2);
    check("Right", "mnuStyleRight", alignment && *alignment == 1);
    // Only a hanging indent greater than zero counts as on.
    const std::optional<int> hanging = NotesFormat::hangingIndent(cursor);
    check("Hanging", "mnuStyleHangingIndent", hanging && *hanging > 0);

    // No entry is selected for a size the list does not hold.
    if (const std::optional<double> size = NotesFormat::size(cursor))
        cmbSize->setCurrentIndex(cmbSize->findText(QString::number(qRound(*size))));
    // The size is rounded before the lookup, so 11.6 looks for "12".
    if (const std::optional<QString> family = NotesFormat::family(cursor)) {
        // A font that is not installed is still the text's: the box names
        // it, at its top, instead of the font that stands in for it.
        const QString name = NotesFormat::FamilyName(*family);
        // Removes the entry inserted for a missing font once the text's font differs from it,
        // compared without regard to case. This keeps at most one such entry at the top of the
        // list.
        if (cmbFont->count() > 0 && cmbFont->itemData(0, kMissingFontRole).toBool()
            && cmbFont->itemText(0).compare(name, Qt::CaseInsensitive) != 0)
            cmbFont->removeItem(0);
        // A fixed-string match compares whole names and ignores case, so an entry for a missing
        // font that is still current is found and reused rather than inserted again.
        int index = cmbFont->findText(name, Qt::MatchFixedString);
        // For example, notes in a font that is not installed get an entry named after that font,
        // inserted at index 0 and flagged with kMissingFontRole. Moving the cursor into text in an
        // installed font removes that entry and selects the installed one. An empty name that is
        // not found leaves the box unchanged.
        if (index < 0 && !name.isEmpty()) {
            cmbFont->insertItem(0, name);
            cmbFont->setItemData(0, true, kMissingFontRole);
            index = 0;
        }
        if (index >= 0)
            cmbFont->setCurrentIndex(index);
    }
}

// Refills the styles box with a prompt at index 0 followed by the style names. Styles are read
// with Item(1) to Item(count), so the box index equals the style's Item index. Without a style
// set, only the prompt remains.
void frmEdit::LoadStyleList()
{
    cmbStyles->clear();
    cmbStyles->addItem(QStringLiteral("Choose style..."));
    if (const clsStyles* styles = App().Styles.get()) {
        for (int i = 1; i <= styles->count(); ++i)
            cmbStyles->addItem(styles->Item(i)->name);
    }
    cmbStyles->setCurrentIndex(0);
}

// Chooses a help page from the selected tab. On a tab not matched below, it uses the name of the
// focused control, and properties.htm is the fallback.
QString frmEdit::HelpTopic() const
{
    const QString page = SelectedTabKey();
    if (page == QLatin1String("Notes"))
        return QStringLiteral("styles.htm");
    if (page == QLatin1String("Web"))
        return QStringLiteral("view-web.htm");
    if (page == QLatin1String("Library"))
        return QStringLiteral("view-library.htm");
    if (page == QLatin1String("References"))
        return QStringLiteral("view-references.htm");
    if (page == QLatin1String("Addresses"))
        return QStringLiteral("view-addresses.htm");
    if (page == QLatin1String("Contacts"))
        return QStringLiteral("view-contacts.htm");

    // With no focus the name stays empty, so the result is properties.htm.
    const QWidget* focus = QApplication::focusWidget();
    // The pickers' inner editors count as the pickers.
    while (focus && focus->objectName().isEmpty() && focus->parentWidget())
        focus = focus->parentWidget();
    const QString name = focus ? focus->objectName() : QString();
    auto in = [&name](std::initializer_list<const char*> names) {
        for (const char* n : names) {
            if (name == QLatin1String(n))
                return true;
        }
        return false;
    };
    if (name == QLatin1String("RichTextBox1"))
        return QStringLiteral("styles.htm");
    if (in({ "txtContact", "txtConStreet", "txtConCity", "txtConState", "txtConZip", "txtPhone", "txtConPhoneWork",
            "txtConPhoneAlt", "txtFax", "txtConPhoneCell", "txtConPhonePager", "txtEmail", "txtConEmailWork",
            "txtConEmailAlt" }))
        return QStringLiteral("properties-contact.htm");
    if (in({ "cbHasDate", "DateList", "DateEnd", "RepeatList" }))
        return QStringLiteral("properties-date.htm");
    if (in({ "cbHasTime", "TimeList", "TimeEnd", "AdvanceList" }))
        return QStringLiteral("properties-time.htm");
    if (in({ "txtWHome", "txtWUsername", "txtWPassword", "lstWebTabs" }))
        return QStringLiteral("properties-web.htm");
    return QStringLiteral("properties.htm");
}
