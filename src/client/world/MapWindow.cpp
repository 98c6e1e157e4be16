/*
 * Shows the place the server says the player is at and lets the player act on it. The constructor
 * sends "09". The location reply goes through showPlace, which stores the key and sends "10". The
 * place reply fills the label, picture and actions, stores where leaving leads and the area key,
 * then asks for nearby players. Actions send further numbered requests whose replies show the area
 * grid, flight list or information panel, and choosing a grid row shows that area as the new
 * place. Requests read the shared session fields when they are sent, and late picture downloads
 * are dropped by comparing the stored link or the grid build counter.
 */
#include "world/MapWindow.h"

#include "app/BackgroundRequest.h"
#include "app/ClientContext.h"
#include "app/PanelLayout.h"
#include "buildings/ExpansionTypeForm.h"
#include "buildings/FoundationForm.h"
#include "items/ItemPanel.h"
#include "items/ResourceForm.h"
#include "platform/Gbk.h"
#include "protocol/FieldList.h"
#include "protocol/Separators.h"
#include "text/Number.h"
#include "text/Split.h"
#include "trade/TradeForm.h"
#include "ui/Accessible.h"
#include "ui/ConsentDialog.h"
#include "ui/Crisp.h"
#include "ui/Dialogs.h"
#include "ui/GamePanel.h"
#include "ui/ImageLink.h"
#include "ui/Keys.h"
#include "ui/MarkupText.h"
#include "ui/ReplyGate.h"
#include "world/MapPictures.h"

#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTextEdit>
#include <QTreeWidget>

namespace qp {
namespace {

using ui::prompt;

// The picture cell of each area row is fixed to this width and the row height, and the empty land
// is drawn at that size.
constexpr int AREA_PICTURE_WIDTH = 120;
constexpr int AREA_ROW_HEIGHT = 80;
constexpr int AREA_DESCRIPTION_WIDTH = 300;

// Each reset row carries these until its area arrives. Column 2's text is what chooseArea sends as
// the place key.
const QString EMPTY_LAND_TEXT = QStringLiteral("这是一块空地");
const QString EMPTY_LAND_KEY = QStringLiteral("地图编号");

} // namespace

MapWindow::MapWindow(ClientContext& context, QWidget* mainWindow)
    : QWidget(mainWindow), m_context(context), m_frame(new QFrame(this)), m_position(new QLabel(m_frame)),
      m_picture(new QLabel(m_frame)), m_actions(new QListWidget(m_frame)), m_grid(new QTableWidget(0, 3, m_frame)),
      m_goods(new QTreeWidget(m_frame)), m_infoPanel(new QFrame(m_frame)), m_infoText(new QTextEdit(m_infoPanel)),
      m_infoClose(new QPushButton(QStringLiteral("关闭"), m_infoPanel)) {
    ui::prepareGamePanel(*this, NAME);
    m_frame->setFrameShape(QFrame::NoFrame);

    m_position->setObjectName(QStringLiteral("positionLabel"));
    m_position->setText(POSITION_PREFIX);
    m_picture->setObjectName(QStringLiteral("placePicture"));
    m_picture->setAlignment(Qt::AlignCenter);
    // Until the first layOut this fixed-size landscape is stretched. layOut then draws it again at
    // the real size, because m_showsLandscape starts true.
    m_picture->setPixmap(MapPictures::landscape(QSize(480, 320)));
    m_picture->setScaledContents(true);
    ui::describe(m_picture, QStringLiteral("地点图片"), QStringLiteral("当前所在地点的风景图"));

    m_actions->setObjectName(QStringLiteral("actionList"));
    // Actions are told apart only by their displayed text, for clicks and Enter alike.
    connect(m_actions, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { runPlaceAction(item->text()); });
    ui::activateOnEnter(*m_actions, [this](const QModelIndex& row) { runPlaceAction(row.data().toString()); });
    ui::describe(m_actions, QStringLiteral("地点行动"),
                 QStringLiteral("选中一项后按回车执行：资源、离开、展开、飞行、信息等"));

    m_grid->setObjectName(QStringLiteral("areaGrid"));
    m_grid->horizontalHeader()->hide();
    m_grid->verticalHeader()->hide();
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setWordWrap(true);
    m_grid->setColumnWidth(0, AREA_PICTURE_WIDTH);
    m_grid->setColumnWidth(1, AREA_DESCRIPTION_WIDTH);
    // The hidden third column keeps the area key for chooseArea.
    m_grid->setColumnHidden(2, true);
    m_grid->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    m_grid->verticalHeader()->setDefaultSectionSize(AREA_ROW_HEIGHT);
    m_grid->setStyleSheet(QStringLiteral("QTableWidget { background: #f3ecdc; gridline-color: #c9bca3; }"
                                         "QTableWidget::item:selected { background: #cfdccf; color: #1d241f; }"));
    m_grid->hide();
    connect(m_grid, &QTableWidget::cellClicked, this, [this](int row, int) { chooseArea(row); });
    ui::activateOnEnter(*m_grid, [this](const QModelIndex& cell) { chooseArea(cell.row()); });
    ui::describe(m_grid, QStringLiteral("区域列表"), QStringLiteral("每行一个区域：图片与描述；按回车进入所选区域"));

    m_goods->setObjectName(QStringLiteral("goodsList"));
    m_goods->setHeaderLabels({QStringLiteral("名称"), QStringLiteral("数量"), QStringLiteral("类型")});
    m_goods->setRootIsDecorated(false);
    m_goods->hide();
    ui::describe(m_goods, QStringLiteral("物品列表"));

    m_infoPanel->setObjectName(QStringLiteral("informationPanel"));
    m_infoPanel->setFrameShape(QFrame::StyledPanel);
    m_infoPanel->setAutoFillBackground(true);
    m_infoText->setObjectName(QStringLiteral("informationText"));
    m_infoText->setReadOnly(true);
    ui::describe(m_infoText, QStringLiteral("地点信息"));
    ui::describe(m_infoClose, QStringLiteral("关闭地点信息"));
    ui::escapeClicks(*m_infoPanel, *m_infoClose);
    m_infoClose->setObjectName(QStringLiteral("informationCloseButton"));
    // Hiding keeps the text; the next information reply replaces it.
    connect(m_infoClose, &QPushButton::clicked, m_infoPanel, &QFrame::hide);
    m_infoPanel->hide();

    // Other windows, such as the nearby panel, find the map through this name.
    m_context.windows.add(NAME, this);
    // The first question goes out at once. The window stays on the starting landscape until the
    // answers come.
    requestRefresh();
}

MapWindow::~MapWindow() {
    m_context.windows.remove(NAME, this);
}

void MapWindow::requestRefresh() {
    requestInBackground(m_context, this, "09", m_context.session.sessionTokenText());
}

// 1 "10" place|&|token, 2 "11" areaKey|&|place, 3 "58" areaKey|place|token, 4 "57" token,
// 5 "59" place.
void MapWindow::sendNumbered(int n) {
    // Each case reads the session at send time. For example, place "A" and token "T" make
    // ShowPlace send "A|&|T".
    const SessionState& session = m_context.session;
    switch (n) {
    case ShowPlace:
        requestInBackground(m_context, this, "10", session.currentPlace.get() + "|&|" + session.sessionTokenText());
        break;
    case ListAreas:
        requestInBackground(m_context, this, "11", session.areaKey.get() + "|&|" + session.currentPlace.get());
        break;
    case ListFlights:
        requestInBackground(m_context, this, "58",
                            session.areaKey.get() + "|" + session.currentPlace.get() + "|" +
                                session.sessionTokenText());
        break;
    case AskFlight:
        requestInBackground(m_context, this, "57", session.sessionTokenText());
        break;
    case ReadInformation:
        requestInBackground(m_context, this, "59", session.currentPlace.get());
        break;
    // Numbers outside 1 to 5 send nothing.
    default:
        break;
    }
}

void MapWindow::runMapAction(int kind) {
    switch (kind) {
    case OpenItemPanel:
        openItemDetail(kind);
        break;
    case ShowNoBuildingHere:
        prompt(QStringLiteral("太好了！该地图区域暂时还没有任何人在此建立势力呢？//赶紧在此地建造属于你的势力吧！"));
        break;
    case BuildAreaGrid:
        buildAreaGrid();
        break;
    case RequestNearby:
        // Asks for the players near the current place as token|place| with a trailing bar.
        requestInBackground(m_context, this, "46",
                            m_context.session.sessionTokenText() + "|" + m_context.session.currentPlace.get() + "|");
        break;
    case OpenConsentDialog: {
        // The dialog lives on the stack and runModal returns when it closes. The braces give that
        // local its own scope inside the case.
        ui::ConsentDialog dialog(m_context, this);
        ui::runModal(dialog);
        break;
    }
    case OpenTradeWindow:
        TradeForm::open(m_context, this);
        break;
    default:
        break;
    }
}

// The argument is ignored; each call opens a new item panel.
void MapWindow::openItemDetail(int) {
    (new ItemPanel(m_context, this))->show();
}

void MapWindow::onLocationReply(const ByteSet& data) {
    // Only the bytes before the first NUL count. An empty reply or "-1" leaves the view as it is.
    const ByteSet key(untilNul(data));
    if (key.empty() || key == "-1") {
        return;
    }
    showPlace(key);
}

void MapWindow::showPlace(const ByteSet& key) {
    // The key is stored before sending, because ShowPlace builds its request from currentPlace.
    m_context.session.currentPlace.set(key);
    sendNumbered(ShowPlace);
}

// One field is a refusal code (-2, -3, -4: a private place, the view goes back where leaving
// leads); seven fields are the place: key, name, picture link, actions, an unused number, the
// place leaving leads to, the key of its areas. Other counts change nothing.
void MapWindow::onPlaceReply(const ByteSet& data) {
    FieldList fields(separators::FIELD_SEPARATOR);
    const int count = fields.parse(data);
    if (count == 1) {
        static const QString privateTexts[] = {
            QStringLiteral("该区域为私人区域，主人已设置禁止外人进入！"),
            QStringLiteral("该区域为私人区域，主人已设置禁止外来势力进入！"),
            QStringLiteral("该区域为私人区域，主人已设置禁止非至亲进入！"),
        };
        // FieldList numbers fields from 1. Codes -2, -3 and -4 pick texts 0, 1 and 2 through -code
        // - 2; any other single code is ignored.
        const int32_t code = fields.integer(1);
        if (code <= -2 && code >= -4) {
            // Clearing both picture states stops layOut from drawing the old picture or the
            // landscape again while the place that leaving leads to loads.
            m_showsLandscape = false;
            m_placePicture.clear();
            m_picture->clear();
            showPlace(m_context.session.leaveTarget.get());
            prompt(privateTexts[-code - 2]);
        }
        return;
    }
    if (count != 7) {
        return;
    }
    SessionState& session = m_context.session;
    // The key the server returns replaces the one that was asked for.
    session.currentPlace.set(fields.text(1));
    m_position->setText(POSITION_PREFIX + fromGbk(fields.text(2)));
    // The link is stored before the download starts, so the callback can tell whether this place
    // is still the one shown.
    session.placePictureLink.set(fields.text(3));
    showPlacePicture(fromGbk(fields.text(3)));
    m_actions->clear();
    for (const ByteSet& row : ui::MarkupText::splitRows(fields.text(4))) {
        m_actions->addItem(fromGbk(row));
    }
    // A new place always returns from the grid view to the action list.
    m_grid->hide();
    m_goods->hide();
    m_actions->show();
    session.leaveTarget.set(fields.text(6));
    // Field 5 is skipped. These two fields feed "离开" and the area requests "11" and "58".
    session.areaKey.set(fields.text(7));
    runMapAction(RequestNearby);
}

void MapWindow::showPlacePicture(const QString& link) {
    m_picture->show();
    m_picture->raise();
    // The stored link is GBK bytes, so it is decoded before comparing with the link this download
    // was started for.
    ui::ImageLink::fetchAsync(this, link, [this, link](const QByteArray& bytes) {
        if (fromGbk(m_context.session.placePictureLink.get()) != link) {
            return; // a later place is shown by now
        }
        m_showsLandscape = false;
        // The bytes are kept so layOut can fit them again at each new size.
        m_placePicture = bytes;
        ui::ImageLink::show(m_picture, bytes);
        m_picture->show();
    });
}

void MapWindow::onAreaListReply(const ByteSet& data) {
    const ByteSet text(untilNul(data));
    if (text.empty()) {
        return;
    }
    // "-2" and "wsj" are reply codes. Any other text, from "11" or "58" alike, is taken as an area
    // list.
    if (text == "-2") {
        prompt(QStringLiteral("你需要好好调息恢复！//据说风之大道有助于提升飞行能力哦！"));
    } else if (text == "wsj") {
        runMapAction(ShowNoBuildingHere);
    } else {
        // buildAreaGrid reads the payload from the session, so it is stored first.
        m_context.session.areaListPayload.set(text);
        runMapAction(BuildAreaGrid);
    }
}

void MapWindow::onFlightReply(const ByteSet& data) {
    // Only -2 (a refusal) and 1 (go on to the flight list "58") do anything.
    switch (toInt(untilNul(data))) {
    case -2:
        prompt(QStringLiteral(
            "您当前还的境界，还未达到飞行要求！//外边的世界很危险！//道友还是潜心修炼等变强一些再来吧！"));
        break;
    case 1:
        sendNumbered(ListFlights);
        break;
    default:
        break;
    }
}

void MapWindow::onInformationReply(const ByteSet& data) {
    QString text = fromGbk(untilNul(data));
    // Windows line ends become single newlines before the text is shown.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    m_infoText->setPlainText(text);
    m_infoPanel->show();
    m_infoPanel->raise();
    // Focus moves to the close button so that the keyboard can dismiss the panel at once.
    m_infoClose->setFocus();
}

// Rows at their defaults first; then each area "key|分隔符1|description|分隔符1|link" fills its
// row and its picture is fetched off the user-interface thread, all at once, each cell filled
// when its picture arrives. An area of another shape ends the build there, and the grid is
// shown only when every area was whole.
void MapWindow::buildAreaGrid() {
    FieldList areas(separators::AREA_SEPARATOR);
    const int count = areas.parse(m_context.session.areaListPayload.get());
    // An empty payload leaves the grid and the view as they were.
    if (count == 0) {
        return;
    }
    // Bumped before any download starts. Callbacks from an earlier build then see a different
    // number and drop their pictures.
    const int build = ++m_gridBuild;
    m_areaPictureLinks.clear();
    m_grid->clearContents();
    m_grid->setRowCount(count);
    // Every row is reset before any area is parsed, so the rows after an area of another shape
    // still hold the empty-land defaults.
    for (int row = 0; row < count; ++row) {
        resetAreaRow(row);
    }
    for (int row = 0; row < count; ++row) {
        // Parts are key, description and link; the key goes to the hidden column 2 and the
        // description to column 1.
        const std::vector<ByteSet> parts = splitText(areas.text(row + 1), separators::AREA_PART_SEPARATOR);
        if (parts.size() != 3) {
            return;
        }
        m_grid->item(row, 2)->setText(fromGbk(parts[0]));
        m_grid->item(row, 1)->setText(fromGbk(parts[1]));
        const QString link = fromGbk(parts[2]);
        m_areaPictureLinks.append(link);
        // The row is captured by value. The cell widget is looked up only when the bytes arrive,
        // and the cast skips a cell that is no longer a label.
        ui::ImageLink::fetchAsync(this, link, [this, build, row](const QByteArray& bytes) {
            if (build != m_gridBuild || bytes.isEmpty()) {
                return; // a later list has replaced these rows, or the picture failed
            }
            if (auto* cell = qobject_cast<QLabel*>(m_grid->cellWidget(row, 0))) {
                ui::ImageLink::show(cell, bytes);
            }
        });
    }
    // The grid and goods list replace the place picture and actions. The information panel is
    // raised so an open panel stays above the grid.
    m_grid->show();
    m_grid->raise();
    m_goods->show();
    m_picture->hide();
    m_actions->hide();
    m_infoPanel->raise();
}

void MapWindow::resetAreaRow(int row) {
    // setCellWidget gives the table ownership of the label.
    auto* picture = new QLabel;
    picture->setFixedSize(AREA_PICTURE_WIDTH, AREA_ROW_HEIGHT);
    // Clicks pass through the label to the table, so cellClicked still fires on the picture
    // column.
    picture->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Drawn at the label's device ratio so the placeholder stays sharp on dense screens.
    picture->setPixmap(MapPictures::emptyLand(picture->size(), ui::ratioOf(picture)));
    ui::describe(picture, QStringLiteral("区域图片"));
    m_grid->setCellWidget(row, 0, picture);
    m_grid->setItem(row, 0, new QTableWidgetItem);
    m_grid->setItem(row, 1, new QTableWidgetItem(EMPTY_LAND_TEXT));
    m_grid->setItem(row, 2, new QTableWidgetItem(EMPTY_LAND_KEY));
}

void MapWindow::chooseArea(int row) {
    // item returns null for a row that is out of range or was never filled.
    const QTableWidgetItem* key = m_grid->item(row, 2);
    if (key == nullptr) {
        return;
    }
    // The key goes back to GBK bytes, as the session keeps place keys.
    showPlace(toGbk(key->text()));
}

// Leaving the resource view's action closes the resource view; its own action opens it once.
void MapWindow::runPlaceAction(const QString& action) {
    const bool resources = action == QStringLiteral("资源");
    // While the resource view is open, choosing "资源" again does nothing, and any other action
    // closes that view first.
    if (QWidget* view = m_context.windows.window(PanelLayout::RESOURCES)) {
        if (resources) {
            return;
        }
        view->close();
    }
    if (action == QStringLiteral("离开")) {
        // Same reset as the private-place refusal: the old picture is not shown again while the
        // new place loads.
        m_showsLandscape = false;
        m_placePicture.clear();
        m_picture->clear();
        showPlace(m_context.session.leaveTarget.get());
    } else if (action == QStringLiteral("展开")) {
        sendNumbered(ListAreas);
    } else if (resources) {
        openResourceView();
    } else if (action == QStringLiteral("建造")) {
        FoundationForm::open(m_context, this);
    } else if (action == QStringLiteral("扩建")) {
        ExpansionTypeForm::open(m_context, this);
    } else if (action == QStringLiteral("飞行")) {
        sendNumbered(AskFlight);
    } else if (action == QStringLiteral("信息")) {
        sendNumbered(ReadInformation);
    }
}

// The resource view "资源查看", non-modal, owned by the map and docked over it.
void MapWindow::openResourceView() {
    // A new form on each call; runPlaceAction only gets here when no resource view is registered.
    auto* view = new ResourceForm(m_context, this);
    view->show();
}

void MapWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layOut();
}

// A 1 pixel margin; the position label at the top left, 1/1.27 of the width; below it the grid
// and the picture in one rectangle; the action list and the goods list fill the rest on the
// right. The information panel lies over the picture.
void MapWindow::layOut() {
    m_frame->setGeometry(1, 1, width() - 2, height() - 2);
    const int frameWidth = m_frame->width();
    const int frameHeight = m_frame->height();
    // For example, a 635-pixel frame gives a 500-pixel left column and 134 pixels on the right
    // after the 1-pixel gap.
    const int leftWidth = static_cast<int>(frameWidth / 1.27);
    // Six pixels of padding over the label's hint. The view starts one pixel below the label and
    // ends one pixel short of the frame's bottom.
    const int labelHeight = m_position->sizeHint().height() + 6;
    m_position->setGeometry(0, 0, leftWidth, labelHeight);
    const QRect view(0, labelHeight + 1, leftWidth, frameHeight - labelHeight - 2);
    m_picture->setGeometry(view);
    // An empty view is skipped, because landscape would draw its 400x300 default for it.
    if (m_showsLandscape && !view.isEmpty()) {
        m_picture->setPixmap(MapPictures::landscape(view.size(), ui::ratioOf(m_picture)));
    } else if (!m_placePicture.isEmpty() && !view.isEmpty()) {
        ui::ImageLink::show(m_picture, m_placePicture); // it may have come while the window was small
    }
    m_grid->setGeometry(view);
    // The side column starts one pixel right of the left column and runs the full frame height,
    // shared by the action list and goods list.
    const QRect side(leftWidth + 1, 0, frameWidth - leftWidth - 1, frameHeight);
    m_actions->setGeometry(side);
    m_goods->setGeometry(side);
    m_infoPanel->setGeometry(view);
    // The text is inset 10 pixels and leaves 50 pixels below it for the button.
    m_infoText->setGeometry(10, 10, view.width() - 20, view.height() - 60);
    const QSize button = m_infoClose->sizeHint();
    // The button sits 2 pixels inside the text's right edge and 5 pixels below its bottom;
    // QRect::right and bottom are the last pixel inside the rect.
    m_infoClose->setGeometry(m_infoText->geometry().right() - 2 - button.width(), m_infoText->geometry().bottom() + 5,
                             button.width(), button.height());
}

} // namespace qp
