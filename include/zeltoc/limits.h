/// @file
/// The fixed widths and counts of the TOC formats, in one place.
#pragma once

#include <cstddef>

namespace zel {

/// A unit name field: at most 47 characters and a NUL.
inline constexpr std::size_t kNameField = 48;
inline constexpr std::size_t kNameMax = kNameField - 1; ///< the longest unit name
/// Time stamp "%Y%m%d%H%M%S": 14 digits and a NUL.
inline constexpr std::size_t kTimestampField = 15;
inline constexpr std::size_t kTimestampMax = kTimestampField - 1; ///< 14 digits
/// OS code and GA level texts: at most 7 characters and a NUL.
inline constexpr std::size_t kOSField = 8;
inline constexpr std::size_t kOSMax = kOSField - 1;           ///< the longest OS code
inline constexpr std::size_t kGALevelField = 8;               ///< a GA level field
inline constexpr std::size_t kGALevelMax = kGALevelField - 1; ///< the longest GA level
/// Every list and table of names or sequence numbers.
inline constexpr int kMaxNames = 4096;
/// The name tables of an installed inventory, one a content type.
inline constexpr int kTypeCount = 6;

} // namespace zel

/// A name field and, through a pointer, an array of them.
typedef char _TabcharNameLength[zel::kNameField];
