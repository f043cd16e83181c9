#pragma once

#include <QString>
#include <QtGlobal>

// A named text style. Each attribute has a flag (-1 carried, 0 not) saying
// whether the style sets it. Colours have red in the low byte; lengths are twips.
class clsStyle
{
public:
    QString name;
    qint32 Background = 0;
    QString Font;
    qint16 fFont = 0;
    qint16 Size = 0;
    qint16 fSize = 0;
    qint32 Color = 0;
    qint16 fColor = 0;
    qint32 LeftIndent = 0;
    qint16 fLeftIndent = 0;
    qint32 RightIndent = 0;
    qint16 fRightIndent = 0;
    qint32 HangingIndent = 0;
    qint16 fHangingIndent = 0;
    qint32 Offset = 0;
    qint16 fOffset = 0;
    qint16 Justification = 0;
    qint16 fJustification = 0;
    qint16 Bold = 0;
    qint16 fBold = 0;
    qint16 Italic = 0;
    qint16 fItalic = 0;
    qint16 Underline = 0;
    qint16 fUnderline = 0;
    qint16 StrikeThrough = 0;
    qint16 fStrikeThrough = 0;
    qint16 Bullet = 0;
    qint16 fBullet = 0;
};
