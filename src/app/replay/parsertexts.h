#pragma once

#include <QTranslator>

class QCoreApplication;

namespace quarvel {

// The command line parser's messages in the program's own Portuguese (Brazil), with the
// argument in “ ” quotes, whether or not Qt's own translation is installed.
class ParserTexts : public QTranslator
{
    Q_OBJECT

public:
    using QTranslator::QTranslator;

    QString translate(const char *context, const char *sourceText, const char *disambiguation = nullptr,
                      int n = -1) const override;
    bool isEmpty() const override { return false; }
};

// Qt's texts in Portuguese where they are installed, and the parser's messages in ours above them.
void loadParserTexts(QCoreApplication &app);

} // namespace quarvel
