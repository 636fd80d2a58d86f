// `pixtrel-replay view`: the viewer's server, cpp-httplib bound to the
// loopback address.  It answers its own routes only, and only to a request
// whose Host header names the address and port it serves (another web page
// the browser has open cannot reach the trace through a name of its own
// that resolves here); it reads no file but the trace: the page, its
// stylesheet and its script are compiled in (viewer_assets.h).
//
//   GET /                                  the page
//   GET /viewer.css, /viewer.js            its stylesheet and script
//   GET /api/trace                         the trace and its frames (JSON)
//   GET /api/frames/N/picture              frame N's picture: 240 x 160 RGB555, little-endian
//   GET /api/frames/N/thumbnail            60 x 40 of it, the same way
//   GET /api/frames/N/lines/Y              line Y's inputs and LCD registers (JSON)
//   GET /api/frames/N/pixels/X/Y           pixel (X, Y)'s story (JSON), as `explain --json`
//
// A request the routes do not know, or a frame, line or pixel out of range,
// gets a 4xx with a line of text, and the server goes on serving.
#include "view_server.h"

#include <httplib.h>

#include <cstdio>
#include <mutex>
#include <string>

#include "view_index.h"
#include "viewer_assets.h"

namespace {

void refuse(httplib::Response& res, int status, const std::string& why) {
    res.status = status;
    res.set_content(why + "\n", "text/plain; charset=utf-8");
}

bool number_of(const std::string& text, uint64_t limit, uint64_t& value) {
    if (text.empty() || text.size() > 9) return false;
    value = std::stoull(text);
    return value < limit;
}

} // namespace

int serve_viewer(const char* path, int port) {
    static view_index v;
    std::string message;
    const replay_status opened = view_open(v, path, message);
    if (opened != replay_ok) {
        std::fprintf(stderr, "pixtrel-replay: %s: %s\n", path, message.c_str());
        return opened == replay_mismatch ? 1 : 2;
    }
    httplib::Server server;
    std::mutex engine; // one question at a time: the replay engine is the process's
    int bound = -1;
    std::string host_ip, host_name;

    server.set_pre_routing_handler([&](const httplib::Request& req, httplib::Response& res) {
        const std::string host = req.get_header_value("Host");
        if (host != host_ip && host != host_name) {
            refuse(res, 403, "refused: the Host header is not " + host_ip);
            return httplib::Server::HandlerResponse::Handled;
        }
        res.set_header("Cache-Control", "no-store");
        res.set_header("X-Content-Type-Options", "nosniff");
        res.set_header("Content-Security-Policy", "default-src 'self'; img-src 'self' data:");
        return httplib::Server::HandlerResponse::Unhandled;
    });
    server.set_error_handler([](const httplib::Request&, httplib::Response& res) {
        if (res.body.empty()) refuse(res, res.status, res.status == 404 ? "no such route" : "refused");
    });
    server.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
        refuse(res, 400, "malformed request");
    });

    server.Get("/", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(viewer_html, "text/html; charset=utf-8");
    });
    server.Get("/viewer.css", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(viewer_css, "text/css; charset=utf-8");
    });
    server.Get("/viewer.js", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(viewer_js, "text/javascript; charset=utf-8");
    });
    server.Get("/api/trace", [&](const httplib::Request&, httplib::Response& res) {
        std::lock_guard<std::mutex> lock(engine);
        res.set_content(story_json(view_trace_story(v)), "application/json");
    });

    // The frame of a route, which must be a presented frame of the piece.
    auto presented_frame = [&](const std::string& text, httplib::Response& res, uint64_t& frame) {
        if (!number_of(text, UINT32_MAX, frame)) return refuse(res, 400, "not a frame number: " + text), false;
        const frame_entry* f = v.frames.find(frame);
        if (f == nullptr) return refuse(res, 404, "frame " + text + " is not in the trace"), false;
        if (!f->presented) return refuse(res, 404, "frame " + text + " was not presented"), false;
        return true;
    };
    auto selected = [&](uint64_t frame, httplib::Response& res) {
        std::string why;
        if (view_select(v, frame, why)) return true;
        refuse(res, 409, why);
        return false;
    };

    server.Get(R"(/api/frames/(\d+)/picture)", [&](const httplib::Request& req, httplib::Response& res) {
        uint64_t frame;
        std::lock_guard<std::mutex> lock(engine);
        if (!presented_frame(req.matches[1], res, frame) || !selected(frame, res)) return;
        res.set_content(reinterpret_cast<const char*>(v.current->picture), sizeof v.current->picture,
                        "application/octet-stream");
    });
    server.Get(R"(/api/frames/(\d+)/thumbnail)", [&](const httplib::Request& req, httplib::Response& res) {
        uint64_t frame;
        std::lock_guard<std::mutex> lock(engine);
        if (!presented_frame(req.matches[1], res, frame)) return;
        const std::vector<uint16_t>* t = view_thumbnail(v, frame);
        if (t == nullptr) return refuse(res, 404, "no picture of that frame");
        res.set_content(reinterpret_cast<const char*>(t->data()), t->size() * 2, "application/octet-stream");
    });
    server.Get(R"(/api/frames/(\d+)/lines/(\d+))", [&](const httplib::Request& req, httplib::Response& res) {
        uint64_t frame, y;
        std::lock_guard<std::mutex> lock(engine);
        if (!presented_frame(req.matches[1], res, frame)) return;
        if (!number_of(req.matches[2], 160, y)) return refuse(res, 404, "line out of range (0-159)");
        if (!selected(frame, res)) return;
        res.set_content(story_json(explain_line(*v.current, static_cast<int32_t>(y))), "application/json");
    });
    server.Get(R"(/api/frames/(\d+)/pixels/(\d+)/(\d+))", [&](const httplib::Request& req, httplib::Response& res) {
        uint64_t frame, x, y;
        std::lock_guard<std::mutex> lock(engine);
        if (!presented_frame(req.matches[1], res, frame)) return;
        if (!number_of(req.matches[2], 240, x) || !number_of(req.matches[3], 160, y))
            return refuse(res, 404, "pixel out of range (0-239, 0-159)");
        if (!selected(frame, res)) return;
        bool agrees = false;
        res.set_content(story_json(explain_pixel(*v.current, static_cast<int32_t>(x), static_cast<int32_t>(y), agrees)),
                        "application/json");
    });

    bound = port != 0 ? (server.bind_to_port("127.0.0.1", port) ? port : -1) : server.bind_to_any_port("127.0.0.1");
    if (bound <= 0) {
        std::fprintf(stderr, "pixtrel-replay: cannot listen on 127.0.0.1:%d\n", port);
        return 2;
    }
    host_ip = "127.0.0.1:" + std::to_string(bound);
    host_name = "localhost:" + std::to_string(bound);
    std::printf("pixtrel-replay: viewing %s at http://%s/ (Ctrl-C stops)\n", path, host_ip.c_str());
    std::fflush(stdout);
    server.listen_after_bind();
    return 0;
}
