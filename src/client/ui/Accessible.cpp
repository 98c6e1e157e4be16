/*
 * Sets accessible names and descriptions and raises `QAccessible` events so that screen readers
 * say a control's caption, speak news as it comes and are alerted when a message window opens.
 * Names come from caption text, news goes through the source widget's description, and each
 * message window gets a single event filter that raises the alert on every show.
 */
#include "ui/Accessible.h"

#include <QAccessible>
#include <QEvent>
#include <QLabel>
#include <QObject>
#include <QWidget>

namespace qp::ui {
namespace {

// The text of a caption as a name: "帐号：" is read as "帐号".
QString accessibleCaptionName(const QString& caption) {
    QString name = caption.trimmed();
    name.remove(QLatin1Char('&'));
    // The loop strips every closing colon, full-width or ASCII, so "密码：:" becomes "密码"; it stops
    // at the first other character, a space included.
    while (name.endsWith(QChar(0xFF1A)) || name.endsWith(QLatin1Char(':'))) {
        name.chop(1);
    }
    return name.trimmed();
}

void raiseAccessibleEvent(QWidget* source, QAccessible::Event type) {
    QAccessibleEvent event(source, type);
    QAccessible::updateAccessibility(&event);
}

// Raises the alert of a message window each time it is shown.
class OpenAlertFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            raiseAccessibleEvent(static_cast<QWidget*>(watched), QAccessible::Alert);
        }
        // Returning false leaves the show event to go on as usual; the filter only adds the alert.
        return false;
    }
};

} // namespace

void describe(QWidget* control, const QString& name, const QString& description) {
    control->setAccessibleName(name);
    if (!description.isEmpty()) {
        control->setAccessibleDescription(description);
    }
}

void labelFor(QLabel* caption, QWidget* control) {
    caption->setBuddy(control);
    // A label control keeps its own text as its name, so only the buddy relation is set for it.
    if (qobject_cast<QLabel*>(control) == nullptr) {
        control->setAccessibleName(accessibleCaptionName(caption->text()));
    }
}

QLabel* captionFor(const QString& text, QWidget* control, QWidget* parent) {
    auto* caption = new QLabel(text, parent);
    labelFor(caption, control);
    return caption;
}

void announce(QWidget* source, const QString& text) {
    if (source->accessibleDescription() == text) {
        raiseAccessibleEvent(source, QAccessible::DescriptionChanged); // the same words again
    } else {
        source->setAccessibleDescription(text); // raises the change itself
    }
    // The alert is raised in both branches, so repeated identical news is still spoken.
    raiseAccessibleEvent(source, QAccessible::Alert);
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    QAccessibleAnnouncementEvent announcement(source, text);
    QAccessible::updateAccessibility(&announcement);
#endif
}

void readWhenOpened(QWidget* window, const QString& text) {
    window->setAccessibleDescription(text);
    const QString filterName = QStringLiteral("openAlertFilter");
    // The named child keeps repeated calls to one filter; a second filter would raise the alert
    // twice on each show.
    if (window->findChild<QObject*>(filterName, Qt::FindDirectChildrenOnly) == nullptr) {
        auto* filter = new OpenAlertFilter(window);
        filter->setObjectName(filterName);
        window->installEventFilter(filter);
    }
}

} // namespace qp::ui
