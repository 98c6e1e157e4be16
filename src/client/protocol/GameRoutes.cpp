/*
 * Builds the routing table that ties each server message, by class and two-digit code, to the
 * window that owns it and the handler called with that window and the message data. Replies to
 * requests (DF0001) and pushes (DF0002) are listed apart, and the same code can mean different
 * things in each: "01" is a register reply and also a presence push. Most handlers are window
 * methods passed through method(). The three factories here cover replies that need the session or
 * an extra argument.
 */
#include "protocol/GameRoutes.h"

#include "account/LoginForm.h"
#include "account/NoticeForm.h"
#include "account/RegisterForm.h"
#include "app/CommandTarget.h"
#include "app/SessionState.h"
#include "buildings/ExpansionForm.h"
#include "buildings/ExpansionTypeForm.h"
#include "buildings/FoundationForm.h"
#include "character/AttributePanel.h"
#include "character/CharacterCreationForm.h"
#include "character/PersonalInfoWindow.h"
#include "cultivation/GreatDaoCreateForm.h"
#include "cultivation/GreatDaoForm.h"
#include "cultivation/GreatDaoImproveForm.h"
#include "cultivation/TechniqueCreateForm.h"
#include "cultivation/TechniqueEquipForm.h"
#include "cultivation/TechniqueImproveForm.h"
#include "cultivation/TechniquesForm.h"
#include "items/BackpackForm.h"
#include "items/ItemPanel.h"
#include "items/ResourceForm.h"
#include "protocol/Envelope.h"
#include "protocol/ItemDetailOpener.h"
#include "protocol/Separators.h"
#include "text/Split.h"
#include "trade/TradeForm.h"
#include "world/ChatWindow.h"
#include "world/InfoBar.h"
#include "world/MapWindow.h"
#include "world/NearbyPanel.h"
#include "world/ProbeWindow.h"

namespace qp {
namespace {

using envelope::CLASS_PUSH;
using envelope::CLASS_REQUEST;

// "00": the version information "latest|website|download|notes". A different latest version
// opens the update window, anything else the login window.
RoutingTable::Handler versionCheck(SessionState& session) {
    // The session is captured by reference, so it must outlive every handler built from it.
    return [&session](QWidget* window, const ByteSet& data) {
        // The text goes into the session before any check, so the version information is kept
        // whichever window is opened next.
        const ByteSet text(untilNul(data));
        session.versionInfo.set(text);
        // At most four pieces are asked for. The test below needs exactly four, so a reply with
        // fewer fields, such as "2.1|site", counts as current and opens the login window.
        const auto pieces = splitText(text, separators::BAR_SEPARATOR, 4);
        // Only inequality is tested: with latest "1.0" and session.version "1.2", the player is
        // still sent to the update window.
        const bool outdated = pieces.size() == 4 && pieces[0] != session.version;
        // When the window is no CommandTarget, nothing is posted, though the version information
        // has already been stored.
        if (auto* main = dynamic_cast<CommandTarget*>(window)) {
            main->post(outdated ? OpenUpdateForm : OpenLoginForm);
        }
    };
}

// "13": the detail text of an item or technique, for the item panel that the map opens.
RoutingTable::Handler itemDetail(SessionState& session) {
    return [&session](QWidget* window, const ByteSet& data) {
        // The detail is stored before the map is asked to open the item panel, so
        // pendingItemDetail already holds it when openItemDetail runs.
        session.pendingItemDetail.set(ByteSet(untilNul(data)));
        // A window that is no ItemDetailOpener only gets the stored text, and no panel is opened.
        if (auto* map = dynamic_cast<ItemDetailOpener*>(window)) {
            map->openItemDetail(1);
        }
    };
}

// "17" to "20": the foundation form's one material handler, told which of the four replies it
// has (1 to 4).
RoutingTable::Handler foundationMaterials(int kind) {
    // kind is copied into the closure, so the four routes share one handler body and
    // FoundationForm::onMaterialReply tells the replies apart by that number.
    return [kind](QWidget* window, const ByteSet& data) {
        auto* form = dynamic_cast<FoundationForm*>(window);
        if (form == nullptr) {
            wrongWindowType(window, FoundationForm::staticMetaObject.className());
        }
        form->onMaterialReply(kind, data);
    };
}

} // namespace

// Each call builds a new table with new closures. Two of those closures hold the session by
// reference, so the session must outlive the returned table.
RoutingTable gameRoutes(SessionState& session) {
    RoutingTable routes;

    // DF0001 replies: owning window, codes, handler.
    routes.add(CLASS_REQUEST, CommandTarget::MAIN_WINDOW, {"00"}, versionCheck(session));
    // Each route belongs to the class it names. The reply codes listed here are therefore separate
    // from the push codes further down, even where the two-digit codes match.
    routes.add(CLASS_REQUEST, RegisterForm::NAME, {"01"}, method(&RegisterForm::onRegisterReply));
    routes.add(CLASS_REQUEST, LoginForm::NAME, {"02"}, method(&LoginForm::onLoginReply));
    routes.add(CLASS_REQUEST, NoticeForm::NAME, {"03"}, method(&NoticeForm::onNoticeReply));
    // One window may own several routes. NoticeForm takes "03" and "04", each with its own method.
    routes.add(CLASS_REQUEST, NoticeForm::NAME, {"04"}, method(&NoticeForm::onEnterReply));
    routes.add(CLASS_REQUEST, CharacterCreationForm::NAME, {"05"}, method(&CharacterCreationForm::onPoolReply));
    routes.add(CLASS_REQUEST, CharacterCreationForm::NAME, {"06"}, method(&CharacterCreationForm::onCreateReply));
    routes.add(CLASS_REQUEST, AttributePanel::NAME, {"07"}, method(&AttributePanel::onAttributesReply));
    // "08" is the code GameProtocol uses for its keep-alive with the session token, so the answer
    // to every keep-alive lands in InfoBar::onEraReply.
    routes.add(CLASS_REQUEST, InfoBar::NAME, {"08"}, method(&InfoBar::onEraReply));
    routes.add(CLASS_REQUEST, MapWindow::NAME, {"09"}, method(&MapWindow::onLocationReply));
    routes.add(CLASS_REQUEST, MapWindow::NAME, {"10"}, method(&MapWindow::onPlaceReply));
    // A route can list several codes: both "11" and "58" reach onAreaListReply.
    routes.add(CLASS_REQUEST, MapWindow::NAME, {"11", "58"}, method(&MapWindow::onAreaListReply));
    // Reply "13" is owned by the map window but runs itemDetail instead of a MapWindow method, and
    // reply "14" below goes to ItemPanel itself.
    routes.add(CLASS_REQUEST, MapWindow::NAME, {"13"}, itemDetail(session));
    routes.add(CLASS_REQUEST, MapWindow::NAME, {"57"}, method(&MapWindow::onFlightReply));
    routes.add(CLASS_REQUEST, MapWindow::NAME, {"59"}, method(&MapWindow::onInformationReply));
    routes.add(CLASS_REQUEST, ItemPanel::NAME, {"14"}, method(&ItemPanel::onExplanationReply));
    routes.add(CLASS_REQUEST, BackpackForm::NAME, {"15"}, method(&BackpackForm::onListReply));
    routes.add(CLASS_REQUEST, BackpackForm::NAME, {"39"}, method(&BackpackForm::onUseReply));
    routes.add(CLASS_REQUEST, BackpackForm::NAME, {"63"}, method(&BackpackForm::onDestroyReply));
    // Routes are grouped by window, not by code, so "12" and "56" sit here with the other
    // ResourceForm replies.
    routes.add(CLASS_REQUEST, ResourceForm::NAME, {"12"}, method(&ResourceForm::onListReply));
    routes.add(CLASS_REQUEST, ResourceForm::NAME, {"56"}, method(&ResourceForm::onSavingReply));
    routes.add(CLASS_REQUEST, ResourceForm::NAME, {"16"}, method(&ResourceForm::onGatherReply));
    routes.add(CLASS_REQUEST, PersonalInfoWindow::NAME, {"60"}, method(&PersonalInfoWindow::onInfoReply));
    routes.add(CLASS_REQUEST, PersonalInfoWindow::NAME, {"61"}, method(&PersonalInfoWindow::onBodyImageReply));
    routes.add(CLASS_REQUEST, NearbyPanel::NAME, {"46"}, method(&NearbyPanel::onNearbyReply));
    routes.add(CLASS_REQUEST, ProbeWindow::NAME, {"62"}, method(&ProbeWindow::onRecordReply));
    routes.add(CLASS_REQUEST, TradeForm::NAME, {"47"}, method(&TradeForm::onContentsReply));
    routes.add(CLASS_REQUEST, TradeForm::NAME, {"48"}, method(&TradeForm::onQuantityReply));
    // The technique replies are split among the list, equip, create and improve forms, and each
    // form receives only the codes listed for it.
    routes.add(CLASS_REQUEST, TechniquesForm::NAME, {"28"}, method(&TechniquesForm::onListReply));
    routes.add(CLASS_REQUEST, TechniquesForm::NAME, {"30"}, method(&TechniquesForm::onEquippedReply));
    routes.add(CLASS_REQUEST, TechniquesForm::NAME, {"38"}, method(&TechniquesForm::onEngraveReply));
    routes.add(CLASS_REQUEST, TechniquesForm::NAME, {"42"}, method(&TechniquesForm::onUnequipReply));
    routes.add(CLASS_REQUEST, TechniqueEquipForm::NAME, {"29"}, method(&TechniqueEquipForm::onEquippableReply));
    routes.add(CLASS_REQUEST, TechniqueEquipForm::NAME, {"31"}, method(&TechniqueEquipForm::onEquipReply));
    routes.add(CLASS_REQUEST, TechniqueCreateForm::NAME, {"26"}, method(&TechniqueCreateForm::onOfferReply));
    routes.add(CLASS_REQUEST, TechniqueCreateForm::NAME, {"27"}, method(&TechniqueCreateForm::onCreateReply));
    routes.add(CLASS_REQUEST, TechniqueImproveForm::NAME, {"32"}, method(&TechniqueImproveForm::onInfoReply));
    routes.add(CLASS_REQUEST, TechniqueImproveForm::NAME, {"33"}, method(&TechniqueImproveForm::onPourReply));
    routes.add(CLASS_REQUEST, TechniqueImproveForm::NAME, {"34"}, method(&TechniqueImproveForm::onCultivateReply));
    routes.add(CLASS_REQUEST, TechniqueImproveForm::NAME, {"35"}, method(&TechniqueImproveForm::onOfferReply));
    routes.add(CLASS_REQUEST, TechniqueImproveForm::NAME, {"36"}, method(&TechniqueImproveForm::onCountsReply));
    routes.add(CLASS_REQUEST, TechniqueImproveForm::NAME, {"37"}, method(&TechniqueImproveForm::onBreakthroughReply));
    routes.add(CLASS_REQUEST, TechniqueImproveForm::NAME, {"40"}, method(&TechniqueImproveForm::onUpgradeReply));
    routes.add(CLASS_REQUEST, TechniqueImproveForm::NAME, {"41"}, method(&TechniqueImproveForm::onDestroyReply));
    // The Great Dao forms follow the same split as the technique forms. "55" (dissipate) sits with
    // the list form, apart from the create and improve codes.
    routes.add(CLASS_REQUEST, GreatDaoForm::NAME, {"43"}, method(&GreatDaoForm::onListReply));
    routes.add(CLASS_REQUEST, GreatDaoForm::NAME, {"55"}, method(&GreatDaoForm::onDissipateReply));
    routes.add(CLASS_REQUEST, GreatDaoCreateForm::NAME, {"44"}, method(&GreatDaoCreateForm::onOfferReply));
    routes.add(CLASS_REQUEST, GreatDaoCreateForm::NAME, {"45"}, method(&GreatDaoCreateForm::onCreateReply));
    routes.add(CLASS_REQUEST, GreatDaoImproveForm::NAME, {"49"}, method(&GreatDaoImproveForm::onInfoReply));
    routes.add(CLASS_REQUEST, GreatDaoImproveForm::NAME, {"50"}, method(&GreatDaoImproveForm::onPourReply));
    routes.add(CLASS_REQUEST, GreatDaoImproveForm::NAME, {"51"}, method(&GreatDaoImproveForm::onCultivateReply));
    routes.add(CLASS_REQUEST, GreatDaoImproveForm::NAME, {"52"}, method(&GreatDaoImproveForm::onOfferReply));
    routes.add(CLASS_REQUEST, GreatDaoImproveForm::NAME, {"53"}, method(&GreatDaoImproveForm::onCountsReply));
    routes.add(CLASS_REQUEST, GreatDaoImproveForm::NAME, {"54"}, method(&GreatDaoImproveForm::onBreakthroughReply));
    // Replies "17" to "20" share foundationMaterials, each with its FoundationForm kind, while
    // "21" has a method of its own.
    routes.add(CLASS_REQUEST, FoundationForm::NAME, {"17"}, foundationMaterials(FoundationForm::PlaceReply));
    routes.add(CLASS_REQUEST, FoundationForm::NAME, {"18"}, foundationMaterials(FoundationForm::OwnedReply));
    routes.add(CLASS_REQUEST, FoundationForm::NAME, {"19"}, foundationMaterials(FoundationForm::AddReply));
    routes.add(CLASS_REQUEST, FoundationForm::NAME, {"20"}, foundationMaterials(FoundationForm::WithdrawReply));
    routes.add(CLASS_REQUEST, FoundationForm::NAME, {"21"}, method(&FoundationForm::onCreateReply));
    // The check "22" goes to ExpansionTypeForm; "23" to "25", "70" and "71" go to ExpansionForm.
    routes.add(CLASS_REQUEST, ExpansionTypeForm::NAME, {"22"}, method(&ExpansionTypeForm::onCheckReply));
    routes.add(CLASS_REQUEST, ExpansionForm::NAME, {"23"}, method(&ExpansionForm::onPlaceReply));
    routes.add(CLASS_REQUEST, ExpansionForm::NAME, {"24"}, method(&ExpansionForm::onOwnedReply));
    routes.add(CLASS_REQUEST, ExpansionForm::NAME, {"25"}, method(&ExpansionForm::onAddReply));
    // this game's own requests that finish an annex
    routes.add(CLASS_REQUEST, ExpansionForm::NAME, {"70"}, method(&ExpansionForm::onCreateReply));
    // The withdraw reply "71" follows the create reply "70", apart from the numbering of the other
    // ExpansionForm codes.
    routes.add(CLASS_REQUEST, ExpansionForm::NAME, {"71"}, method(&ExpansionForm::onWithdrawReply));

    // DF0002 pushes: owning window, codes, handler.
    routes.add(CLASS_PUSH, NearbyPanel::NAME, {"01"}, method(&NearbyPanel::onPresencePush));
    // ChatWindow owns only chat push "02". The trade pushes "03" to "06" go to NearbyPanel, and
    // "07" to "10" go to TradeForm.
    routes.add(CLASS_PUSH, ChatWindow::NAME, {"02"}, method(&ChatWindow::onChatPush));
    // The probe pushes "12" and "13" go to NearbyPanel, listed here ahead of the lower trade
    // codes.
    routes.add(CLASS_PUSH, NearbyPanel::NAME, {"12"}, method(&NearbyPanel::onProbePush));
    routes.add(CLASS_PUSH, NearbyPanel::NAME, {"13"}, method(&NearbyPanel::onProbeAnswerPush));
    routes.add(CLASS_PUSH, NearbyPanel::NAME, {"03"}, method(&NearbyPanel::onTradeAnswerPush));
    routes.add(CLASS_PUSH, NearbyPanel::NAME, {"04"}, method(&NearbyPanel::onTradeInvitationPush));
    routes.add(CLASS_PUSH, NearbyPanel::NAME, {"05"}, method(&NearbyPanel::onTradeRefusalPush));
    routes.add(CLASS_PUSH, NearbyPanel::NAME, {"06"}, method(&NearbyPanel::onTradeOpenPush));
    // Pushes "07" to "10" reach the trade form itself and cover end, offer, withdrawal and
    // confirm.
    routes.add(CLASS_PUSH, TradeForm::NAME, {"07"}, method(&TradeForm::onEndPush));
    routes.add(CLASS_PUSH, TradeForm::NAME, {"08"}, method(&TradeForm::onOfferPush));
    routes.add(CLASS_PUSH, TradeForm::NAME, {"09"}, method(&TradeForm::onWithdrawalPush));
    routes.add(CLASS_PUSH, TradeForm::NAME, {"10"}, method(&TradeForm::onConfirmPush));
    // Push "11" is named through ignore() and gets no owning window or handler.
    routes.ignore(CLASS_PUSH, {"11"});

    return routes;
}

} // namespace qp
