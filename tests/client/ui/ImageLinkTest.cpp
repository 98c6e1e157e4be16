/*
 * Tests ImageLink against a local HTTP server that serves a PNG, a 404 page with a body, and an
 * empty 200 response. isValid and fetch are checked with direct calls. loadInto and fetchAsync are
 * polled with qWaitFor, which runs the event loop so their results can arrive. Each test gets its
 * own server through the fixture member.
 */
#include "FakePeer.h"
#include "LocalHttpServer.h"
#include "PngBytes.h"
#include "ModalWatcher.h"

#include "ui/ImageLink.h"

#include <QApplication>
#include <QLabel>
#include <QPixmap>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

namespace {

using qp::ui::ImageLink;


class ImageLinkTest : public ::testing::Test {
protected:
    // Turns a path into a full URL on this fixture's local server.
    QString link(const char* path) const { return QString::fromStdString(m_server.url(path)); }

    LocalHttpServer m_server{[](httplib::Server& s) {
        s.Get("/avatar.png",
              [](const httplib::Request&, httplib::Response& res) { res.set_content(pngBytes(12, 8), "image/png"); });
        s.Get("/missing.png", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content("<html>404</html>", "text/html");
        });
        // Status 200 with no body, so the download yields zero bytes.
        s.Get("/empty.png", [](const httplib::Request&, httplib::Response& res) { res.status = 200; });
    }};
};

TEST_F(ImageLinkTest, ValidMeansTheDownloadGaveBytes) {
    // A port that refuses connections, so the request fails without any HTTP reply.
    const std::string refusing = "http://127.0.0.1:" + std::to_string(qp::test::closedPort());
    EXPECT_TRUE(ImageLink::isValid(link("/avatar.png")));
    EXPECT_TRUE(ImageLink::isValid(link("/missing.png"))); // an error page is bytes too
    EXPECT_FALSE(ImageLink::isValid(link("/empty.png")));
    EXPECT_FALSE(ImageLink::isValid(QString::fromStdString(refusing + "/avatar.png")));
    EXPECT_FALSE(ImageLink::isValid(QStringLiteral("这不是图链")));
    EXPECT_EQ(ImageLink::fetch(qp::ByteView(m_server.url("/avatar.png"))).toStdString(), pngBytes(12, 8));
}

TEST_F(ImageLinkTest, LoadIntoShowsPicturesAndLeavesOtherBytesEmpty) {
    QLabel picture;
    ImageLink::loadInto(&picture, link("/avatar.png"));
    // The wait ends as soon as the pixmap is set; the long limit only bounds a slow start.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !picture.pixmap().isNull(); }, 60000));
    EXPECT_EQ(picture.pixmap().size(), QSize(12, 8));

    // The 404 body is not an image, so the same label's earlier picture is replaced by a null
    // pixmap.
    ImageLink::loadInto(&picture, link("/missing.png"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return picture.pixmap().isNull(); }, 60000));
}

TEST_F(ImageLinkTest, LoadIntoALabelClosedMeanwhileDoesNothing) {
    auto* picture = new QLabel;
    // The label is deleted while its download is still in flight, and the test passes only if that
    // completion does no harm.
    ImageLink::loadInto(picture, link("/avatar.png"));
    delete picture;
    QLabel witness; // a later download still lands, so the earlier one had its chance
    ImageLink::loadInto(&witness, link("/avatar.png"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !witness.pixmap().isNull(); }, 60000));
}

TEST_F(ImageLinkTest, FetchAsyncHandsTheBytesToTheUserInterfaceThread) {
    QObject owner;
    QByteArray got = "untouched";
    bool onUiThread = false;
    bool called = false;
    ImageLink::fetchAsync(&owner, link("/avatar.png"), [&](const QByteArray& bytes) {
        got = bytes;
        // The thread is recorded inside the callback, and the check runs later on the test thread.
        onUiThread = QThread::currentThread() == qApp->thread();
        called = true;
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return called; }, 60000));
    EXPECT_EQ(got.toStdString(), pngBytes(12, 8));
    EXPECT_TRUE(onUiThread);

    called = false;
    // A string that is not a URL downloads nothing, yet the callback still runs, and the empty
    // array replaces "untouched".
    ImageLink::fetchAsync(&owner, QStringLiteral("这不是图链"), [&](const QByteArray& bytes) {
        got = bytes;
        called = true;
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return called; }, 60000));
    EXPECT_TRUE(got.isEmpty());
}

} // namespace
