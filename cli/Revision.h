#pragma once

#include <QString>

class CTemplate;
struct StoredRow;

// A short token for a template as it was read: its row, number and both texts
// exactly as stored. Any change by anyone gives another token, so a script
// that read a template can ask for a change only while it is still the same.
QString Revision(const CTemplate& record);
QString Revision(const StoredRow& row);
