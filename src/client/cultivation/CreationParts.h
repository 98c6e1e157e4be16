#pragma once

#include "cultivation/CultivationReplies.h"
#include "text/ByteSet.h"

#include <QString>
#include <vector>

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTextEdit;
class QWidget;

namespace qp {

class Meditation;

// What the technique and great-dao creation windows share: the name box, the hidden panel for
// the picture link, the description, the insight to fuse, and the meditation overlay with its
// bar and timer. Each window lays the parts out and words its own messages.
struct CreationParts {
    struct Limits {
        int name = 10;
        int description = 500;
        int link = 1000;
    };

    // `linkCaption` labels the link box ("图链地址：" / "大道图链："), `meditationText` the
    // overlay ("正在全身心创建领悟功法中..." / "正在全身心闭关中......"); with `overlayCancel` the
    // overlay gets a "取消" that only hides it.
    CreationParts(QWidget* window, const Limits& limits, const QString& linkCaption, const QString& meditationText,
                  bool overlayCancel);

    QLabel* picture;
    QLineEdit* name;
    QPushButton* changeLink;
    QFrame* linkPanel;
    QLineEdit* link;
    QTextEdit* description;
    QComboBox* insights;
    QFrame* overlay;
    QProgressBar* bar;
    Meditation* meditation;
    QPushButton* overlayCancelButton = nullptr; // with `overlayCancel`

    void fillInsights(const std::vector<cultivation::Insight>& list) const;
    bool hasInsight() const;
    // The decimal item data of the chosen insight.
    ByteSet insightId() const;
    // Lays the overlay over the whole window and shows it.
    void showOverlay(QWidget* window) const;

    // Escape in the window: answers the open overlay ("取消" where it has one; a meditation
    // without it runs on) or link panel, and returns true; false when neither is open (the
    // window closes).
    bool escape() const;
};

} // namespace qp
