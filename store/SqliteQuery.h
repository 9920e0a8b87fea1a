#pragma once

#include "store/CTemplate.h"

#include <QByteArrayView>
#include <SQLiteCpp/Exception.h>
#include <sqlite3.h>

#include <cmath>
#include <memory>
#include <optional>

// The SQLite engine's own statements, shared by the parts of the file engine:
// a whole library is read column by column, and each read through the wrapper
// costs a shared handle and a lock.
namespace sqlitequery {

using Query = std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)>;

inline Query Prepare(sqlite3* db, const char* sql)
{
    sqlite3_stmt* raw = nullptr;
    const int prepared = sqlite3_prepare_v2(db, sql, -1, &raw, nullptr);
    Query query(raw, sqlite3_finalize);
    if (prepared != SQLITE_OK)
        throw SQLite::Exception(db, prepared);
    return query;
}

// Steps a query; false at its end.
inline bool Step(sqlite3_stmt* query)
{
    const int step = sqlite3_step(query);
    if (step == SQLITE_ROW)
        return true;
    if (step != SQLITE_DONE)
        throw SQLite::Exception(sqlite3_db_handle(query), step);
    return false;
}

inline QByteArrayView Bytes(sqlite3_stmt* query, int column)
{
    // Text first, then its length: asking for the length first may convert the value.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(query, column));
    return QByteArrayView(text, sqlite3_column_bytes(query, column));
}

// A text column's value as the file holds it: a blob's bytes, or the text's.
inline QByteArrayView TextBytes(sqlite3_stmt* query, int column, bool* blob)
{
    *blob = sqlite3_column_type(query, column) == SQLITE_BLOB;
    if (*blob)
        return QByteArrayView(static_cast<const char*>(sqlite3_column_blob(query, column)),
                              sqlite3_column_bytes(query, column));
    return Bytes(query, column);
}

inline StoredText Stored(sqlite3_stmt* query, int column)
{
    bool blob = false;
    const QByteArrayView bytes = TextBytes(query, column, &blob);
    return {bytes.toByteArray(), blob};
}

// A whole number as the file holds it; text or a fraction would otherwise read as some other number.
inline std::optional<qint64> WholeValue(sqlite3_stmt* query, int column)
{
    switch (sqlite3_column_type(query, column)) {
    case SQLITE_INTEGER: return sqlite3_column_int64(query, column);
    case SQLITE_FLOAT: {
        const double d = sqlite3_column_double(query, column);
        if (d == std::trunc(d) && std::fabs(d) < 9.0e15)
            return qint64(d);
        return std::nullopt;
    }
    default: return std::nullopt;
    }
}

inline std::optional<qint32> Whole32(sqlite3_stmt* query, int column)
{
    const auto value = WholeValue(query, column);
    if (!value || *value != qint32(*value))
        return std::nullopt;
    return qint32(*value);
}

inline void BindStored(sqlite3_stmt* query, int index, const StoredText& value)
{
    const int bound = value.blob
        ? sqlite3_bind_blob(query, index, value.bytes.constData(), int(value.bytes.size()), SQLITE_TRANSIENT)
        : sqlite3_bind_text(query, index, value.bytes.constData(), int(value.bytes.size()), SQLITE_TRANSIENT);
    if (bound != SQLITE_OK)
        throw SQLite::Exception(sqlite3_db_handle(query), bound);
}

} // namespace sqlitequery
