#pragma once

#include "store/ProgressReport.h"
#include "store/Transfer.h"

#include <QString>
#include <memory>

class Library;

// The folder export, for a team that keeps its templates in version control:
// one file per template named by its number ("12.html"; a second template with
// the same number "12-2.html"), holding the template's text exactly as Tessary
// shows it, and index.json with one line per template: number, description and
// file name. A template whose stored bytes its text would not give back (a blob,
// or an apostrophe stored as itself by another program) has its stored bytes in
// the file, marked "template_stored": true (and "template_blob": true).
namespace foldertransfer {

inline constexpr char Format[] = "tessary-folder";
inline constexpr char IndexName[] = "index.json";

// Writes every template of the library into folder, made if it is missing, as
// the library is read: one template is in memory at a time.
// A folder that holds an earlier export is brought up to date: its files are
// rewritten where they changed, and files of templates that are gone are
// removed. Any other file that would be overwritten, and any link, FIFO or
// device where a file of the export belongs, makes it refuse before it writes
// anything. The changed files are all written before any replaces its earlier
// version; an export that was killed half way leaves a folder that the next
// export takes up. New files are as private as the library. progress may
// throw a Failure to stop: the folder then stays exactly as it was (a folder
// this export made is removed again).
void Write(Library& library, const QString& folder, const ProgressReport& progress);
// The templates of a folder export, in its index's order: the index and the
// files it names are judged when this is made; each file is read when its
// template is taken.
std::unique_ptr<TemplateSource> Read(const QString& folder);

} // namespace foldertransfer
