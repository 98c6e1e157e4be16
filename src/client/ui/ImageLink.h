#pragma once

#include "text/ByteSet.h"

#include <QByteArray>
#include <QString>
#include <functional>

class QLabel;
class QObject;

namespace qp::ui {

// Pictures are not stored locally: an image link is a web address, downloaded each time the
// picture is shown. A link is valid when its download gives at least one byte. Downloads are
// bounded (HttpGet: 16 MiB, 20 s) and end when the program closes; the user-interface thread
// never downloads itself: it asks for a download and is told when it arrives.
class ImageLink {
public:
    ImageLink() = delete;

    // Blocking download of the link (GBK text or a QString); empty on any failure. For worker
    // threads.
    static QByteArray fetch(ByteView gbkLink);
    static QByteArray fetch(const QString& link);

    // Blocking, like fetch: for worker threads.
    static bool isValid(ByteView gbkLink);
    static bool isValid(const QString& link);

    // Downloads on a worker thread, then calls `done` with the bytes (empty on any failure) on
    // the user-interface thread, only while `owner` still exists. A window that checks a link
    // or shows a picture goes on with its work in `done`.
    static void fetchAsync(QObject* owner, const QString& link, std::function<void(const QByteArray&)> done);

    // Shows picture bytes in `label`, scaled into its size; bytes that are no picture leave it
    // empty.
    static void show(QLabel* label, const QByteArray& bytes);

    // Downloads on a worker thread, then shows the picture at its own size in `label` on the user-interface
    // thread if the label still exists. Bytes that are no picture, or none, leave it empty.
    static void loadInto(QLabel* label, const QString& link);
};

} // namespace qp::ui
