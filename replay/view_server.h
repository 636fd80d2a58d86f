// `pixtrel-replay view TRACE [--port P]`: indexes the trace, prints the
// address and serves the viewer on 127.0.0.1 until the process is stopped.
// `port` 0: a free one.  The exit status as the other commands': 2 for a
// trace that cannot be read or a port that cannot be had, 1 for a replay
// that does not match the recording.
#pragma once

int serve_viewer(const char* path, int port);
