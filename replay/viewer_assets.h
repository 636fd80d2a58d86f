// The viewer's page, stylesheet and script (replay/viewer/), compiled into
// the tool so that the server reads no file but the trace
// (replay/embed_assets.cmake writes viewer_assets.cpp from them).
#pragma once

extern const char viewer_html[];
extern const char viewer_css[];
extern const char viewer_js[];
