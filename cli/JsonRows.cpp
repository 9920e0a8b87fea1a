/*
 * Writes objects through a Printer as a JSON list or JSON lines: the constructor opens the list,
 * Add puts each separator before its object so no comma trails, and the destructor closes the
 * list.
 */
#include "cli/JsonRows.h"

#include "cli/Commands.h"
#include "transfer/TemplateJson.h"

#include <exception>

JsonRows::JsonRows(Form form)
    : mForm(form)
{
    if (mForm == Form::List)
        mPrinter.Block() += '[';
}

JsonRows::~JsonRows()
{
    // No closing bracket is written while an exception unwinds, matching Printer dropping its
    // block then; an empty list comes out as "[]".
    if (mForm == Form::List && std::uncaught_exceptions() == 0)
        mPrinter.Block() += mCount == 0 ? "]\n" : "\n]\n";
}

void JsonRows::Add(const QJsonObject& object)
{
    if (mForm == Form::List)
        mPrinter.Block() += mCount == 0 ? "\n" : ",\n";
    mPrinter.Block() += templatejson::Line(object);
    if (mForm == Form::Lines)
        mPrinter.Block() += '\n';
    ++mCount;
    mPrinter.Written();
}

std::optional<JsonRows::Form> JsonRows::Asked(const Invocation& invocation)
{
    if (invocation.IsSet(QStringLiteral("json")))
        return Form::List;
    if (invocation.IsSet(QStringLiteral("jsonl")))
        return Form::Lines;
    return std::nullopt;
}

bool JsonRows::BothAsked(const Invocation& invocation)
{
    return invocation.IsSet(QStringLiteral("json")) && invocation.IsSet(QStringLiteral("jsonl"));
}
