// qingping-scenes: pictures of what a player sees, for reviews and the project's documentation.
//   qingping-scenes --out DIR          every scene as DIR/<name>.png
//   qingping-scenes --out DIR --only NAME,NAME --suffix TEXT
//                                      the named scenes as DIR/<name><TEXT>.png (with
//                                      QT_SCALE_FACTOR=2: the windows at 200 %)
//   qingping-scenes --grab-screen FILE the whole screen (e.g. the real client under Xvfb)
#include "app/ClientContext.h"
#include "scenes/SceneBook.h"
#include "ui/Theme.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <cstdio>

namespace {

// Lets pending layouts, paints and posted work settle before a picture is taken.
void settle() {
    for (int i = 0; i < 5; ++i) {
        QApplication::processEvents();
    }
}

// The window's picture under a plain title bar carrying its caption (screens without a window
// manager draw none), or the bare picture for windows without a caption.
QImage framed(QWidget& window) {
    const QImage content = window.grab().toImage();
    if (window.windowTitle().isEmpty()) {
        return content;
    }
    constexpr int bar = 30;
    // Drawn in the window's own pixels (at 200 % twice as many each way), the bar likewise.
    const qreal ratio = content.devicePixelRatio();
    const QSizeF size = content.deviceIndependentSize() + QSizeF(2, bar + 1);
    QImage picture((size * ratio).toSize(), QImage::Format_RGB32);
    picture.setDevicePixelRatio(ratio);
    picture.fill(QColor(0x5a, 0x6b, 0x7d));
    QPainter painter(&picture);
    painter.setPen(Qt::white);
    QFont font = window.font();
    font.setPointSize(11);
    painter.setFont(font);
    painter.drawText(QRectF(10, 0, size.width() - 20, bar), Qt::AlignVCenter | Qt::AlignLeft, window.windowTitle());
    painter.drawImage(QPointF(1, bar), content);
    return picture;
}

int writeScenes(const QString& directory, const QStringList& only, const QString& suffix) {
    if (!QDir().mkpath(directory)) {
        std::fprintf(stderr, "qingping-scenes: cannot create %s\n", qPrintable(directory));
        return 1;
    }
    // A client that talks to no server (nothing listens on port 1) and keeps its files in a
    // scratch folder.
    QTemporaryDir data;
    qp::ClientContext context;
    context.session.version = qp::ByteSet(qp::CLIENT_VERSION);
    context.session.paths.dataDirectory = data.path();
    context.session.hasRunBefore = true;
    context.session.server.port = 1;

    int failures = 0;
    QStringList missing = only; // names asked for that no scene has
    for (const qp::scenes::Scene& scene : qp::scenes::allScenes(context)) {
        if (!only.isEmpty() && !only.contains(scene.name)) {
            continue;
        }
        missing.removeAll(scene.name);
        std::unique_ptr<QWidget> window = scene.build();
        window->show();
        settle();
        const QString file = QDir(directory).filePath(scene.name + suffix + QStringLiteral(".png"));
        if (framed(*window).save(file)) {
            std::printf("%s\n", qPrintable(file));
        } else {
            std::fprintf(stderr, "qingping-scenes: cannot write %s\n", qPrintable(file));
            ++failures;
        }
        window->close();
    }
    for (const QString& name : missing) {
        std::fprintf(stderr, "qingping-scenes: no scene %s\n", qPrintable(name));
        ++failures;
    }
    context.shutdown();
    return failures == 0 ? 0 : 1;
}

int grabScreen(const QString& file) {
    QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr || !screen->grabWindow(0).save(file)) {
        std::fprintf(stderr, "qingping-scenes: cannot grab the screen into %s\n", qPrintable(file));
        return 1;
    }
    std::printf("%s\n", qPrintable(file));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    qp::ui::applyTheme(app);
    const QStringList args = app.arguments();
    if (args.size() == 3 && args[1] == QStringLiteral("--out")) {
        return writeScenes(args[2], {}, {});
    }
    if (args.size() == 7 && args[1] == QStringLiteral("--out") && args[3] == QStringLiteral("--only") &&
        args[5] == QStringLiteral("--suffix")) {
        return writeScenes(args[2], args[4].split(QLatin1Char(','), Qt::SkipEmptyParts), args[6]);
    }
    if (args.size() == 3 && args[1] == QStringLiteral("--grab-screen")) {
        return grabScreen(args[2]);
    }
    std::fprintf(stderr, "usage: qingping-scenes --out DIR [--only NAME,NAME --suffix TEXT] | --grab-screen FILE\n");
    return 2;
}
