/*
 * Reads how long the history is kept and the automatic backup settings through OpenSettings,
 * starting from the defaults and replacing each one only with a usable value.
 */
#include "store/CareSettings.h"

#include "store/Settings.h"

namespace {

// A whole number of at least least, or the default.
int Whole(QSettings& settings, const QString& key, int fallback, int least)
{
    // A missing or non-numeric value fails toInt, and a value below least also gives the fallback:
    // KeepVersions=-1 keeps the default.
    bool ok = false;
    const int value = settings.value(key).toInt(&ok);
    return ok && value >= least ? value : fallback;
}

} // namespace

Retention RetentionSetting()
{
    const auto settings = OpenSettings();
    Retention keep;
    keep.days = Whole(*settings, QStringLiteral("History/KeepDays"), keep.days, 0);
    keep.versions = Whole(*settings, QStringLiteral("History/KeepVersions"), keep.versions, 0);
    keep.deletedDays = Whole(*settings, QStringLiteral("History/KeepDeletedDays"), keep.deletedDays, 0);
    return keep;
}

AutomaticBackupSetting AutomaticBackups()
{
    const auto settings = OpenSettings();
    AutomaticBackupSetting backups;
    const QVariant enabled = settings->value(QStringLiteral("AutomaticBackups/Enabled"));
    if (enabled.isValid()) {
        // Only false, 0, no or off (in any case, with spaces trimmed) turn backups off; any other
        // text present, such as "maybe", turns them on.
        const QString text = enabled.toString().trimmed().toLower();
        backups.enabled = !(text == QLatin1String("false") || text == QLatin1String("0") || text == QLatin1String("no")
                            || text == QLatin1String("off"));
    }
    // Keep must be at least 1, so Keep=0 gives the default 14.
    backups.keep = Whole(*settings, QStringLiteral("AutomaticBackups/Keep"), backups.keep, 1);
    return backups;
}
