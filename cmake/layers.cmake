# The layers of the library, written once: the order, what each layer may use, and the layer
# of each public header of include/zeltoc/. The build links each layer alone with only the
# layers it names (a call that climbs fails the link), and the test Layers.Includes reads the
# same lists (an include that climbs fails the test). docs/layout.md tells what each owns.

# Subsystems in dependency order: each may use only layers before it.
set(ZELTOC_SUBSYSTEMS platform toc inst media integrity docapi)

# The layers each subsystem may use.
set(ZELTOC_LAYERS_platform "")
set(ZELTOC_LAYERS_toc platform)
set(ZELTOC_LAYERS_inst toc platform)
set(ZELTOC_LAYERS_media inst toc platform)
set(ZELTOC_LAYERS_integrity inst toc platform)
set(ZELTOC_LAYERS_docapi integrity media inst toc platform)

# The public headers (under include/zeltoc/) of each layer. The tool (tools/zeltoc) includes
# these only, of any layer; zeltoc.h, which gives them all, is the tool's alone.
set(ZELTOC_HEADERS_platform
  export.h limits.h version.h platform.h present_lock.h result.h
  platform/env.h platform/file.h platform/msg_catalog.h platform/replace_file.h
  platform/token.h platform/trace.h platform/unicode_string.h)
set(ZELTOC_HEADERS_toc toc.h unit_toc.h stock_name.h read_file.h levels.h)
set(ZELTOC_HEADERS_inst inst_toc.h inventory_diff.h reverse_deps.h)
set(ZELTOC_HEADERS_media media_toc.h plan.h plan_reason.h)
set(ZELTOC_HEADERS_integrity
  check_control.h check_result.h check_units.h checksum.h checksum_jobs.h checksum_report.h unit_files.h seal.h)
set(ZELTOC_HEADERS_docapi docapi.h)
set(ZELTOC_HEADERS_tool zeltoc.h)
