/*
 * Builds the technique and great-dao windows in fixed states without a server. Each builder sets
 * session fields, creates the form, feeds it reply strings in the encoded form the handlers take,
 * and then selects, types or clicks as a player would. A dialog is first built over a techniques
 * or great-dao form, so it can read from its opener, and is then detached: it becomes the
 * top-level window the scene returns, and the opener lives on hidden as its child.
 * cultivationScenes pairs each builder with a scene name and binds the shared context into it.
 */
#include "scenes/CultivationScenes.h"

#include "app/ClientContext.h"
#include "cultivation/GreatDaoCreateForm.h"
#include "cultivation/GreatDaoForm.h"
#include "cultivation/GreatDaoImproveForm.h"
#include "cultivation/Meditation.h"
#include "cultivation/TechniqueCreateForm.h"
#include "cultivation/TechniqueEquipForm.h"
#include "cultivation/TechniqueImproveForm.h"
#include "cultivation/TechniquesForm.h"
#include "text/Gbk.h"
#include "ui/Crisp.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QTableWidget>
#include <QTextEdit>

namespace qp::scenes {
namespace {

// A round seal with one character, standing in for a downloaded icon, drawn for the screen's
// density as the client scales a downloaded one.
QPixmap seal(const QColor& colour, const QString& character, int size = 80) {
    QPixmap picture = ui::canvas(QSize(size, size), qGuiApp->devicePixelRatio());
    picture.fill(QColor(0xf6, 0xf1, 0xe5));
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(colour);
    painter.setPen(QPen(colour.darker(140), 3));
    // The circle is inset 6 pixels on every side, so at the default size of 80 it spans 6 to 74,
    // which leaves room for the 3-pixel outline drawn with the darker pen.
    painter.drawEllipse(QRectF(6, 6, size - 12, size - 12));
    QFont font = painter.font();
    // The character is two fifths of the seal's size: 32 pixels at the default 80, and 24 at the
    // 60 used in the great-dao grid.
    font.setPixelSize(size * 2 / 5);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(QColor(0xfb, 0xf8, 0xf0));
    painter.drawText(QRect(0, 0, size, size), Qt::AlignCenter, character);
    return picture;
}

// One filled technique slot. Its slot number goes both into the list reply and into the name of
// the picture label that is looked up afterwards, so each slot listed here needs a label of that
// name on the form, or findChild returns null.
struct Technique {
    int slot;
    const char* name;
    QColor colour;
    const char* character;
};

// Slots 3 and 5 are left out, so the form also shows empty slots; slot 3 is the one the create
// scenes select.
const Technique TECHNIQUES[] = {
    {1, "青木诀", QColor(0x3c, 0x8d, 0x5a), "木"},   {2, "玄冰掌", QColor(0x3a, 0x7c, 0xa5), "冰"},
    {4, "烈阳剑经", QColor(0xb8, 0x4a, 0x2e), "阳"}, {6, "太虚步", QColor(0x6b, 0x5b, 0x95), "虚"},
    {7, "厚土印", QColor(0x9a, 0x7b, 0x3f), "土"},
};

// The techniques form with five techniques in slots 1, 2, 4, 6 and 7, two of them equipped.
std::unique_ptr<TechniquesForm> techniquesForm(ClientContext& context) {
    context.session.setSessionToken("10086");
    auto form = std::make_unique<TechniquesForm>(context, nullptr);
    QByteArray list;
    for (const Technique& technique : TECHNIQUES) {
        // Rows are joined by "|*|", with no separator before the first, and each row is slot, name
        // and 0 joined by "|￥|", so the first row reads 1|￥|青木诀|￥|0.
        if (!list.isEmpty()) {
            list += "|*|";
        }
        list += QByteArray::number(technique.slot) + "|￥|" + technique.name + "|￥|0";
    }
    // The list is built as UTF-8 and encoded only once it is complete, so the form receives the
    // same byte string a real reply would carry.
    form->onListReply(gbk(list.toStdString()));
    // The seals are set after the list reply has run, and the label for each one is found by its
    // slot number.
    for (const Technique& technique : TECHNIQUES) {
        form->findChild<QLabel*>(QStringLiteral("techniquePicture") + QString::number(technique.slot))
            ->setPixmap(seal(technique.colour, QString::fromUtf8(technique.character)));
    }
    form->onEquippedReply(gbk("1|&|4|￥|2|&|1"));
    return form;
}

// A window opened over `opener`, shown on its own: the opener stays alive, hidden, as the
// window's child, so the window may still read from it.
template <typename Window> std::unique_ptr<QWidget> detached(Window* window, QWidget* opener) {
    // The window's current flags are passed along because the one-argument setParent resets them;
    // with no parent it becomes a top-level window.
    window->setParent(nullptr, window->windowFlags());
    // Made non-modal so that showing it on its own does not block other windows.
    window->setWindowModality(Qt::NonModal);
    // The ownership is reversed: the opener becomes a hidden child window of the dialog, so
    // deleting the returned dialog also deletes the opener, and until then the dialog can still
    // read from it.
    opener->setParent(window, Qt::Window);
    opener->hide();
    return std::unique_ptr<QWidget>(window);
}

std::unique_ptr<QWidget> techniques(ClientContext& context) {
    return techniquesForm(context);
}

std::unique_ptr<QWidget> techniqueEquip(ClientContext& context) {
    // release hands the form over to Qt ownership: the dialog is its child until detached reverses
    // the two, and from then on the returned pointer owns both of them.
    TechniquesForm* form = techniquesForm(context).release();
    context.session.techniqueCache.selectedEquipSlot = QStringLiteral("3");
    auto* dialog = new TechniqueEquipForm(context, form);
    // The equippable reply lists three entries, so index 1 below picks the second of them.
    dialog->onEquippableReply(gbk("2|￥|6|￥|7"));
    dialog->findChild<QComboBox*>(QStringLiteral("techniqueChoice"))->setCurrentIndex(1);
    return detached(dialog, form);
}

TechniqueCreateForm* techniqueCreateForm(ClientContext& context, QWidget* opener) {
    context.session.techniqueCache.selectedTechniqueSlot = QStringLiteral("3");
    auto* create = new TechniqueCreateForm(context, opener);
    // Three insights are offered, joined by "|*|", each a number and a name joined by "|￥|"; the
    // insight choice below picks the second one.
    create->onOfferReply(gbk("1|&|8|￥|剑意感悟|*|9|￥|水之感悟|*|10|￥|山岳感悟|&|120|&|3|&|30|&|Y|&|7"));
    create->findChild<QLineEdit*>(QStringLiteral("nameEdit"))->setText(QStringLiteral("沧浪剑诀"));
    create->findChild<QTextEdit*>(QStringLiteral("descriptionEdit"))
        ->setPlainText(QStringLiteral("观沧海之浪，一浪高过一浪，剑势层层叠加，连绵不绝。"));
    create->findChild<QComboBox*>(QStringLiteral("insightChoice"))->setCurrentIndex(1);
    return create;
}

std::unique_ptr<QWidget> techniqueCreate(ClientContext& context) {
    TechniquesForm* form = techniquesForm(context).release();
    return detached(techniqueCreateForm(context, form), form);
}

// The creation meditation after two of its five ticks.
std::unique_ptr<QWidget> techniqueCreateMeditation(ClientContext& context) {
    TechniquesForm* form = techniquesForm(context).release();
    // The window is owned by the unique_ptr before create() starts, so the form, its hidden opener
    // and the meditation that create() adds as a child are all released together.
    TechniqueCreateForm* create = techniqueCreateForm(context, form);
    std::unique_ptr<QWidget> window = detached(create, form);
    create->create();
    auto* meditation = create->findChild<Meditation*>();
    // The ticks are driven by hand and the meditation is then stopped, so the picture stays at the
    // second of its five ticks.
    meditation->tick();
    meditation->tick();
    meditation->stop();
    return window;
}

TechniqueImproveForm* techniqueImprove(ClientContext& context, TechniquesForm* form) {
    context.session.techniqueCache.selectedTechniqueSlot = QStringLiteral("4");
    auto* improve = new TechniqueImproveForm(context, form);
    // This reply is not passed through gbk because it holds only ASCII digits and separators,
    // whose bytes are the same in either encoding; the same holds for the other digit-only replies
    // below.
    improve->onInfoReply("2|&|100|&|100");
    return improve;
}

std::unique_ptr<QWidget> techniqueImproveMain(ClientContext& context) {
    TechniquesForm* form = techniquesForm(context).release();
    return detached(techniqueImprove(context, form), form);
}

// After an upgrade from 300 of 400: the new level starts at 0 of 400, and the bar is as empty as
// its label says.
std::unique_ptr<QWidget> techniqueImproveUpgraded(ClientContext& context) {
    TechniquesForm* form = techniquesForm(context).release();
    context.session.techniqueCache.selectedTechniqueSlot = QStringLiteral("4");
    auto* improve = new TechniqueImproveForm(context, form);
    improve->onInfoReply("1|&|400|&|300");
    improve->onUpgradeReply("1");
    // The OK button is looked up among the form's children, so the notice raised by the upgrade
    // reply is closed before the info reply for the new level arrives.
    improve->findChild<QPushButton*>(QStringLiteral("noticeOkButton"))->click();
    improve->onInfoReply("3|&|400|&|0");
    return detached(improve, form);
}

std::unique_ptr<QWidget> techniqueImproveBreakthrough(ClientContext& context) {
    TechniquesForm* form = techniquesForm(context).release();
    TechniqueImproveForm* improve = techniqueImprove(context, form);
    // There are two insights, so index 1 picks the second; the count choice is set only after the
    // counts reply that fills it.
    improve->onOfferReply(gbk("8|￥|剑意感悟|*|10|￥|烈火感悟|&|3|&|30|&|7|&|Y"));
    improve->findChild<QComboBox*>(QStringLiteral("insightChoice"))->setCurrentIndex(1);
    improve->onCountsReply("3");
    improve->findChild<QComboBox*>(QStringLiteral("countChoice"))->setCurrentIndex(1);
    return detached(improve, form);
}

std::unique_ptr<QWidget> techniqueImproveMeditation(ClientContext& context) {
    TechniquesForm* form = techniquesForm(context).release();
    TechniqueImproveForm* improve = techniqueImprove(context, form);
    // A single insight is offered, so index 0 is the only entry the choice can take.
    improve->onOfferReply(gbk("8|￥|剑意感悟|&|3|&|30|&|7|&|Y"));
    improve->findChild<QComboBox*>(QStringLiteral("insightChoice"))->setCurrentIndex(0);
    improve->onCountsReply("2");
    improve->findChild<QComboBox*>(QStringLiteral("countChoice"))->setCurrentIndex(1);
    std::unique_ptr<QWidget> window = detached(improve, form);
    // The breakthrough starts after detached, so the returned window already owns the meditation
    // it adds; three ticks are then run by hand before it is stopped.
    improve->breakthroughPressed();
    auto* meditation = improve->findChild<Meditation*>();
    for (int i = 0; i < 3; ++i) {
        meditation->tick();
    }
    meditation->stop();
    return window;
}

// The grid of three great daos, with their pictures.
std::unique_ptr<GreatDaoForm> greatDaoForm(ClientContext& context) {
    context.session.setSessionToken("10086");
    auto form = std::make_unique<GreatDaoForm>(context, nullptr);
    // The seals below follow the reply's order, one per row, and the loop assumes the grid has
    // made at least three rows from it.
    form->onListReply(gbk("0|&|太虚剑道|&|3|&|17|￥|0|&|不灭金身|&|1|&|21|￥|0|&|万象归墟|&|5|&|30|）|3"));
    auto* grid = form->findChild<QTableWidget*>(QStringLiteral("daoGrid"));
    const std::pair<QColor, QString> seals[] = {{QColor(0x35, 0x5c, 0x8c), QStringLiteral("剑")},
                                                {QColor(0xa8, 0x84, 0x2c), QStringLiteral("金")},
                                                {QColor(0x4d, 0x3b, 0x6e), QStringLiteral("墟")}};
    for (int row = 0; row < 3; ++row) {
        const auto& [colour, character] = seals[row];
        // At 60 pixels the seal is smaller than the default 80 so that it fits a grid cell.
        grid->item(row, GreatDaoForm::Picture)->setData(Qt::DecorationRole, seal(colour, character, 60));
    }
    grid->setCurrentCell(1, GreatDaoForm::Name);
    return form;
}

std::unique_ptr<QWidget> greatDaos(ClientContext& context) {
    return greatDaoForm(context);
}

std::unique_ptr<QWidget> greatDaoCreate(ClientContext& context) {
    GreatDaoForm* form = greatDaoForm(context).release();
    auto* create = new GreatDaoCreateForm(context, form);
    create->onOfferReply(gbk("5|￥|剑之道悟|*|6|￥|山河道悟|&|500|&|1|&|Y|&|30|&|7"));
    create->findChild<QLineEdit*>(QStringLiteral("nameEdit"))->setText(QStringLiteral("沧海剑道"));
    create->findChild<QTextEdit*>(QStringLiteral("descriptionEdit"))
        ->setPlainText(QStringLiteral("以沧海为剑意之源，潮起潮落，生生不息。"));
    create->findChild<QComboBox*>(QStringLiteral("insightChoice"))->setCurrentIndex(0);
    return detached(create, form);
}

std::unique_ptr<QWidget> greatDaoImproveCultivate(ClientContext& context) {
    GreatDaoForm* form = greatDaoForm(context).release();
    auto* improve = new GreatDaoImproveForm(context, form);
    improve->onInfoReply("3|&|1000|&|420");
    // The pour reply arrives after the click, as an answer to it would; the slider is set last so
    // that its value falls in whatever range that reply gave it.
    improve->findChild<QPushButton*>(QStringLiteral("actionButton"))->click();
    improve->onPourReply("800");
    improve->findChild<QSlider*>(QStringLiteral("amountSlider"))->setValue(300);
    return detached(improve, form);
}

} // namespace

QList<Scene> cultivationScenes(ClientContext& context) {
    // with binds the context into a builder that takes no arguments. The context is captured by
    // reference, so it must outlive the returned list, and each call of a scene's build creates
    // fresh windows.
    const auto with = [&context](std::unique_ptr<QWidget> (*build)(ClientContext&)) {
        return [&context, build] { return build(context); };
    };
    return {
        {QStringLiteral("techniques"), with(techniques)},
        {QStringLiteral("technique-equip"), with(techniqueEquip)},
        {QStringLiteral("technique-create"), with(techniqueCreate)},
        {QStringLiteral("technique-create-meditation"), with(techniqueCreateMeditation)},
        {QStringLiteral("technique-improve"), with(techniqueImproveMain)},
        {QStringLiteral("technique-improve-upgraded"), with(techniqueImproveUpgraded)},
        {QStringLiteral("technique-improve-breakthrough"), with(techniqueImproveBreakthrough)},
        {QStringLiteral("technique-improve-meditation"), with(techniqueImproveMeditation)},
        {QStringLiteral("great-daos"), with(greatDaos)},
        {QStringLiteral("great-dao-create"), with(greatDaoCreate)},
        {QStringLiteral("great-dao-improve-cultivate"), with(greatDaoImproveCultivate)},
    };
}

} // namespace qp::scenes
