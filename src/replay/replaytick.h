#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

namespace quarvel {

class LineStore;

// The two greens of the activity indicator: 0x00BBGGRR colours (red in the low byte)
// written in decimal. 222222 is red 14, green 100, blue 3; 777777 is red 49, green 222,
// blue 11.
inline constexpr int kIndicatorDark = 222222;
inline constexpr int kIndicatorBright = 777777;

// The lines a cycle steps through, one at a time, in load order: the lines of a store,
// or of files read as they play.
class LineSource
{
public:
    virtual ~LineSource() = default;

    // The next line; nothing once every line has been given.
    virtual std::optional<QByteArray> next() = 0;
    // The next line is the first again.
    virtual void rewind() = 0;
    // The lines given since the first.
    virtual qint64 position() const = 0;
    // The lines of a whole pass, when known.
    virtual std::optional<qint64> count() const = 0;
    // Why no line can be given any more; empty while lines can.
    virtual QString failure() const { return QString(); }
};

// The store's lines from the cursor down: the line at lineCursor - 1 comes next, and the
// cursor counts it off; rewound, the cursor is the store's count again.
class StoreCursor : public LineSource
{
public:
    StoreCursor(const LineStore &store, qint16 &lineCursor)
        : m_store(store)
        , m_lineCursor(lineCursor)
    {
    }

    std::optional<QByteArray> next() override;
    void rewind() override;
    qint64 position() const override;
    std::optional<qint64> count() const override;

private:
    const LineStore &m_store;
    qint16 &m_lineCursor;
};

// One step of the replay cycle. While lines of the cycle remain, returns the next one.
// Once the cycle has shown every line it returns nothing and rewinds the source: that
// wrap tick re-sends the line already on show.
std::optional<QByteArray> takeNextLine(LineSource &source);
// The same over the store, from lineCursor; constant time whatever the store's size.
std::optional<QByteArray> takeNextLine(const LineStore &store, qint16 &lineCursor);

// The indicator's next colour: dark becomes bright, anything else dark.
constexpr int toggledIndicator(int fill)
{
    return fill == kIndicatorDark ? kIndicatorBright : kIndicatorDark;
}

// A line as it goes on the wire: its bytes, then CR LF, nothing else.
QByteArray wireLine(QByteArrayView shown);

} // namespace quarvel
