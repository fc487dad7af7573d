// One listed path as a seal sees it: the path itself (a link is sealed as a link), its
// attributes and its SHA-256, read once with the byte sum the check wants of the same file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "integrity/element_core.h"
#include "integrity/listed_path.h"
#include "platform/held_directories.h"
#include "zeltoc/seal.h"

namespace zel::integrity {

// One listed path as the check and the seal see it at once.
struct ExaminedPath {
    // Where it stands as the check looks at it (its links followed), as OpenListed answers
    // for reading when the sum is wanted, for a mere presence otherwise.
    OpenedListed listed;
    // The byte sum, when it was wanted and the file could be read.
    std::optional<std::uint32_t> sum;
    PathSeal seal;
};

// Examines listed (ParseListedLine's path) beneath base. The seal's entry and findings name
// it path (relative to the seal's root), but for a path outside the base, named as the check
// names it. A regular file is read once, for its digest and, when wantSum, its byte sum.
// held: the base's directories held open, in which the last name is looked up. Touches the
// file system only: any thread.
void ExaminePathForSeal(const UnitBase& base, const std::string& listed, std::string path,
                        bool wantSum, ExaminedPath& out,
                        const zel::HeldDirectories* held = nullptr);

// The SHA-256 of the size bytes of fd in hexadecimal, and their byte sum into sum when it is
// given, from one read through the thread's buffer; false (error: why) when fewer could be
// read.
bool DigestOf(int fd, std::uint64_t size, std::string& hex, int& error,
              std::uint32_t* sum = nullptr);

// The values as a seal writes them.
std::string SealModeText(unsigned mode);
std::string SealTimeText(const ZELSealEntry& entry);
const char* SealTypeText(int type);

} // namespace zel::integrity
