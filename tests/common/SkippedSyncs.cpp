#include "tests/common/SkippedSyncs.h"

#include <QtGlobal>
#include <map>
#include <sqlite3.h>

namespace {

sqlite3_vfs gVfs; // the system's file layer, with its files' syncs left out
sqlite3_vfs* gReal = nullptr;

int NoSync(sqlite3_file*, int) { return SQLITE_OK; }

// The methods of a file of the real layer, with NoSync for its sync; one copy
// for each table of methods the real layer hands out.
const sqlite3_io_methods* WithoutSync(const sqlite3_io_methods* real)
{
    static std::map<const sqlite3_io_methods*, sqlite3_io_methods> copies;
    auto [it, made] = copies.try_emplace(real, *real);
    if (made)
        it->second.xSync = NoSync;
    return &it->second;
}

int Open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags)
{
    const int rc = gReal->xOpen(gReal, name, file, flags, outFlags);
    if (file->pMethods)
        file->pMethods = WithoutSync(file->pMethods);
    return rc;
}

// A deleted journal is not followed by a sync of its folder either.
int Delete(sqlite3_vfs*, const char* name, int) { return gReal->xDelete(gReal, name, 0); }

} // namespace

SkippedSyncs::SkippedSyncs()
{
    sqlite3_initialize();
    mPrevious = sqlite3_vfs_find(nullptr);
    Q_ASSERT(mPrevious);
    gReal = mPrevious;
    gVfs = *gReal;
    gVfs.zName = "tessary-test-nosync";
    gVfs.xOpen = Open;
    gVfs.xDelete = Delete;
    sqlite3_vfs_register(&gVfs, 1);
}

SkippedSyncs::~SkippedSyncs()
{
    // Back to the system's layer for what opens next; files still open through
    // this one keep working, it stays in memory.
    sqlite3_vfs_register(mPrevious, 1);
}
