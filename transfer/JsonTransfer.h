#pragma once

#include "store/ProgressReport.h"
#include "store/Transfer.h"
#include "transfer/InputBytes.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <functional>
#include <memory>

class Library;

// The JSON export: one object with every template, one template a line.
//   {"format":"tessary-templates","version":1,"templates":[
//   {"description":"Bob's page","number":1,"template":"<p>..."},
//   ...
//   ]}
namespace jsontransfer {

inline constexpr char Format[] = "tessary-templates";

// Receives the bytes of an export in order, a piece at a time.
using Output = std::function<void(QByteArrayView)>;

// Every template of the library as one state, written as it is read: one
// template is in memory at a time. Nothing goes to out before the library is
// open and being read. progress may throw a Failure to stop.
void Write(Library& library, const Output& out, const ProgressReport& progress);
// The export as the file target, as private as the library: written as the
// library is read, it appears (or replaces an earlier export) only once it is
// complete and on the disk. A folder, a link, FIFO or device, or a file that
// is no earlier export is refused, looked at only once the library is open
// and being read. progress may throw a Failure to stop: the target then stays
// exactly as it was.
void WriteFile(Library& library, const QString& target, const ProgressReport& progress);
// Whether the regular file at path starts as an export does: only such a file
// is replaced by a new export. Reads it without following a link or waiting on
// a FIFO; anything but a regular file fails with a message that begins with cannot.
bool IsExport(const QString& path, const QString& cannot);

// The templates of an export document, for ImportTemplates: the document is
// judged whole (its syntax, its format and every entry) when this is made,
// and the entries are then taken one at a time. file names it in messages.
std::unique_ptr<TemplateSource> Read(std::unique_ptr<InputBytes> input, const QString& file);
// The same for the export in the file at path.
std::unique_ptr<TemplateSource> ReadFile(const QString& path);

} // namespace jsontransfer
