#pragma once

#include "tests/common/LibraryProbe.h"
#include "tests/common/TestLibrary.h"
#include "tests/common/TestServer.h"

#include <QTest>
#include <memory>

// A fresh, empty library on the engine a test row names ("file" or
// "server"), and writes to it as another program would. The statements of
// those writes are ones both engines take.
class EnginePlace
{
public:
    explicit EnginePlace(const QString& engine)
    {
        if (engine == QLatin1String("server")) {
            mServer = std::make_unique<TestDatabase>();
        } else {
            mFile = std::make_unique<TestLibrary>();
            mFile->Create();
        }
    }

    QString Location() const { return mServer ? mServer->Address() : mFile->Path(); }
    bool IsServer() const { return mServer != nullptr; }
    void Exec(const QStringList& statements) const
    {
        if (mServer)
            mServer->Exec(statements);
        else
            probe::Exec(mFile->Path(), statements);
    }

    // The engines as the rows of a table of cases: every case for each.
    static void AddColumn() { QTest::addColumn<QString>("engine"); }
    template <typename Rows>
    static void ForEach(Rows&& rows)
    {
        for (const char* engine : {"file", "server"})
            rows(QString::fromLatin1(engine));
    }

private:
    std::unique_ptr<TestLibrary> mFile;
    std::unique_ptr<TestDatabase> mServer;
};
