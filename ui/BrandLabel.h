#pragma once

#include <QLabel>

namespace ui {

// The maker's brand word as the dialogs show it: large bold italic red on white.
// Decoration: screen readers pass over it.
class BrandLabel : public QLabel
{
    Q_OBJECT
public:
    static constexpr const char* Word = "Brevola";

    explicit BrandLabel(QWidget* parent = nullptr);
};

} // namespace ui
