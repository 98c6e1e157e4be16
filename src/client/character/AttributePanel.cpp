/*
 * Shows the character's name, avatar, life and cultivation bars, and realm. On construction it
 * registers itself in the context's window list under NAME, sends a refresh request at once and
 * repeats it on a timer. onAttributesReply repaints only on a seven-field reply; an empty payload
 * or a single field raises a warning instead. The destructor removes the panel from the window
 * list.
 */
#include "character/AttributePanel.h"

#include "app/BackgroundRequest.h"
#include "app/ClientContext.h"
#include "platform/Gbk.h"
#include "protocol/FieldList.h"
#include "protocol/Separators.h"
#include "text/Number.h"
#include "ui/Accessible.h"
#include "ui/Dialogs.h"
#include "ui/GamePanel.h"
#include "ui/ImageLink.h"
#include "ui/Progress.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace qp {
namespace {

QProgressBar* bar(const QString& name, QWidget* parent) {
    auto* progress = new QProgressBar(parent);
    progress->setObjectName(name);
    progress->setTextVisible(false);
    // A 0..0 range makes the bar a busy indicator until the first reply fills it.
    progress->setRange(0, 0);
    progress->setMaximumHeight(14);
    return progress;
}

// The bar from 0 to the maximum at the current value, and "current/maximum" as sent.
void fill(QProgressBar* progress, QLabel* label, ByteView maximum, ByteView current) {
    // The bar uses the numbers, and the label keeps the sent text. For example, current "30" and
    // maximum "100" show "30/100".
    ui::showProgress(*progress, toInt(current), toInt(maximum));
    label->setText(fromGbk(current) + QStringLiteral("/") + fromGbk(maximum));
}

} // namespace

AttributePanel::AttributePanel(ClientContext& context, QWidget* mainWindow)
    : QWidget(mainWindow), m_context(context), m_avatar(new QLabel(this)),
      m_name(new QLabel(QStringLiteral("竹溪翁"), this)), m_lifeBar(bar(QStringLiteral("lifeBar"), this)),
      m_life(new QLabel(this)), m_cultivationBar(bar(QStringLiteral("cultivationBar"), this)),
      m_cultivation(new QLabel(this)), m_list(new QTreeWidget(this)), m_refresh(new QTimer(this)) {
    ui::prepareGamePanel(*this, NAME);
    m_avatar->setObjectName(QStringLiteral("avatarPicture"));
    m_avatar->setFixedSize(141, 136);
    m_avatar->setAlignment(Qt::AlignCenter);
    m_avatar->setFrameShape(QFrame::StyledPanel);
    ui::describe(m_avatar, QStringLiteral("头像"), QStringLiteral("人物头像图片"));
    m_name->setObjectName(QStringLiteral("nameLabel"));
    m_name->setAlignment(Qt::AlignCenter);
    QFont nameFont = m_name->font();
    nameFont.setPointSize(nameFont.pointSize() + 2);
    nameFont.setBold(true);
    m_name->setFont(nameFont);
    m_life->setObjectName(QStringLiteral("lifeLabel"));
    m_cultivation->setObjectName(QStringLiteral("cultivationLabel"));

    m_list->setObjectName(QStringLiteral("realmList"));
    m_list->setColumnCount(3);
    m_list->setHeaderLabels({QStringLiteral("名称"), QStringLiteral("当前值"), QStringLiteral("上限值")});
    m_list->setColumnWidth(0, 80);
    m_list->setColumnWidth(1, 120);
    m_list->setColumnWidth(2, 80);
    m_list->setRootIsDecorated(false);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ui::describe(m_list, QStringLiteral("境界属性"), QStringLiteral("每行一项：名称、当前值与上限值"));

    auto* bars = new QGridLayout;
    bars->addWidget(ui::captionFor(QStringLiteral("生命值："), m_lifeBar, this), 0, 0);
    bars->addWidget(m_lifeBar, 0, 1);
    bars->addWidget(m_life, 0, 2);
    bars->addWidget(ui::captionFor(QStringLiteral("修为值："), m_cultivationBar, this), 1, 0);
    bars->addWidget(m_cultivationBar, 1, 1);
    bars->addWidget(m_cultivation, 1, 2);
    bars->setColumnStretch(1, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(m_avatar, 0, Qt::AlignHCenter);
    layout->addWidget(m_name);
    layout->addLayout(bars);
    layout->addWidget(m_list, 1);

    m_context.windows.add(NAME, this);
    // The first refresh is sent at once rather than after one interval.
    requestRefresh(m_context);
    m_refresh->setObjectName(QStringLiteral("attributeRefresh"));
    connect(m_refresh, &QTimer::timeout, this, [this] { requestRefresh(m_context); });
    m_refresh->start(REFRESH_INTERVAL);
}

AttributePanel::~AttributePanel() {
    // Paired with the add in the constructor, so the window list never keeps a destroyed panel.
    m_context.windows.remove(NAME, this);
}

void AttributePanel::requestRefresh(ClientContext& context) {
    // Sent with no receiver, and the session token is the whole payload.
    requestInBackground(context, nullptr, "07", context.session.sessionTokenText());
}

void AttributePanel::onAttributesReply(const ByteSet& data) {
    // An empty payload warns and changes nothing.
    if (untilNul(data).empty()) {
        warn(QStringLiteral("数据出错！请重启游戏后重试！"));
        return;
    }
    FieldList fields(separators::FIELD_SEPARATOR);
    const int count = fields.parse(data);
    // A single field is an error code: 0 and 1 each warn with their own message, and any other
    // value is ignored.
    if (count == 1) {
        switch (fields.integer(1)) {
        case 0:
            warn(QStringLiteral("数据出错！请重启游戏后重试！"));
            break;
        case 1:
            warn(QStringLiteral("ID数据出错！请重启游戏后重试！"));
            break;
        default:
            break;
        }
        return;
    }
    // Any count other than 7 is dropped silently, and the panel keeps its previous values.
    if (count != 7) {
        return;
    }
    m_name->setText(fromGbk(fields.text(1)));
    m_avatarLink = fromGbk(fields.text(2));
    // The callback captures the link at request time and shows the image only if it is still
    // current. A slow fetch of an older avatar therefore cannot replace a newer one.
    ui::ImageLink::fetchAsync(this, m_avatarLink, [this, link = m_avatarLink](const QByteArray& bytes) {
        if (link == m_avatarLink) {
            ui::ImageLink::show(m_avatar, bytes);
        }
    });
    // Each pair is sent maximum first: fields 3 and 5 are the maxima, and fields 4 and 6 the
    // current values.
    fill(m_lifeBar, m_life, fields.text(3), fields.text(4));
    fill(m_cultivationBar, m_cultivation, fields.text(5), fields.text(6));
    // The list is rebuilt with a single realm row whose third column stays empty.
    m_list->clear();
    auto* realm = new QTreeWidgetItem(m_list);
    realm->setText(0, QStringLiteral("境界"));
    realm->setText(1, fromGbk(fields.text(7)));
}

void AttributePanel::warn(const QString& text) {
    ui::Dialogs::current().messageBox(this, text, QStringLiteral("警告："), ui::Icon::Warning);
}

} // namespace qp
