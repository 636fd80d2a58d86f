// Until the trace writer lands: nothing is recorded, and the log says so
// ("trace: off").
#include "trace/trace_writer.h"

bool trace_open(const char*, uint64_t, const trace_session_info&, const trace_keyframe&) { return false; }
void trace_close() {}
bool trace_is_open() { return false; }
const char* trace_path() { return ""; }
void trace_call(trace_export, uint64_t, uint64_t, uint64_t) {}
void trace_return(trace_export, uint64_t) {}
void trace_query(int32_t, int32_t, uint64_t, uint64_t) {}
void trace_irq(uint8_t, uint8_t, uint8_t) {}
void trace_memory(uint32_t, const uint8_t*, uint32_t) {}
void trace_settings(const plugin_settings&) {}
void trace_finding(uint16_t) {}
void trace_frame_end(uint32_t, uint8_t, const uint16_t*, int32_t, int32_t) {}
bool trace_wants_new_piece() { return false; }
void trace_new_piece(const trace_keyframe&) {}
