#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// The user's own editor on a private temporary copy of a text: the file is
// made only for this (mode 0600, in the temporary folder), and removed when
// this goes unless Keep was asked for.
class TextEditor
{
public:
    // The editor's command: $VISUAL, else $EDITOR; none when neither names one.
    static std::optional<QString> Command();

    // Makes the temporary file holding bytes; name says what it is ("tessary-12-").
    TextEditor(const QByteArray& bytes, const QString& name);
    ~TextEditor();
    TextEditor(const TextEditor&) = delete;
    TextEditor& operator=(const TextEditor&) = delete;

    const QString& Path() const { return mPath; }
    // Runs command on the file through the shell, as $EDITOR is meant to be run
    // ("code --wait" works), on this terminal, and waits for it. Interrupting
    // keys go to the editor; this program waits on. Fails when the editor cannot
    // be started, ends with another exit code than 0 or is killed.
    void Run(const QString& command);
    // The file's bytes now (the editor may have replaced it with another file).
    QByteArray Bytes() const;
    // The file stays where it is.
    void Keep() { mKept = true; }

private:
    QString mPath;
    bool mKept = false;
};
