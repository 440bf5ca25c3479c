#pragma once

#include <QTranslator>

class QCoreApplication;

namespace quarvel::cli {

// The command line parser's messages in Portuguese (Brazil), worded as Qt's own
// translation words them, for a system where that translation is not installed.
class ParserTexts : public QTranslator
{
    Q_OBJECT

public:
    using QTranslator::QTranslator;

    QString translate(const char *context, const char *sourceText, const char *disambiguation = nullptr,
                      int n = -1) const override;
    bool isEmpty() const override { return false; }
};

// The parser's messages in Portuguese: Qt's translation where it is installed, ours beneath it.
void loadParserTexts(QCoreApplication &app);

} // namespace quarvel::cli
