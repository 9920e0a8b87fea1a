#pragma once

#include <QtGlobal>
#include <functional>

// Told how far long work has got: done of total steps. May be empty.
using ProgressReport = std::function<void(qint64 done, qint64 total)>;
