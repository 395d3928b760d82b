/*
 * Carries the state and shared bodies behind the format readers: opening by path ends in the
 * reader's own LoadFromStream, and pixel reads go through the line table until Release clears it.
 */
#include "IIMG.h"

#include "ConsoleText.h"
#include "FileAccess.h"

#include <string>

IIMG::IIMG()
    : m_width(0), m_height(0), m_lines(nullptr), m_file(nullptr), m_colours(), m_hasColours(false),
      m_failure(Failure::None)
{
}

IIMG::~IIMG() = default;

// The readers share these definitions: each one's override calls them.

bool IIMG::LoadFromFile(const char* path)
{
    FILE* file = OpenForBinaryReading(path);
    return file != nullptr && LoadFromStream(file);
}

void IIMG::Release()
{
    if (m_file != nullptr) {
        std::fclose(m_file);
        m_file = nullptr;
    }
    // Each entry must be null or its own new[] block, so lines sharing one block cannot be freed
    // here.
    FreeLines(m_lines, m_height);
    m_lines = nullptr;
}

unsigned char IIMG::GetPixel(unsigned x, unsigned y)
{
    const unsigned char* line = GetLine(y);
    // A y out of range also gives 0, through GetLine's null.
    return (line != nullptr && x < m_width) ? line[x] : 0;
}

unsigned char* IIMG::GetLine(unsigned y)
{
    return (m_lines != nullptr && y < m_height) ? m_lines[y] : nullptr;
}

void IIMG::FreeLines(unsigned char** lines, uint32_t count)
{
    if (lines == nullptr)
        return;
    for (uint32_t y = 0; y < count; ++y)
        delete[] lines[y];
    delete[] lines;
}

void IIMG::Say(const char* line) const { WriteConsoleText(std::string(line) + "\n"); }

// Returns false so that a load can end with it; a null line records the failure silently.
bool IIMG::Fail(Failure failure, const char* line)
{
    m_failure = failure;
    if (line != nullptr)
        Say(line);
    return false;
}
