#pragma once

class QString;

namespace quarvel {

// What a system error number means, in the Portuguese the user reads in the window's
// messages: the causes people meet with files and serial ports get a phrase of their
// own, any other cause reads "erro do sistema (código N)". Never the system's English text.
QString systemErrorText(int error);

} // namespace quarvel
