#pragma once

#include <QString>
#include <QStringList>

// The libraries the user opened last, newest first, kept in the settings
// (OpenSettings) so that the next start offers them too.
namespace RecentLibraries {

inline constexpr int Kept = 8;

QStringList List();
// Puts path first; the oldest beyond Kept goes.
void Remember(const QString& path);
void Forget(const QString& path);

} // namespace RecentLibraries
