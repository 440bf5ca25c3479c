#include "sentencecheck.h"

#include "common/numbertext.h"
#include "nmea/lineclock.h"
#include "nmea/logclock.h"
#include "nmea/loglines.h"
#include "nmea/sentence.h"

#include <QHash>

#include <algorithm>

namespace quarvel {

namespace {

QString hexText(int value)
{
    return QStringLiteral("%1").arg(value, 2, 16, QLatin1Char('0')).toUpper();
}

// Where the first byte outside printable ASCII is, from "from" on.
QString unprintableFault(QByteArrayView line, qsizetype from, qsizetype firstColumn)
{
    for (qsizetype i = from; i < line.size(); ++i) {
        const auto byte = static_cast<unsigned char>(line[i]);
        if (byte < 0x20 || byte > 0x7e)
            return QStringLiteral("byte 0x%1, fora do ASCII imprimível, na coluna %2").arg(hexText(byte), countText(firstColumn + i));
    }
    return QString();
}

} // namespace

// The parts of each message in several sentences, in the order they come: a part after
// one missing, before the first, or a message left without its last part, is told.
class GroupCheck
{
public:
    // The warnings the line's part gives, each with the line it names.
    QList<std::pair<int, QString>> see(int number, const LogLine &line)
    {
        QList<std::pair<int, QString>> warnings;
        const std::optional<GroupPart> part = groupPartOf(line);
        if (!part)
            return warnings;
        const auto open = m_open.find(part->key);
        if (part->part == 1) {
            if (open != m_open.end())
                warnings << incomplete(open.value());
            m_open.insert(part->key, Open{number, part->total, 2});
            return warnings;
        }
        if (open == m_open.end()) {
            warnings << std::make_pair(number, QStringLiteral("parte %1 de %2 de uma mensagem sem a parte 1 antes dela")
                                                   .arg(countText(part->part), countText(part->total)));
            return warnings;
        }
        if (part->part != open->nextPart) {
            warnings << std::make_pair(number, QStringLiteral("parte %1 de %2 fora de ordem: a esperada era a parte %3")
                                                   .arg(countText(part->part), countText(part->total),
                                                        countText(open->nextPart)));
        }
        open->nextPart = part->part + 1;
        if (part->part >= open->total)
            m_open.erase(open);
        return warnings;
    }

    // The messages still waiting for a part at the end of a file.
    QList<std::pair<int, QString>> finish()
    {
        QList<std::pair<int, QString>> warnings;
        for (const Open &open : std::as_const(m_open))
            warnings << incomplete(open);
        std::sort(warnings.begin(), warnings.end());
        m_open.clear();
        return warnings;
    }

private:
    struct Open
    {
        int firstLine = 0;
        int total = 0;
        int nextPart = 0;
    };

    static std::pair<int, QString> incomplete(const Open &open)
    {
        return {open.firstLine, QStringLiteral("falta a parte %2 da mensagem de %1 partes")
                                    .arg(countText(open.total), countText(open.nextPart))};
    }

    QHash<QByteArray, Open> m_open;
};

QStringList sentenceFaults(QByteArrayView sentence, qsizetype firstColumn)
{
    if (sentence.isEmpty())
        return {QStringLiteral("linha vazia")};
    QStringList faults;
    if (sentence[0] != '$' && sentence[0] != '!')
        faults << QStringLiteral("não começa com “$” nem com “!”");
    if (const QString unprintable = unprintableFault(sentence, 0, firstColumn); !unprintable.isEmpty())
        faults << unprintable;
    const Sentence parsed(sentence);
    if (!parsed.hasChecksum()) {
        faults << QStringLiteral("sem a soma de verificação “*hh” no fim");
    } else if (!parsed.checksumValid()) {
        faults << QStringLiteral("soma de verificação *%1, mas a dos caracteres é *%2")
                      .arg(hexText(parsed.writtenChecksum()), hexText(parsed.computedChecksum()));
    }
    return faults;
}

LineFindings lineFindings(QByteArrayView line)
{
    LineFindings findings;
    const LogLine read = readLogLine(line);
    if (read.comment)
        return findings;
    const qsizetype sentenceStart = read.sentence.data() - line.data();
    for (const TagBlock &block : read.tagBlocks) {
        if (!block.hasChecksum) {
            findings.errors << QStringLiteral("bloco de etiquetas sem a soma de verificação “*hh” no fim");
        } else if (!block.checksumValid()) {
            findings.errors << QStringLiteral("soma de verificação do bloco de etiquetas *%1, mas a dos caracteres é *%2")
                                   .arg(hexText(block.writtenChecksum), hexText(block.computedChecksum));
        }
    }
    if (read.unclosedTagBlock) {
        findings.errors << QStringLiteral("bloco de etiquetas sem a “\\” que o fecha");
    } else if (read.sentence.isEmpty() && sentenceStart > 0) {
        findings.errors << QStringLiteral("nenhuma sentença depois da hora do registrador ou do bloco de etiquetas");
    } else {
        if (const qsizetype prefixEnd = read.prefix ? read.prefix->length : 0; prefixEnd < sentenceStart) {
            // The tag blocks' own bytes: the sentence's are told with it.
            if (const QString unprintable = unprintableFault(line.first(sentenceStart), prefixEnd, 1); !unprintable.isEmpty())
                findings.errors << unprintable;
        }
        findings.errors << sentenceFaults(read.sentence, sentenceStart + 1);
        // What does not start as a sentence is an error, not a sentence too long.
        const bool startsAsSentence = read.sentence.startsWith('$') || read.sentence.startsWith('!');
        if (const qsizetype length = read.sentence.size() + 2; startsAsSentence && length > kLongestSentence) {
            findings.warnings << QStringLiteral("sentença de %1 caracteres com o CR LF, mais que os %2 da NMEA 0183")
                                     .arg(countText(length))
                                     .arg(kLongestSentence);
        }
    }
    return findings;
}

LineCheck::LineCheck() = default;

LineCheck::~LineCheck() = default;

void LineCheck::beginFile(const QString &path)
{
    m_path = path;
    m_number = 0;
    m_groups = std::make_unique<GroupCheck>();
}

void LineCheck::tell(qint64 number, const QString &what)
{
    if (++m_listed <= CheckReport::kListedMessages)
        m_report.messages << QStringLiteral("Linha %1 de “%2”: %3.").arg(countText(number), m_path, what);
}

void LineCheck::warnGroups(const QList<std::pair<int, QString>> &warnings)
{
    for (const auto &[number, text] : warnings) {
        ++m_report.groupWarnings;
        tell(number, QStringLiteral("aviso, ") + text);
    }
}

void LineCheck::see(QByteArrayView text)
{
    ++m_count;
    const int number = ++m_number;
    const LogLine read = readLogLine(text);
    if (read.comment) {
        ++m_report.comments;
        return;
    }
    m_report.prefixed += read.prefix ? 1 : 0;
    m_report.tagged += read.tagBlocks.isEmpty() ? 0 : 1;
    m_report.suffixed += read.suffixMs ? 1 : 0;
    const LineFindings findings = lineFindings(text);
    if (!findings.errors.isEmpty()) {
        ++m_report.errorLines;
        tell(number, findings.errors.join(QStringLiteral("; ")));
    }
    for (const QString &warning : findings.warnings) {
        ++m_report.longSentences;
        tell(number, QStringLiteral("aviso, ") + warning);
    }
    warnGroups(m_groups->see(number, read));
}

void LineCheck::endFile()
{
    warnGroups(m_groups->finish());
}

CheckReport LineCheck::report() const
{
    CheckReport report = m_report;
    const qint64 count = m_count;
    if (count == 0) {
        report.messages << QStringLiteral("Não há nenhuma linha para verificar.");
        return report;
    }
    if (report.errorLines + report.warnings() + report.comments + report.prefixed + report.tagged + report.suffixed == 0) {
        report.messages << (count == 1 ? QStringLiteral("A única linha é uma sentença NMEA 0183 válida.")
                                       : QStringLiteral("As %1 linhas são sentenças NMEA 0183 válidas.").arg(countText(count)));
        return report;
    }
    report.messages << QStringLiteral("Linhas com erro: %1 de %2.").arg(countText(report.errorLines), countText(count));
    if (report.warnings() > 0) {
        report.messages << QStringLiteral("Avisos: %1 (sentenças com mais de %2 caracteres: %3; mensagens em partes "
                                          "incompletas ou fora de ordem: %4).")
                               .arg(countText(report.warnings()))
                               .arg(kLongestSentence)
                               .arg(countText(report.longSentences), countText(report.groupWarnings));
    }
    if (report.comments > 0)
        report.messages << QStringLiteral("Linhas de comentário (“#”): %1.").arg(countText(report.comments));
    if (report.prefixed > 0)
        report.messages << QStringLiteral("Linhas com a hora do registrador antes da sentença: %1.").arg(countText(report.prefixed));
    if (report.tagged > 0)
        report.messages << QStringLiteral("Linhas com bloco de etiquetas NMEA 4.10: %1.").arg(countText(report.tagged));
    if (report.suffixed > 0) {
        report.messages << QStringLiteral("Linhas com a hora Unix depois da soma de verificação: %1.")
                               .arg(countText(report.suffixed));
    }
    if (m_listed > CheckReport::kListedMessages)
        report.messages << QStringLiteral("Só as %1 primeiras mensagens estão listadas.").arg(countText(CheckReport::kListedMessages));
    return report;
}

CheckReport checkLines(const LogLines &lines, const QList<LoadedFile> &files)
{
    LineCheck check;
    int line = 0;
    for (const LoadedFile &file : files) {
        check.beginFile(file.path);
        for (int number = 1; number <= file.lineCount; ++number, ++line)
            check.see(lines.line(line));
        check.endFile();
    }
    return check.report();
}

} // namespace quarvel
