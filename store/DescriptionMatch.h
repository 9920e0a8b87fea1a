#pragma once

#include <QString>

struct sqlite3;

// Description search: LIKE with % and _ as wildcards, ignoring case for every
// letter (the engine's own LIKE folds ASCII only, so über would miss Über).
// Throws SQLite::Exception when the engine refuses it.
void RegisterDescriptionMatch(sqlite3* db);
// The condition that matches the column against the statement's first parameter.
QString DescriptionMatchSql(const QString& column);

// The matching itself, for tests: pattern with % and _ against a text.
bool LikeNoCase(const QString& pattern, const QString& text);
