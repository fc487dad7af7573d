/// @file
/// Everything the library exports.
#pragma once

#include "zeltoc/export.h"
#include "zeltoc/limits.h"
#include "zeltoc/platform.h"
#include "zeltoc/result.h"
#include "zeltoc/version.h"

#include "zeltoc/levels.h"
#include "zeltoc/read_file.h"
#include "zeltoc/stock_name.h"
#include "zeltoc/toc.h"
#include "zeltoc/unit_toc.h"

#include "zeltoc/inst_toc.h"
#include "zeltoc/inventory_diff.h"
#include "zeltoc/media_toc.h"
#include "zeltoc/plan.h"
#include "zeltoc/plan_reason.h"
#include "zeltoc/present_lock.h"
#include "zeltoc/reverse_deps.h"

#include "zeltoc/check_control.h"
#include "zeltoc/check_result.h"
#include "zeltoc/check_units.h"
#include "zeltoc/checksum.h"
#include "zeltoc/checksum_jobs.h"
#include "zeltoc/checksum_report.h"
#include "zeltoc/seal.h"
#include "zeltoc/unit_files.h"

#include "zeltoc/docapi.h"
