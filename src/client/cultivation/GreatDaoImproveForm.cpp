/*
 * Specialises ImproveForm for great daos. The wording table gives it request codes and messages,
 * and the session's greatDaoCache.breakthrough holds its breakthrough offer. The subject is the
 * GreatDaoForm row selected when refresh runs. That row is kept in the session cache, so later
 * requests use it even if the grid's selection moves.
 */
#include "cultivation/GreatDaoImproveForm.h"

#include "app/ClientContext.h"
#include "cultivation/GreatDaoForm.h"
#include "platform/Gbk.h"
#include "ui/Dialogs.h"
#include "ui/Placement.h"

#include <QLabel>
#include <QTimer>

namespace qp {
namespace {

// The strings are passed positionally, in the order of the Wording fields; the failure text
// doubles as the -1 message.
ImproveForm::Wording greatDaoWording() {
    const QString failed = QStringLiteral("修炼失败！");
    return {GreatDaoImproveForm::NAME,
            "49",
            "50",
            "51",
            "52",
            "53",
            "54",
            QStringLiteral("大道突破："),
            QStringLiteral("当前大道等级最高可融入："),
            QStringLiteral("恭喜！大道突破成功！"),
            {failed,
             {{-1, failed},
              {-2, QStringLiteral("您的修为不足！")},
              {-3, QStringLiteral("请文注意你的游戏行为！文明游戏！")}}},
            false};
}

} // namespace

GreatDaoImproveForm::GreatDaoImproveForm(ClientContext& context, GreatDaoForm* greatDaos)
    : ImproveForm(context, greatDaos, greatDaoWording(), context.session.greatDaoCache.breakthrough),
      m_greatDaos(greatDaos) {
    // Passing nullptr means no extra button, so the row holds only the action and back buttons.
    finishLayout(nullptr);
    m_context.windows.add(NAME, this);
    ui::centreOver(this, greatDaos);
    refresh();
}

GreatDaoImproveForm::~GreatDaoImproveForm() {
    m_context.windows.remove(NAME, this);
}

void GreatDaoImproveForm::refresh() {
    const int row = m_greatDaos->selectedRow();
    if (row < 0) {
        // Closed once the constructor has returned, so the opener's show() finds nothing left.
        QTimer::singleShot(0, this, &QWidget::close);
        return;
    }
    // subjectId() reads this cached row, not the grid's current selection.
    m_context.session.greatDaoCache.row = row;
    const QPixmap picture = m_greatDaos->rowPicture(row);
    if (picture.isNull()) {
        m_picture->clear();
    } else {
        m_picture->setPixmap(picture);
    }
    m_name->setText(m_greatDaos->rowText(row, GreatDaoForm::Name));
    requestInfo();
}

ByteSet GreatDaoImproveForm::subjectId() const {
    return toGbk(m_greatDaos->rowText(m_context.session.greatDaoCache.row, GreatDaoForm::Id));
}

// An empty reply closes only this window; a refusal closes the grid, which takes this window with
// it.
void GreatDaoImproveForm::infoRefused(bool empty) {
    ui::Dialogs::current().prompt(QStringLiteral("请求出错！"));
    if (empty) {
        close();
    } else {
        // The great dao is gone: the grid closes, and this window with it.
        m_greatDaos->close();
    }
}

// After a successful breakthrough the level in the grid changes, so the list is asked for again.
void GreatDaoImproveForm::afterBreakthrough() {
    m_greatDaos->reloadList();
}

} // namespace qp
