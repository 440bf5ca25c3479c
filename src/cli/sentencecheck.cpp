/*
 * Checks stored lines as NMEA 0183 sentences and words the result for the user. checkLines() walks
 * the files and the store side by side, asks sentenceFaults() about each line, and closes the
 * report with one summary message chosen by the counts. One line can have several faults, joined
 * into a single message.
 */
#include "sentencecheck.h"

#include "cli/logclock.h"
#include "cli/sentence.h"
#include "numbertext.h"
#include "replay/linestore.h"

namespace quarvel::cli {

namespace {

QString hexText(int value)
{
    return QStringLiteral("%1").arg(value, 2, 16, QLatin1Char('0')).toUpper();
}

} // namespace

QStringList sentenceFaults(QByteArrayView line)
{
    // Returns at once because the start character is read next, and an empty line has none.
    if (line.isEmpty())
        return {QStringLiteral("linha vazia")};
    QStringList faults;
    if (line[0] != '$' && line[0] != '!')
        faults << QStringLiteral("não começa com “$” nem com “!”");
    for (qsizetype i = 0; i < line.size(); ++i) {
        // Unsigned, so that bytes from 0x80 up compare as large values where char is signed. Only
        // the first such byte is reported, its column counted from 1.
        const auto byte = static_cast<unsigned char>(line[i]);
        if (byte < 0x20 || byte > 0x7e) {
            faults << QStringLiteral("byte 0x%1, fora do ASCII imprimível, na coluna %2").arg(hexText(byte)).arg(i + 1);
            break;
        }
    }
    // The line's own size leaves out the CR LF: 80 bytes make 82 and pass, 81 make 83 and are a
    // fault.
    if (const qsizetype length = line.size() + 2; length > kLongestSentence)
        faults << QStringLiteral("%1 caracteres com o CR LF, mais que os %2 permitidos").arg(length).arg(kLongestSentence);
    const Sentence sentence(line);
    if (!sentence.hasChecksum()) {
        faults << QStringLiteral("sem a soma de verificação “*hh” no fim");
    } else if (!sentence.checksumValid()) {
        faults << QStringLiteral("soma de verificação *%1, mas a dos caracteres é *%2")
                      .arg(hexText(sentence.writtenChecksum()), hexText(sentence.computedChecksum()));
    }
    return faults;
}

CheckReport checkLines(const LineStore &store, const QList<LoadedFile> &files)
{
    CheckReport report;
    int line = 0;
    for (const LoadedFile &file : files) {
        for (int number = 1; number <= file.lineCount; ++number, ++line) {
            const QStringList faults = sentenceFaults(lineByLoadOrder(store, line));
            if (faults.isEmpty())
                continue;
            // Counts the line even when it is past the listing limit, so the total stays right.
            if (++report.badLines <= CheckReport::kListedFaults) {
                report.messages << QStringLiteral("Linha %1 de “%2”: %3.")
                                       .arg(number)
                                       .arg(file.path, faults.join(QStringLiteral("; ")));
            }
        }
    }
    // Tested first, since an empty store also has no bad lines and would otherwise be reported as
    // valid.
    if (store.count() == 0) {
        report.messages << QStringLiteral("Não há nenhuma linha para conferir.");
    } else if (store.count() == 1 && report.badLines == 0) {
        report.messages << QStringLiteral("A única linha é uma sentença NMEA 0183 válida.");
    } else if (report.badLines == 0) {
        report.messages << QStringLiteral("As %1 linhas são sentenças NMEA 0183 válidas.").arg(countText(store.count()));
    } else if (report.badLines > CheckReport::kListedFaults) {
        report.messages << QStringLiteral("Linhas com problema: %1 de %2; só as %3 primeiras estão listadas.")
                               .arg(countText(report.badLines), countText(store.count()))
                               .arg(CheckReport::kListedFaults);
    } else {
        report.messages << QStringLiteral("Linhas com problema: %1 de %2.").arg(countText(report.badLines), countText(store.count()));
    }
    return report;
}

} // namespace quarvel::cli
