#pragma once

#include <QString>

class QLabel;
class QWidget;

namespace qp::ui {

// What screen readers say for the client's controls and news. Every window names its controls
// through these, so that a reader never falls back to a bare role ("button", "edit").

// The name a screen reader says for `control` and, where the name alone does not tell what the
// control does or shows, a description.
void describe(QWidget* control, const QString& name, const QString& description = {});

// `caption` is the visible label of `control`: it becomes the label's buddy (readers relate the
// two) and its text, without a closing colon, the control's name. A label that shows a value
// keeps its text as its name (the value is what a reader must say); only the relation is set.
void labelFor(QLabel* caption, QWidget* control);

// A new caption label with `text` for `control` (labelFor), child of `parent`, for a layout.
QLabel* captionFor(const QString& text, QWidget* control, QWidget* parent);

// Tells screen readers `text` once, as news from `source` (the state of the line, a new chat
// line): `source`'s description becomes `text` and the change is raised as an alert (and as an
// announcement where Qt has one), so a reader speaks the new words and not the old ones again.
void announce(QWidget* source, const QString& text);

// A window that carries a message (a prompt, a question): its description is `text`, and each
// time it opens screen readers are alerted, as they are for a standard message box.
void readWhenOpened(QWidget* window, const QString& text);

} // namespace qp::ui
