#include "SceneFixture.h"

#include "app/PanelLayout.h"
#include "world/FunctionBar.h"
#include "world/MapWindow.h"
#include "world/NearbyPanel.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTableWidget>
#include <QTreeWidget>
#include <cmath>
#include <functional>

namespace {

using qp::scenes::Scene;

// The roles of the controls a player works with or reads as a whole: each needs a name of its own.
bool needsName(QAccessible::Role role) {
    switch (role) {
    case QAccessible::PushButton:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
    case QAccessible::ComboBox:
    case QAccessible::EditableText:
    case QAccessible::List:
    case QAccessible::Table:
    case QAccessible::Tree:
    case QAccessible::Slider:
    case QAccessible::SpinBox:
    case QAccessible::ProgressBar:
    case QAccessible::Graphic: // a label that shows a picture
        return true;
    default:
        return false;
    }
}

bool hasChinese(const QString& text) {
    for (const QChar c : text) {
        if (c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF) {
            return true;
        }
    }
    return false;
}

// What a screen reader says for the control as its name: the name it was given, its label, or a
// button's caption; never its content (a drop-down's current item, an edit's text), which is
// what Qt falls back to on Linux.
QString spokenName(QAccessibleInterface* control) {
    const auto* widget = qobject_cast<QWidget*>(control->object());
    if (widget != nullptr && !widget->accessibleName().isEmpty()) {
        return widget->accessibleName();
    }
    for (const auto& [label, relation] : control->relations(QAccessible::Label)) {
        if (!label->text(QAccessible::Name).isEmpty()) {
            return label->text(QAccessible::Name);
        }
    }
    switch (control->role()) {
    case QAccessible::PushButton:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
        return control->text(QAccessible::Name);
    default:
        return {};
    }
}

// A part of a compound control (an item view's viewport and headers, a drop-down's list, a spin
// box's edit): the compound one is named.
bool isInnerPart(const QWidget* widget) {
    for (const QWidget* up = widget->parentWidget(); up != nullptr && !up->isWindow(); up = up->parentWidget()) {
        if (qobject_cast<const QAbstractItemView*>(up) || qobject_cast<const QComboBox*>(up) ||
            qobject_cast<const QAbstractSpinBox*>(up) ||
            (qobject_cast<const QAbstractScrollArea*>(up) && !qobject_cast<const QScrollArea*>(up))) {
            return true;
        }
    }
    return false;
}

// The controls of `window`, shown or not (panels open later over their windows).
QList<QWidget*> controlsOf(QWidget* window) {
    QList<QWidget*> controls;
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        if (!widget->isWindow() && widget->window() == window && !isInnerPart(widget) &&
            !qobject_cast<QMenu*>(widget)) {
            controls.append(widget);
        }
    }
    return controls;
}

QString describeControl(const QWidget* widget, QAccessible::Role role) {
    return QStringLiteral("%1 (%2, role %3)")
        .arg(widget->objectName().isEmpty() ? QStringLiteral("<unnamed object>") : widget->objectName(),
             QString::fromLatin1(widget->metaObject()->className()), QString::number(role));
}

// The controls of `window` that a screen reader could only call by their role; `checked` counts
// the controls that needed a name.
QStringList unnamedControls(QWidget* window, int& checked) {
    QStringList unnamed;
    for (QWidget* widget : controlsOf(window)) {
        QAccessibleInterface* control = QAccessible::queryAccessibleInterface(widget);
        if (control == nullptr || !needsName(control->role())) {
            continue;
        }
        // A button whose caption is set when it is shown (e.g. "升级" / "突破" / "修炼").
        const auto* button = qobject_cast<const QAbstractButton*>(widget);
        if (button != nullptr && button->text().isEmpty() && !widget->isVisibleTo(window) && button->icon().isNull()) {
            continue;
        }
        ++checked;
        if (!hasChinese(spokenName(control))) {
            unnamed << describeControl(widget, control->role()) + QStringLiteral(": \"") + spokenName(control) +
                           QLatin1Char('"');
        }
    }
    return unnamed;
}

// Shown texts that do not fit their box, and pictures not drawn for the screen's density.
QStringList clippedOrBlurred(QWidget* window) {
    QStringList faults;
    const qreal ratio = window->devicePixelRatioF();
    for (QWidget* widget : controlsOf(window)) {
        if (!widget->isVisible()) {
            continue;
        }
        if (const auto* label = qobject_cast<const QLabel*>(widget)) {
            if (!label->pixmap().isNull()) {
                if (std::abs(label->pixmap().devicePixelRatio() - ratio) > 0.01) {
                    faults << describeControl(widget, QAccessible::Graphic) +
                                  QStringLiteral(": picture for ratio %1 on a screen of %2")
                                      .arg(label->pixmap().devicePixelRatio())
                                      .arg(ratio);
                }
                continue;
            }
            if (label->wordWrap() || label->text().isEmpty() || Qt::mightBeRichText(label->text())) {
                continue;
            }
            for (const QString& line : label->text().split(QLatin1Char('\n'))) {
                if (label->fontMetrics().horizontalAdvance(line) > label->contentsRect().width()) {
                    faults << describeControl(widget, QAccessible::StaticText) + QStringLiteral(": \"") + line +
                                  QStringLiteral("\" is wider than its box");
                }
            }
        } else if (const auto* button = qobject_cast<const QPushButton*>(widget)) {
            // The theme's padding and border around the caption are part of the size it asks for.
            if (!button->text().isEmpty() && button->sizeHint().width() > button->width()) {
                faults << describeControl(widget, QAccessible::PushButton) + QStringLiteral(": \"") + button->text() +
                              QStringLiteral("\" is wider than its button");
            }
        }
    }
    return faults;
}

class WindowWalk : public SceneFixture {
protected:
    // Builds every scene and the live game screen (with and without the area grid) and checks
    // each window that is shown with `check`; returns the faults, each naming its scene and
    // window.
    QStringList walk(const std::function<QStringList(QWidget*)>& check) {
        QList<Scene> scenes = qp::scenes::allScenes(m_context);
        for (const bool areas : {false, true}) {
            scenes.append({areas ? QStringLiteral("game-screen-areas") : QStringLiteral("game-screen"),
                           [this, areas] { return qp::scenes::gameScreen(m_context, areas); }});
        }
        QStringList faults;
        for (const Scene& scene : scenes) {
            std::unique_ptr<QWidget> built = scene.build();
            built->show();
            settle();
            for (QWidget* window : QApplication::topLevelWidgets()) {
                if (!window->isVisible() || qobject_cast<QMenu*>(window)) {
                    continue;
                }
                const QString where = scene.name + QStringLiteral(" / ") +
                                      (window->windowTitle().isEmpty() ? window->objectName() : window->windowTitle());
                for (const QString& fault : check(window)) {
                    faults << where + QStringLiteral(": ") + fault;
                }
            }
            const QPointer<QWidget> alive(built.get());
            for (QWidget* window : QApplication::topLevelWidgets()) {
                if (window != built.get()) {
                    window->close();
                }
            }
            settle();
            if (alive.isNull()) { // a window that deleted itself
                static_cast<void>(built.release());
            }
            built.reset();
            settle();
        }
        return faults;
    }
};

// A screen reader says a name for every control a player works with, in every window a player
// meets: buttons, edits, drop-downs, lists and tables, check boxes, sliders, spin boxes, bars
// and pictures. A bare role ("button", "edit") is a fault, and so is a name that is only the
// control's content.
TEST_F(WindowWalk, EveryControlOfEveryWindowHasAChineseName) {
    int checked = 0;
    const QStringList faults = walk([&checked](QWidget* window) { return unnamedControls(window, checked); });
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
    EXPECT_GT(checked, 400); // the walk reached the windows' controls
}

// At the density the program runs at (the test runs again at 150 % and 200 %), no text is cut
// off and every picture is drawn for the screen's pixels.
TEST_F(WindowWalk, NoTextIsClippedAndPicturesMatchTheDensity) {
    const QStringList faults = walk(clippedOrBlurred);
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
}

using ViewRows = SceneFixture;

// Lists and tables hand their rows and cells to screen readers: the players nearby, the areas
// of the place, the entries of the function bar.
TEST_F(ViewRows, ListsAndTablesExposeTheirRows) {
    const std::unique_ptr<QWidget> screen = qp::scenes::gameScreen(m_context, true);
    settle();
    auto* nearby = qobject_cast<qp::NearbyPanel*>(m_context.windows.window(qp::NearbyPanel::NAME));
    auto* map = m_context.windows.window(qp::MapWindow::NAME);
    auto* functions = m_context.windows.window(qp::FunctionBar::NAME);
    ASSERT_TRUE(nearby != nullptr && map != nullptr && functions != nullptr);
    const struct {
        QAbstractItemView* view;
        int rows;
        int row;
        int column;
        QString text;
    } cases[] = {
        {nearby->list(), 4, 1, 1, QStringLiteral("玄机子")},
        {map->findChild<QTableWidget*>(QStringLiteral("areaGrid")), 4, 0, 1,
         QStringLiteral("【东市】商贩云集，灵草丹药应有尽有。")},
        {functions->findChild<QAbstractItemView*>(QStringLiteral("functionList")), 9, 2, 0, QStringLiteral("功法")},
    };
    for (const auto& c : cases) {
        ASSERT_NE(c.view, nullptr);
        SCOPED_TRACE(c.view->objectName().toStdString());
        QAccessibleInterface* view = QAccessible::queryAccessibleInterface(c.view);
        ASSERT_NE(view->tableInterface(), nullptr);
        EXPECT_EQ(view->tableInterface()->rowCount(), c.rows);
        QAccessibleInterface* cell = view->tableInterface()->cellAt(c.row, c.column);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->text(QAccessible::Name), c.text);
    }
}

} // namespace
