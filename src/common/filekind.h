#pragma once

#include <sys/types.h>

class QString;

namespace quarvel {

// What a node of the file system is, as stat tells it: where the program wants a regular
// file (a replay file, a lock file) or a link of its own, the message names what it met.
enum class FileKind { Regular, Directory, Fifo, Socket, CharacterDevice, BlockDevice, SymbolicLink, Other };

// The kind of a node whose st_mode this is.
FileKind fileKindOf(mode_t mode);

// The kind as the sentence "… é %1" names it: "uma pasta", "um pipe nomeado (FIFO)".
QString fileKindText(FileKind kind);

} // namespace quarvel
