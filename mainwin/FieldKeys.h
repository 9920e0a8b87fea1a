#pragma once

#include <QObject>

// The main window's detail fields only show the selected template: every key
// that would change a field's text (a typed character, Backspace, Enter,
// Delete, the control characters of Ctrl+V or Ctrl+X, text from an input
// method) is dropped before the field sees it. Keys that change nothing pass:
// moving, selecting, Ctrl+C and Ctrl+A, Tab. Edits without a key (Paste or Cut
// from the field's own menu) change only what the field shows. Ctrl+Z is left
// to the window, whose Undo takes back its last write.
class FieldKeys : public QObject
{
    Q_OBJECT
public:
    explicit FieldKeys(QObject* field);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
