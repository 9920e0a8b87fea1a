/*
 * Runs a handler's work inside a try block and turns any exception into an error box over parent,
 * returning true only when the work finished.
 */
#include "ui/Guarded.h"

#include "store/Failure.h"
#include "ui/MessageBox.h"

#include <QString>
#include <exception>

namespace ui {

bool Guarded(QWidget* parent, const std::function<void()>& work)
{
    try {
        work();
        return true;
    } catch (const Failure& f) {
        MessageBox::Error(parent, f.Message());
    } catch (const std::exception& e) {
        MessageBox::Error(parent,
                          QStringLiteral("Internal error: %1\n\nThis is a fault in the program; please report it.")
                              .arg(QString::fromUtf8(e.what())));
    } catch (...) {
        MessageBox::Error(parent,
                          QStringLiteral("Internal error: an unknown exception.\n\nThis is a fault in the "
                                         "program; please report it."));
    }
    // All three catches end here; the exception is consumed and not rethrown.
    return false;
}

} // namespace ui
