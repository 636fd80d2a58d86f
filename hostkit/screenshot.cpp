// Reading a window back and encoding PNG through WIC.
#include "screenshot.h"

#include <objbase.h>
#include <wincodec.h>

#include <cstring>

namespace hostkit {

namespace {

// Converts from the ANSI code page, the one the ...A functions here use for paths. With length -1
// the count includes the terminator: "a.png" gives n = 6 and a string of 5, and the second call
// writes its null onto the string's own terminator. An empty string gives n = 1 and skips that
// call.
std::wstring widen(const std::string& s) {
    const int n = MultiByteToWideChar(CP_ACP, 0, s.c_str(), -1, nullptr, 0);
    std::wstring w(n > 0 ? n - 1 : 0, L'\0');
    if (n > 1) MultiByteToWideChar(CP_ACP, 0, s.c_str(), -1, &w[0], n);
    return w;
}

std::string hresult_text(const char* step, HRESULT hr) {
    char buffer[96];
    wsprintfA(buffer, "%s failed (HRESULT 0x%08lX)", step, static_cast<unsigned long>(hr));
    return buffer;
}

// Accepts null and leaves null behind, so save_png can release all four objects however far it
// got.
template <typename T>
void release(T*& p) {
    if (p != nullptr) p->Release();
    p = nullptr;
}

} // namespace

// Blits into a 32-bit DIB section, whose pixels are then readable through `bits`, and packs them
// to 24 bits. An empty or inverted area, or a section that cannot be created, gives a 0 x 0
// picture, which save_png refuses.
picture capture(HDC dc, const RECT& area) {
    picture pic;
    pic.width = area.right - area.left;
    pic.height = area.bottom - area.top;
    if (pic.width <= 0 || pic.height <= 0) return picture{};

    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = pic.width;
    info.bmiHeader.biHeight = -pic.height; // top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP section = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (section == nullptr || bits == nullptr) return picture{};
    HDC memory_dc = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(memory_dc, section);
    GdiFlush();
    BitBlt(memory_dc, 0, 0, pic.width, pic.height, dc, area.left, area.top, SRCCOPY);
    // GDI may batch its calls; without the flush the loop below could read `bits` before the blit
    // has reached them.
    GdiFlush();

    pic.bgr.resize(static_cast<size_t>(pic.width) * pic.height * 3);
    const auto* src = static_cast<const uint8_t*>(bits);
    // Drops the unused fourth byte of each pixel. Rows of 32-bit pixels have no padding, so one
    // index covers the picture: in a 3 x 2 picture, pixel 4 (second row, second column) goes from
    // byte 16 to byte 12.
    for (size_t i = 0, n = static_cast<size_t>(pic.width) * pic.height; i < n; ++i) {
        std::memcpy(&pic.bgr[3 * i], src + 4 * i, 3);
    }
    // A bitmap cannot be deleted while it is selected into a device context, so the old one goes
    // back first.
    SelectObject(memory_dc, old);
    DeleteDC(memory_dc);
    DeleteObject(section);
    return pic;
}

bool save_png(const std::string& path, const picture& pic, std::string& error) {
    if (pic.width <= 0 || pic.height <= 0) {
        error = "nothing was captured for " + path;
        return false;
    }
    IWICImagingFactory* factory = nullptr;
    IWICStream* stream = nullptr;
    IWICBitmapEncoder* encoder = nullptr;
    IWICBitmapFrameEncode* frame = nullptr;
    bool ok = false;
    // COM must already be initialised on the calling thread; this function does not do it. The
    // result is tested as the first link of the chain below, where each step runs only if all
    // before it succeeded and the first failure sets `error`.
    HRESULT hr = CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                  reinterpret_cast<void**>(&factory));
    const std::wstring wide = widen(path);
    WICPixelFormatGUID format = GUID_WICPixelFormat24bppBGR;
    const UINT stride = static_cast<UINT>(pic.width) * 3;
    if (FAILED(hr)) {
        error = hresult_text("creating the WIC factory", hr);
    } else if (FAILED(hr = factory->CreateStream(&stream))) {
        error = hresult_text("creating a WIC stream", hr);
    } else if (FAILED(hr = stream->InitializeFromFilename(wide.c_str(), GENERIC_WRITE))) {
        error = hresult_text(("opening " + path).c_str(), hr);
    } else if (FAILED(hr = factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, &encoder))) {
        error = hresult_text("creating the PNG encoder", hr);
    } else if (FAILED(hr = encoder->Initialize(stream, WICBitmapEncoderNoCache))) {
        error = hresult_text("starting the PNG encoder", hr);
    } else if (FAILED(hr = encoder->CreateNewFrame(&frame, nullptr))) {
        error = hresult_text("creating the PNG frame", hr);
    } else if (FAILED(hr = frame->Initialize(nullptr))) {
        error = hresult_text("starting the PNG frame", hr);
    } else if (FAILED(hr = frame->SetSize(static_cast<UINT>(pic.width), static_cast<UINT>(pic.height)))) {
        error = hresult_text("setting the PNG size", hr);
    } else if (FAILED(hr = frame->SetPixelFormat(&format))) {
        // SetPixelFormat may succeed yet change `format` to another one the encoder prefers. The
        // pixels are handed over as packed BGR without conversion, so any substitute has to count
        // as a failure.
        error = hresult_text("setting the PNG pixel format", hr);
    } else if (!IsEqualGUID(format, GUID_WICPixelFormat24bppBGR)) {
        error = "the PNG encoder does not take 24-bit BGR pixels";
    } else if (FAILED(hr = frame->WritePixels(static_cast<UINT>(pic.height), stride,
                                              static_cast<UINT>(pic.bgr.size()),
                                              const_cast<BYTE*>(pic.bgr.data())))) {
        error = hresult_text("writing the PNG pixels", hr);
    } else if (FAILED(hr = frame->Commit())) {
        error = hresult_text("finishing the PNG frame", hr);
    } else if (FAILED(hr = encoder->Commit())) {
        error = hresult_text("finishing the PNG file", hr);
    } else {
        ok = true;
    }
    release(frame);
    release(encoder);
    release(stream);
    release(factory);
    return ok;
}

// Creates one level at each separator and one at the end: C:\a\b tries C:\a, then C:\a\b. The bare
// drive C: and the empty piece before a leading slash are skipped.
bool make_directories(const std::string& path) {
    std::string partial;
    for (size_t i = 0; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '\\' || path[i] == '/') {
            if (!partial.empty() && partial.back() != ':') CreateDirectoryA(partial.c_str(), nullptr);
        }
        if (i < path.size()) partial += path[i];
    }
    // CreateDirectoryA also fails for a directory that already exists, so its results are ignored
    // and what now stands at `path` decides. A plain file of that name gives false.
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

} // namespace hostkit
