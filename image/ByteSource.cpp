/*
 * With a FILE* held, calls end in the file helpers or ferror; otherwise they work on the caller's
 * buffer, where m_position alone carries state between calls.
 */
#include "ByteSource.h"

#include "FileAccess.h"

#include <algorithm>
#include <cstring>

namespace veltrask {

size_t ByteSource::ReadUpTo(void* bytes, size_t size, int& readError)
{
    if (m_file != nullptr)
        return ::ReadUpTo(m_file, bytes, size, readError);
    // Seek may leave the position past the end, where m_size - m_position would wrap to a huge
    // count. With 10 bytes and position 8, a request for 5 copies 2.
    if (m_position >= m_size)
        return 0;
    const size_t count = static_cast<size_t>(std::min<uint64_t>(size, m_size - m_position));
    std::memcpy(bytes, m_bytes + m_position, count);
    m_position += count;
    return count;
}

size_t ByteSource::ReadUpTo(void* bytes, size_t size)
{
    int readError = 0;
    return ReadUpTo(bytes, size, readError);
}

bool ByteSource::Seek(int64_t offset, int origin)
{
    if (m_file != nullptr)
        return SeekFile(m_file, offset, origin);
    const int64_t base = origin == SEEK_SET ? 0 : origin == SEEK_CUR ? static_cast<int64_t>(m_position)
                                                                      : static_cast<int64_t>(m_size);
    // A positive offset is compared before adding, since the sum could overflow. From position 4,
    // -5 is refused and -4 lands on 0.
    if ((offset < 0 && base + offset < 0) || (offset > 0 && base > INT64_MAX - offset))
        return false;
    m_position = static_cast<uint64_t>(base + offset);
    return true;
}

int64_t ByteSource::Tell()
{
    return m_file != nullptr ? TellFile(m_file) : static_cast<int64_t>(m_position);
}

int64_t ByteSource::SizeFromStart()
{
    if (m_file != nullptr)
        return FileSizeFromStart(m_file);
    // A caller part way through must take Tell() first and Seek() back afterwards.
    m_position = 0;
    return static_cast<int64_t>(m_size);
}

bool ByteSource::Failed() const { return m_file != nullptr && std::ferror(m_file) != 0; }

}  // namespace veltrask
