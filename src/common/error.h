#pragma once

#include <QString>

#include <exception>

namespace quarvel {

// Every failure the program raises carries one of these numbers. The window shows the
// number in its box, so keep them stable once released.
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

    // What keeps quarvel-replay from starting: an output, the clock of the lines, the
    // clock of the log. Only its console meets these, and it shows no number.
    OutputUnavailable = 401,
    TickClockUnavailable = 402,
    LogClockMissing = 403,
};

// The one exception type of the program: a number and a text in Portuguese. The text is
// worded to follow "Erro N: " in the window's box; userMessage() makes it what the user
// reads.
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

// Where the user reads a message: the window's box, which puts the error's number first
// ("Erro 101: não foi possível …"), or quarvel-replay's console, where each message is a
// sentence of its own ("Não foi possível …").
enum class MessageForm { Box, Sentence };

QString userMessage(const Error &error, MessageForm form);

// A text of the shared core, worded to follow "Erro N: ", as a sentence of its own.
QString sentenceOf(const QString &text);

} // namespace quarvel
