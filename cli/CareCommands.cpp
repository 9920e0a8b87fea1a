// backup and check: the library's care while it is in use.
#include "cli/CliSupport.h"
#include "cli/Commands.h"
#include "cli/Console.h"
#include "cli/Progress.h"
#include "store/Backup.h"
#include "store/Engines.h"
#include "store/LibraryCheck.h"
#include "store/LibraryCopy.h"

#include "store/Failure.h"

#include <QDateTime>
#include <limits>

// Makes a backup in one of two modes: copy to a single destination file, or copy into a folder
// with --into, optionally keeping only --keep copies. Command-line mistakes go to inv.Usage.
// Refusals are thrown as Failure.
int RunBackup(const Invocation& inv)
{
    const bool into = inv.IsSet(QStringLiteral("into"));
    if (into && !inv.arguments.isEmpty())
        return inv.Usage(QStringLiteral("give either a destination file or --into FOLDER, not both"));
    if (!into && inv.arguments.isEmpty())
        return inv.Usage(QStringLiteral("give the file to copy the library to, or --into FOLDER"));
    if (!into && inv.IsSet(QStringLiteral("keep")))
        return inv.Usage(QStringLiteral("--keep goes with --into FOLDER"));

    // Checked before the Progress exists, so nothing is reported for a library on a server.
    if (IsServerLocation(inv.library))
        throw Failure(QStringLiteral("Cannot back up the library %1 here: a library on a server is backed up with the "
                                     "server's own tools (pg_dump, see the README); tessary-cli copy makes a library "
                                     "file of its templates.")
                          .arg(inv.library));
    Progress progress(QStringLiteral("backup"));
    QString made;
    if (into) {
        // Without --keep, the largest int is passed as the count.
        int keep = std::numeric_limits<int>::max();
        if (inv.IsSet(QStringLiteral("keep"))) {
            keep = NumberArgument(inv.Value(QStringLiteral("keep")), QStringLiteral("The number of copies to keep"));
            // Refuses 0 and negative counts, for example --keep 0.
            if (keep < 1)
                throw Failure(QStringLiteral("The number of copies to keep must be at least 1, not %1.").arg(keep));
        }
        // The current time is taken in UTC. The path printed is the one BackupInto reports making.
        made = BackupInto(inv.library, inv.Value(QStringLiteral("into")), keep, QDateTime::currentDateTimeUtc(),
                          progress.Reporter())
                   .path;
    } else {
        BackupLibrary(inv.library, inv.arguments.front(), progress.Reporter());
        made = inv.arguments.front();
    }
    progress.Finish();
    // The made file's path goes to standard output as the command's only result line.
    console::OutLine(made);
    return exitcode::Done;
}

int RunCheck(const Invocation& inv)
{
    // Each finding is printed on its own line of standard output, and the verdict goes through
    // console::Message.
    const QStringList findings = CheckLibrary(inv.library);
    for (const QString& finding : findings)
        console::OutLine(finding);
    if (findings.isEmpty()) {
        console::OutLine(QStringLiteral("The library %1 is sound.").arg(inv.library));
        return exitcode::Done;
    }
    // With 1 finding this reads "1 finding above"; with 3 it reads "3 findings above". Any finding
    // makes the exit code Refused.
    console::Message(QStringLiteral("The library %1 is not sound: %2 finding%3 above.")
                         .arg(inv.library)
                         .arg(findings.size())
                         .arg(findings.size() == 1 ? "" : "s"));
    return exitcode::Refused;
}

int RunCopy(const Invocation& inv)
{
    Progress progress(QStringLiteral("copy"));
    // Reads two arguments by index, so it needs at least two. inv.library is not used here.
    const qint64 copied = CopyLibrary(inv.arguments.at(0), inv.arguments.at(1), progress.Reporter());
    progress.Finish();
    // For example, "1 template copied" or "5 templates copied".
    console::OutLine(QStringLiteral("%1 template%2 copied.").arg(copied).arg(copied == 1 ? "" : "s"));
    return exitcode::Done;
}
