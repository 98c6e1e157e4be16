/*
 * Escape answers the story panel first and the link panel second, so when both are open only the
 * story panel is answered.
 */
#include "buildings/PanelEscape.h"

#include "buildings/ImageLinkPanel.h"
#include "buildings/StoryPanel.h"

#include <QPushButton>

namespace qp {

bool answerOpenPanel(ImageLinkPanel& links, StoryPanel& story) {
    if (story.isVisible()) {
        story.confirm();
        return true;
    }
    if (links.isVisible()) {
        links.cancelButton()->click();
        return true;
    }
    return false;
}

} // namespace qp
