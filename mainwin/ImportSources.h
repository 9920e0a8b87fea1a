#pragma once

#include "store/TemplateSource.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

// What a user hands over for an import, one source or several (dropped
// together): a JSON export file, a folder export, or a folder of web pages.
// Each is read and judged whole when this is made, so that the user is told
// how many templates will come in before anything is written; the templates
// are then taken one source after the other, in the order given.
class ImportSources final : public TemplateSource
{
public:
    // Fails (Failure) with a message that names the source and says why it
    // cannot be imported: a library file, a single web page, a file or folder
    // that is no export, an export that is damaged.
    explicit ImportSources(const QStringList& paths);
    ~ImportSources() override;

    qint64 Count() const override { return mCount; }
    std::optional<qint32> Number(qint64 index) const override;
    QString Origin(qint64 index) const override;
    IncomingTemplate Next() override;

    // Each source in words, with its templates: "the JSON export /x/all.json: 12 templates".
    const QStringList& Described() const { return mDescribed; }
    // What a folder of web pages passed over, with why: "notes.txt: not an .html or .htm file".
    const QStringList& Skipped() const { return mSkipped; }

private:
    // The source that holds the template at index, and its index there.
    std::pair<TemplateSource*, qint64> Find(qint64 index) const;

    std::vector<std::unique_ptr<TemplateSource>> mSources;
    std::vector<qint64> mStarts; // the index each source's first template has here
    qint64 mCount = 0;
    size_t mTaking = 0; // the source Next takes from
    qint64 mTakenThere = 0;
    QStringList mDescribed;
    QStringList mSkipped;
};
