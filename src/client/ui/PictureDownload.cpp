/*
 * Runs a blocking image download on Qt's global thread pool and passes the bytes back to the
 * user-interface thread; separately, shows given bytes in a label.
 */
#include "ui/PictureDownload.h"

#include "ui/ImageLink.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

namespace qp::ui {

void downloadInBackground(QObject* owner, const QString& link, std::function<void(const QByteArray&)> done) {
    QPointer<QObject> target(owner);
    [[maybe_unused]] auto download = QtConcurrent::run([target, link, done = std::move(done)] {
        const QByteArray bytes = ImageLink::fetch(link);
        // Queued to the application object, which lives on the user-interface thread; the QPointer
        // check there drops the result if the owner was deleted meanwhile.
        QMetaObject::invokeMethod(QCoreApplication::instance(), [target, bytes, done] {
            if (!target.isNull()) {
                done(bytes);
            }
        });
    });
}

void showPicture(QLabel* label, const QByteArray& bytes) {
    QPixmap picture;
    if (label == nullptr) {
        return;
    }
    if (bytes.isEmpty() || !picture.loadFromData(bytes)) {
        label->clear();
        return;
    }
    label->setPixmap(picture.scaled(label->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

} // namespace qp::ui
