/*
 * Creates the main window's controls at their designed twip geometry and lays them out again when
 * the window changes size. CreateMainWidgets builds the labels and fields through two local
 * helpers, adds the template view, the grid, the link and the toolbar, then chains the tab order.
 * ArrangeMainWidgets reads every control's current geometry and the grid's column widths back into
 * a MainLayout, passes that through ArrangeMainLayout and applies the result, so rules that stop
 * early leave controls where they stood.
 */
#include "mainwin/MainWidgets.h"

#include "mainwin/FieldKeys.h"
#include "mainwin/LinkLabel.h"
#include "mainwin/MainLayout.h"
#include "mainwin/MainToolbar.h"
#include "mainwin/TemplateView.h"
#include "mainwin/WebSite.h"
#include "ui/TemplateGrid.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QToolBar>
#include <limits>
#include <vector>

namespace {

// Both are in twips and pass through ui::ToPixels before they reach Qt geometry.
constexpr double ToolbarHeight = 330;
// Used only for the toolbar's first width; ArrangeMainWidgets replaces it with the window's own
// width in pixels.
constexpr double DesignedClientWidth = 8925;

} // namespace

MainWidgets CreateMainWidgets(QWidget* window, const std::function<void(int index)>& runCommand)
{
    auto label = [window](const char* name, const QString& text, const ui::TwipsRect& r) {
        auto* l = new QLabel(text, window);
        l->setObjectName(QString::fromLatin1(name));
        ui::SetGeometryTwips(l, r);
        return l;
    };
    // The given text is both the field's starting contents and its accessible name, so "Number"
    // starts the number field and names it.
    auto field = [window](const char* name, const QString& text, const ui::TwipsRect& r) {
        auto* e = new QLineEdit(text, window);
        e->setObjectName(QString::fromLatin1(name));
        e->setAccessibleName(text);
        // The fields show the selected template: typing changes nothing, the field's own menu may.
        new FieldKeys(e);
        e->setMaxLength(std::numeric_limits<int>::max()); // every character of a long description is shown
        ui::SetGeometryTwips(e, r);
        return e;
    };

    MainWidgets w;
    const MainLayout designed = DesignedMainLayout();
    w.numberLabel = label("lblLabels(0)", QStringLiteral("&Number:"), {120, 540, 615, 255});
    w.number = field("txtFields(0)", QStringLiteral("Number"), {840, 540, 555, 285});
    w.descriptionLabel = label("lblLabels(1)", QStringLiteral("&Description:"), {1620, 555, 1815, 255});
    w.description = field("txtFields(1)", QStringLiteral("Description"), designed.description);
    // The buddy makes the label's & key (the N of "&Number:") move the focus to the field.
    w.numberLabel->setBuddy(w.number);
    w.descriptionLabel->setBuddy(w.description);

    w.text = new TemplateView(window);
    w.text->setObjectName(QStringLiteral("rtbTemplate"));
    w.text->setAccessibleName(QStringLiteral("Template"));
    new FieldKeys(w.text);
    ui::SetGeometryTwips(w.text, designed.templateText);

    w.grid = new ui::TemplateGrid(window);
    w.grid->setObjectName(QStringLiteral("grdDataGrid"));
    w.grid->setAccessibleName(QStringLiteral("Templates"));
    ui::SetGeometryTwips(w.grid, designed.grid);

    w.url = new LinkLabel(QString::fromLatin1(WebSiteHost), window);
    w.url->setObjectName(QStringLiteral("lblURL"));
    w.url->setAccessibleName(QString::fromLatin1(WebSiteHost));
    w.url->setAccessibleDescription(QStringLiteral("Opens the web site"));
    ui::SetGeometryTwips(w.url, designed.url);

    w.host = label("lblFreeImageHost", QStringLiteral("a free image host"), designed.host);
    QFont bold = w.host->font();
    bold.setBold(true);
    w.host->setFont(bold);

    w.toolbar = CreateMainToolbar(window, runCommand);
    // The toolbar stands at the top left, outside MainLayout, so it is placed here and again in
    // ArrangeMainWidgets.
    w.toolbar->setGeometry(0, 0, ui::ToPixels(DesignedClientWidth), ui::ToPixels(ToolbarHeight));

    // Tab order: the list first, so it has the focus when the window opens.
    std::vector<QWidget*> order{w.grid, w.number, w.description};
    // Buttons come in toolbar order; an action without a widget is left out of the chain.
    for (QAction* a : w.toolbar->actions())
        if (QWidget* button = w.toolbar->widgetForAction(a))
            order.push_back(button);
    order.push_back(w.text);
    order.push_back(w.url);
    // Each control is tied to the next, giving grid, number, description, the toolbar buttons,
    // template text, then link; the labels and the host text are not in the chain.
    for (size_t i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
    w.grid->setFocus();
    return w;
}

void ArrangeMainWidgets(const MainWidgets& widgets, double w, double h, int windowWidthPixels)
{
    // The toolbar follows the window's width in pixels directly, not through the twip layout.
    widgets.toolbar->setGeometry(0, 0, windowWidthPixels, ui::ToPixels(ToolbarHeight));
    // Starting from the controls' actual places, not the designed ones, is what lets an early
    // return in ArrangeMainLayout keep them as they are.
    MainLayout current;
    current.description = ui::GeometryTwips(widgets.description);
    current.templateText = ui::GeometryTwips(widgets.text);
    current.grid = ui::GeometryTwips(widgets.grid);
    current.column1 = widgets.grid->ColumnWidthTwips(1);
    current.column2 = widgets.grid->ColumnWidthTwips(2);
    current.url = ui::GeometryTwips(widgets.url);
    current.host = ui::GeometryTwips(widgets.host);
    const MainLayout l = ArrangeMainLayout(w, h, current);
    ui::SetGeometryTwips(widgets.description, l.description);
    ui::SetGeometryTwips(widgets.text, l.templateText);
    ui::SetGeometryTwips(widgets.grid, l.grid);
    // The column widths come back from twips to pixels, as setColumnWidth takes them.
    widgets.grid->setColumnWidth(1, ui::ToPixels(l.column1));
    widgets.grid->setColumnWidth(2, ui::ToPixels(l.column2));
    ui::SetGeometryTwips(widgets.url, l.url);
    ui::SetGeometryTwips(widgets.host, l.host);
}
