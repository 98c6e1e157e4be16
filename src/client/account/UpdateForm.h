#pragma once

#include <QFrame>
#include <QList>

class QLabel;
class QLineEdit;

namespace qp {

class ClientContext;

// The update notice, a child of the main window without caption: this client's version and the
// latest one, and the website, download and notes links, each with "点击复制" and "点击访问".
// "立即更新" opens the download link; "取消更新" ends the program.
class UpdateForm : public QFrame {
    Q_OBJECT
public:
    static inline const QString NAME = QStringLiteral("UpdateForm");

    // Takes the version information out of the session (it is used once). Without exactly four
    // pieces the program ends. Centred in the main window; registers itself under NAME.
    UpdateForm(ClientContext& context, QWidget* mainWindow);
    ~UpdateForm() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void copy(const QLineEdit* edit);
    void open(const QString& link);

    ClientContext& m_context;
    QLabel* m_current;
    QLabel* m_latest;
    QList<QLineEdit*> m_links; // website, download, notes
};

} // namespace qp
