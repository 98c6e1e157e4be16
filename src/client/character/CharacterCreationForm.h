#pragma once

#include "text/ByteSet.h"

#include <QWidget>
#include <array>

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QTextEdit;

namespace qp {

class ClientContext;

// "创建人物": name, sex, race, seven attributes to spread a pool of talent points over, and an
// avatar link. Asks for the pool (request "05") when it opens and creates the character with
// "开始游戏" (request "06"); the server's "06" result closes it and enters the game.
class CharacterCreationForm : public QWidget {
    Q_OBJECT
public:
    static inline const QString NAME = QStringLiteral("创建人物");
    // The attributes in the order the form shows and the request carries them.
    static const std::array<QString, 7> ATTRIBUTES;
    static const std::array<QString, 4> RACES;

    // Centred over the main window, translucent; sends "05" from a worker and starts the default
    // male avatar's download. Registers itself under NAME.
    CharacterCreationForm(ClientContext& context, QWidget* mainWindow);
    ~CharacterCreationForm() override;

    // Reply "05": the pool, shown as sent. Reply "06": the result of the creation.
    void onPoolReply(const ByteSet& data);
    void onCreateReply(const ByteSet& data);

    // "开始游戏": the checks in order, then "06".
    void startGame();
    // The link "06" carries.
    QString chosenAvatarLink() const { return m_avatarLink; }

protected:
    void moveEvent(QMoveEvent* event) override;

private:
    void buildHelpPanel();
    void buildAvatarPanel();
    void addPoint(int attribute);
    void removePoint(int attribute);
    void showHelp(const QString& text);
    void showRaceHelp();
    void showBonuses();
    void sexChanged();
    void confirmAvatarLink();
    void loadAvatar(const QString& link);
    void keepInsideMainWindow();
    void tell(const QString& text, const QString& title, bool warning);

    int pool() const;
    void setPool(int value);

    ClientContext& m_context;
    QWidget* m_mainWindow;
    QLineEdit* m_name;
    QComboBox* m_sex;
    QComboBox* m_race;
    QLabel* m_pool;
    std::array<QLabel*, 7> m_points{};
    std::array<QLabel*, 7> m_bonuses{};
    QLabel* m_avatar;
    QPushButton* m_start;
    QFrame* m_helpPanel;
    QTextEdit* m_helpText;
    QFrame* m_avatarPanel;
    QLineEdit* m_avatarEdit;
    QString m_avatarLink;
    int m_avatarRequest = 0; // only the latest download is shown
    bool m_keepingInside = false;
};

} // namespace qp
