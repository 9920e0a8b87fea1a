#pragma once

#include "CTemplate.h"
#include "Failure.h"

#include <QHash>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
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
    std::shared_ptr<CTemplate> Add(qint32 lUID, qint32 lNumber, const QString& sDescription, const QString& sTemplate);
    std::shared_ptr<CTemplate> Item(int position) const; // 1 = first
    std::shared_ptr<CTemplate> Item(const QString& key) const; // UID in decimal
    int Count() const { return int(mItems.size()); }

    auto begin() const { return mItems.cbegin(); }
    auto end() const { return mItems.cend(); }

    // What a list shows of the records: each one's UID, number and description, in
    // collection order. It holds no template text, so a list that keeps it does not
    // keep the library in memory once the collection is gone; it shares the texts
    // with the records instead of copying them, and a description is made plain
    // text only when it is asked for (a list asks for the rows it draws).
    class Listing
    {
    public:
        int Count() const { return int(mRows.size()); }
        qint32 UID(int index) const { return mRows[size_t(index)].uid; }
        qint32 Number(int index) const { return mRows[size_t(index)].number; }
        // The description as the record gives it, made on each call.
        QString Description(int index) const;

    private:
        friend class CTemplates;
        struct Row {
            qint32 uid = 0;
            qint32 number = 0;
            QByteArrayView shared; // as the file holds it, kept in the collection's texts
            QByteArray owned; // as the file holds it, kept by the record
            QString plain; // set when the record had made it
            bool decoded = false;
        };
        std::shared_ptr<const void> mTexts; // keeps what shared points into
        std::vector<Row> mRows;
    };
    std::shared_ptr<const Listing> List() const;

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

    // Whether another window or program wrote to the library since this
    // collection's Load, or the file was replaced: then the collection no longer
    // shows the library as it is. Cheap enough to ask before every command and
    // every second. False for a collection that was never loaded. It never
    // waits: while another program commits it answers false, and a later look
    // finds the change (a write checks the row and the number itself).
    bool ChangedSinceLoad() const;

private:
    struct FileIdentity {
        quint64 device = 0;
        quint64 inode = 0;
        friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
    };

    void Open();
    void FillCollection(sqlite3_stmt* query, Columns columns);
    std::shared_ptr<CTemplate> Append(std::shared_ptr<CTemplate> record);
    // Records are made in blocks of many, one allocation for each block; every
    // record handed out shares its block's lifetime.
    std::shared_ptr<CTemplate> NewRecord();
    // Why a row that cannot be read was refused, naming the row.
    Failure RowFailure(sqlite3_stmt* query, int position, const int* types, int columnCount,
                       const char* const* names) const;
    SQLite::Database& Connection(const QString& purpose) const;
    // Runs one write in a transaction that holds the library against other
    // writers from its first statement, on the file this collection read.
    void Write(const QString& purpose, const std::function<void(SQLite::Database&)>& work);
    // Fails with Kind::NumberTaken when a row other than exceptUid has the number.
    void ExpectNumberFree(SQLite::Database& db, qint32 number, std::optional<qint32> exceptUid,
                          const QString& purpose) const;
    static FileIdentity IdentityOf(const QString& path);
    // Fails unless the row with the record's UID still holds the record's values.
    void ExpectUnchanged(SQLite::Database& db, const CTemplate& shown, const QString& purpose) const;

    QString mPath; // empty: the program directory's library, looked up at Load
    std::vector<std::shared_ptr<CTemplate>> mItems;
    std::shared_ptr<CTemplate[]> mBlock; // the block new records are made in
    size_t mBlockUsed = 0, mBlockSize = 0;
    // The descriptions a Load read, in few large allocations that every block and
    // listing of that Load keeps alive.
    struct SharedTexts;
    std::shared_ptr<SharedTexts> mTexts;
    // Positions by UID: open addressing over one array, no allocation per record.
    class UidIndex
    {
    public:
        void Clear();
        bool Insert(qint32 uid, size_t position); // false when the UID is in already
        std::optional<size_t> Find(qint32 uid) const;

    private:
        struct Slot {
            qint32 uid = 0;
            quint32 position = 0; // position + 1; 0 marks a free slot
        };
        size_t Home(qint32 uid) const { return size_t((quint32(uid) * 0x9E3779B1u) >> mShift); }
        void Grow();
        std::vector<Slot> mSlots;
        size_t mUsed = 0;
        int mShift = 32;
    };
    UidIndex mIndex;
    std::unique_ptr<SQLite::Database> mDb;
    FileIdentity mFile; // the file the connection holds
    // The engine's count of other connections' commits, as it was at the Load;
    // none once the connection was opened again (another baseline).
    std::optional<qint64> mLoadedVersion;
};
