#pragma once
// Whether the tracked heap runs its checking mode (the sanitizer builds): a
// canary word on either side of every block, compared when it is freed.

namespace MemorySystem {
bool checksBlocks();
}  // namespace MemorySystem
