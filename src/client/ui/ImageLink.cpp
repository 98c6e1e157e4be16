#include "ui/ImageLink.h"

#include "platform/Gbk.h"
#include "platform/HttpGet.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

namespace qp::ui {

QByteArray ImageLink::fetch(ByteView gbkLink) {
    const ByteSet body = HttpGet::fetch(gbkLink);
    return QByteArray(body.data(), static_cast<qsizetype>(body.size()));
}

QByteArray ImageLink::fetch(const QString& link) {
    return fetch(toGbk(link));
}

bool ImageLink::isValid(ByteView gbkLink) {
    return !fetch(gbkLink).isEmpty();
}

bool ImageLink::isValid(const QString& link) {
    return !fetch(link).isEmpty();
}

void ImageLink::fetchAsync(QObject* owner, const QString& link, std::function<void(const QByteArray&)> done) {
    QPointer<QObject> target(owner);
    [[maybe_unused]] auto download = QtConcurrent::run([target, link, done = std::move(done)] {
        const QByteArray bytes = fetch(link);
        QMetaObject::invokeMethod(QCoreApplication::instance(), [target, bytes, done] {
            if (!target.isNull()) {
                done(bytes);
            }
        });
    });
}

void ImageLink::show(QLabel* label, const QByteArray& bytes) {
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

void ImageLink::loadInto(QLabel* label, const QString& link) {
    fetchAsync(label, link, [label](const QByteArray& bytes) {
        QPixmap picture;
        if (picture.loadFromData(bytes)) {
            label->setPixmap(picture);
        } else {
            label->clear();
        }
    });
}

} // namespace qp::ui
