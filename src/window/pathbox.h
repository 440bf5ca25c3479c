#pragma once

#include <QLineEdit>

class QMimeData;

namespace quarvel {

// The replay file's path box. Beside typing, it takes a file dropped on it from a file
// manager: the file's local path replaces the text, and nothing loads until the user
// asks. A URL that names no local file (http:, sftp:, several files at once) is refused;
// dropped text is taken as a line edit takes it.
class PathBox : public QLineEdit
{
    Q_OBJECT

public:
    PathBox(const QString &path, QWidget *parent = nullptr);

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    // Takes a drag of URLs that names one local file; refuses any other.
    static void weigh(QDragMoveEvent &event);
    // The path a drop names, or empty when the drop is refused.
    static QString droppedPath(const QMimeData &data);
};

} // namespace quarvel
