/*
 * Counts open boxes in one process-wide gate; destroying the last Hold emits released.
 */
#include "ui/ReplyGate.h"

#include <QDialog>

namespace qp::ui {

ReplyGate& ReplyGate::instance() {
    // Never deleted, so late holds still find it.
    static ReplyGate* gate = new ReplyGate(); // lives as long as the process
    return *gate;
}

bool ReplyGate::isHeld() {
    return instance().m_holds > 0;
}

ReplyGate::Hold::Hold() {
    ++instance().m_holds;
}

ReplyGate::Hold::~Hold() {
    ReplyGate& gate = instance();
    if (--gate.m_holds == 0) {
        emit gate.released();
    }
}

int runModal(QDialog& dialog) {
    // The hold ends after exec returns.
    ReplyGate::Hold hold;
    return dialog.exec();
}

} // namespace qp::ui
