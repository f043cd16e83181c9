#include "editor/NotesFontDialog.h"

#include "editor/NotesFormat.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QRegularExpression>

#include <cstdlib>

namespace {
// The colours of the classic colour box of font dialogs.
const struct
{
    const char* name;
    QRgb rgb;
} kColours[] = {
    { "Black", 0x000000 }, { "Maroon", 0x800000 }, { "Green", 0x008000 }, { "Olive", 0x808000 },
    { "Navy", 0x000080 }, { "Purple", 0x800080 }, { "Teal", 0x008080 }, { "Gray", 0x808080 },
    { "Silver", 0xC0C0C0 }, { "Red", 0xFF0000 }, { "Lime", 0x00FF00 }, { "Yellow", 0xFFFF00 },
    { "Blue", 0x0000FF }, { "Fuchsia", 0xFF00FF }, { "Aqua", 0x00FFFF }, { "White", 0xFFFFFF },
};

QIcon swatch(const QColor& colour)
{
    QPixmap pixmap(16, 12);
    pixmap.fill(colour);
    QPainter p(&pixmap);
    p.setPen(Qt::darkGray);
    p.drawRect(pixmap.rect().adjusted(0, 0, -1, -1));
    return QIcon(pixmap);
}
} // namespace

NotesFontDialog::NotesFontDialog(QWidget* parent)
    : QFontDialog(parent)
{
    setObjectName(QStringLiteral("NotesFontDialog"));
    setWindowTitle(QStringLiteral("Font"));
    // The desktop's own dialog has no room for the colour.
    setOption(QFontDialog::DontUseNativeDialog);

    cmbColor = new QComboBox(this);
    cmbColor->setObjectName(QStringLiteral("cmbColor"));
    for (const auto& c : kColours)
        cmbColor->addItem(swatch(QColor(c.rgb)), QLatin1String(c.name), QColor(c.rgb));
    auto* label = new QLabel(QStringLiteral("&Color:"), this);
    label->setBuddy(cmbColor);
    // Below underline and strike-through, where the effects are.
    QGroupBox* effects = nullptr;
    for (QGroupBox* box : findChildren<QGroupBox*>()) {
        if (box->findChild<QCheckBox*>())
            effects = box;
    }
    if (effects && effects->layout()) {
        effects->layout()->addWidget(label);
        effects->layout()->addWidget(cmbColor);
    } else if (layout()) {
        layout()->addWidget(label);
        layout()->addWidget(cmbColor);
    }
    connect(cmbColor, &QComboBox::currentIndexChanged, this, &NotesFontDialog::showColour);
    connect(this, &QFontDialog::currentFontChanged, this, &NotesFontDialog::showColour);
}

QString NotesFontDialog::StyleFor(const QString& family, int weight, bool italic)
{
    static const QRegularExpression slant(QStringLiteral("italic|oblique|slanted|inclined"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression width(QStringLiteral("condensed|narrow|compressed|expanded|extended|wide"),
        QRegularExpression::CaseInsensitiveOption);
    QString best;
    int bestScore = 0;
    for (const QString& style : QFontDatabase::styles(family)) {
        // The database counts only italic faces as italic, not oblique ones.
        const bool slanted = QFontDatabase::italic(family, style)
            || QFontDatabase::font(family, style, 12).style() != QFont::StyleNormal || slant.match(style).hasMatch();
        if (slanted != italic)
            continue;
        // The nearest weight first, then the face of normal width.
        const int score = std::abs(QFontDatabase::weight(family, style) - weight) * 2
            + (width.match(style).hasMatch() ? 1 : 0);
        if (best.isEmpty() || score < bestScore) {
            best = style;
            bestScore = score;
        }
    }
    return best;
}

void NotesFontDialog::setInitial(const QFont& font, const QColor& colour)
{
    QFont f = font;
    // Without a style name the dialog looks for one called "Normal" and,
    // not finding it in a family whose regular face has another name, takes
    // the family's first style, which may be oblique or light.
    const QString family = NotesFormat::FamilyName(f.family());
    if (!family.isEmpty()) {
        f.setFamily(family);
        f.setStyleName(StyleFor(family, f.weight(), f.italic()));
    }
    setCurrentFont(f);
    int index = -1;
    for (int i = 0; i < cmbColor->count(); ++i) {
        if (cmbColor->itemData(i).value<QColor>() == colour)
            index = i;
    }
    if (index < 0 && colour.isValid()) {
        cmbColor->addItem(swatch(colour), QStringLiteral("Custom"), colour);
        index = cmbColor->count() - 1;
    }
    cmbColor->setCurrentIndex(std::max(0, index));
}

QColor NotesFontDialog::colour() const
{
    return cmbColor->currentData().value<QColor>();
}

void NotesFontDialog::showColour()
{
    // The sample shows the text in its colour.
    for (QLineEdit* sample : findChildren<QLineEdit*>()) {
        if (sample->isReadOnly() || sample->parentWidget() == this)
            continue;
        QPalette pal = sample->palette();
        pal.setColor(QPalette::Text, colour());
        sample->setPalette(pal);
    }
}
