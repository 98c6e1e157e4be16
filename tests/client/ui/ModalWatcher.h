#pragma once

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>

// Hands every modal window that opens while it lives to `handle`, which inspects and closes it.
// Polls from the event loop, so it also serves the nested loops of modal windows.
class ModalWatcher {
public:
    explicit ModalWatcher(std::function<void(QWidget*)> handle) : m_handle(std::move(handle)) {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal != nullptr && modal->isVisible()) {
                m_handle(modal);
            }
        });
        m_timer.start(5);
    }

private:
    std::function<void(QWidget*)> m_handle;
    QTimer m_timer;
};
