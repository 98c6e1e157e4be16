/*
 * Edits a story with a live length counter. Each text change recounts through
 * FoundationRequest::storyLength and caches the result in m_length. confirm reads that cached
 * value and hides the panel only while the story is within STORY_LIMIT.
 */
#include "buildings/StoryPanel.h"

#include "buildings/FoundationRequest.h"
#include "ui/Accessible.h"
#include "ui/BalloonTip.h"
#include "ui/Named.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace qp {
namespace {

// The suffix is built once from STORY_LIMIT, giving "/1000".
const QString LIMIT_SUFFIX = QStringLiteral("/") + QString::number(FoundationRequest::STORY_LIMIT);

} // namespace

StoryPanel::StoryPanel(QWidget* parent)
    : QFrame(parent), m_story(ui::named<QPlainTextEdit>("storyEdit", this)),
      m_counter(ui::named<QLabel>("storyCounter", QStringLiteral("0") + LIMIT_SUFFIX, this)),
      m_overLimit(ui::named<QLabel>("storyOverLimit", this)),
      m_confirm(ui::named<QPushButton>("storyConfirmButton", QStringLiteral("确定"), this)) {
    setObjectName(QStringLiteral("storyPanel"));
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);

    m_overLimit->setStyleSheet(QStringLiteral("color: #b3261e;"));
    m_overLimit->hide();
    ui::describe(m_story, QStringLiteral("背景故事"));
    // The count runs on every change, so m_length is current whenever confirm reads it.
    connect(m_story, &QPlainTextEdit::textChanged, this, &StoryPanel::count);
    connect(m_confirm, &QPushButton::clicked, this, &StoryPanel::confirm);

    auto* footer = new QHBoxLayout;
    footer->addWidget(ui::captionFor(QStringLiteral("字数："), m_counter, this));
    footer->addWidget(m_counter);
    footer->addWidget(m_overLimit);
    footer->addStretch(1);
    footer->addWidget(m_confirm);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_story, 1);
    layout->addLayout(footer);
    hide();
}

void StoryPanel::count() {
    m_length = FoundationRequest::storyLength(m_story->toPlainText());
    m_counter->setText(QString::number(m_length) + LIMIT_SUFFIX);
    // The warning is hidden first and shown again only while over the limit, so deleting text back
    // under the limit clears it.
    m_overLimit->hide();
    if (m_length > FoundationRequest::STORY_LIMIT) {
        m_overLimit->setText(QStringLiteral("字数超限！"));
        m_overLimit->show();
    }
}

bool StoryPanel::confirm() {
    // Inclusive: 2000 ASCII characters count 1000 and hide the panel, while 2002 characters count
    // 1001 and keep it open.
    if (m_length <= FoundationRequest::STORY_LIMIT) {
        hide();
        return true;
    }
    ui::showBalloonTip(m_confirm, QStringLiteral("字数超过限制！"));
    // The panel stays open, and false tells the caller it was not hidden.
    return false;
}

} // namespace qp
