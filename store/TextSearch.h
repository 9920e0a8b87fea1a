#pragma once

#include "store/ProgressReport.h"
#include "store/Storage.h"

#include <QString>
#include <functional>

class Library;

// The search in the templates' texts: the templates whose text holds term, with
// the description search's meaning (% and _ as wildcards, case ignored by
// Unicode simple case folding, a text that is no UTF-8 matched as the window
// shows it), in number order, as one state of the library. found gets each
// whole; progress, when given, learns how many rows are read of how many, and
// may end the search by throwing.
void FindInTexts(Library& library, const QString& term, const std::function<void(const StoredRow&)>& found,
                 const ProgressReport& progress = {});
