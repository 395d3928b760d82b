// One file's answer as veltrask-find prints it: a line a person reads, or
// a JSON object a program reads (one a line: JSON Lines).
#pragma once

#include "search/FindList.h"

#include <string>

// "shot.png: 7 GRFIDs, found on line 248 from pixel 413, drawn 2 x 2: 4D470101 ...".
// The name's control characters are shown as '?', as the console tool echoes paths.
std::string AnswerLine(const std::string& name, const veltrask::ListAnswer& answer);

// The answer as one JSON object, its fields named as the page names them.
std::string AnswerJson(const std::string& name, const veltrask::ListAnswer& answer);

// A file name as a JSON string. Names are bytes: UTF-8 stays as it is, and
// each byte that belongs to no UTF-8 sequence becomes \udc80 to \udcff (the
// byte plus 0xdc00), so that the name's bytes can be had back; a lone
// surrogate of a Windows name comes out as itself.
std::string JsonFileName(const std::string& name);

// Exit codes: the answer's for one file, and a run's for many (the worst).
constexpr int kEveryFileHasAList = 0;
constexpr int kSomeFileWithoutAList = 1;
constexpr int kSomeFileNotRead = 2;
constexpr int kUsageError = 64;
int ExitCodeFor(const veltrask::ListAnswer& answer);
