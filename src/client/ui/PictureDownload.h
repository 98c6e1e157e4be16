#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

class QLabel;
class QObject;

namespace qp::ui {

// Downloads an image link on a worker thread (ImageLink::fetch) and hands the bytes, empty on
// any failure, to `done` on the user-interface thread, only while `owner` still exists. For
// windows that need the bytes themselves or must show only their latest request.
void downloadInBackground(QObject* owner, const QString& link, std::function<void(const QByteArray&)> done);

// Shows picture bytes in a label scaled into its size; bytes that are no picture leave it empty.
void showPicture(QLabel* label, const QByteArray& bytes);

} // namespace qp::ui
