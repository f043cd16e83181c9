/*
 * Manages the collection at App().Styles in a modal dialog. The list shows the styles in
 * collection order, so row r is the 1-based position r + 1 that selectedPosition returns.
 * Selecting a row fills the name box and enables the action buttons. Delete, Rename and Default
 * change the collection, rebuild the list and emit StyleEvents::changed. Apply copies the selected
 * style into ChosenStyle and accepts.
 */
#include "editor/frmStyles.h"

#include "app/core/AppState.h"
#include "editor/EditorHost.h"
#include "editor/NotesCommands.h"
#include "model/clsStyles.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

frmStyles::frmStyles(QWidget* parent, bool canApply)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmStyles"));
    setWindowTitle(QStringLiteral("Styles"));
    setModal(true);
    auto* nameLabel = new QLabel(QStringLiteral("Name"), this);
    Text1 = new QLineEdit(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    nameLabel->setBuddy(Text1);
    List1 = new QListWidget(this);
    List1->setObjectName(QStringLiteral("List1"));
    auto button = [this](const char* name, const QString& caption) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        return b;
    };
    Command1 = button("Command1", QStringLiteral("Apply"));
    Command1->setDefault(true);
    Command2 = button("Command2", QStringLiteral("Delete"));
    Command3 = button("Command3", QStringLiteral("Rename"));
    Command4 = button("Command4", QStringLiteral("Default"));
    cmdHelp = button("cmdHelp", QStringLiteral("Help"));
    // Hidden, Apply is still enabled and disabled along with the other buttons.
    Command1->setVisible(canApply);

    auto* grid = new QGridLayout(this);
    grid->addWidget(nameLabel, 0, 0);
    grid->addWidget(Text1, 1, 0);
    grid->addWidget(List1, 2, 0);
    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : { Command1, Command2, Command3, Command4, cmdHelp })
        buttons->addWidget(b);
    buttons->addStretch();
    grid->addLayout(buttons, 1, 1, 2, 1);
    grid->setSizeConstraint(QLayout::SetFixedSize);

    // A click makes the row current before it selects it: the name and the
    // buttons follow the selection, which comes last.
    connect(List1, &QListWidget::itemSelectionChanged, this, [this] {
        // The position is 1-based, hence at - 1. With nothing selected, the name box keeps its
        // text.
        if (const int at = selectedPosition())
            Text1->setText(List1->item(at - 1)->text());
        EnableStyleButtons();
    });
    connect(Command1, &QPushButton::clicked, this, &frmStyles::onApply);
    connect(Command2, &QPushButton::clicked, this, &frmStyles::onDelete);
    connect(Command3, &QPushButton::clicked, this, &frmStyles::onRename);
    connect(Command4, &QPushButton::clicked, this, &frmStyles::onDefault);
    connect(cmdHelp, &QPushButton::clicked, this, [] {
        if (editorHost().DoHelp)
            editorHost().DoHelp(QStringLiteral("styles.htm"));
    });
    RefreshStyleList();
}

void frmStyles::RefreshStyleList()
{
    // Every rebuild clears StyleApplied, so only an Apply after the last rebuild leaves it at 1.
    StyleApplied = 0;
    // Signals are blocked so the selection handler does not run on half-built rows. The name box
    // and buttons are then set to the no-selection state by hand.
    List1->blockSignals(true);
    List1->clear();
    if (const clsStyles* styles = App().Styles.get()) {
        for (int i = 1; i <= styles->count(); ++i)
            List1->addItem(styles->Item(i)->name);
    }
    List1->setCurrentRow(-1);
    List1->blockSignals(false);
    Text1->clear();
    EnableStyleButtons();
}

void frmStyles::EnableStyleButtons()
{
    const bool on = selectedPosition() > 0;
    for (QPushButton* b : { Command1, Command2, Command3, Command4 })
        b->setEnabled(on);
}

int frmStyles::selectedPosition() const
{
    const clsStyles* styles = App().Styles.get();
    const QList<QListWidgetItem*> selected = List1->selectedItems();
    if (!styles || selected.isEmpty())
        return 0;
    const int row = List1->row(selected.first());
    // A selected row past the collection's count counts as no selection.
    return row >= 0 && row < styles->count() ? row + 1 : 0;
}

void frmStyles::onApply()
{
    const int at = selectedPosition();
    if (at == 0)
        return;
    // ChosenStyle holds its own copy, so later changes to the collection do not alter it.
    ChosenStyle = *App().Styles->Item(at);
    StyleApplied = 1;
    accept();
}

void frmStyles::onDelete()
{
    const int at = selectedPosition();
    if (at == 0)
        return;
    // Rebuilding clears the selection, which disables the buttons until another style is picked.
    App().Styles->Remove(at);
    RefreshStyleList();
    Q_EMIT StyleEvents::instance().changed();
}

void frmStyles::onRename()
{
    const int at = selectedPosition();
    if (at == 0)
        return;
    App().Styles->Item(at)->name = Text1->text();
    RefreshStyleList();
    Q_EMIT StyleEvents::instance().changed();
}

void frmStyles::onDefault()
{
    const int at = selectedPosition();
    if (at == 0)
        return;
    const clsStyles& old = *App().Styles;
    // The chosen style goes first and the rest keep their old order. With A, B, C and the third
    // selected, the result is C, A, B. Each style is copied, and the new collection replaces the
    // old one.
    auto reordered = std::make_unique<clsStyles>();
    reordered->Add(std::make_unique<clsStyle>(*old.Item(at)));
    for (int i = 1; i <= old.count(); ++i) {
        if (i != at)
            reordered->Add(std::make_unique<clsStyle>(*old.Item(i)));
    }
    App().Styles = std::move(reordered);
    Text1->clear();
    RefreshStyleList();
    Q_EMIT StyleEvents::instance().changed();
}
