#pragma once

#include "CTemplate.h"

#include <QHash>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

struct sqlite3_stmt;
namespace SQLite {
class Database;
}

// The template collection: records in the order they were added (ascending
// number after a Load), found by position from 1 or by key, the UID in decimal.
// It is also the only place that talks to the library file.
//
// A write never goes over another program's work: a change or a delete goes
// through only while the row still holds what the collection read, and a text
// handed back as it was read is written back byte for byte.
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
    // Changes the row of the collection's record with that UID.
    void UpdateTemplate(const QString& uidText, const QString& numberText, const QString& description,
                        const QString& text);

    // The same writes against a record as the user was shown it, read by this
    // collection or an earlier one. They fail with Failure::Kind::Changed when
    // the row no longer holds what the record does, Deleted when it is gone,
    // and Replaced when the library file is not the one this collection read.
    void Remove(const CTemplate& shown);
    void UpdateTemplate(const CTemplate& shown, const QString& numberText, const QString& description,
                        const QString& text);

    const QString& LibraryFile() const { return mPath; }

private:
    struct FileIdentity {
        quint64 device = 0;
        quint64 inode = 0;
        friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
    };

    void Open();
    void FillCollection(sqlite3_stmt* query, Columns columns);
    std::shared_ptr<CTemplate> Append(std::shared_ptr<CTemplate> record);
    SQLite::Database& Connection(const QString& purpose) const;
    // Runs one write in a transaction that holds the library against other
    // writers from its first statement, on the file this collection read.
    void Write(const QString& purpose, const std::function<void(SQLite::Database&)>& work);
    // Fails unless the row with the record's UID still holds the record's values.
    void ExpectUnchanged(SQLite::Database& db, const CTemplate& shown, const QString& purpose) const;

    QString mPath; // empty: the program directory's library, looked up at Load
    std::vector<std::shared_ptr<CTemplate>> mItems;
    QHash<qint32, size_t> mIndex; // open addressing: no allocation per record
    std::unique_ptr<SQLite::Database> mDb;
    FileIdentity mFile; // the file the connection holds
};
