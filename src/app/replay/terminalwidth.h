#pragma once

namespace quarvel {

// The columns of the terminal on a descriptor, read at start and read again only after
// the terminal says it was resized (SIGWINCH), not at every look. One at a time in a
// process.
class TerminalWidth
{
public:
    explicit TerminalWidth(int descriptor);
    ~TerminalWidth();

    TerminalWidth(const TerminalWidth &) = delete;
    TerminalWidth &operator=(const TerminalWidth &) = delete;

    int columns();

private:
    void read();

    const int m_descriptor;
    int m_columns = 0;
    // Without the signal (the system refused it), the size is read at every look.
    bool m_watched = false;
};

} // namespace quarvel
