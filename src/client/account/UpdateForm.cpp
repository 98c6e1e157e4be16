/*
 * Shows the update notice: the current and latest versions, and three read-only link fields, each
 * with copy and visit buttons. The constructor takes the session's version info, splits it into
 * four pieces and fills the labels and fields; any other count ends the process. A left click in a
 * link field opens its text through eventFilter. "立即更新" opens the download address captured at
 * construction, and "取消更新" ends the process.
 */
#include "account/UpdateForm.h"

#include "account/AccountWindow.h"
#include "app/ClientContext.h"
#include "platform/Gbk.h"
#include "platform/WebLink.h"
#include "protocol/Separators.h"
#include "text/Split.h"
#include "ui/Accessible.h"
#include "ui/Dialogs.h"
#include "ui/Placement.h"

#include <QClipboard>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>

namespace qp {

// These label texts remain only when the version info is rejected below.
UpdateForm::UpdateForm(ClientContext& context, QWidget* mainWindow)
    : QFrame(mainWindow), m_context(context), m_current(new QLabel(QStringLiteral("V0.1"), this)),
      m_latest(new QLabel(QStringLiteral("V0.2"), this)) {
    prepareAccountWindow(*this, NAME, QFrame::StyledPanel, QSize(560, 260));
    m_current->setObjectName(QStringLiteral("currentVersionLabel"));
    m_latest->setObjectName(QStringLiteral("latestVersionLabel"));

    auto* heading = new QLabel(QStringLiteral("新版本更新提醒："), this);
    QFont headingFont = heading->font();
    headingFont.setPointSize(headingFont.pointSize() + 3);
    headingFont.setBold(true);
    heading->setFont(headingFont);

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("当前版本号："), this), 0, 0);
    grid->addWidget(m_current, 0, 1, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("最新版本号："), this), 1, 0);
    grid->addWidget(m_latest, 1, 1, 1, 3);
    const char* captions[] = {"官网地址：", "下载地址：", "更新说明："};
    const char* names[] = {"websiteEdit", "downloadEdit", "notesEdit"};
    for (int i = 0; i < 3; ++i) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QString::fromLatin1(names[i]));
        edit->setReadOnly(true);
        // The form filters the edit's events so that eventFilter sees clicks on it.
        edit->installEventFilter(this);
        // m_links keeps creation order (website, download, notes), and the constructor later
        // relies on index 1 being the download field.
        m_links.append(edit);
        auto* copyButton = new QPushButton(QStringLiteral("点击复制"), this);
        auto* visitButton = new QPushButton(QStringLiteral("点击访问"), this);
        copyButton->setObjectName(QStringLiteral("copyButton%1").arg(i + 1));
        visitButton->setObjectName(QStringLiteral("visitButton%1").arg(i + 1));
        // Each lambda captures its own row's edit, which is a child of this form and lives as long
        // as the connections do.
        connect(copyButton, &QPushButton::clicked, this, [this, edit] { copy(edit); });
        connect(visitButton, &QPushButton::clicked, this, [this, edit] { open(edit->text()); });
        auto* caption = new QLabel(QString::fromUtf8(captions[i]), this);
        ui::labelFor(caption, edit);
        // Three rows of the same two buttons: each says which address it copies or opens.
        ui::describe(copyButton, QStringLiteral("复制") + edit->accessibleName());
        ui::describe(visitButton, QStringLiteral("访问") + edit->accessibleName());
        grid->addWidget(caption, 2 + i, 0);
        grid->addWidget(edit, 2 + i, 1);
        grid->addWidget(copyButton, 2 + i, 2);
        grid->addWidget(visitButton, 2 + i, 3);
    }
    auto* update = new QPushButton(QStringLiteral("立即更新"), this);
    auto* cancel = new QPushButton(QStringLiteral("取消更新"), this);
    update->setObjectName(QStringLiteral("updateButton"));
    cancel->setObjectName(QStringLiteral("cancelButton"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(update);
    buttons->addWidget(cancel);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 18, 24, 18);
    layout->addWidget(heading);
    layout->addLayout(grid);
    layout->addStretch();
    layout->addLayout(buttons);

    ui::centreInParent(this);
    m_context.windows.add(NAME, this);

    // Four pieces are expected: the latest version, then the three addresses in m_links order.
    const ByteSet info = m_context.session.versionInfo.take();
    const std::vector<ByteSet> pieces = splitText(info, separators::BAR_SEPARATOR, 4);
    // Returning here leaves "立即更新" and "取消更新" unconnected; the process is told to end.
    if (pieces.size() != 4) {
        m_context.dispatcher.endProcess();
        return;
    }
    m_current->setText(fromGbk(m_context.session.version));
    m_latest->setText(fromGbk(pieces[0]));
    for (int i = 0; i < 3; ++i) {
        m_links[i]->setText(fromGbk(pieces[i + 1]));
        m_links[i]->setCursorPosition(0); // show where the address begins
    }
    // Copied once, so "立即更新" opens the address as received, not the field's later text.
    const QString download = m_links[1]->text();
    connect(update, &QPushButton::clicked, this, [this, download] { open(download); });
    connect(cancel, &QPushButton::clicked, this, [this] { m_context.dispatcher.endProcess(); });
}

UpdateForm::~UpdateForm() {
    m_context.windows.remove(NAME, this);
}

// A left press on one of the three link fields opens its text. The event is still passed to the
// base filter, which lets it through, so the field also receives the press.
bool UpdateForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        if (auto* edit = qobject_cast<QLineEdit*>(watched); edit != nullptr && m_links.contains(edit)) {
            open(edit->text());
        }
    }
    return QFrame::eventFilter(watched, event);
}

void UpdateForm::copy(const QLineEdit* edit) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    const QString text = edit->text();
    clipboard->setText(text);
    // The clipboard is read back to tell whether setting it took effect; if the text differs, the
    // manual-copy hint is shown.
    if (clipboard->text() == text) {
        ui::Dialogs::current().messageBox(
            this, QStringLiteral("复制网址成功！\r\n请向往浏览器右键粘帖网址或直接 Ctrl+V 粘帖访问即可！"),
            QStringLiteral("成功！"), ui::Icon::Information);
    } else {
        ui::Dialogs::current().messageBox(this, QStringLiteral("复制失败！请手动左边编辑框内容进行复制！"),
                                          QStringLiteral("提示："), ui::Icon::Information);
    }
}

// Every open path, from the visit buttons, field clicks and "立即更新", goes through WebLink::open.
void UpdateForm::open(const QString& link) {
    WebLink::open(link);
}

} // namespace qp
