#pragma once

#include <QPlainTextEdit>
#include <QString>
#include <vector>

// The main window's template field: shows a template's text with long lines
// wrapped. A line of a megabyte (minified HTML, inline image data) would have
// to be laid out whole before anything shows, so very long lines are shown in
// pieces; what is copied from the field is always the text itself. The window
// keeps keys from changing it (FieldKeys); a paste or cut from its own menu
// changes what it shows, never the template.
class TemplateView : public QPlainTextEdit
{
    Q_OBJECT
public:
    // One shown line: a stretch of the text, and how many characters of line end
    // follow it in the text (0 where a long line was only cut for showing).
    struct Piece {
        qsizetype start = 0;
        qsizetype length = 0;
        qsizetype endLength = 0;
        friend bool operator==(const Piece&, const Piece&) = default;
    };

    // Lines up to this long are shown whole.
    static constexpr qsizetype LongLine = 4000;
    // A long line is cut into pieces of at most this many characters, after a tag
    // or a blank near the end of a piece where there is one.
    static constexpr qsizetype PieceLength = 1000;

    explicit TemplateView(QWidget* parent = nullptr);

    void ShowText(const QString& text);
    const QString& Text() const { return mText; }
    // Whether the field was changed from its menu since ShowText, and what it
    // shows then.
    bool Edited() const;
    QString ShownText() const;

    // How a text is shown: every line end ends a piece, as in a plain-text box
    // (CR LF, CR, LF and the paragraph separator), and long lines are cut.
    static std::vector<Piece> Pieces(QStringView text);

protected:
    QMimeData* createMimeDataFromSelection() const override;

private:
    qsizetype TextPosition(int documentPosition) const;

    QString mText;
    std::vector<Piece> mPieces;
};
