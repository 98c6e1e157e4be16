#pragma once

class QString;
class QWidget;

namespace qp {

// The faint name in the middle of a game panel whose contents have not been built yet.
void addEmptyPanelCaption(QWidget& panel, const QString& name);

} // namespace qp
