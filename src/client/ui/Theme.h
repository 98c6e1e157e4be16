#pragma once

class QApplication;

namespace qp::ui {

// The client's look, in the spirit of its ink-wash background: warm rice-paper windows, ink-black
// text, muted jade buttons and focus rings, softly rounded account forms and a CJK font. Sets the
// application's palette, font and style sheet; calling it again changes nothing. Colours that the
// program sets at run time (announcement colours, coloured chat, prompts) still win: the style
// sheet leaves text views' colours to their palettes.
void applyTheme(QApplication& application);

} // namespace qp::ui
