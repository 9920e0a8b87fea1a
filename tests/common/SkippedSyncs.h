#pragma once

struct sqlite3_vfs;

// While one lives, the library files this process opens are written without
// being forced to the disk: SQLite's syncs return at once. For tests of what is
// written, not of whether it survives a power cut; a test of durability never
// makes one. Every write goes through the same code as before, journal and
// locks included. Files opened before it keep syncing.
class SkippedSyncs
{
public:
    SkippedSyncs();
    ~SkippedSyncs();
    SkippedSyncs(const SkippedSyncs&) = delete;
    SkippedSyncs& operator=(const SkippedSyncs&) = delete;

private:
    sqlite3_vfs* mPrevious = nullptr;
};
