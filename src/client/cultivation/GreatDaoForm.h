#pragma once

#include "text/ByteSet.h"

#include <QPixmap>
#include <QString>
#include <QWidget>

class QLabel;
class QTableWidget;

namespace qp {

class ClientContext;

// "大道": the grid of the player's great daos ("43") and their count, with the creation, the
// dissipation after the consent question ("55"), the detail view ("13") and the improvement.
class GreatDaoForm : public QWidget {
    Q_OBJECT
public:
    static inline const QString NAME = QStringLiteral("大道");

    enum Column { Picture = 0, Name = 1, Level = 2, Id = 3 };

    // Non-modal, owned by `owner` (the map), centred over the main window; registered under
    // NAME; loads the list.
    GreatDaoForm(ClientContext& context, QWidget* owner);
    ~GreatDaoForm() override;

    // Asks for the list ("43").
    void reloadList();

    // The grid's current row, or -1; a row's picture, name and identifier.
    int selectedRow() const;
    QPixmap rowPicture(int row) const;
    QString rowText(int row, Column column) const;

    // The question of the consent dialog before `name` is dissipated.
    static QString dissipationQuestion(const QString& name);

    // Replies "43" and "55".
    void onListReply(const ByteSet& data);
    void onDissipateReply(const ByteSet& data);

    // The buttons, as the player presses them.
    void createPressed();
    void dissipatePressed();
    void viewPressed();
    void cultivatePressed();

private:
    ClientContext& m_context;
    QTableWidget* m_grid;
    QLabel* m_count;
    int m_listGeneration = 0; // bumped by every list, so late pictures of an older one are dropped
};

} // namespace qp
