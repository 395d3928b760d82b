// Where the console program's text goes: its lines to standard output and
// libpng's own to standard error, as a console shows them; or, while a
// ConsoleTextCollector lives, into one text in the order written, for a
// caller that shows the text itself (the page's folded console box).
#pragma once

#include <string>

// Writes `text` to standard output, or to the collector.
void WriteConsoleText(const char* text);
void WriteConsoleText(const std::string& text);
// Writes `text` to standard error, or to the collector.
void WriteConsoleError(const char* text);

// Collects every console write made while it lives. Collectors nest: the
// innermost collects.
class ConsoleTextCollector {
public:
    ConsoleTextCollector();
    ~ConsoleTextCollector();
    ConsoleTextCollector(const ConsoleTextCollector&) = delete;
    ConsoleTextCollector& operator=(const ConsoleTextCollector&) = delete;

    const std::string& Text() const { return m_text; }

private:
    friend void WriteConsoleText(const char* text);
    friend void WriteConsoleError(const char* text);
    void Append(const char* text) noexcept;

    std::string m_text;
    ConsoleTextCollector* m_outer;
};
