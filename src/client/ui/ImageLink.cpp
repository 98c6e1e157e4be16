#include "ui/ImageLink.h"

#include "platform/Gbk.h"
#include "platform/HttpGet.h"
#include "ui/Crisp.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QThreadPool>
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

namespace {

// Downloads wait on the network, not on the processor: they get a pool of their own, wide enough
// that a grid of a dozen slow links loads side by side and computing work never waits behind
// them. It belongs to the application, which ends it (downloads are cut short at shutdown).
constexpr int PARALLEL_DOWNLOADS = 12;

QThreadPool* downloadPool() {
    static QPointer<QThreadPool> pool;
    if (pool.isNull()) {
        pool = new QThreadPool(QCoreApplication::instance());
        pool->setMaxThreadCount(PARALLEL_DOWNLOADS);
    }
    return pool;
}

} // namespace

void ImageLink::fetchAsync(QObject* owner, const QString& link, std::function<void(const QByteArray&)> done) {
    QPointer<QObject> target(owner);
    [[maybe_unused]] auto download = QtConcurrent::run(downloadPool(), [target, link, done = std::move(done)] {
        const QByteArray bytes = fetch(link);
        QCoreApplication* application = QCoreApplication::instance();
        if (application == nullptr) {
            return;
        }
        QMetaObject::invokeMethod(application, [target, bytes, done] {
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
    label->setPixmap(fitted(picture, label->size(), ratioOf(label)));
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
