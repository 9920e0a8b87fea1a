#pragma once

#include "ui/Twips.h"

#include <QTest>

Q_DECLARE_METATYPE(ui::TwipsRect)

// Layout failures print the rectangles they compared.
namespace QTest {
template <>
inline char* toString(const ui::TwipsRect& r)
{
    return qstrdup(QByteArray("(") + QByteArray::number(r.left) + ", " + QByteArray::number(r.top) + ", "
                   + QByteArray::number(r.width) + ", " + QByteArray::number(r.height) + ")");
}
} // namespace QTest
