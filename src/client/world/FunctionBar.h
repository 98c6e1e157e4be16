#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

class QFrame;
class QListWidget;

namespace qp {

class ClientContext;

// "功能栏", the launcher of the feature windows: one list of entries; a left click opens the
// window of the selected entry, owned by the map window.
class FunctionBar : public QWidget {
    Q_OBJECT
public:
    static inline const QString NAME = QStringLiteral("功能栏");
    // The entries in the order shown.
    static const QStringList ITEMS;

    // Translucent, registered under NAME.
    FunctionBar(ClientContext& context, QWidget* mainWindow);
    ~FunctionBar() override;

    // Opens the window of the entry with exactly this text; entries without a window yet do
    // nothing.
    void open(const QString& item);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void openSelected();

    ClientContext& m_context;
    QFrame* m_frame;
    QListWidget* m_list;
};

} // namespace qp
