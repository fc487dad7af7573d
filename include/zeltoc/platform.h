/// @file
/// The platform types the interface uses.
#pragma once

#include "zeltoc/platform/env.h"
#include "zeltoc/platform/file.h"
#include "zeltoc/platform/msg_catalog.h"
#include "zeltoc/platform/replace_file.h"
#include "zeltoc/platform/token.h"
#include "zeltoc/platform/trace.h"
#include "zeltoc/platform/unicode_string.h"
