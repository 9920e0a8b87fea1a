#include "ui/AccessibleRoles.h"

#include <QAccessibleWidget>
#include <QVariant>
#include <QWidget>
#include <utility>

namespace ui {

namespace {

constexpr const char* TraitsProperty = "_tessary_accessible_traits";

// What we tell about one widget; a hidden child of it, so it lives and dies with it.
class AccessibleTraits : public QObject
{
public:
    AccessibleTraits(QWidget* widget, QAccessible::Role initialRole)
        : QObject(widget)
        , role(initialRole)
    {
    }

    QAccessible::Role role;
    std::function<void()> press;
    bool decorative = false;
};

AccessibleTraits* TraitsOf(const QWidget* widget)
{
    return static_cast<AccessibleTraits*>(widget->property(TraitsProperty).value<QObject*>());
}

class TraitsInterface : public QAccessibleWidget
{
public:
    explicit TraitsInterface(QWidget* widget)
        : QAccessibleWidget(widget, TraitsOf(widget)->role)
    {
    }

    QAccessible::Role role() const override
    {
        const AccessibleTraits* traits = TraitsOf(widget());
        return traits ? traits->role : QAccessibleWidget::role();
    }

    QString text(QAccessible::Text t) const override
    {
        if (IsDecorative(widget()) && (t == QAccessible::Name || t == QAccessible::Description))
            return {};
        QString s = QAccessibleWidget::text(t);
        // A label or button that is not given a name is called by its caption.
        if (t == QAccessible::Name && s.isEmpty())
            s = widget()->property("text").toString();
        return s;
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        if (role() == QAccessible::Link)
            s.linked = true;
        return s;
    }

    int childCount() const override { return Shown().size(); }

    QAccessibleInterface* child(int index) const override
    {
        const QList<QAccessibleInterface*> shown = Shown();
        return index >= 0 && index < shown.size() ? shown.at(index) : nullptr;
    }

    int indexOfChild(const QAccessibleInterface* child) const override
    {
        return Shown().indexOf(const_cast<QAccessibleInterface*>(child));
    }

    QStringList actionNames() const override
    {
        QStringList names = QAccessibleWidget::actionNames();
        const AccessibleTraits* traits = TraitsOf(widget());
        if (traits && traits->press && widget()->isEnabled())
            names.prepend(pressAction()); // the first action is the one a screen reader runs
        return names;
    }

    void doAction(const QString& actionName) override
    {
        const AccessibleTraits* traits = TraitsOf(widget());
        if (actionName == pressAction() && traits && traits->press) {
            if (widget()->isEnabled())
                traits->press();
            return;
        }
        QAccessibleWidget::doAction(actionName);
    }

private:
    // The children less the decoration.
    QList<QAccessibleInterface*> Shown() const
    {
        QList<QAccessibleInterface*> shown;
        for (int i = 0, n = QAccessibleWidget::childCount(); i < n; ++i) {
            QAccessibleInterface* c = QAccessibleWidget::child(i);
            QObject* object = c ? c->object() : nullptr;
            if (c && !(object && object->isWidgetType() && IsDecorative(static_cast<QWidget*>(object))))
                shown.append(c);
        }
        return shown;
    }
};

QAccessibleInterface* Factory(const QString& /*className*/, QObject* object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    return TraitsOf(widget) ? new TraitsInterface(widget) : nullptr;
}

// The traits of a widget, made on first use. A widget keeps the role it had
// until it is given another.
AccessibleTraits* Traits(QWidget* widget)
{
    static const bool installed = [] {
        QAccessible::installFactory(&Factory);
        return true;
    }();
    Q_UNUSED(installed);

    if (AccessibleTraits* traits = TraitsOf(widget))
        return traits;
    QAccessibleInterface* before = QAccessible::queryAccessibleInterface(widget);
    auto* traits = new AccessibleTraits(widget, before ? before->role() : QAccessible::Client);
    widget->setProperty(TraitsProperty, QVariant::fromValue<QObject*>(traits));
    // Widgets announce themselves while they are built, which makes Qt create
    // and keep an interface before we had a say; the next query gets ours.
    if (before)
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(before));
    return traits;
}

} // namespace

void SetAccessibleRole(QWidget* widget, QAccessible::Role role) { Traits(widget)->role = role; }

void SetAccessiblePress(QWidget* widget, std::function<void()> press) { Traits(widget)->press = std::move(press); }

void SetDecorative(QWidget* widget)
{
    Traits(widget)->decorative = true;
    // Only a window of ours leaves decoration out of its children.
    if (QWidget* window = widget->parentWidget(); window && window->isWindow())
        Traits(window);
}

bool IsDecorative(const QWidget* widget)
{
    const AccessibleTraits* traits = TraitsOf(widget);
    return traits && traits->decorative;
}

} // namespace ui
