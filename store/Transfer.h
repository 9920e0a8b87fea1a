#pragma once

#include "store/ProgressReport.h"
#include "store/TemplateSource.h"

#include <QString>
#include <functional>
#include <optional>
#include <vector>

class Library;

// What becomes of a number that the library already holds or that the input repeats.
enum class NumberClash {
    Refuse, // nothing is written
    Renumber, // the template gets the smallest free number instead
    Replace, // the library's template with that number gets the incoming texts
};

struct ImportOptions {
    NumberClash clash = NumberClash::Refuse;
    // Completes "Cannot ... PATH:" in messages.
    QString purpose = QStringLiteral("import the templates into the library");
    QString clashAdvice; // added to a refusal for a number clash: what the user can do
    // What the import is called as one step of the library's undo stack ("the import of 12 templates").
    QString step = QStringLiteral("import");
    ProgressReport progress;
    // Nothing is written: the numbers are judged and given against the library
    // as it is now (another program may take one before a real import), and
    // every template is taken from the source as an import takes it, so that
    // what would fail fails.
    bool dryRun = false;
};

// What happened to one incoming template, in input order. Small: one is kept
// for every template of an import.
struct ImportedTemplate {
    enum class Outcome : quint8 { Added, Replaced };
    Outcome outcome = Outcome::Added;
    qint32 number = 0; // its number in the library
    std::optional<qint32> requested; // the number it came with
};

// Told of each template as it is written (in a dry run: as it would be), in input order.
using ImportedEach = std::function<void(const ImportedTemplate& imported, const IncomingTemplate& incoming)>;

// Writes the templates into the library in one transaction: all of them, or
// none when anything fails (the source's failures too). Number clashes are
// found inside that transaction, from the source's numbers, before the first
// template is taken from it, so no other program can take a number between
// the test and the write. One template is in memory at a time. The library's
// list is read anew afterwards.
std::vector<ImportedTemplate> ImportTemplates(Library& library, TemplateSource& templates, const ImportOptions& options,
                                              const ImportedEach& each = {});
