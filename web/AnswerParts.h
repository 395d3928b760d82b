// What the search's module and the page's share (AnswerParts.cpp).
#pragma once

#include "search/FindList.h"

// Tells the JavaScript side each step of the search: 'search' as the search
// of the whole picture begins, 'rows' now and then as it goes on.
void ReportProgressToJavaScript(veltrask::Progress progress);
