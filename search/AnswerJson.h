// One file's answer as data for a program: the JSON object veltrask-find
// --json prints a line each, and the JavaScript module's find() resolves
// to. Every field means one thing, and is null where it does not apply.
#pragma once

#include "FindList.h"

#include <string>

namespace veltrask {

// What one file's answer means for a run's exit code; a run gives the worst.
constexpr int kEveryFileHasAList = 0;
constexpr int kSomeFileWithoutAList = 1;
constexpr int kSomeFileNotRead = 2;
int ExitCodeFor(const ListAnswer& answer);

// The answer as one JSON object, with `name` as its file.
std::string AnswerJson(const std::string& name, const ListAnswer& answer);

// A file name as a JSON string. Names are bytes: UTF-8 stays as it is, and
// each byte that belongs to no UTF-8 sequence becomes \udc80 to \udcff (the
// byte plus 0xdc00), so that the name's bytes can be had back; a lone
// surrogate of a Windows name comes out as itself.
std::string JsonFileName(const std::string& name);

}  // namespace veltrask
