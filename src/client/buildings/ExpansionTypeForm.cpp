/*
 * Lets the player pick an annex kind and asks the server whether it can be built at the current
 * place. open either brings forward the form already registered under NAME or builds a new one.
 * The constructor fills the kind list and registers the form in the context's window registry; the
 * destructor removes it. confirm sends "22" in the background with the session token, the current
 * place and the chosen kind's code. onCheckReply reads the answer: on -4 it stores the kind in the
 * session and replaces any open expansion form with a new one; on the other known refusals it
 * prompts and closes.
 */
#include "buildings/ExpansionTypeForm.h"

#include "app/BackgroundRequest.h"
#include "app/ClientContext.h"
#include "app/CommandTarget.h"
#include "buildings/ExpansionForm.h"
#include "buildings/ExpansionTypes.h"
#include "buildings/MaterialExchange.h"
#include "protocol/FieldList.h"
#include "protocol/Separators.h"
#include "text/Number.h"
#include "ui/Accessible.h"
#include "ui/Dialogs.h"
#include "ui/Keys.h"
#include "ui/Named.h"
#include "ui/Placement.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace qp {
namespace {

using ui::prompt;

constexpr int TYPE_FORM_WIDTH = 304;
constexpr int TYPE_FORM_HEIGHT = 144;

} // namespace

ExpansionTypeForm* ExpansionTypeForm::open(ClientContext& context, QWidget* owner) {
    // qobject_cast yields null both when nothing is registered under NAME and when the registered
    // window is of another type; either way a fresh form is built.
    if (auto* shown = qobject_cast<ExpansionTypeForm*>(context.windows.window(NAME))) {
        shown->raise();
        shown->activateWindow();
        return shown;
    }
    auto* form = new ExpansionTypeForm(context, owner);
    form->show();
    return form;
}

ExpansionTypeForm::ExpansionTypeForm(ClientContext& context, QWidget* owner)
    : QWidget(owner, Qt::Window), m_context(context), m_types(ui::named<QComboBox>("typeList", this)) {
    setObjectName(NAME);
    setWindowTitle(NAME);
    // Closing deletes the form, which runs the destructor and unregisters it, so a closed form
    // never stays in the registry.
    setAttribute(Qt::WA_DeleteOnClose);
    setAutoFillBackground(true);

    m_types->addItems(ExpansionTypes::entries());
    // Preselects the last kind, "20、阵台".
    m_types->setCurrentIndex(m_types->count() - 1);
    auto* ok = ui::named<QPushButton>("confirmButton", QStringLiteral("确定"), this);
    auto* cancel = ui::named<QPushButton>("cancelButton", QStringLiteral("取消"), this);
    connect(ok, &QPushButton::clicked, this, &ExpansionTypeForm::confirm);
    connect(cancel, &QPushButton::clicked, this, &QWidget::close);
    ui::closeOnEscape(*this);
    ui::defaultButton(*this, *ok);

    auto* choice = new QHBoxLayout;
    choice->addWidget(ui::captionFor(QStringLiteral("扩建类型："), m_types, this));
    choice->addWidget(m_types, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 12);
    layout->addStretch(1);
    layout->addLayout(choice);
    layout->addStretch(1);
    layout->addLayout(buttons);
    setFixedSize(TYPE_FORM_WIDTH, TYPE_FORM_HEIGHT);

    ui::centreOver(this, m_context.windows.window(CommandTarget::MAIN_WINDOW));
    m_context.windows.add(NAME, this);
}

ExpansionTypeForm::~ExpansionTypeForm() {
    m_context.windows.remove(NAME, this);
}

void ExpansionTypeForm::confirm() {
    FieldList fields(separators::FIELD_SEPARATOR);
    fields.add(m_context.session.sessionTokenText());
    fields.add(m_context.session.currentPlace.get());
    // The code is the entry's leading number; for example "14、炼丹房" sends 14.
    fields.add(ExpansionTypes::codeOf(m_types->currentText()));
    // On a network failure the form only prompts and stays open, so the player can press "确定"
    // again.
    requestInBackground(m_context, this, "22", fields.build(), [] { ui::promptNetworkFailure(); });
}

// -4 is the server's yes: the annex may be built here with what the player carries.
void ExpansionTypeForm::onCheckReply(const ByteSet& data) {
    // Only the bytes before the first NUL are read. Empty text, 0 and -1 all count as a bad
    // submission and close the form.
    const ByteView text = untilNul(data);
    const int32_t value = toInt(text);
    if (text.empty() || value == 0 || value == -1) {
        prompt(QStringLiteral("数据提交有误！"));
        close();
        return;
    }
    switch (value) {
    case -2:
        prompt(QStringLiteral("您当前的位置无可扩建的区域！"));
        close();
        break;
    case -3:
        prompt(QStringLiteral("您的背包内没有扩建该建筑的必需品！"));
        close();
        break;
    case -4:
        // The kind is taken again from the list's current text. It is stored before the expansion
        // form is built because that form's constructor asks for the accepted kind's materials.
        m_context.session.expansionType = ExpansionTypes::codeOf(m_types->currentText());
        if (QWidget* earlier = m_context.windows.window(ExpansionForm::NAME)) {
            earlier->close(); // one annex at a time
        }
        (new ExpansionForm(m_context, parentWidget()))->show();
        break;
    // Any other value leaves the form open without a prompt.
    default:
        break;
    }
}

} // namespace qp
