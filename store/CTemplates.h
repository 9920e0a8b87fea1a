#pragma once

#include "CTemplate.h"

#include <QHash>
#include <QString>
#include <memory>
#include <vector>

struct sqlite3_stmt;
namespace SQLite {
class Database;
}

// The template collection: records in the order they were added (ascending
// number after a Load), found by position from 1 or by key, the UID in decimal.
// It is also the only place that talks to the library file.
class CTemplates
{
public:
    // What a Load reads; a search list needs no template bodies.
    enum class Columns { All, WithoutTemplate };

    // A store on the library file in the program's directory.
    CTemplates();
    // A store on another library file (tools and benchmarks).
    explicit CTemplates(QString libraryPath);
    ~CTemplates();
    CTemplates(const CTemplates&) = delete;
    CTemplates& operator=(const CTemplates&) = delete;

    // Replaces the contents with the whole library, or with the templates whose
    // number equals the term (bSearchByNumber) or whose description holds it.
    void Load(bool bSearch = false, bool bSearchByNumber = false, const QString& sSearchTerm = {},
              Columns columns = Columns::All);
    std::shared_ptr<CTemplate> Add(qint32 lUID, qint32 lNumber, const QString& sDescription,
                                   const QString& sTemplate);
    std::shared_ptr<CTemplate> Item(int position) const;     // 1 = first
    std::shared_ptr<CTemplate> Item(const QString& key) const; // UID in decimal
    int Count() const { return int(mItems.size()); }

    auto begin() const { return mItems.cbegin(); }
    auto end() const { return mItems.cend(); }

    // Deletes the row of the record whose UID equals sUID; false when no record has it.
    // The collection keeps showing the library as it was loaded.
    bool Remove(const QString& sUID);
    void InsertTemplate(const QString& numberText, const QString& description, const QString& text);
    void UpdateTemplate(const QString& uidText, const QString& numberText, const QString& description,
                        const QString& text);

    const QString& LibraryFile() const { return mPath; }

private:
    void FillCollection(sqlite3_stmt* query, Columns columns);
    SQLite::Database& Connection(const QString& purpose) const;

    QString mPath; // empty: the program directory's library, looked up at Load
    std::vector<std::shared_ptr<CTemplate>> mItems;
    QHash<qint32, size_t> mIndex; // open addressing: no allocation per record
    std::unique_ptr<SQLite::Database> mDb;
};
