// One file's answer as veltrask-find prints it for a person: one line. The
// JSON a program reads is the library's (search/AnswerJson.h).
#pragma once

#include "search/AnswerJson.h"

#include <string>

// "shot.png: 7 GRFIDs, found on line 248 from pixel 413, drawn 2 x 2: 4D470101 ...".
// The name's control characters are shown as '?', as the console tool echoes paths.
std::string AnswerLine(const std::string& name, const veltrask::ListAnswer& answer);

// Exit codes beside each answer's (search/AnswerJson.h).
constexpr int kUsageError = 64;
