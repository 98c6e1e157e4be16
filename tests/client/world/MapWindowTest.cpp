/*
 * Exercises MapWindow's request and reply chain. Opening sends "09" with the token, a location
 * reply sends "10" for that place key, and a seven-field place reply split on "|&|" fills the
 * label, the action list and the session fields, then sends "46". runPlaceAction, runMapAction and
 * sendNumbered are checked by the requests they send and the prompts they raise. Area lists, split
 * with AREA and PART, fill a grid whose pictures, like the place picture, are fetched from a
 * LocalHttpServer.
 */
#include "LocalHttpServer.h"
#include "PngBytes.h"
#include "WorldFixture.h"

#include "app/PanelLayout.h"
#include "items/ResourceForm.h"
#include "world/MapWindow.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTextEdit>

namespace {

using qp::ByteSet;
using qp::MapWindow;

// AREA closes one area record of an area-list reply and PART separates the fields inside a record.
const ByteSet AREA = "/" + qp::gbk("分隔符") + "2/";
const ByteSet PART = "|" + qp::gbk("分隔符") + "1|";

// A seven-field place: key, name, picture, actions, an unused number, leave target, area key.
ByteSet place(const char* key, const char* name, const char* actions) {
    // Each place built here has leave target K0 and area key A1, which later tests expect to see
    // in the "10", "11" and "58" requests.
    return ByteSet(key) + "|&|" + qp::gbk(name) + "|&|http://127.0.0.1:1/p.png|&|" + qp::gbk(actions) +
           "|&|3|&|K0|&|A1|&|";
}

class MapWindowTest : public WorldFixture {
protected:
    // Parented to m_main, so the fixture's main window owns and deletes the map.
    MapWindow* open() {
        auto* map = new MapWindow(m_context, &m_main);
        map->resize(600, 400);
        map->show();
        return map;
    }
    static QString label(MapWindow* map) { return map->findChild<QLabel*>("positionLabel")->text(); }
    static QStringList actions(MapWindow* map) {
        auto* list = map->findChild<QListWidget*>("actionList");
        QStringList rows;
        for (int i = 0; i < list->count(); ++i) {
            rows << list->item(i)->text();
        }
        return rows;
    }
    static QTableWidget* grid(MapWindow* map) { return map->findChild<QTableWidget*>("areaGrid"); }
    static QStringList gridRows(MapWindow* map) {
        QStringList rows;
        for (int row = 0; row < grid(map)->rowCount(); ++row) {
            rows << grid(map)->item(row, 2)->text() + QLatin1Char('=') + grid(map)->item(row, 1)->text();
        }
        return rows;
    }
};

TEST_F(MapWindowTest, OpeningAsksWhereThePlayerIsAndShowsThatPlace) {
    MapWindow* map = open();
    ASSERT_TRUE(waitForRequests("09"));
    EXPECT_EQ(requestData("09")[0], "4711");
    // Neither the empty nor the "-1" location reply sends a place request; the single "10" entry
    // below comes from "K1" alone.
    for (const char* ignored : {"", "-1"}) {
        map->onLocationReply(ignored);
    }
    map->onLocationReply("K1");
    ASSERT_TRUE(waitForRequests("10"));
    // The place request body is the place key, "|&|", then the session token.
    EXPECT_EQ(requestData("10"), std::vector<ByteSet>{"K1|&|4711"});

    map->onPlaceReply(place("K1", "青石镇", "资源//离开//展开//飞行//信息//"));
    EXPECT_EQ(label(map), QStringLiteral("当前位置：青石镇"));
    EXPECT_EQ(actions(map).join(' '), QStringLiteral("资源 离开 展开 飞行 信息"));
    // The place reply stores the key, the leave target (field 6), the area key (field 7) and the
    // picture link in the session, where later actions read them.
    EXPECT_EQ(m_context.session.currentPlace.get(), "K1");
    EXPECT_EQ(m_context.session.leaveTarget.get(), "K0");
    EXPECT_EQ(m_context.session.areaKey.get(), "A1");
    EXPECT_EQ(m_context.session.placePictureLink.get(), "http://127.0.0.1:1/p.png");
    EXPECT_TRUE(map->findChild<QLabel*>("placePicture")->isVisible());
    // Every place shown asks who is there.
    ASSERT_TRUE(waitForRequests("46"));
    // The "46" body is the token, the place key and a trailing '|'.
    EXPECT_EQ(requestData("46"), std::vector<ByteSet>{"4711|K1|"});
    EXPECT_TRUE(prompts().isEmpty());
}

TEST_F(MapWindowTest, PlaceReplyByFieldCount) {
    MapWindow* map = open();
    map->onPlaceReply(place("K1", "青石镇", "离开//"));
    settle();
    // Counted after settle() so the loop below can show that ignored replies add no "10" request.
    const std::size_t placeRequests = requests("10").size();

    // Six or eight fields, -1 and unknown codes change nothing, not even the label.
    const ByteSet seven = place("K9", "别处", "展开//");
    // Worked cases: cutting the last 5 bytes ("A1|&|") from the seven-field place leaves six
    // fields, and appending "x|&|" makes eight. Neither count is taken; "-1" with or without a
    // separator, the unknown code "7" and an empty reply are also ignored.
    for (const ByteSet& ignored : {ByteSet(seven, 0, seven.size() - 5), seven + "x|&|", ByteSet("-1"), ByteSet("-1|&|"),
                                   ByteSet("7"), ByteSet()}) {
        map->onPlaceReply(ignored);
        EXPECT_EQ(label(map), QStringLiteral("当前位置：青石镇"));
        EXPECT_EQ(m_context.session.currentPlace.get(), "K1");
        EXPECT_EQ(actions(map), QStringList{QStringLiteral("离开")});
    }
    settle();
    EXPECT_EQ(requests("10").size(), placeRequests);
    EXPECT_TRUE(prompts().isEmpty());

    // A private place sends the view back to where leaving leads, and tells why.
    const std::pair<const char*, QString> refusals[] = {
        {"-2", QStringLiteral("该区域为私人区域，主人已设置禁止外人进入！")},
        {"-3|&|", QStringLiteral("该区域为私人区域，主人已设置禁止外来势力进入！")},
        {"-4", QStringLiteral("该区域为私人区域，主人已设置禁止非至亲进入！")},
    };
    // -2, -3 and -4 (with or without a trailing separator) each show their own refusal, move
    // currentPlace to the stored leave target K0, and ask for that place again. That gives three
    // more "10" requests, the last being "K0|&|4711".
    for (const auto& [code, text] : refusals) {
        m_dialogs.clear();
        // Set to K5 so that the check shows the new value comes from leaveTarget and not from the
        // previous place.
        m_context.session.currentPlace.set("K5");
        map->onPlaceReply(code);
        EXPECT_EQ(m_context.session.currentPlace.get(), "K0") << code;
        EXPECT_EQ(prompts(), QStringList{text}) << code;
    }
    ASSERT_TRUE(waitForRequests("10", placeRequests + 3));
    EXPECT_EQ(requestData("10").back(), "K0|&|4711");
}

TEST_F(MapWindowTest, PlaceActions) {
    MapWindow* map = open();
    // Leaving before any place was shown asks for the place with an empty key.
    map->runPlaceAction(QStringLiteral("离开"));
    ASSERT_TRUE(waitForRequests("10"));
    EXPECT_EQ(requestData("10")[0], "|&|4711");

    map->onPlaceReply(place("K1", "青石镇", "离开//"));
    // 展开 sends "11" (area key, "|&|", place key), 信息 sends "59" with the place key and 飞行 sends
    // "57" with the token. 灭杀 adds nothing to these three.
    map->runPlaceAction(QStringLiteral("展开"));
    map->runPlaceAction(QStringLiteral("信息"));
    map->runPlaceAction(QStringLiteral("灭杀"));
    map->runPlaceAction(QStringLiteral("飞行"));
    ASSERT_TRUE(waitForRequests("57"));
    EXPECT_EQ(requestData("11"), std::vector<ByteSet>{"A1|&|K1"});
    EXPECT_EQ(requestData("59"), std::vector<ByteSet>{"K1"});
    EXPECT_EQ(requestData("57"), std::vector<ByteSet>{"4711"});

    // Flight: -2 tells the realm is too low and sends nothing more; 1 lists the destinations.
    map->onFlightReply("-2");
    map->onFlightReply("-1");
    settle();
    EXPECT_TRUE(requests("58").empty());
    EXPECT_EQ(prompts(),
              QStringList{QStringLiteral(
                  "您当前还的境界，还未达到飞行要求！//外边的世界很危险！//道友还是潜心修炼等变强一些再来吧！")});
    // 1 sends "58" with area key, place key and token joined by single '|', unlike the "|&|" of
    // "10" and "11".
    map->onFlightReply("1");
    ASSERT_TRUE(waitForRequests("58"));
    EXPECT_EQ(requestData("58"), std::vector<ByteSet>{"A1|K1|4711"});

    // Information shows over the picture until its close button is pressed.
    map->onInformationReply(qp::gbk("青石镇，\r\n镇外有灵田。"));
    auto* panel = map->findChild<QWidget*>("informationPanel");
    EXPECT_TRUE(panel->isVisible());
    // The GBK text is decoded and the "\r\n" becomes a plain newline.
    EXPECT_EQ(map->findChild<QTextEdit*>("informationText")->toPlainText(), QStringLiteral("青石镇，\n镇外有灵田。"));
    map->findChild<QPushButton*>("informationCloseButton")->click();
    EXPECT_FALSE(panel->isVisible());
}

TEST_F(MapWindowTest, TheResourceViewOpensOnceAndClosesForOtherActions) {
    MapWindow* map = open();
    QWidget view;
    // Delete-on-close is turned off so that when the map closes this view, the stack object is
    // hidden and not deleted.
    view.setAttribute(Qt::WA_DeleteOnClose, false);
    m_context.windows.add(qp::PanelLayout::RESOURCES, &view);
    view.show();
    map->runPlaceAction(QStringLiteral("资源"));
    // A second 资源 with the view already open leaves it visible; it does not toggle.
    map->runPlaceAction(QStringLiteral("资源"));
    EXPECT_TRUE(view.isVisible());
    // Any other place action closes the open resource view.
    map->runPlaceAction(QStringLiteral("信息"));
    EXPECT_FALSE(view.isVisible());
    // Unregistered so that the next 资源 finds no view and creates a ResourceForm instead.
    m_context.windows.remove(qp::PanelLayout::RESOURCES, &view);

    // With none open, "资源" opens the resource form.
    map->runPlaceAction(QStringLiteral("资源"));
    auto* form = qobject_cast<qp::ResourceForm*>(m_context.windows.window(qp::PanelLayout::RESOURCES));
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->parentWidget(), map);
}

TEST_F(MapWindowTest, AreaListReplies) {
    MapWindow* map = open();
    // An empty area list raises no prompt; "-2" and the unknown "wsj" each raise their own prompt,
    // and none of the three fills the grid or stores the payload.
    map->onAreaListReply("");
    EXPECT_TRUE(prompts().isEmpty());
    map->onAreaListReply("-2");
    map->onAreaListReply("wsj");
    EXPECT_EQ(prompts(), (QStringList{QStringLiteral("你需要好好调息恢复！//据说风之大道有助于提升飞行能力哦！"),
                                      QStringLiteral("太好了！该地图区域暂时还没有任何人在此建立势力呢？//"
                                                     "赶紧在此地建造属于你的势力吧！")}));
    EXPECT_EQ(grid(map)->rowCount(), 0);
    EXPECT_TRUE(m_context.session.areaListPayload.get().empty());
}

TEST_F(MapWindowTest, AreaGridWithABadSecondAreaStaysHidden) {
    MapWindow* map = open();
    map->onPlaceReply(place("K1", "青石镇", "展开//"));
    // Area A is complete, B has only a key and a name, and C has "l" as its picture field. The
    // payload is still stored, but the rows after A fall back to the empty-land placeholder.
    const ByteSet broken = "A" + PART + qp::gbk("东市") + PART + "http://127.0.0.1:1/a.png" + AREA + "B" + PART +
                           qp::gbk("西市") + AREA + "C" + PART + "c" + PART + "l" + AREA;
    map->onAreaListReply(broken);
    EXPECT_EQ(m_context.session.areaListPayload.get(), broken);
    EXPECT_EQ(gridRows(map), (QStringList{QStringLiteral("A=东市"), QStringLiteral("地图编号=这是一块空地"),
                                          QStringLiteral("地图编号=这是一块空地")}));
    // With a bad area the grid stays hidden and the place's action list stays shown.
    EXPECT_FALSE(grid(map)->isVisible());
    EXPECT_TRUE(map->findChild<QListWidget*>("actionList")->isVisible());

    // A list without any area changes nothing.
    m_context.session.areaListPayload.set({});
    // Rebuilding from an empty stored payload leaves the three rows already in the grid.
    map->runMapAction(qp::BuildAreaGrid);
    EXPECT_EQ(grid(map)->rowCount(), 3);
}

// A place picture that arrives while the window is still small is drawn again at the size the
// window takes later, not stretched from the small one.
TEST_F(MapWindowTest, ThePlacePictureFollowsTheWindowsSize) {
    // The page serves a 320 x 200 image, larger than the small window, so a stretched small copy
    // would be told apart from a redraw.
    const std::string png = pngBytes(320, 200);
    LocalHttpServer host([&](httplib::Server& server) {
        server.Get("/town.png", [&](const httplib::Request&, httplib::Response& r) { r.set_content(png, "image/png"); });
    });
    MapWindow* map = open();
    // Shrunk before the reply so that the first drawing of the picture is made at 80 x 60.
    map->resize(80, 60);
    map->onPlaceReply(ByteSet("K1|&|") + qp::gbk("青石镇") + "|&|" + host.url("/town.png") + "|&|" +
                      qp::gbk("离开//") + "|&|3|&|K0|&|A1|&|");
    auto* picture = map->findChild<QLabel*>("placePicture");
    // darkGreen at pixel (1, 1) is the colour this test expects from pngBytes, and it shows that
    // the download has been drawn.
    ASSERT_TRUE(QTest::qWaitFor([&] { return picture->pixmap().toImage().pixelColor(1, 1) == QColor(Qt::darkGreen); },
                                WAIT_MS));
    map->resize(900, 600);
    const QPixmap shown = picture->pixmap();
    const qreal ratio = shown.devicePixelRatio();
    // Divided by the device pixel ratio to compare in logical pixels; a width of at least the
    // label's width minus one shows the picture was drawn again for the 900 x 600 window.
    EXPECT_GE(shown.width() / ratio, picture->width() - 1);
}

TEST_F(MapWindowTest, AreaGridFillsEachPictureAsItArrivesAndAreasAreChosen) {
    // Small 12 x 8 pictures in one colour each, so the centre pixel identifies which download
    // filled a cell.
    const auto png = [](const QColor& colour) { return pngBytes(12, 8, colour); };
    const std::string red = png(Qt::red);
    const std::string blue = png(Qt::blue);
    LocalHttpServer host([&](httplib::Server& server) {
        server.Get("/red.png", [&](const httplib::Request&, httplib::Response& r) { r.set_content(red, "image/png"); });
        server.Get("/blue.png",
                   [&](const httplib::Request&, httplib::Response& r) { r.set_content(blue, "image/png"); });
    });
    MapWindow* map = open();
    map->onPlaceReply(place("K1", "青石镇", "展开//"));
    // Three complete areas; the server has no "/missing.png" route, so the third download fails.
    map->onAreaListReply("A" + PART + qp::gbk("东市") + PART + host.url("/red.png") + AREA + "B" + PART +
                         qp::gbk("西市") + PART + host.url("/blue.png") + AREA + "C" + PART + qp::gbk("荒地") + PART +
                         host.url("/missing.png") + AREA);
    EXPECT_EQ(gridRows(map),
              (QStringList{QStringLiteral("A=东市"), QStringLiteral("B=西市"), QStringLiteral("C=荒地")}));
    // A valid list shows the grid in place of the place picture and the action list.
    EXPECT_TRUE(grid(map)->isVisible());
    EXPECT_FALSE(map->findChild<QLabel*>("placePicture")->isVisible());
    EXPECT_FALSE(map->findChild<QListWidget*>("actionList")->isVisible());

    // Reads the centre pixel of the QLabel that sits in column 0 of the given row.
    auto centre = [&](int row) {
        const QPixmap shown = qobject_cast<QLabel*>(grid(map)->cellWidget(row, 0))->pixmap();
        return shown.toImage().pixelColor(shown.width() / 2, shown.height() / 2);
    };
    // Captured before the wait as the placeholder colour, to show later that the failed download
    // left row 2 unchanged.
    const QColor emptyLand = centre(2);
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return centre(0) == QColor(Qt::red) && centre(1) == QColor(Qt::blue); }, WAIT_MS));
    EXPECT_EQ(centre(2), emptyLand); // a failed download keeps the empty land

    // Choosing row 1 makes area B the current place and asks for it with "10".
    map->chooseArea(1);
    ASSERT_TRUE(waitForRequests("10"));
    EXPECT_EQ(m_context.session.currentPlace.get(), "B");
    EXPECT_EQ(requestData("10").back(), "B|&|4711");
}

TEST_F(MapWindowTest, NumberedRequestsAndActions) {
    MapWindow* map = open();
    m_context.session.currentPlace.set("K1");
    m_context.session.areaKey.set("A1");
    // Numbers 0 to 6 together with RequestNearby give exactly one each of "10", "11", "58", "57",
    // "59" and "46", built from the K1 and A1 set above.
    for (int n = 0; n <= 6; ++n) {
        map->sendNumbered(n);
    }
    map->runMapAction(qp::RequestNearby);
    // The trade window opens, finds no trade in the session and says so.
    map->runMapAction(qp::OpenTradeWindow);
    ASSERT_TRUE(waitForRequests("46"));
    EXPECT_EQ(requestData("10"), std::vector<ByteSet>{"K1|&|4711"});
    EXPECT_EQ(requestData("11"), std::vector<ByteSet>{"A1|&|K1"});
    EXPECT_EQ(requestData("58"), std::vector<ByteSet>{"A1|K1|4711"});
    EXPECT_EQ(requestData("57"), std::vector<ByteSet>{"4711"});
    EXPECT_EQ(requestData("59"), std::vector<ByteSet>{"K1"});
    EXPECT_EQ(requestData("46"), std::vector<ByteSet>{"4711|K1|"});
    EXPECT_EQ(prompts(), QStringList{QStringLiteral("进入交易错误！")});
}

} // namespace
