#pragma once

#include "CTemplate.h"
#include "ProgressReport.h"

#include <QString>
#include <optional>
#include <vector>

// One template to be written into a library, its texts in stored form
// (apostrophes as markers), exactly the bytes the row is to hold.
struct IncomingTemplate {
    std::optional<qint32> number; // none: the smallest free number from 1 up
    StoredText description;
    StoredText text;
    QString origin; // where it comes from, for messages: "entry 3 of export.json"
};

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
    ProgressReport progress;
};

// What happened to one incoming template, in input order.
struct ImportedTemplate {
    enum class Outcome { Added, Replaced };
    Outcome outcome = Outcome::Added;
    qint32 number = 0; // its number in the library
    std::optional<qint32> requested; // the number it came with
    QString origin;
};

// Writes the templates into the library in one transaction: all of them, or
// none when anything fails. Number clashes are found inside that transaction,
// so no other program can take a number between the test and the write.
std::vector<ImportedTemplate> ImportTemplates(const QString& libraryPath,
                                              const std::vector<IncomingTemplate>& templates,
                                              const ImportOptions& options);
