#pragma once

#include "store/Snapshot.h"
#include "store/Storage.h"
#include "store/UndoStack.h"

#include <QString>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

// One library as a program works with it: the connection to where it lives,
// and the list of its templates (numbers and descriptions) as it was last
// read. The windows of a program share one, so what one writes the others
// see, and a list is never read again while it is current: the library's own
// writes amend it, and only another program's writes make it read anew.
class Library
{
public:
    // The library at location (see OpenStorage). Opens nothing yet.
    explicit Library(QString location);
    ~Library();
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    const QString& Location() const { return mLocation; }

    // The list as the library holds it now: the one in memory while nobody else
    // wrote, otherwise read anew (a list being read in parts is read to its
    // end). Fails when the library cannot be read.
    std::shared_ptr<const Snapshot> Current();
    // The same, but a list that must be read anew is read in parts: its first
    // rows now (a list not complete yet), the rest with ReadMore, so that a
    // window shows its first frame before a large library is read whole.
    std::shared_ptr<const Snapshot> Begin(int firstRows);
    // Whether a list is being read in parts, and reading up to rows more of it;
    // once it is read whole, Current gives it.
    bool Reading() const { return mReading != nullptr; }
    void ReadMore(int rows);
    // Whether a list no longer shows the library as it is. Cheap and never
    // waits: while another program writes it says no, and a later look finds it.
    bool Outdated(const Snapshot& list);
    // A template's row as list shows it, its text read now: the row as it was
    // then, or as it is now while it still has the number and description the
    // list shows. None when the template changed or went since (read the list
    // again first).
    std::optional<StoredRow> RowAt(const Snapshot& list, int position);
    // Every template's number and description in number order, as one state,
    // handed over row by row and not kept: for a list that is printed once.
    void ReadList(const std::function<void(qint32 uid, qint32 number, QByteArrayView description, bool blob)>& sink);
    // Every template with its texts, in number order, as one state; counted,
    // when given, learns the number of rows first.
    void ReadAll(const std::function<void(const StoredRow&)>& sink,
                 const std::function<void(qint64 rows)>& counted = {});

    // The writes of Storage; the list in memory follows each, and each is a
    // step of the undo stack while it is kept. After a write the history is
    // pruned, at most once a day.
    qint32 Insert(qint32 number, const StoredText& description, const StoredText& text);
    void Update(const StoredRow& shown, bool shownHasText, qint32 number, const StoredText& description,
                const StoredText& text);
    void Delete(const StoredRow& shown, bool shownHasText);
    // A socket that becomes readable when another program may have written
    // (-1 for none, or before the library is opened), and taking what arrived.
    int WakeSocket() const { return mEngine ? mEngine->WakeSocket() : -1; }
    bool TakeWakes() { return mEngine && mEngine->TakeWakes(); }

    // Many writes in one transaction (see Storage::Batch): write runs them, and
    // they are kept when it returns. The list is read anew afterwards. All of
    // them are one step of the undo stack, named step ("import"), unless
    // undoable is false (an undo itself).
    void WriteBatch(const QString& cannot, const std::function<void(Storage::Batch&)>& write,
                    const QString& step = QString(), bool undoable = true);

    // The history (see Storage).
    void ReadHistory(qint32 uid, bool withTexts, const std::function<void(const StoredVersion&)>& sink);
    void ReadDeleted(bool withTexts, const std::function<void(const StoredVersion&)>& sink);
    std::optional<StoredVersion> ReadVersion(qint64 id);
    void ReadVersions(const std::function<void(const StoredVersion&)>& sink);
    // When the history was last pruned (Storage::LastPruned).
    std::optional<QDateTime> LastPruned();
    // Prunes the history (Storage::Prune); most > 0 bounds the work of one call.
    Storage::Pruned Prune(const Retention& keep, const QDateTime& now, qint64 most = 0);
    // What the pruning after a write keeps; the settings' (RetentionSetting) unless set.
    void SetRetention(const Retention& keep) { mRetention = keep; }
    // The program the history names for this library's writes; the application's name unless set.
    void SetProgram(const QString& name);

    // The own writes a window can take back, newest last: kept only once asked
    // for (a window asks; tessary-cli does not). Cleared when the library file
    // is replaced by another.
    void KeepUndoSteps(bool keep) { mKeepUndo = keep; }
    UndoStack& UndoSteps() { return mUndo; }

    // A copy of the library into a new file a few pages at a time, for a
    // library that is a file (see Storage::StartFileCopy); none for others.
    std::unique_ptr<Storage::FileCopy> StartFileCopy(const QString& destination);

private:
    Storage& Engine();
    // Reads the rest of a list being read in parts.
    void FinishReading();
    void Drop();
    std::optional<Storage::Mark> ListMark() const;
    // Runs a write; a library file replaced meanwhile is opened anew at the next read.
    Storage::Written Writing(const std::function<Storage::Written(Storage&)>& write);
    // The list after a write: amended when nobody else wrote, otherwise read at the next need.
    void Follow(const Storage::Written& written,
                const std::function<std::shared_ptr<const Snapshot>(const Snapshot&, quint64)>& amend);
    // After a write: a step for the undo stack, and the history pruned when that is due.
    void Record(UndoStack::Step step);
    void PruneWhenDue();
    // The engine was dropped for another file: its steps are no steps there.
    void Forget();

    QString mLocation;
    std::unique_ptr<Storage> mEngine;
    std::shared_ptr<const Snapshot> mCurrent;
    quint64 mSerial = 0;
    std::unique_ptr<Storage::ListReading> mReading; // a list read in parts
    std::unique_ptr<Snapshot::Builder> mBuilding;
    // The library's own recent writes: the state each made, and the template it wrote.
    std::deque<std::pair<quint64, qint32>> mOwnWrites;
    QString mProgram;
    std::optional<Retention> mRetention;
    QDateTime mNextPruneLook; // the history is not looked at for pruning before then
    bool mKeepUndo = false;
    UndoStack mUndo;
};
