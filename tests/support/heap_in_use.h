#pragma once
// Bytes the allocator has handed out and not had back: small blocks from its arenas and large
// ones mapped on their own (images, big buffers). For tests that check what something keeps.

#include <QtGlobal>

#include <malloc.h>

namespace mirel::test {

inline qint64 heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return qint64(info.uordblks + info.hblkhd);
}

} // namespace mirel::test
