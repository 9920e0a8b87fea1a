#include "mainwin/TemplateView.h"

#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>
#include <algorithm>

namespace {

// Where a long line is cut: after the last '>' or blank of the piece's final
// fifth, else at its full length; never between the two halves of a surrogate pair.
qsizetype CutLength(QStringView rest)
{
    constexpr qsizetype Max = TemplateView::PieceLength;
    if (rest.size() <= Max)
        return rest.size();
    for (qsizetype i = Max; i > Max - Max / 5; --i) {
        const QChar c = rest[i - 1];
        if (c == u'>' || c == u' ' || c == u'\t')
            return i;
    }
    return rest[Max - 1].isHighSurrogate() ? Max - 1 : Max;
}

// The line end that starts at i, as a plain-text box reads them; 0 for none.
qsizetype LineEndLength(QStringView text, qsizetype i)
{
    const QChar c = text[i];
    if (c == u'\r')
        return i + 1 < text.size() && text[i + 1] == u'\n' ? 2 : 1;
    if (c == u'\n' || c == QChar::ParagraphSeparator)
        return 1;
    return 0;
}

} // namespace

TemplateView::TemplateView(QWidget* parent)
    : QPlainTextEdit(parent)
{
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setTabChangesFocus(true);
}

std::vector<TemplateView::Piece> TemplateView::Pieces(QStringView text)
{
    std::vector<Piece> pieces;
    qsizetype lineStart = 0;
    auto addLine = [&](qsizetype end, qsizetype endLength) {
        QStringView line = text.sliced(lineStart, end - lineStart);
        qsizetype at = lineStart;
        if (line.size() > LongLine) {
            while (line.size() > PieceLength) {
                const qsizetype cut = CutLength(line);
                pieces.push_back({at, cut, 0});
                at += cut;
                line = line.sliced(cut);
            }
        }
        pieces.push_back({at, line.size(), endLength});
        lineStart = end + endLength;
    };
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype endLength = LineEndLength(text, i);
        if (endLength == 0) {
            ++i;
            continue;
        }
        addLine(i, endLength);
        i += endLength;
    }
    addLine(text.size(), 0);
    return pieces;
}

void TemplateView::ShowText(const QString& text)
{
    mText = text;
    mPieces = Pieces(mText);
    QString shown;
    shown.reserve(mText.size() + qsizetype(mPieces.size()));
    for (size_t i = 0; i < mPieces.size(); ++i) {
        if (i > 0)
            shown += QLatin1Char('\n');
        shown += QStringView(mText).sliced(mPieces[i].start, mPieces[i].length);
    }
    // The box would take these two for frame marks and start a line at each.
    for (QChar& c : shown)
        if (c.unicode() == 0xFDD0 || c.unicode() == 0xFDD1)
            c = QChar::ReplacementCharacter;
    setPlainText(shown);
    document()->setModified(false);
}

bool TemplateView::Edited() const { return document()->isModified(); }

QString TemplateView::ShownText() const { return Edited() ? toPlainText() : mText; }

qsizetype TemplateView::TextPosition(int documentPosition) const
{
    const QTextBlock block = document()->findBlock(documentPosition);
    if (!block.isValid() || size_t(block.blockNumber()) >= mPieces.size())
        return mText.size();
    const Piece& p = mPieces[size_t(block.blockNumber())];
    return p.start + std::min<qsizetype>(documentPosition - block.position(), p.length);
}

QMimeData* TemplateView::createMimeDataFromSelection() const
{
    // Once changed from the menu, the field's text is what it shows.
    if (Edited())
        return QPlainTextEdit::createMimeDataFromSelection();
    const QTextCursor cursor = textCursor();
    const qsizetype from = TextPosition(cursor.selectionStart());
    const qsizetype to = TextPosition(cursor.selectionEnd());
    auto* data = new QMimeData;
    data->setText(mText.sliced(from, std::max<qsizetype>(0, to - from)));
    return data;
}
