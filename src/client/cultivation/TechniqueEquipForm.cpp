/*
 * Lets the player pick a technique and put it into the equip slot recorded in the technique cache.
 * The constructor builds a picture beside a combo box, registers the window and asks for the
 * equippable list with "29". onEquippableReply fills the combo with cached names and keeps each
 * slot number as item data. selectionChanged copies that slot's picture from the owning
 * TechniquesForm. confirm sends the token, the chosen technique slot and selectedEquipSlot as
 * "31", and onEquipReply has the owning form show the result, then closes the window on every
 * outcome.
 */
#include "cultivation/TechniqueEquipForm.h"

#include "app/BackgroundRequest.h"
#include "app/ClientContext.h"
#include "cultivation/CultivationReplies.h"
#include "cultivation/TechniquesForm.h"
#include "platform/Gbk.h"
#include "protocol/FieldList.h"
#include "protocol/Separators.h"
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

TechniqueEquipForm::TechniqueEquipForm(ClientContext& context, TechniquesForm* techniques)
    : QWidget(techniques, Qt::Dialog), m_context(context), m_techniques(techniques),
      m_picture(ui::named<QLabel>("picture", this)), m_choice(ui::named<QComboBox>("techniqueChoice", this)) {
    setObjectName(NAME);
    setWindowTitle(NAME);
    // close() in onEquipReply and "取消" therefore delete the form, and the destructor undoes the
    // registration made below.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::WindowModal);
    setFixedSize(380, 250);

    m_picture->setFixedSize(80, 80);
    m_picture->setFrameShape(QFrame::Box);
    m_choice->setMinimumWidth(180);
    auto* ok = ui::named<QPushButton>("okButton", QStringLiteral("确定"), this);
    auto* cancel = ui::named<QPushButton>("cancelButton", QStringLiteral("取消"), this);
    connect(ok, &QPushButton::clicked, this, &TechniqueEquipForm::confirm);
    connect(cancel, &QPushButton::clicked, this, &QWidget::close);
    ui::closeOnEscape(*this);
    ui::defaultButton(*this, *ok);
    ui::describe(m_picture, QStringLiteral("功法图片"));
    connect(m_choice, &QComboBox::currentIndexChanged, this, &TechniqueEquipForm::selectionChanged);

    auto* choice = new QVBoxLayout;
    choice->addStretch(1);
    choice->addWidget(ui::captionFor(QStringLiteral("选择功法："), m_choice, this));
    choice->addWidget(m_choice);
    choice->addStretch(1);
    auto* top = new QHBoxLayout;
    top->addWidget(m_picture);
    top->addSpacing(12);
    top->addLayout(choice, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 16);
    layout->addLayout(top, 1);
    layout->addLayout(buttons);

    m_context.windows.add(NAME, this);
    ui::centreOver(this, techniques);
    // The request carries only the session token; the combo stays empty until its reply is parsed.
    requestInBackground(m_context, this, "29", m_context.session.sessionTokenText());
}

TechniqueEquipForm::~TechniqueEquipForm() {
    m_context.windows.remove(NAME, this);
}

void TechniqueEquipForm::onEquippableReply(const ByteSet& data) {
    const auto equippable = cultivation::parseEquippable(data);
    if (!equippable) {
        return;
    }
    m_choice->clear();
    for (int n : *equippable) {
        // The item data is the technique slot number, which selectionChanged and confirm read
        // back; only the text comes from the cache.
        m_choice->addItem(m_context.session.techniqueCache.nameOf(n), n);
    }
    // Nothing chosen until the player chooses (a filled list would start at its first entry),
    // so that "确定" cannot equip a technique nobody picked.
    m_choice->setCurrentIndex(-1);
}

void TechniqueEquipForm::selectionChanged(int index) {
    // Index -1, set after every fill, gives a null pixmap, so no picture from an earlier choice
    // stays behind.
    const QPixmap picture = index < 0 ? QPixmap() : m_techniques->techniquePicture(m_choice->itemData(index).toInt());
    if (picture.isNull()) {
        m_picture->clear();
    } else {
        m_picture->setPixmap(picture);
    }
}

void TechniqueEquipForm::confirm() {
    if (m_choice->currentIndex() < 0) {
        ui::Dialogs::current().prompt(QStringLiteral("请选择要装配上的功法！"));
        return;
    }
    FieldList fields(separators::FIELD_SEPARATOR);
    fields.add(m_context.session.sessionTokenText());
    // The technique slot goes as a 32-bit integer field, while the equip slot goes as the GBK text
    // TechniquesForm stored when "加入" was pressed.
    fields.add(static_cast<int32_t>(m_choice->currentData().toInt()));
    fields.add(toGbk(m_context.session.techniqueCache.selectedEquipSlot));
    requestInBackground(m_context, this, "31", fields.build());
}

void TechniqueEquipForm::onEquipReply(const ByteSet& data) {
    using Kind = cultivation::EquipResult::Kind;
    const cultivation::EquipResult result = cultivation::parseEquipResult(data);
    switch (result.kind) {
    case Kind::Equipped:
        // The technique slot is turned back into text because showEquipped takes the slot as
        // received from the equipped list.
        m_techniques->showEquipped(result.equipSlot, QString::number(result.techniqueSlot));
        break;
    case Kind::Occupied:
        ui::Dialogs::current().prompt(QStringLiteral("该位置已占用！"));
        break;
    case Kind::Failed:
        ui::Dialogs::current().prompt(QStringLiteral("加入失败！"));
        break;
    }
    // Reached after every outcome, so after a refusal the player must press "加入" again to retry.
    close();
}

} // namespace qp
