#include "Guarded.h"

#include "MessageBox.h"

#include <QString>
#include <exception>

namespace ui {

bool Guarded(QWidget* parent, const std::function<void()>& work)
{
    try {
        work();
        return true;
    } catch (const std::exception& e) {
        MessageBox::Error(parent, QString::fromUtf8(e.what()));
    } catch (...) {
        MessageBox::Error(parent, QStringLiteral("An unexpected error occurred."));
    }
    return false;
}

} // namespace ui
