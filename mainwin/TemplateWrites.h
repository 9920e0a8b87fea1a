#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class CTemplate;
class CTemplates;
class TemplateList;
class WriteSettling;
class QWidget;
namespace ui {
class TemplateGrid;
}

// The toolbar's writes: Add and Change through the editor, and Delete. Each
// asks, lets the core write with its compare-and-write, and shows what came
// of it: the post-write wait and the list rebuilt after an own write, the
// library as it is now after another program's.
class TemplateWrites : public QObject
{
    Q_OBJECT
public:
    // What the writes ask of the main window.
    struct Window {
        QWidget* widget; // the parent of the editor and the boxes
        std::shared_ptr<CTemplates>& templates; // none after a read that failed
        TemplateList& list;
        ui::TemplateGrid* grid;
        WriteSettling* settling;
        const bool& closing; // the window was closed during the post-write wait
        // A new collection on the library, and the list filled from it.
        std::function<void()> reload;
        // Tells of what another program did meanwhile.
        std::function<void(const QString& what)> tell;
    };

    explicit TemplateWrites(Window window);

    void Add();
    void Change();
    void Delete();

private:
    // What an add or change ended with.
    struct Written {
        bool saved = false;
        QString number; // the number text as typed
        bool addedInstead = false; // the changed template was gone, and the text was added as a new one
    };
    // Runs the editor until its texts are written or the user gives up.
    Written EditAndWrite(std::shared_ptr<const CTemplate> shown);
    // After an add or change: the wait, then the list rebuilt. False when the
    // window was closed meanwhile.
    bool SettleAndReload();

    Window mWindow;
};
