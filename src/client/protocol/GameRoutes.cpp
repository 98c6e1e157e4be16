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
#include "items/BackpackForm.h"
#include "items/ItemPanel.h"
#include "items/ResourceForm.h"
#include "protocol/Envelope.h"
#include "protocol/ItemDetailOpener.h"
#include "protocol/Separators.h"
#include "text/Split.h"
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
    return [&session](QWidget* window, const ByteSet& data) {
        const ByteSet text(untilNul(data));
        session.versionInfo.set(text);
        const auto pieces = splitText(text, separators::BAR_SEPARATOR, 4);
        const bool outdated = pieces.size() == 4 && pieces[0] != session.version;
        if (auto* main = dynamic_cast<CommandTarget*>(window)) {
            main->post(outdated ? OpenUpdateForm : OpenLoginForm);
        }
    };
}

// "13": the detail text of an item or technique, for the item panel that the map opens.
RoutingTable::Handler itemDetail(SessionState& session) {
    return [&session](QWidget* window, const ByteSet& data) {
        session.pendingItemDetail.set(ByteSet(untilNul(data)));
        if (auto* map = dynamic_cast<ItemDetailOpener*>(window)) {
            map->openItemDetail(1);
        }
    };
}

// "17" to "20": the foundation form's one material handler, told which of the four replies it
// has (1 to 4).
RoutingTable::Handler foundationMaterials(int kind) {
    return [kind](QWidget* window, const ByteSet& data) {
        auto* form = dynamic_cast<FoundationForm*>(window);
        if (form == nullptr) {
            wrongWindowType(window, FoundationForm::staticMetaObject.className());
        }
        form->onMaterialReply(kind, data);
    };
}

} // namespace

RoutingTable gameRoutes(SessionState& session) {
    RoutingTable routes;

    // DF0001 replies: owning window, codes, handler.
    routes.add(CLASS_REQUEST, CommandTarget::MAIN_WINDOW, {"00"}, versionCheck(session));
    routes.add(CLASS_REQUEST, RegisterForm::NAME, {"01"}, method(&RegisterForm::onRegisterReply));
    routes.add(CLASS_REQUEST, LoginForm::NAME, {"02"}, method(&LoginForm::onLoginReply));
    routes.add(CLASS_REQUEST, NoticeForm::NAME, {"03"}, method(&NoticeForm::onNoticeReply));
    routes.add(CLASS_REQUEST, NoticeForm::NAME, {"04"}, method(&NoticeForm::onEnterReply));
    routes.add(CLASS_REQUEST, CharacterCreationForm::NAME, {"05"}, method(&CharacterCreationForm::onPoolReply));
    routes.add(CLASS_REQUEST, CharacterCreationForm::NAME, {"06"}, method(&CharacterCreationForm::onCreateReply));
    routes.add(CLASS_REQUEST, AttributePanel::NAME, {"07"}, method(&AttributePanel::onAttributesReply));
    routes.add(CLASS_REQUEST, InfoBar::NAME, {"08"}, method(&InfoBar::onEraReply));
    routes.add(CLASS_REQUEST, MapWindow::NAME, {"09"}, method(&MapWindow::onLocationReply));
    routes.add(CLASS_REQUEST, MapWindow::NAME, {"10"}, method(&MapWindow::onPlaceReply));
    routes.add(CLASS_REQUEST, MapWindow::NAME, {"11", "58"}, method(&MapWindow::onAreaListReply));
    routes.add(CLASS_REQUEST, MapWindow::NAME, {"13"}, itemDetail(session));
    routes.add(CLASS_REQUEST, MapWindow::NAME, {"57"}, method(&MapWindow::onFlightReply));
    routes.add(CLASS_REQUEST, MapWindow::NAME, {"59"}, method(&MapWindow::onInformationReply));
    routes.add(CLASS_REQUEST, ItemPanel::NAME, {"14"}, method(&ItemPanel::onExplanationReply));
    routes.add(CLASS_REQUEST, BackpackForm::NAME, {"15"}, method(&BackpackForm::onListReply));
    routes.add(CLASS_REQUEST, BackpackForm::NAME, {"39"}, method(&BackpackForm::onUseReply));
    routes.add(CLASS_REQUEST, BackpackForm::NAME, {"63"}, method(&BackpackForm::onDestroyReply));
    routes.add(CLASS_REQUEST, ResourceForm::NAME, {"12"}, method(&ResourceForm::onListReply));
    routes.add(CLASS_REQUEST, ResourceForm::NAME, {"56"}, method(&ResourceForm::onSavingReply));
    routes.add(CLASS_REQUEST, ResourceForm::NAME, {"16"}, method(&ResourceForm::onGatherReply));
    routes.add(CLASS_REQUEST, PersonalInfoWindow::NAME, {"60"}, method(&PersonalInfoWindow::onInfoReply));
    routes.add(CLASS_REQUEST, PersonalInfoWindow::NAME, {"61"}, method(&PersonalInfoWindow::onBodyImageReply));
    routes.add(CLASS_REQUEST, NearbyPanel::NAME, {"46"}, method(&NearbyPanel::onNearbyReply));
    routes.add(CLASS_REQUEST, ProbeWindow::NAME, {"62"}, method(&ProbeWindow::onRecordReply));
    routes.add(CLASS_REQUEST, FoundationForm::NAME, {"17"}, foundationMaterials(FoundationForm::PlaceReply));
    routes.add(CLASS_REQUEST, FoundationForm::NAME, {"18"}, foundationMaterials(FoundationForm::OwnedReply));
    routes.add(CLASS_REQUEST, FoundationForm::NAME, {"19"}, foundationMaterials(FoundationForm::AddReply));
    routes.add(CLASS_REQUEST, FoundationForm::NAME, {"20"}, foundationMaterials(FoundationForm::WithdrawReply));
    routes.add(CLASS_REQUEST, FoundationForm::NAME, {"21"}, method(&FoundationForm::onCreateReply));
    routes.add(CLASS_REQUEST, ExpansionTypeForm::NAME, {"22"}, method(&ExpansionTypeForm::onCheckReply));
    routes.add(CLASS_REQUEST, ExpansionForm::NAME, {"23"}, method(&ExpansionForm::onPlaceReply));
    routes.add(CLASS_REQUEST, ExpansionForm::NAME, {"24"}, method(&ExpansionForm::onOwnedReply));
    routes.add(CLASS_REQUEST, ExpansionForm::NAME, {"25"}, method(&ExpansionForm::onAddReply));

    // DF0002 pushes: owning window, codes, handler.
    routes.add(CLASS_PUSH, NearbyPanel::NAME, {"01"}, method(&NearbyPanel::onPresencePush));
    routes.add(CLASS_PUSH, ChatWindow::NAME, {"02"}, method(&ChatWindow::onChatPush));
    routes.add(CLASS_PUSH, NearbyPanel::NAME, {"12"}, method(&NearbyPanel::onProbePush));
    routes.add(CLASS_PUSH, NearbyPanel::NAME, {"13"}, method(&NearbyPanel::onProbeAnswerPush));
    routes.ignore(CLASS_PUSH, {"11"});

    return routes;
}

} // namespace qp
