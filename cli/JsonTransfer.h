#pragma once

#include "ProgressReport.h"
#include "Transfer.h"

#include <QByteArray>
#include <QString>
#include <vector>

class CTemplates;
class QIODevice;

// The JSON export: one object with every template, one template a line.
//   {"format":"tessary-templates","version":1,"templates":[
//   {"description":"Bob's page","number":1,"template":"<p>..."},
//   ...
//   ]}
namespace jsontransfer {

inline constexpr char Format[] = "tessary-templates";

// Every template of the collection, which holds the texts (loaded with all columns).
void Write(const CTemplates& templates, QIODevice& out, const ProgressReport& progress);
// Whether the regular file at path starts as an export does: only such a file
// is replaced by a new export. Reads it without following a link or waiting on
// a FIFO; anything but a regular file fails with a message that begins with cannot.
bool IsExport(const QString& path, const QString& cannot);
// The templates of an export document; file names it in messages.
std::vector<IncomingTemplate> Read(const QByteArray& bytes, const QString& file);

} // namespace jsontransfer
