/*
 * Puts the path of one dropped local file into the box as its text. The drag handlers and the drop
 * all ask droppedPath, so a drag shows as accepted exactly when its drop would be. Data without
 * URLs goes to QLineEdit, which keeps its own handling of text.
 */
#include "pathbox.h"

#include <QDir>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

namespace quarvel {

PathBox::PathBox(const QString &path, QWidget *parent)
    : QLineEdit(path, parent)
{
}

QString PathBox::droppedPath(const QMimeData &data)
{
    const QList<QUrl> urls = data.urls();
    // The count is tested first because first() must not be called on an empty list.
    if (urls.size() != 1 || !urls.first().isLocalFile())
        return QString();
    return QDir::toNativeSeparators(urls.first().toLocalFile());
}

void PathBox::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->mimeData()->hasUrls())
        weigh(*event);
    else
        QLineEdit::dragEnterEvent(event);
}

void PathBox::dragMoveEvent(QDragMoveEvent *event)
{
    // A file replaces the whole text, so no cursor follows the mouse.
    if (event->mimeData()->hasUrls())
        weigh(*event);
    else
        QLineEdit::dragMoveEvent(event);
}

// QDragEnterEvent derives from QDragMoveEvent, so this one check serves both drag handlers.
void PathBox::weigh(QDragMoveEvent &event)
{
    if (droppedPath(*event.mimeData()).isEmpty())
        event.ignore();
    else
        event.acceptProposedAction();
}

void PathBox::dropEvent(QDropEvent *event)
{
    if (!event->mimeData()->hasUrls()) {
        QLineEdit::dropEvent(event);
        return;
    }
    const QString path = droppedPath(*event->mimeData());
    if (path.isEmpty()) {
        event->ignore();
        return;
    }
    setText(path);
    setFocus(Qt::OtherFocusReason);
    event->acceptProposedAction();
}

} // namespace quarvel
