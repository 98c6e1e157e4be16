#include "ModalWatcher.h"
#include "SceneFixture.h"

#include "character/CharacterCreationForm.h"
#include "platform/Gbk.h"
#include "ui/ConsentDialog.h"
#include "ui/PromptWindow.h"
#include "ui/QtDialogs.h"
#include "world/InfoBar.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QMessageBox>
#include <QPushButton>
#include <QtGui/private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>
#include <vector>

namespace {

// One accessibility event as a screen reader would get it: the kind, the source and what the
// source's interface said at that moment.
struct HeardEvent {
    QAccessible::Event type;
    QObject* source;
    QString name;
    QString description;
};

std::vector<HeardEvent>& heardEvents() {
    static std::vector<HeardEvent> events;
    return events;
}

void hearEvent(QAccessibleEvent* event) {
    QAccessibleInterface* source = event->accessibleInterface();
    heardEvents().push_back({event->type(), event->object(),
                             source != nullptr ? source->text(QAccessible::Name) : QString(),
                             source != nullptr ? source->text(QAccessible::Description) : QString()});
}

// Listens as a screen reader does: the platform's accessibility switched on (offscreen it is
// off until a reader asks), every event recorded.
class Announcements : public SceneFixture {
protected:
    void SetUp() override {
        SceneFixture::SetUp();
        QGuiApplicationPrivate::platformIntegration()->accessibility()->setActive(true);
        m_previousHandler = QAccessible::installUpdateHandler(hearEvent);
        heardEvents().clear();
    }
    void TearDown() override {
        QAccessible::installUpdateHandler(m_previousHandler);
        QGuiApplicationPrivate::platformIntegration()->accessibility()->setActive(false);
        SceneFixture::TearDown();
    }

    // The texts `source` was heard telling through events of `type` (alerts are what a reader
    // speaks at once; a description change is what Qt 6.4's bridge to AT-SPI passes on).
    static QStringList heardFrom(const QObject* source, QAccessible::Event type = QAccessible::Alert) {
        QStringList texts;
        for (const HeardEvent& event : heardEvents()) {
            if (event.source == source && event.type == type) {
                texts << event.description;
            }
        }
        return texts;
    }
    static QStringList alertsFrom(const QObject* source) { return heardFrom(source); }

private:
    QAccessible::UpdateHandler m_previousHandler = nullptr;
};

// Each change of the line is told once, with the new words only; a report of the same state
// tells nothing again.
TEST_F(Announcements, TheLineStateIsAnnouncedOnceWithItsText) {
    using State = qp::ConnectionMonitor::State;
    auto* bar = new qp::InfoBar(m_context, nullptr);
    bar->show();
    settle();
    const struct {
        State state;
        int retrySeconds;
        QStringList heard;
    } cases[] = {
        {State::Offline, 4, {QStringLiteral("灵脉断绝：与青萍世界失去联系，4 秒后再试")}},
        {State::Offline, 4, {}},
        {State::Connecting, 0, {QStringLiteral("灵脉重续中：正在连接青萍世界……")}},
        {State::Connected, 0, {QStringLiteral("灵脉畅通：已连接青萍世界")}},
    };
    for (const auto& c : cases) {
        heardEvents().clear();
        bar->showConnection(c.state, c.retrySeconds);
        EXPECT_EQ(alertsFrom(bar), c.heard);
        EXPECT_EQ(heardFrom(bar, QAccessible::DescriptionChanged), c.heard);
    }
    bar->close();
}

// Prompts, questions and message boxes are read when they open: an alert from the window, whose
// description is the whole text.
TEST_F(Announcements, MessageWindowsAreReadWhenTheyOpen) {
    const QString promptText = QStringLiteral("道友闭关七日，终有所悟。");
    qp::ui::PromptWindow prompt;
    prompt.setText(promptText);
    prompt.show();
    settle();
    EXPECT_EQ(alertsFrom(&prompt), QStringList{promptText});

    const QString question = QStringLiteral("玄机子邀请你进行交易，是否同意？");
    m_context.session.pendingConsentText.set(qp::toGbk(question));
    m_context.session.pendingConsentKind = qp::ui::ConsentDialog::TradeInvitation;
    qp::ui::ConsentDialog consent(m_context, nullptr);
    heardEvents().clear();
    consent.show();
    settle();
    EXPECT_EQ(alertsFrom(&consent), QStringList{question});
    consent.close();

    // The standard boxes of the program (not the recording ones the other tests use).
    qp::ui::QtDialogs boxes;
    const QString message = QStringLiteral("背包物品不足！");
    QStringList heardFromBoxes;
    ModalWatcher answer([&heardFromBoxes](QWidget* box) {
        heardFromBoxes += alertsFrom(box);
        qobject_cast<QMessageBox*>(box)->buttons().first()->click();
    });
    heardEvents().clear();
    boxes.messageBox(nullptr, message, QStringLiteral("提示："), qp::ui::Icon::Information);
    boxes.question(nullptr, question, QString());
    EXPECT_EQ(heardFromBoxes, (QStringList{message, question}));
}

// A talent point added or taken back is told with the attribute's new value and what is left.
TEST_F(Announcements, TalentPointsAreToldAsTheyChange) {
    auto* form = new qp::CharacterCreationForm(m_context, nullptr);
    form->onPoolReply("4");
    form->show();
    settle();
    auto* points = form->findChild<QLabel*>(QStringLiteral("pointsLabel1"));
    heardEvents().clear();
    form->findChild<QPushButton*>(QStringLiteral("plusButton1"))->click();
    form->findChild<QPushButton*>(QStringLiteral("minusButton1"))->click();
    EXPECT_EQ(alertsFrom(points),
              (QStringList{QStringLiteral("悟性：1，剩余天赋点：3"), QStringLiteral("悟性：0，剩余天赋点：4")}));
    form->close();
}

} // namespace
