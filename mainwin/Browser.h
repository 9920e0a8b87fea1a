#pragma once

#include <QString>

// The desktop's web browser: the program the system associates with web pages.
namespace Browser {

enum class Result { Opened, NoBrowser, OpenFailed };

// With openNew, starts the browser program with target (an address or a file
// path) as its argument; otherwise hands target to its default handler.
Result Open(const QString& target, bool openNew);

} // namespace Browser
