#pragma once

#include <QString>

class QWidget;

// The desktop's web browser, found the way the desktop's own programs find it
// (GIO's default applications, the freedesktop.org MIME associations).
namespace Browser {

enum class Outcome { Opened, NoBrowser, OpenFailed };

struct Result {
    Outcome outcome = Outcome::NoBrowser;
    QString program; // the desktop entry chosen (its file name), when there was one
    QString error; // why the program could not be started, as the desktop put it
};

// Opens target, a web address or the path of a web page on disk, in the
// desktop's web browser. That is, in order: the program that handles the
// address's scheme (for a page on disk, the https handler); a program for
// text/html in the WebBrowser category; for a page on disk only, the default
// program for text/html files, whatever it is.
// Returns as soon as the program was started; does not wait for it.
Result Open(const QString& target);

// The same, telling the user over parent when no browser is found ("Could not
// open your browser!") or the one found cannot be started.
void OpenTelling(QWidget* parent, const QString& target);

} // namespace Browser
