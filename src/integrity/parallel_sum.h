// Summing a file in slices read on several threads. The byte sum is associative modulo 2^32,
// so the slices may be summed in any order and added up.
#pragma once

#include <cstdint>
#include <optional>

namespace zel::integrity {

// The bytes of one slice: large enough that a thread's start costs little against its
// reading, small enough that the threads finish together.
inline constexpr std::uint64_t kSliceSize = std::uint64_t{8} << 20;

// The sum of the first size bytes of the open file fd, read with positioned reads in slices
// of sliceSize bytes by up to jobs threads (the caller's included; below 2, the caller
// alone). nullopt when any slice cannot be read whole: a checksum is never made from part of
// a file; error, when given, then receives the errno of the first failed read (0 when the
// file ended early). Threads that cannot be started leave their slices to the others.
std::optional<std::uint64_t> SumFileSlices(int fd, std::uint64_t size, int jobs,
                                           std::uint64_t sliceSize = kSliceSize,
                                           int* error = nullptr);

} // namespace zel::integrity
