#include "ConsoleText.h"

#include <cstdio>
#include <new>

namespace {

ConsoleTextCollector* collector = nullptr;

}  // namespace

ConsoleTextCollector::ConsoleTextCollector() : m_outer(collector) { collector = this; }

ConsoleTextCollector::~ConsoleTextCollector() { collector = m_outer; }

// Called from libpng's error handler too, so it never throws: text that
// finds no memory is dropped, as a full device drops it.
void ConsoleTextCollector::Append(const char* text) noexcept
{
    try {
        m_text += text;
    } catch (const std::bad_alloc&) {
    }
}

void WriteConsoleText(const char* text)
{
    if (collector != nullptr)
        collector->Append(text);
    else
        std::fputs(text, stdout);
}

void WriteConsoleText(const std::string& text) { WriteConsoleText(text.c_str()); }

void WriteConsoleError(const char* text)
{
    if (collector != nullptr)
        collector->Append(text);
    else
        std::fputs(text, stderr);
}
