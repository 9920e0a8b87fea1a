#pragma once

#include <QString>
#include <exception>
#include <string>

// The one exception for what can go wrong in normal use: a library that cannot
// be read or written, a template another program changed, a file that cannot be
// made or started. Its message is for the user: what failed and why. Anything
// else that is thrown is a fault in the program.
class Failure : public std::exception
{
public:
    // What the caller may do about it beyond showing the message.
    enum class Kind {
        Plain,
        Changed, // the row no longer holds what was shown: read the library again
        Deleted, // the row is gone: read the library again
        Replaced, // the library file was replaced since it was read: read it again and retry
        NumberTaken, // another template has the number now: read the library again, keep the typed texts
        Outdated, // another program wrote since the list was read: read the list again first
    };

    explicit Failure(QString message, Kind kind = Kind::Plain)
        : mMessage(std::move(message))
        , mUtf8(mMessage.toStdString())
        , mKind(kind)
    {
    }
    const QString& Message() const { return mMessage; }
    Kind WhatKind() const { return mKind; }
    const char* what() const noexcept override { return mUtf8.c_str(); }

private:
    QString mMessage;
    std::string mUtf8;
    Kind mKind;
};
