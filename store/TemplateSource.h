#pragma once

#include "store/CTemplate.h"

#include <QString>
#include <optional>

// One template to be written into a library, its texts in stored form
// (apostrophes as markers), exactly the bytes the row is to hold.
struct IncomingTemplate {
    std::optional<qint32> number; // none: the smallest free number from 1 up
    StoredText description;
    StoredText text;
    QString origin; // where it comes from, for messages: "entry 3 of export.json"
};

// Where an import takes its templates from, so that an input of any size is
// never held whole: the numbers first (a list of numbers only, so that every
// clash is judged before anything is written), then each template whole,
// once, in the same order.
class TemplateSource
{
public:
    virtual ~TemplateSource() = default;

    virtual qint64 Count() const = 0;
    // The number the template at index (from 0) comes with; none: the smallest free one.
    virtual std::optional<qint32> Number(qint64 index) const = 0;
    // Where the template at index comes from, for messages; may be empty.
    virtual QString Origin(qint64 index) const = 0;
    // The next template whole, from the first on; asked for Count() times.
    // Fails when the input cannot be read now (it changed since it was judged).
    virtual IncomingTemplate Next() = 0;
};
