/*
 * A top-level window listing the player's great daos in a four-column table (picture, name, level
 * and a hidden id), with a count label and five buttons. On construction it registers under NAME
 * and requests the list. Each list reply rebuilds every row and starts picture downloads tagged
 * with a generation number, so a download that finishes late is dropped. Other forms read the
 * selection through selectedRow, rowPicture and rowText. Create and improve open dialogs over this
 * window, dissipate goes through a consent dialog, and view sends a detail request.
 */
#include "cultivation/GreatDaoForm.h"

#include "app/BackgroundRequest.h"
#include "app/ClientContext.h"
#include "app/CommandTarget.h"
#include "cultivation/CultivationReplies.h"
#include "cultivation/GreatDaoCreateForm.h"
#include "cultivation/GreatDaoImproveForm.h"
#include "items/ItemDetailRequest.h"
#include "platform/Gbk.h"
#include "protocol/FieldList.h"
#include "protocol/Separators.h"
#include "ui/Accessible.h"
#include "ui/ConsentDialog.h"
#include "ui/Crisp.h"
#include "ui/Dialogs.h"
#include "ui/ImageLink.h"
#include "ui/Keys.h"
#include "ui/Named.h"
#include "ui/Placement.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace qp {
namespace {

using ui::prompt;

// Also sizes the picture column and the icons. For example, 64 gives a column of 72 and icons of
// 60×60.
constexpr int ROW_HEIGHT = 64;

} // namespace

GreatDaoForm::GreatDaoForm(ClientContext& context, QWidget* owner)
    : QWidget(owner, Qt::Window), m_context(context), m_grid(ui::named<QTableWidget>("daoGrid", this)),
      m_count(ui::named<QLabel>("countLabel", this)) {
    setObjectName(NAME);
    setWindowTitle(NAME);
    setAttribute(Qt::WA_DeleteOnClose);
    setAutoFillBackground(true);
    setFixedSize(760, 520);

    m_grid->setFixedSize(754, 439);
    m_grid->setColumnCount(4);
    m_grid->setHorizontalHeaderLabels(
        {QString(), QStringLiteral("大道名称"), QStringLiteral("大道等级"), QStringLiteral("大道ID")});
    m_grid->setColumnWidth(Picture, ROW_HEIGHT + 8);
    m_grid->setColumnWidth(Name, 200);
    m_grid->setColumnWidth(Level, 150);
    // The hidden Id column holds the text that dissipation, viewing and the improvement window
    // send.
    m_grid->setColumnHidden(Id, true);
    m_grid->horizontalHeader()->setStretchLastSection(false);
    m_grid->verticalHeader()->hide();
    m_grid->verticalHeader()->setDefaultSectionSize(ROW_HEIGHT);
    m_grid->setIconSize(QSize(ROW_HEIGHT - 4, ROW_HEIGHT - 4));
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    // With editing off, the cell texts stay exactly as the list reply set them.
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ui::describe(m_grid, QStringLiteral("大道列表"),
                 QStringLiteral("每行一条大道：图片、名称与等级；选中后用下方按钮操作"));

    // buttons and actions are parallel arrays matched by index, so both must keep the same order
    // and length.
    const std::pair<const char*, QString> buttons[] = {
        {"createButton", QStringLiteral("创建大道")}, {"dissipateButton", QStringLiteral("消散大道")},
        {"viewButton", QStringLiteral("查看大道")},   {"cultivateButton", QStringLiteral("修炼大道")},
        {"backButton", QStringLiteral("返回")},
    };
    const std::function<void()> actions[] = {[this] { createPressed(); }, [this] { dissipatePressed(); },
                                             [this] { viewPressed(); }, [this] { cultivatePressed(); },
                                             [this] { close(); }};
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("大道数："), this));
    row->addWidget(m_count);
    row->addStretch(1);
    for (std::size_t i = 0; i < std::size(buttons); ++i) {
        auto* button = ui::named<QPushButton>(buttons[i].first, buttons[i].second, this);
        connect(button, &QPushButton::clicked, this, actions[i]);
        row->addWidget(button);
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(3, 3, 3, 3);
    layout->addWidget(m_grid);
    layout->addLayout(row);

    ui::closeOnEscape(*this);
    m_context.windows.add(NAME, this);
    ui::centreOver(this, m_context.windows.window(CommandTarget::MAIN_WINDOW));
    // The list is requested last, once the window is registered and laid out.
    reloadList();
}

GreatDaoForm::~GreatDaoForm() {
    m_context.windows.remove(NAME, this);
}

void GreatDaoForm::reloadList() {
    requestInBackground(m_context, this, "43", m_context.session.sessionTokenText());
}

int GreatDaoForm::selectedRow() const {
    return m_grid->currentRow();
}

QPixmap GreatDaoForm::rowPicture(int row) const {
    const QTableWidgetItem* item = m_grid->item(row, Picture);
    // A missing item gives a null pixmap, which the improvement window treats as no picture.
    return item == nullptr ? QPixmap() : item->data(Qt::DecorationRole).value<QPixmap>();
}

QString GreatDaoForm::rowText(int row, Column column) const {
    const QTableWidgetItem* item = m_grid->item(row, column);
    // A missing cell gives an empty string rather than a null pointer dereference.
    return item == nullptr ? QString() : item->text();
}

QString GreatDaoForm::dissipationQuestion(const QString& name) {
    return QStringLiteral("您确定要消散大道【") + name + QStringLiteral("】吗？\r\n\r\n注意：大道消散后，不可恢复哦！");
}

void GreatDaoForm::onListReply(const ByteSet& data) {
    const cultivation::GreatDaoList list = cultivation::parseGreatDaoList(data);
    // A failed parse only prompts; the rows already shown stay as they were.
    if (!list.ok) {
        prompt(QStringLiteral("请求错误！"));
        return;
    }
    m_count->setText(list.count);
    // The generation is bumped before the rows are rebuilt, so every download callback from an
    // earlier list now sees a mismatch.
    ++m_listGeneration;
    m_grid->clearContents();
    m_grid->setRowCount(static_cast<int>(list.rows.size()));
    for (int i = 0; i < m_grid->rowCount(); ++i) {
        const auto& parsed = list.rows[static_cast<std::size_t>(i)];
        m_grid->setItem(i, Picture, new QTableWidgetItem);
        // A row that failed to parse shows the header wording as placeholder text.
        m_grid->setItem(i, Name, new QTableWidgetItem(parsed ? parsed->name : QStringLiteral("大道名称")));
        m_grid->setItem(i, Level, new QTableWidgetItem(parsed ? parsed->level : QStringLiteral("大道等级")));
        m_grid->setItem(i, Id, new QTableWidgetItem(parsed ? parsed->id : QStringLiteral("大道ID")));
        // No download is started for an unparsed row, an empty link or the link "0"; the picture
        // cell stays empty.
        if (!parsed || parsed->link.isEmpty() || parsed->link == QStringLiteral("0")) {
            continue;
        }
        const int generation = m_listGeneration;
        // The callback captures the row index and the generation. For example, a picture of list 3
        // arriving after list 4 has been built is dropped, and so is one whose bytes do not
        // decode.
        ui::ImageLink::fetchAsync(this, parsed->link, [this, i, generation](const QByteArray& bytes) {
            QPixmap picture;
            if (generation != m_listGeneration || !picture.loadFromData(bytes)) {
                return;
            }
            // The row may no longer exist, so the item is looked up again and a null result skips
            // it.
            if (QTableWidgetItem* cell = m_grid->item(i, Picture)) {
                cell->setData(Qt::DecorationRole, ui::fitted(picture, m_grid->iconSize(), ui::ratioOf(m_grid)));
            }
        });
    }
}

void GreatDaoForm::onDissipateReply(const ByteSet& data) {
    static const cultivation::ResultTable RESULTS{QStringLiteral("请求错误！"),
                                                  {{-1, QStringLiteral("请求错误！")},
                                                   {-2, QStringLiteral("大道已不见了！")},
                                                   {-3, QStringLiteral("消散失败了！")},
                                                   {1, QStringLiteral("消散成功！")}}};
    const auto message = cultivation::messageFor(RESULTS, data);
    if (!message) {
        return;
    }
    // Only code 1 reloads the list; the message is shown in every case that has one.
    if (!untilNul(data).empty() && cultivation::valueOf(untilNul(data)) == 1) {
        reloadList();
    }
    prompt(*message);
}

void GreatDaoForm::createPressed() {
    (new GreatDaoCreateForm(m_context, this))->show();
}

void GreatDaoForm::dissipatePressed() {
    const int row = selectedRow();
    if (row < 0) {
        prompt(QStringLiteral("请选择要消散的大道！"));
        return;
    }
    // This request joins its fields with BAR_SEPARATOR, not the FIELD_SEPARATOR the other requests
    // use; it holds the token and the GBK id.
    FieldList fields(separators::BAR_SEPARATOR);
    fields.add(m_context.session.sessionTokenText());
    fields.add(toGbk(rowText(row, Id)));
    // The built request goes to the consent dialog together with the GBK question naming the great
    // dao. That dialog makes the dissipation request ("55") after the player agrees.
    ui::ConsentDialog::ask(m_context, toGbk(dissipationQuestion(rowText(row, Name))),
                           ui::ConsentDialog::GreatDaoDissipation, fields.build());
}

void GreatDaoForm::viewPressed() {
    // With no row chosen there is no great dao to look at: nothing is sent.
    const int row = selectedRow();
    if (row < 0) {
        return;
    }
    // The detail request marks its source as GreatDao and uses the hidden id of the chosen row.
    requestInBackground(m_context, this, "13",
                        ItemDetailRequest::forOwned(m_context.session.sessionTokenText(), toGbk(rowText(row, Id)),
                                                    ItemDetailRequest::Source::GreatDao));
}

// The improvement window reads the selection again itself and closes at once when there is none.
void GreatDaoForm::cultivatePressed() {
    if (selectedRow() < 0) {
        prompt(QStringLiteral("请选择要修炼的大道！"));
        return;
    }
    (new GreatDaoImproveForm(m_context, this))->show();
}

} // namespace qp
