#pragma once

#include "cultivation/CultivationReplies.h"
#include "text/ByteSet.h"

#include <QList>
#include <QString>
#include <QWidget>
#include <utility>

class QComboBox;
class QFrame;
class QLabel;
class QProgressBar;
class QPushButton;
class QSlider;

namespace qp {

class ClientContext;
class Meditation;

// The improvement window a technique and a great dao share: the main view (picture, name, a
// bar with its value label, the action button whose caption the server chooses) and the
// cultivate, breakthrough, progress and notice panels stacked over it. Pouring cultivation in,
// the breakthrough offer, the insight counts and the timed breakthrough work the same for
// both; the owners say which codes they use, which thing they work on and word what differs.
class ImproveForm : public QWidget {
    Q_OBJECT
public:
    // The codes and texts of one owner.
    struct Wording {
        QString title;             // window caption
        ByteSet infoCode;          // "32" / "49"
        ByteSet pourCode;          // "33" / "50"
        ByteSet cultivateCode;     // "34" / "51"
        ByteSet offerCode;         // "35" / "52"
        ByteSet countsCode;        // "36" / "53"
        ByteSet breakthroughCode;  // "37" / "54"
        QString breakthroughTitle; // the breakthrough panel's title
        QString hintPrefix;        // "当前功法等级最高可融入：" / "当前大道等级最高可融入："
        QString breakthroughDone;  // the notice of a successful breakthrough
        cultivation::ResultTable cultivateResults;
        bool tamperingKeepsPanel; // the cultivate panel stays up after -3
    };

    // The notice panel's "确定": 1 hides the panel, 2 closes the window.
    enum NoticeMode { HideNotice = 1, CloseWindow = 2 };

    // Shows the notice panel with `text` ("\r\n" breaks lines).
    void showNotice(const QString& text, int mode = HideNotice);

    // Replies shared by both owners.
    void onInfoReply(const ByteSet& data);
    void onPourReply(const ByteSet& data);
    void onCultivateReply(const ByteSet& data);
    void onOfferReply(const ByteSet& data);
    void onCountsReply(const ByteSet& data);
    void onBreakthroughReply(const ByteSet& data);

    // The buttons, as the player presses them.
    void actionPressed();
    void cultivatePressed();
    void breakthroughPressed();
    void cancelMeditation();

protected:
    // `offer` is where the owner's cache keeps the breakthrough numbers.
    ImproveForm(ClientContext& context, QWidget* parent, Wording wording, MeditationOffer& offer);

    // The owner fills the picture and the name for the thing it works on, then asks for its
    // information; it may close the window instead.
    virtual void refresh() = 0;
    // The identifier every request names.
    virtual ByteSet subjectId() const = 0;
    // Reply "32"/"49" was empty (`empty`) or -1.
    virtual void infoRefused(bool empty) = 0;
    // Action "升级".
    virtual void upgrade() {}
    // After a successful breakthrough, besides asking for the information again.
    virtual void afterBreakthrough() {}

    // Finishes the layout; the owners call it at the end of their constructors.
    void finishLayout(QPushButton* extraButton);
    // Escape answers `panel` with `answer` while it is open; panels added later are answered
    // first, the notice before every other.
    void answerEscape(QFrame* panel, QPushButton* answer);
    // Sends a request about the subject: token|&|id|&|.
    void requestAboutSubject(ByteView code);
    void requestInfo();

    ClientContext& m_context;
    QLabel* m_picture;
    QLabel* m_name;
    QProgressBar* m_bar;
    QLabel* m_value;
    QPushButton* m_action;

private:
    QFrame* panel(const char* name);
    void showPanel(QFrame* panel);
    void meditationCompleted();
    void hideBreakthrough();

    Wording m_wording;
    MeditationOffer& m_offer;
    int m_noticeMode = HideNotice;

    QFrame* m_cultivatePanel;
    QProgressBar* m_copyBar;
    QLabel* m_copyValue;
    QSlider* m_slider;
    QLabel* m_amount;

    QFrame* m_breakthroughPanel;
    QComboBox* m_insights;
    QComboBox* m_counts;
    QLabel* m_hint;

    QFrame* m_progressPanel;
    QProgressBar* m_progressBar;
    Meditation* m_meditation;

    QFrame* m_noticePanel;
    QLabel* m_noticeText;
    QPushButton* m_noticeOk;
    QList<std::pair<QFrame*, QPushButton*>> m_escapePanels; // topmost first
};

} // namespace qp
