#pragma once

#include "store/TemplateSource.h"

#include <QString>
#include <memory>
#include <vector>

// Web pages from a folder and its sub-folders, one template each: the
// .html and .htm files (in any case), in the byte order of their paths within
// the folder ("a.html" before "a/index.html" before "b.html"). A page's text
// is every byte of its file: UTF-8 as text (apostrophes stored as the
// marker), any other bytes exactly as they are, as a blob. Its description is
// the page's title made plain (pagetext::Title), else the file's name without
// its extension. Every page takes the smallest free number.
namespace filestransfer {

// What was passed over, and why: "notes.txt", "it is not an .html or .htm file".
struct Skipped {
    QString file; // its path within the folder
    QString why;
};

class Pages : public TemplateSource
{
public:
    // The pages of the walk, in order, and what it passed over (in path order too).
    virtual const std::vector<Skipped>& SkippedFiles() const = 0;
    // A page's path within the folder.
    virtual QString File(qint64 index) const = 0;
};

// Walks folder when it is made: other files, empty files, links (never
// followed), FIFOs, devices and sockets (never opened for reading) are passed
// over and named in SkippedFiles. A folder that cannot be read fails the
// whole. Each page is read only when it is taken; one that is no longer the
// file the walk found fails as the input having changed.
std::unique_ptr<Pages> Read(const QString& folder);

} // namespace filestransfer
