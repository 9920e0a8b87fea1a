#pragma once

#include <QString>
#include <stdexcept>

// The one error the template store raises. Its message says what failed:
// the library file, what the store was doing, and the value it could not use.
class StoreError : public std::runtime_error
{
public:
    explicit StoreError(const QString& message)
        : std::runtime_error(message.toStdString())
    {
    }
    QString Message() const { return QString::fromUtf8(what()); }
};
