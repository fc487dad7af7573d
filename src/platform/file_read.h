// Reading a file opened with ZELFOpen by blocks, for the callers that measure or scan whole
// files and would pay a call per character through ZELFGetc.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zel {

// Up to size characters of the file as its mode gives them (text mode drops a CR right
// before a LF); the number read, 0 at the end of the file or on failure.
std::size_t ReadBlock(uint32_t handle, char* buffer, std::size_t size);

} // namespace zel
