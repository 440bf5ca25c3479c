#pragma once

#include <QString>

#include <exception>

namespace quarvel {

// Every failure the program raises carries one of these numbers; the user sees the
// number in the message, so keep them stable once released.
enum class ErrorCode : int {
    FileOpenFailed = 101,
    FileReadFailed = 102,

    PortNumberInvalid = 201,
    PortNotFound = 202,
    PortOpenFailed = 203,
    PortNotOpen = 204,
    SettingsInvalid = 205,
    SettingsRejected = 206,
    DeviceFailed = 207,

    StopSignalsUnavailable = 301,
};

// The one exception type of the program: a number and a text in Portuguese, ready
// to be shown to the user.
class Error : public std::exception
{
public:
    Error(ErrorCode code, QString text);

    ErrorCode code() const noexcept { return m_code; }
    int number() const noexcept { return static_cast<int>(m_code); }
    const QString &text() const noexcept { return m_text; }

private:
    ErrorCode m_code;
    QString m_text;
};

} // namespace quarvel
