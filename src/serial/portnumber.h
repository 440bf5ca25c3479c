#pragma once

#include <QtGlobal>

class QString;

namespace quarvel {

// The port number as the user types it: a plain decimal integer from -32768 to 32767,
// with an optional sign and optional white space around it. Anything else ("", "COM1",
// "1.5", "1e2", "0x10", 32768) throws Error(PortNumberInvalid), whose text says what was
// typed and what is wrong with it: "“COM1” não é um número de porta.", "O número de
// porta 99999 está fora do intervalo de -32.768 a 32.767."
qint16 parsePortNumber(const QString &text);

} // namespace quarvel
