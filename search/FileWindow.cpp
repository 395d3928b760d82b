/*
 * Checks each request against the size taken at construction, then refills the buffer from the
 * requested position if it lacks any requested byte.
 */
#include "FileWindow.h"

#include <algorithm>

namespace veltrask {

FileWindow::FileWindow(ByteSource& file) : m_file(file), m_size(file.SizeFromStart()) {}

const unsigned char* FileWindow::At(uint64_t position, size_t count)
{
    // The first two tests keep the subtraction from wrapping, however large the position.
    if (m_size < 0 || position > static_cast<uint64_t>(m_size) || count > static_cast<uint64_t>(m_size) - position)
        return nullptr;
    if (position < m_start || position + count > m_start + m_filled) {
        int readError = 0;
        m_start = position;
        m_filled = m_file.Seek(static_cast<int64_t>(position), SEEK_SET)
                       ? m_file.ReadUpTo(m_bytes, std::min<uint64_t>(kBytes, m_size - position), readError)
                       : 0;
        // Also refuses a count above kBytes, which no refill can hold.
        if (count > m_filled)
            return nullptr;
    }
    return m_bytes + (position - m_start);
}

}  // namespace veltrask
