// The check's and the file listing's values compare field by field. Defaulted here rather
// than in the headers, so that C++17 callers can include them.
#include "zeltoc/check_result.h"
#include "zeltoc/checksum_report.h"
#include "zeltoc/seal.h"
#include "zeltoc/unit_files.h"

bool ZELCheckFindingValue::operator==(const ZELCheckFindingValue&) const = default;
bool ZELCheckSkipList::operator==(const ZELCheckSkipList&) const = default;
bool ZELCheckResult::operator==(const ZELCheckResult&) const = default;
bool ZELListedFile::operator==(const ZELListedFile&) const = default;
bool ZELUnitFiles::operator==(const ZELUnitFiles&) const = default;
bool ZELFileOwner::operator==(const ZELFileOwner&) const = default;
bool ZELAddCheckSumNotice::operator==(const ZELAddCheckSumNotice&) const = default;
bool ZELAddCheckSumReport::operator==(const ZELAddCheckSumReport&) const = default;
bool ZELSha256Value::operator==(const ZELSha256Value&) const = default;
bool ZELSealEntry::operator==(const ZELSealEntry&) const = default;
bool ZELSealFinding::operator==(const ZELSealFinding&) const = default;
bool ZELSealedCheck::operator==(const ZELSealedCheck&) const = default;
