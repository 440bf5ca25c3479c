// Where libFuzzer is not linked (a g++ build, the sanitizer suite), a fuzz target runs as
// a plain program: each file named, and each file of each folder named, is one input.
// A property the target checks aborts the program, which fails the test.

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdint>
#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

namespace {

bool runFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(path), qPrintable(file.errorString()));
        return false;
    }
    const QByteArray input = file.readAll();
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(input.constData()), size_t(input.size()));
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    int inputs = 0;
    for (int i = 1; i < argc; ++i) {
        const QString path = QFile::decodeName(argv[i]);
        const QStringList files = QFileInfo(path).isDir()
            ? QDir(path).entryList(QDir::Files, QDir::Name)
            : QStringList{QString()};
        for (const QString &name : files) {
            if (!runFile(name.isEmpty() ? path : QDir(path).filePath(name)))
                return 1;
            ++inputs;
        }
    }
    if (inputs == 0) {
        std::fprintf(stderr, "no input: name the corpus folders or files to run\n");
        return 1;
    }
    std::printf("%d inputs\n", inputs);
    return 0;
}
