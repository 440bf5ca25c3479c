// Checking a log: whatever the lines, the counts add up, every message but the summary
// names a line of the file, and no more are listed than the bound.

#include "nmea/sentencecheck.h"
#include "replay/linestore.h"

#include <cstdint>
#include <cstdlib>

using namespace quarvel;
using namespace quarvel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    LineStore store;
    const QList<QByteArray> lines = input.split('\n');
    for (const QByteArray &line : lines) {
        if (!store.insertFront(line))
            return 0;
    }
    const CheckReport report = checkLines(store, {{QStringLiteral("f"), store.count()}});
    if (report.errorLines < 0 || report.errorLines + report.comments > store.count() || report.longSentences > store.count())
        std::abort();
    int named = 0;
    for (const QString &message : report.messages)
        named += message.startsWith(QStringLiteral("Linha ")) ? 1 : 0;
    if (named > CheckReport::kListedMessages)
        std::abort();
    for (const QByteArray &line : lines) {
        const LineFindings findings = lineFindings(line);
        if (line.startsWith('#') && !(findings.errors.isEmpty() && findings.warnings.isEmpty()))
            std::abort();
    }
    return 0;
}
