#pragma once

namespace qp {

class ImageLinkPanel;
class StoryPanel;

// Escape in a building form answers its open panel as the panel's own button would: the story
// panel's "确定" (kept open while the story is too long), the link panel's "取消". Returns false
// when neither is open (the form closes).
bool answerOpenPanel(ImageLinkPanel& links, StoryPanel& story);

} // namespace qp
