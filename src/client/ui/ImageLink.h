#pragma once

#include "text/ByteSet.h"

#include <QByteArray>
#include <QString>

class QLabel;

namespace qp::ui {

// Pictures are not stored locally: an image link is a web address, downloaded each time the
// picture is shown. A link is valid when its download gives at least one byte.
class ImageLink {
public:
    ImageLink() = delete;

    // Blocking download of the link (GBK text or a QString); empty on any failure.
    static QByteArray fetch(ByteView gbkLink);
    static QByteArray fetch(const QString& link);

    static bool isValid(ByteView gbkLink);
    static bool isValid(const QString& link);

    // Downloads on a worker thread, then shows the picture in `label` on the user-interface
    // thread if the label still exists. Bytes that are no picture, or none, leave it empty.
    static void loadInto(QLabel* label, const QString& link);
};

} // namespace qp::ui
