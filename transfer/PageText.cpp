/*
 * Finds the text encoding of a web page and turns the page into text, then takes its title or any
 * fragment of HTML to one plain line. Decoded picks the encoding from a byte order mark, else from
 * a meta element found by DeclaredEncoding, else from whether the bytes are UTF-8. It reads UTF-8
 * and windows-1252 itself and hands any other encoding to iconv through Converted. Title walks the
 * decoded text, passing over comments, scripts and styles, and gives the first title element to
 * Plain, which drops tags, decodes entities and folds blanks through Folded.
 */
#include "transfer/PageText.h"

#include "store/Utf8.h"
#include "transfer/HtmlEntities.h"
#include "transfer/Windows1252.h"

#include <QStringDecoder>

#include <array>
#include <cerrno>
#include <iconv.h>
#include <string_view>

namespace pagetext {

namespace {

// How far into a page its declaration of an encoding is looked for.
constexpr qsizetype DeclarationReach = 64 * 1024;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// ASCII letters only: any byte of 0x80 or more stays as it is, so labels match byte for byte.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

QByteArray LowerTrimmed(QByteArrayView bytes)
{
    QByteArray out = bytes.trimmed().toByteArray();
    for (char& c : out)
        c = Lower(c);
    return out;
}

// word must already be lowercase, since only the page's bytes are lowered; a word that would run
// past the end never matches.
bool StartsWithNoCase(QByteArrayView bytes, qsizetype at, std::string_view word)
{
    if (at + qsizetype(word.size()) > bytes.size())
        return false;
    for (size_t i = 0; i < word.size(); ++i)
        if (Lower(bytes[at + qsizetype(i)]) != word[i])
            return false;
    return true;
}

// Labels pages use for an encoding, as browsers take them, and the converter's name for it.
struct Label {
    std::string_view label;
    std::string_view encoding;
};
// Matched exactly against the label after LowerTrimmed. The right side is passed to iconv_open,
// except UTF-8 and windows-1252, which Decoded reads without the converter.
constexpr Label Labels[] = {
    {"utf-8", "UTF-8"},
    {"utf8", "UTF-8"},
    {"unicode-1-1-utf-8", "UTF-8"},
    // Found by reading the page as ASCII, so it cannot be UTF-16: browsers read it as UTF-8.
    {"utf-16", "UTF-8"},
    {"utf-16le", "UTF-8"},
    {"utf-16be", "UTF-8"},
    {"unicode", "UTF-8"},
    {"ucs-2", "UTF-8"},
    // Pages that say Latin-1 or ASCII were mostly written in windows-1252; browsers read them so.
    {"windows-1252", "windows-1252"},
    {"cp1252", "windows-1252"},
    {"x-cp1252", "windows-1252"},
    {"iso-8859-1", "windows-1252"},
    {"iso8859-1", "windows-1252"},
    {"iso_8859-1", "windows-1252"},
    {"iso88591", "windows-1252"},
    {"latin1", "windows-1252"},
    {"l1", "windows-1252"},
    {"ascii", "windows-1252"},
    {"us-ascii", "windows-1252"},
    {"cp819", "windows-1252"},
    {"ibm819", "windows-1252"},
    {"shift_jis", "CP932"},
    {"shift-jis", "CP932"},
    {"sjis", "CP932"},
    {"x-sjis", "CP932"},
    {"ms_kanji", "CP932"},
    {"ms932", "CP932"},
    {"windows-31j", "CP932"},
    {"csshiftjis", "CP932"},
    {"euc-jp", "EUC-JP"},
    {"x-euc-jp", "EUC-JP"},
    {"iso-2022-jp", "ISO-2022-JP"},
    {"gb2312", "GB18030"},
    {"gbk", "GB18030"},
    {"x-gbk", "GB18030"},
    {"gb18030", "GB18030"},
    {"chinese", "GB18030"},
    {"big5", "BIG5-HKSCS"},
    {"big5-hkscs", "BIG5-HKSCS"},
    {"x-x-big5", "BIG5-HKSCS"},
    {"euc-kr", "CP949"},
    {"ks_c_5601-1987", "CP949"},
    {"korean", "CP949"},
    {"windows-949", "CP949"},
};

// Opens a converter only to learn whether iconv knows the name, and closes it at once.
bool Convertible(const QByteArray& encoding)
{
    const iconv_t cd = ::iconv_open("UTF-8", encoding.constData());
    if (cd == iconv_t(-1))
        return false;
    ::iconv_close(cd);
    return true;
}

// The converter's name for a label; empty when there is none.
QByteArray EncodingFor(QByteArrayView label)
{
    const QByteArray name = LowerTrimmed(label);
    if (name.isEmpty())
        return {};
    for (const Label& l : Labels)
        if (std::string_view(name.constData(), size_t(name.size())) == l.label)
            return QByteArray(l.encoding.data(), qsizetype(l.encoding.size()));
    // Any other the converter knows by that name (iso-8859-2, windows-1251, koi8-r, ...).
    for (const char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.' || c == ':'))
            return {};
    // A name with any character outside a-z, 0-9, "-", "_", "." and ":" has already given empty.
    // For " windows-1251" the trimmed, lowered name becomes "WINDOWS-1251", which is returned only
    // if iconv can open it.
    const QByteArray upper = name.toUpper();
    return Convertible(upper) ? upper : QByteArray();
}

// The charset named in a Content-Type value: "text/html; charset=Shift_JIS".
QByteArray CharsetInContent(QByteArrayView content)
{
    // Walks every position where "charset" (any case) can start. For "text/html; charset =
    // 'Shift_JIS'" it skips the blanks around '=' and gives Shift_JIS; a "charset" not followed by
    // '=' is passed over and the search goes on.
    for (qsizetype at = 0; at + 7 <= content.size(); ++at) {
        if (!StartsWithNoCase(content, at, "charset"))
            continue;
        qsizetype i = at + 7;
        while (i < content.size() && IsBlank(content[i]))
            ++i;
        if (i >= content.size() || content[i] != '=')
            continue;
        ++i;
        while (i < content.size() && IsBlank(content[i]))
            ++i;
        // A quoted value runs to the same quote; a quote that never closes gives empty.
        if (i < content.size() && (content[i] == '"' || content[i] == '\'')) {
            const qsizetype end = content.indexOf(content[i], i + 1);
            return end < 0 ? QByteArray() : content.sliced(i + 1, end - i - 1).toByteArray();
        }
        // An unquoted value stops at a blank or ';', so "charset=utf-8; x" gives utf-8.
        qsizetype end = i;
        while (end < content.size() && !IsBlank(content[end]) && content[end] != ';')
            ++end;
        return content.sliced(i, end - i).toByteArray();
    }
    return {};
}

// The attributes of a tag from just after its name; at ends past its '>'.
struct Attributes {
    QByteArray charset, httpEquiv, content;
    bool hasCharset = false;
};
// Reads name=value pairs until '>' or the end of page. Slashes between attributes are skipped, so
// "<meta charset=utf-8 />" ends cleanly. An attribute with no '=' gets an empty value.
Attributes ReadAttributes(QByteArrayView page, qsizetype& at)
{
    Attributes found;
    const qsizetype size = page.size();
    while (at < size) {
        while (at < size && (IsBlank(page[at]) || page[at] == '/'))
            ++at;
        if (at >= size || page[at] == '>') {
            ++at;
            break;
        }
        const qsizetype nameFrom = at;
        while (at < size && !IsBlank(page[at]) && page[at] != '=' && page[at] != '>' && page[at] != '/')
            ++at;
        const QByteArray name = LowerTrimmed(page.sliced(nameFrom, at - nameFrom));
        while (at < size && IsBlank(page[at]))
            ++at;
        QByteArray value;
        if (at < size && page[at] == '=') {
            ++at;
            while (at < size && IsBlank(page[at]))
                ++at;
            // A quote that never closes takes the rest of the page as the value and leaves at at
            // size + 1, past the end; the caller's loop bound stops there.
            if (at < size && (page[at] == '"' || page[at] == '\'')) {
                const char quote = page[at];
                const qsizetype end = page.indexOf(quote, at + 1);
                const qsizetype stop = end < 0 ? size : end;
                value = page.sliced(at + 1, stop - at - 1).toByteArray();
                at = stop + 1;
            } else {
                const qsizetype valueFrom = at;
                // An unquoted value ends at a blank or '>', so a '/' stays part of it.
                while (at < size && !IsBlank(page[at]) && page[at] != '>')
                    ++at;
                value = page.sliced(valueFrom, at - valueFrom).toByteArray();
            }
        }
        // The first charset attribute counts; a later http-equiv or content replaces an earlier
        // one.
        if (name == "charset" && !found.hasCharset) {
            found.charset = value;
            found.hasCharset = true;
        } else if (name == "http-equiv") {
            found.httpEquiv = value;
        } else if (name == "content") {
            found.content = value;
        }
    }
    return found;
}

// The UTF-16 names here are for Decoded, which reads UTF-16 with Qt and never passes them to
// iconv.
QByteArray ByteOrderMark(QByteArrayView page)
{
    if (page.startsWith("\xEF\xBB\xBF"))
        return "UTF-8";
    if (page.startsWith("\xFF\xFE"))
        return "UTF-16LE";
    if (page.startsWith("\xFE\xFF"))
        return "UTF-16BE";
    return {};
}

// One character per byte, through the Windows1252 table, so it cannot fail and keeps the length.
QString FromWindows1252(QByteArrayView bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* to = text.data();
    for (const char c : bytes)
        *to++ = QChar(Windows1252(static_cast<unsigned char>(c)));
    return text;
}

// Through the system's converter; what it cannot read becomes U+FFFD.
QString Converted(QByteArrayView bytes, const QByteArray& encoding)
{
    // An encoding iconv cannot open falls back to windows-1252, so a page is always decoded.
    const iconv_t cd = ::iconv_open("UTF-8", encoding.constData());
    if (cd == iconv_t(-1))
        return FromWindows1252(bytes);
    QByteArray utf8;
    std::array<char, 64 * 1024> buffer{};
    char* in = const_cast<char*>(bytes.data());
    size_t inLeft = size_t(bytes.size());
    for (bool flushed = false; !flushed;) {
        char* out = buffer.data();
        size_t outLeft = buffer.size();
        // Once the input is used up, once more without it: a stateful encoding puts out what it holds.
        flushed = inLeft == 0;
        const size_t done =
            flushed ? ::iconv(cd, nullptr, nullptr, &out, &outLeft) : ::iconv(cd, &in, &inLeft, &out, &outLeft);
        // errno is taken straight after iconv, before append can make other calls.
        const int error = errno;
        utf8.append(buffer.data(), qsizetype(buffer.size() - outLeft));
        if (done != size_t(-1))
            continue;
        // E2BIG means the 64 KiB buffer filled. flushed is set back so the loop runs again, and
        // the flush call comes on a later pass once the input is used up.
        if (error == E2BIG) {
            flushed = false;
        } else if (error == EILSEQ && inLeft > 0) {
            utf8 += "\xEF\xBF\xBD";
            ++in;
            --inLeft;
        } else {
            utf8 += "\xEF\xBF\xBD"; // cut off at the end, or a fault of the converter's
            inLeft = 0;
        }
    }
    ::iconv_close(cd);
    return QString::fromUtf8(utf8);
}

// Where the element that begins after from ends: its "</name" in any case; -1 when it does not.
qsizetype CloseOf(QStringView text, qsizetype from, QStringView name)
{
    // Searches case-insensitively from from. "</title>" or "</TITLE " ends a title, but
    // "</titles>" is passed over and the search goes on one character later.
    const QString close = QStringLiteral("</") + name.toString();
    for (qsizetype at = text.indexOf(close, from, Qt::CaseInsensitive); at >= 0;
         at = text.indexOf(close, at + 1, Qt::CaseInsensitive)) {
        const qsizetype after = at + close.size();
        if (after >= text.size() || text[after].isSpace() || text[after] == QLatin1Char('>')
            || text[after] == QLatin1Char('/'))
            return at;
    }
    return -1;
}

// Whether the tag at lt ('<') is name, ending there or followed by its attributes.
bool IsTag(QStringView text, qsizetype lt, QStringView name)
{
    // For "<title>" or "<Title lang=x>" this holds; "<titles>" is not a title tag, since the
    // character after the name must be a blank, '>', '/' or the end.
    const qsizetype after = lt + 1 + name.size();
    if (after > text.size() || text.sliced(lt + 1, name.size()).compare(name, Qt::CaseInsensitive) != 0)
        return false;
    return after == text.size() || text[after].isSpace() || text[after] == QLatin1Char('>')
        || text[after] == QLatin1Char('/');
}

} // namespace

QByteArray DeclaredEncoding(QByteArrayView page)
{
    if (const QByteArray mark = ByteOrderMark(page); !mark.isEmpty())
        return mark;
    // Only the first 64 KiB are searched; a meta element further on is not seen.
    const QByteArrayView head = page.first(std::min(page.size(), DeclarationReach));
    for (qsizetype at = head.indexOf('<'); at >= 0 && at < head.size(); at = head.indexOf('<', at)) {
        // A comment is skipped whole, so a meta inside it is not read; a comment that never closes
        // ends the search.
        if (head.sliced(at).startsWith("<!--")) {
            const qsizetype end = head.indexOf("-->", at + 4);
            if (end < 0)
                break;
            at = end + 3;
            continue;
        }
        // Past the head a declaration no longer counts, so "<body" or "</head" ends the search
        // with no result.
        if (StartsWithNoCase(head, at, "<body") || StartsWithNoCase(head, at, "</head"))
            break;
        // "<meta" must be followed by a blank or '/', so "<metadata" is no meta; at + 5 < size
        // keeps the index in range.
        if (StartsWithNoCase(head, at, "<meta") && at + 5 < head.size()
            && (IsBlank(head[at + 5]) || head[at + 5] == '/')) {
            at += 5;
            const Attributes meta = ReadAttributes(head, at);
            QByteArray label;
            // A charset attribute wins over http-equiv even when it is empty; its empty label then
            // gives no encoding and the search goes on to the next meta.
            if (meta.hasCharset)
                label = meta.charset;
            else if (LowerTrimmed(meta.httpEquiv) == "content-type")
                label = CharsetInContent(meta.content);
            // One the converter does not know is passed over, as browsers do.
            if (const QByteArray encoding = EncodingFor(label); !encoding.isEmpty())
                return encoding;
            continue;
        }
        ++at;
    }
    return {};
}

bool IsUtf8(QByteArrayView bytes)
{
    const auto* b = reinterpret_cast<const uchar*>(bytes.data());
    const qsizetype size = bytes.size();
    // ASCII bytes are stepped over one by one; any other byte must begin a whole sequence that
    // SequenceAt accepts, else the bytes are not UTF-8. An empty view counts as UTF-8.
    for (qsizetype i = 0; i < size;) {
        if (b[i] < 0x80) {
            ++i;
            continue;
        }
        const qsizetype length = utf8::SequenceAt(b, i, size);
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

QString Decoded(QByteArrayView page)
{
    const QByteArray mark = ByteOrderMark(page);
    // The mark is skipped: 3 bytes for UTF-8, 2 for UTF-16.
    const QByteArrayView body = page.sliced(mark.isEmpty() ? 0 : mark == "UTF-8" ? 3 : 2);
    if (mark == "UTF-16LE" || mark == "UTF-16BE") {
        QStringDecoder utf16(mark == "UTF-16LE" ? QStringConverter::Utf16LE : QStringConverter::Utf16BE,
                             QStringConverter::Flag::Stateless);
        return utf16.decode(body);
    }
    QByteArray encoding = mark.isEmpty() ? DeclaredEncoding(page) : mark;
    // With no mark and no declaration, the whole page is tested: valid UTF-8 is read as UTF-8,
    // anything else as windows-1252.
    if (encoding.isEmpty())
        encoding = IsUtf8(page) ? "UTF-8" : "windows-1252";
    if (encoding == "UTF-8")
        return QString::fromUtf8(body);
    if (encoding == "windows-1252")
        return FromWindows1252(body);
    return Converted(body, encoding);
}

QString Title(QByteArrayView page)
{
    const QString text = Decoded(page);
    // Each '<' is checked in turn; lt moves past anything skipped, and the loop's indexOf finds
    // the next '<'.
    for (qsizetype lt = text.indexOf(QLatin1Char('<')); lt >= 0; lt = text.indexOf(QLatin1Char('<'), lt)) {
        if (QStringView(text).sliced(lt).startsWith(QLatin1String("<!--"))) {
            const qsizetype end = text.indexOf(QLatin1String("-->"), lt + 4);
            if (end < 0)
                return {};
            lt = end + 3;
            continue;
        }
        // Title, script and style hold raw text up to their closing tag, so a "<title>" inside a
        // script is not taken as the page's title.
        for (const QStringView raw : {QStringView(u"title"), QStringView(u"script"), QStringView(u"style")}) {
            if (!IsTag(text, lt, raw))
                continue;
            const qsizetype open = text.indexOf(QLatin1Char('>'), lt);
            const qsizetype close = open < 0 ? -1 : CloseOf(text, open + 1, raw);
            // A title that does not end is no title a person wrote.
            if (close < 0)
                return {};
            if (raw == u"title")
                return Plain(QStringView(text).sliced(open + 1, close - open - 1));
            // A script or style is skipped to its closing tag; the ++lt below then moves past its
            // '<'.
            lt = close;
            break;
        }
        ++lt;
    }
    return {};
}

QString Plain(QStringView html)
{
    QString text;
    text.reserve(html.size());
    // Copies text up to each '<' and drops a tag through its '>'. A "<" that starts no tag, or
    // whose '>' never comes, is kept as the character.
    for (qsizetype i = 0; i < html.size();) {
        const qsizetype lt = html.indexOf(QLatin1Char('<'), i);
        if (lt < 0) {
            text += html.sliced(i);
            break;
        }
        text += html.sliced(i, lt - i);
        // A tag is "<" and a letter, "/", "!" or "?" up to its ">"; any other "<" is the character.
        const QChar next = lt + 1 < html.size() ? html[lt + 1] : QChar();
        // "a < b" and "<3" keep their '<'; "<p>", "</p>", "<!DOCTYPE html>" and "<?xml ...?>" are
        // dropped. Only ASCII letters start a tag.
        const bool tag = (next.unicode() < 0x80 && next.isLetter()) || next == QLatin1Char('/')
            || next == QLatin1Char('!') || next == QLatin1Char('?');
        const qsizetype gt = tag ? html.indexOf(QLatin1Char('>'), lt) : -1;
        if (gt < 0) {
            text += QLatin1Char('<');
            i = lt + 1;
            continue;
        }
        i = gt + 1;
    }
    // Entities are decoded after tags are gone, so "&lt;b&gt;" stays as the text "<b>" and is not
    // dropped.
    return Folded(DecodeEntities(text));
}

QString Folded(QStringView text)
{
    QString out;
    out.reserve(text.size());
    // blank records a run of blanks waiting to be written as one space before the next other
    // character.
    bool blank = false;
    for (const QChar c : text) {
        // Blanks as HTML has them, the no-break space that pages use as one, and what would break the line.
        if (c.category() == QChar::Other_Control || c == QLatin1Char(' ') || c == QChar(0xA0)
            || c == QChar::LineSeparator || c == QChar::ParagraphSeparator) {
            // A run before any character is dropped, and a run at the end is never written, so "
            // a \n\t b  " gives "a b".
            blank = !out.isEmpty();
            continue;
        }
        if (blank)
            out += QLatin1Char(' ');
        blank = false;
        out += c;
    }
    return out;
}

} // namespace pagetext
