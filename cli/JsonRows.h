#pragma once

#include "cli/Printer.h"

#include <QJsonObject>
#include <optional>

struct Invocation;

// JSON objects to standard output, one a line, for scripts: in a JSON list
// ("[", the objects separated by commas, "]") or as JSON lines (each line one
// whole object, nothing else), as --json and --jsonl ask.
class JsonRows
{
public:
    enum class Form { List, Lines };

    explicit JsonRows(Form form);
    // Ends the list; after a failure nothing more is written.
    ~JsonRows();
    JsonRows(const JsonRows&) = delete;
    JsonRows& operator=(const JsonRows&) = delete;

    void Add(const QJsonObject& object);

    // The form the command line asks for with --json or --jsonl; none for neither.
    static std::optional<Form> Asked(const Invocation& invocation);
    // Whether it asks for both, which a command refuses as a wrong command line.
    static bool BothAsked(const Invocation& invocation);

private:
    Form mForm;
    qint64 mCount = 0;
    Printer mPrinter;
};
