#include "mainwin/RecentLibraries.h"

#include "store/Failure.h"
#include "store/Settings.h"

namespace RecentLibraries {

namespace {

const QString Key = QStringLiteral("RecentLibraries");

void Keep(QStringList list)
{
    list.removeDuplicates();
    list.removeAll(QString());
    while (list.size() > Kept)
        list.removeLast();
    // Settings that cannot be found or written only cost the list: nothing else is lost with it.
    try {
        OpenSettings()->setValue(Key, list);
    } catch (const Failure&) {
    }
}

} // namespace

QStringList List()
{
    QStringList list;
    try {
        list = OpenSettings()->value(Key).toStringList();
    } catch (const Failure&) {
        return {};
    }
    list.removeDuplicates();
    list.removeAll(QString());
    return list.mid(0, Kept);
}

void Remember(const QString& path)
{
    QStringList list = List();
    list.removeAll(path);
    list.prepend(path);
    Keep(list);
}

void Forget(const QString& path)
{
    QStringList list = List();
    if (list.removeAll(path) > 0)
        Keep(list);
}

} // namespace RecentLibraries
