/*
 * Creates the Help, Cancel and action buttons as children of the dialog and returns their row for
 * the caller to place. The out parameters hand back the buttons, with Cancel already wired to
 * reject.
 */
#include "integration/DialogButtons.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>

QHBoxLayout* MakeDialogButtons(QDialog* dialog, const QString& actionCaption,
    const std::function<void(const QString&)>& help, const QString& topic, QPushButton*& action,
    QPushButton*& cancel, QPushButton*& helpButton)
{
    helpButton = new QPushButton(QStringLiteral("Help"), dialog);
    helpButton->setObjectName(QStringLiteral("Command3"));
    cancel = new QPushButton(QStringLiteral("Cancel"), dialog);
    cancel->setObjectName(QStringLiteral("Command2"));
    action = new QPushButton(actionCaption, dialog);
    action->setObjectName(QStringLiteral("Command1"));
    action->setDefault(true);
    auto* row = new QHBoxLayout;
    row->addWidget(helpButton);
    row->addStretch();
    row->addWidget(cancel);
    row->addWidget(action);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    // help and topic are captured by value, so the slot keeps its own copies; an empty function
    // makes Help do nothing.
    QObject::connect(helpButton, &QPushButton::clicked, dialog, [help, topic] {
        if (help)
            help(topic);
    });
    return row;
}
