/*
 * Builds the widgets that both creation windows share and wires up the link panel and the
 * meditation overlay. Each widget is created through ui::named, with the window, link panel or
 * overlay as its parent. The constructor applies the length limits, then builds the link panel and
 * the overlay hidden; the window lays out the remaining parts. fillInsights leaves no insight
 * chosen, so hasInsight stays false until the user picks one, and insightId reads the chosen
 * item's data. showOverlay covers the whole window, and the window's Escape handling calls escape
 * to close the overlay or the link panel before the window itself.
 */
#include "cultivation/CreationParts.h"

#include "cultivation/GbkLimit.h"
#include "cultivation/Meditation.h"
#include "text/Number.h"
#include "ui/Accessible.h"
#include "ui/Keys.h"
#include "ui/Named.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

namespace qp {

// Members are initialised in the header's declaration order. linkPanel and overlay are therefore
// created before link and bar, which use them as parents; reordering the members in the header
// would hand those children unset parents.
CreationParts::CreationParts(QWidget* window, const Limits& limits, const QString& linkCaption,
                             const QString& meditationText, bool overlayCancel)
    : picture(ui::named<QLabel>("picture", window)), name(ui::named<QLineEdit>("nameEdit", window)),
      changeLink(ui::named<QPushButton>("changeLinkButton", window)), linkPanel(ui::named<QFrame>("linkPanel", window)),
      link(ui::named<QLineEdit>("linkEdit", linkPanel)), description(ui::named<QTextEdit>("descriptionEdit", window)),
      insights(ui::named<QComboBox>("insightChoice", window)), overlay(ui::named<QFrame>("meditationOverlay", window)),
      bar(ui::named<QProgressBar>("meditationBar", overlay)), meditation(new Meditation(bar, window)) {
    picture->setFrameShape(QFrame::Box);
    // The defaults from Limits are a name of 10, a description of 500 and a link of 1000.
    GbkLimit::apply(name, limits.name);
    GbkLimit::apply(description, limits.description);
    GbkLimit::apply(link, limits.link);
    // Pasted rich text is taken in as plain text only.
    description->setAcceptRichText(false);
    description->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    insights->setMinimumWidth(160);

    // The link panel: "确定" keeps the typed link (it is read when the request is built),
    // "取消" hides the panel and keeps the text as well.
    linkPanel->setFrameShape(QFrame::StyledPanel);
    linkPanel->setAutoFillBackground(true);
    auto* linkOk = ui::named<QPushButton>("linkOkButton", QStringLiteral("确定"), linkPanel);
    auto* linkCancel = ui::named<QPushButton>("linkCancelButton", QStringLiteral("取消"), linkPanel);
    auto* linkLayout = new QHBoxLayout(linkPanel);
    linkLayout->addWidget(ui::captionFor(linkCaption, link, linkPanel));
    linkLayout->addWidget(link, 1);
    linkLayout->addWidget(linkOk);
    linkLayout->addWidget(linkCancel);
    linkPanel->hide();
    // Opening the panel puts the cursor in the link box, ready for typing.
    QObject::connect(changeLink, &QPushButton::clicked, linkPanel, [this] {
        linkPanel->show();
        link->setFocus();
    });
    QObject::connect(linkCancel, &QPushButton::clicked, linkPanel, &QWidget::hide);
    // Only moves focus back to the button that opened the panel; the panel stays shown and the
    // text stays in the box.
    QObject::connect(linkOk, &QPushButton::clicked, changeLink, [this] { changeLink->setFocus(); });
    ui::enterClicks({link}, *linkOk);
    ui::describe(picture, QStringLiteral("图标"));
    ui::describe(bar, QStringLiteral("领悟进度"));

    overlay->setFrameShape(QFrame::StyledPanel);
    overlay->setAutoFillBackground(true);
    auto* overlayLayout = new QVBoxLayout(overlay);
    overlayLayout->addStretch(1);
    auto* caption = new QLabel(meditationText, overlay);
    caption->setAlignment(Qt::AlignCenter);
    overlayLayout->addWidget(caption);
    overlayLayout->addWidget(bar);
    // The overlay gets a "取消" button only when overlayCancel is set; otherwise overlayCancelButton
    // stays nullptr.
    if (overlayCancel) {
        auto* cancel = ui::named<QPushButton>("overlayCancelButton", QStringLiteral("取消"), overlay);
        overlayLayout->addWidget(cancel, 0, Qt::AlignCenter);
        // Hides the overlay only; nothing here stops the Meditation object.
        QObject::connect(cancel, &QPushButton::clicked, overlay, &QWidget::hide);
        overlayCancelButton = cancel;
    }
    overlayLayout->addStretch(1);
    overlay->hide();
}

bool CreationParts::escape() const {
    if (overlay->isVisible()) {
        // The click triggers the hide connection above, so Escape and the button behave the same.
        if (overlayCancelButton != nullptr) {
            overlayCancelButton->click();
        }
        return true; // a meditation without "取消" runs to its end
    }
    if (linkPanel->isVisible()) {
        linkPanel->hide();
        // Returns focus to "changeLink", matching the panel's "确定" button.
        changeLink->setFocus();
        return true;
    }
    return false;
}

void CreationParts::fillInsights(const std::vector<cultivation::Insight>& list) const {
    insights->clear();
    for (const cultivation::Insight& insight : list) {
        insights->addItem(insight.name, insight.id);
    }
    // Index -1 clears the selection, so a refill always starts with no insight chosen.
    insights->setCurrentIndex(-1);
}

bool CreationParts::hasInsight() const {
    return insights->currentIndex() >= 0;
}

ByteSet CreationParts::insightId() const {
    // For example, item data 7 gives "7". With nothing chosen, currentData() is an invalid
    // QVariant, so toInt() gives 0 and the result is "0"; check hasInsight first.
    return decimal(insights->currentData().toInt());
}

void CreationParts::showOverlay(QWidget* window) const {
    // Uses the window's size at the moment of the call. A later resize of the window does not move
    // or resize the overlay.
    overlay->setGeometry(0, 0, window->width(), window->height());
    // Raised above the window's other children so that it covers them.
    overlay->raise();
    overlay->show();
}

} // namespace qp
