// The settings dialog of the real DLL, as a user sees it: a host opens it
// with gpu_config while a second thread finds the dialog by its caption,
// reads every control, operates it like a user and closes it with OK, Cancel
// or Escape; then the host drives frames and reads its window back.
#include <gtest/gtest.h>

#include <windows.h>
#include <wincodec.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "dll_host.h"

namespace {

// ------------------------------------------------------------ the template

struct template_control {
    int id;
    const char* class_name;
    const char* text;
    DWORD style;
    short x, y, cx, cy;
};

constexpr DWORD child = WS_CHILD | WS_VISIBLE;
constexpr DWORD check_box = child | BS_AUTOCHECKBOX | BS_FLAT;
constexpr DWORD radio = child | BS_AUTORADIOBUTTON | BS_FLAT;

const template_control expected_controls[17] = {
    {IDOK, "Button", "OK", child | BS_DEFPUSHBUTTON | WS_TABSTOP, 33, 159, 50, 14},
    {IDCANCEL, "Button", "Cancel", child | BS_PUSHBUTTON | WS_TABSTOP, 105, 159, 50, 14},
    {1000, "ComboBox", "", child | CBS_DROPDOWN | CBS_SORT | WS_VSCROLL | WS_TABSTOP, 34, 26, 37, 64},
    {-1, "Static", "Frameskip", child | SS_LEFT | WS_GROUP, 33, 15, 38, 8},
    {1001, "Button", "Limit fps", check_box | WS_TABSTOP, 115, 28, 41, 10},
    {1002, "Button", "OBJ", check_box | WS_GROUP | WS_TABSTOP, 26, 68, 29, 10},
    {-1, "Button", "Render", child | BS_GROUPBOX, 18, 55, 80, 86},
    {1003, "Button", "BG3", check_box | WS_DISABLED | WS_TABSTOP, 26, 82, 30, 10},
    {1004, "Button", "BG2", check_box | WS_DISABLED | WS_TABSTOP, 26, 95, 30, 10},
    {1005, "Button", "BG1", check_box | WS_DISABLED | WS_TABSTOP, 26, 108, 30, 10},
    {1006, "Button", "BG0", check_box | WS_DISABLED | WS_TABSTOP, 26, 122, 30, 10},
    {-1, "Button", "Color mode", child | BS_GROUPBOX, 110, 55, 79, 40},
    {-1, "Button", "Output size", child | BS_GROUPBOX, 110, 102, 80, 40},
    {1007, "Button", "Full (PC)", radio | WS_DISABLED | WS_GROUP | WS_TABSTOP, 116, 66, 42, 10},
    {1008, "Button", "Truncated (GBA)", radio | WS_DISABLED, 116, 81, 69, 10},
    {1009, "Button", "1x", radio | WS_GROUP | WS_TABSTOP, 116, 113, 23, 10},
    {1010, "Button", "2x", radio, 116, 129, 23, 10},
};

constexpr DWORD dialog_style = WS_POPUP | WS_CAPTION | DS_MODALFRAME | DS_SETFONT;

// A reader of the raw DLGTEMPLATEEX bytes.
struct template_reader {
    const uint8_t* at;
    uint16_t word() {
        uint16_t v;
        std::memcpy(&v, at, 2);
        at += 2;
        return v;
    }
    uint32_t dword() {
        uint32_t v;
        std::memcpy(&v, at, 4);
        at += 4;
        return v;
    }
    std::string text() { // a NUL-terminated UTF-16 string of ASCII characters
        std::string s;
        for (uint16_t c = word(); c != 0; c = word()) s += static_cast<char>(c);
        return s;
    }
    // sz_Or_Ord: 0xFFFF and an ordinal, or a string.
    std::string name_or_ordinal() {
        uint16_t first;
        std::memcpy(&first, at, 2);
        if (first == 0xFFFF) {
            at += 2;
            return "#" + std::to_string(word());
        }
        return text();
    }
    void align4(const uint8_t* base) {
        while ((at - base) % 4 != 0) ++at;
    }
};

// A predefined class given as an ordinal, by its name.
std::string class_from_template(const std::string& name) {
    static const char* const ordinals[][2] = {{"#128", "button"}, {"#129", "edit"}, {"#130", "static"},
                                             {"#131", "listbox"}, {"#132", "scrollbar"}, {"#133", "combobox"}};
    for (const auto& o : ordinals) {
        if (name == o[0]) return o[1];
    }
    std::string lower = name;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// ---------------------------------------------------------------- the host

HWND host_window = nullptr;
std::vector<std::pair<int32_t, uint32_t>> host_notices;

uint32_t __stdcall host_query(int32_t kind, int32_t code, uint32_t value, uint32_t zero) {
    (void)zero;
    if (kind == 0 && code == 0x500) return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(host_window));
    if (kind == 1) host_notices.emplace_back(code, value);
    return 0;
}

std::vector<uint32_t> scale_notices() {
    std::vector<uint32_t> values;
    for (const auto& n : host_notices) {
        if (n.first == 0x20b) values.push_back(n.second);
    }
    return values;
}

// ------------------------------------------------- what the user sees

struct seen_control {
    HWND window = nullptr;
    int id = 0;
    std::string class_name;
    std::string text;
    DWORD style = 0;
    DWORD ex_style = 0;
    bool enabled = false;
    bool visible = false;
    RECT rect{};          // in the dialog's client coordinates
    RECT template_rect{}; // the template's rectangle mapped from dialog units
    LRESULT check = 0;    // BM_GETCHECK of buttons
};

struct seen_dialog {
    bool found = false;
    HWND window = nullptr;
    std::string caption;
    std::string class_name;
    DWORD style = 0;
    DWORD ex_style = 0;
    RECT window_rect{};
    RECT client_rect{};
    RECT template_client{}; // 208 x 180 dialog units mapped to pixels
    POINT owner_origin{};   // the host window's client origin on the screen
    POINT client_origin{};  // the dialog's, likewise
    HWND owner = nullptr;
    std::vector<seen_control> controls; // in z-order, the order of the template
    std::vector<int> tab_forward;       // ids met by GetNextDlgTabItem from the first tab stop
    std::vector<int> tab_backward;
    int focus_id = 0;
    std::vector<std::string> items; // the frameskip list
    LRESULT selection = CB_ERR;
    std::vector<uint32_t> picture; // the dialog as it opened, 0x00RRGGBB, top row first
    int picture_width = 0;
    int picture_height = 0;
    bool closed = false;           // the dialog went away by itself after the action
    std::string problem;           // anything the watcher could not do
};

std::string window_text(HWND w) {
    char buffer[256] = {};
    GetWindowTextA(w, buffer, sizeof buffer);
    return buffer;
}

std::string window_class(HWND w) {
    char buffer[256] = {};
    GetClassNameA(w, buffer, sizeof buffer);
    return buffer;
}

int control_id(HWND w) { return static_cast<int>(static_cast<LONG>(GetWindowLongPtrA(w, GWLP_ID))); }

// The whole dialog window, as drawn on the screen.
void capture(HWND dialog, seen_dialog& seen) {
    RECT r;
    GetWindowRect(dialog, &r);
    const int w = r.right - r.left, h = r.bottom - r.top;
    seen.picture = read_window_pixels(nullptr, r.left, r.top, w, h);
    seen.picture_width = w;
    seen.picture_height = h;
}

void read_dialog(HWND dialog, seen_dialog& seen) {
    seen.window = dialog;
    seen.caption = window_text(dialog);
    seen.class_name = window_class(dialog);
    seen.style = static_cast<DWORD>(GetWindowLongA(dialog, GWL_STYLE));
    seen.ex_style = static_cast<DWORD>(GetWindowLongA(dialog, GWL_EXSTYLE));
    GetWindowRect(dialog, &seen.window_rect);
    GetClientRect(dialog, &seen.client_rect);
    seen.template_client = {0, 0, 208, 180};
    MapDialogRect(dialog, &seen.template_client);
    seen.owner = GetWindow(dialog, GW_OWNER);
    ClientToScreen(host_window, &seen.owner_origin);
    ClientToScreen(dialog, &seen.client_origin);

    int index = 0;
    for (HWND c = GetWindow(dialog, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT), ++index) {
        seen_control s;
        s.window = c;
        s.id = control_id(c);
        s.class_name = window_class(c);
        s.text = window_text(c);
        s.style = static_cast<DWORD>(GetWindowLongA(c, GWL_STYLE));
        s.ex_style = static_cast<DWORD>(GetWindowLongA(c, GWL_EXSTYLE));
        s.enabled = IsWindowEnabled(c) != FALSE;
        s.visible = IsWindowVisible(c) != FALSE;
        GetWindowRect(c, &s.rect);
        MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&s.rect), 2);
        if (index < 17) {
            // The system converts position and size separately.
            const template_control& t = expected_controls[index];
            RECT units = {t.x, t.y, t.cx, t.cy};
            MapDialogRect(dialog, &units);
            s.template_rect = {units.left, units.top, units.left + units.right, units.top + units.bottom};
        }
        if (lower(s.class_name) == "button") s.check = SendMessageA(c, BM_GETCHECK, 0, 0);
        seen.controls.push_back(s);
    }

    HWND first = GetNextDlgTabItem(dialog, nullptr, FALSE);
    for (HWND c = first; c != nullptr && seen.tab_forward.size() < 40;) {
        seen.tab_forward.push_back(control_id(c));
        c = GetNextDlgTabItem(dialog, c, FALSE);
        if (c == first) break;
    }
    for (HWND c = first; c != nullptr && seen.tab_backward.size() < 40;) {
        seen.tab_backward.push_back(control_id(c));
        c = GetNextDlgTabItem(dialog, c, TRUE);
        if (c == first) break;
    }

    GUITHREADINFO gui = {};
    gui.cbSize = sizeof gui;
    if (GetGUIThreadInfo(GetWindowThreadProcessId(dialog, nullptr), &gui) && gui.hwndFocus != nullptr) {
        HWND focus = gui.hwndFocus;
        // The edit field inside the combo box stands for the combo box.
        if (GetParent(focus) != dialog && GetParent(focus) != nullptr) focus = GetParent(focus);
        seen.focus_id = control_id(focus);
    }

    HWND combo = GetDlgItem(dialog, 1000);
    const LRESULT count = SendMessageA(combo, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count && i < 32; ++i) {
        char item[64] = {};
        if (SendMessageA(combo, CB_GETLBTEXTLEN, i, 0) < static_cast<LRESULT>(sizeof item))
            SendMessageA(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(item));
        seen.items.push_back(item);
    }
    seen.selection = SendMessageA(combo, CB_GETCURSEL, 0, 0);
}

bool wait_closed(HWND dialog, DWORD timeout_ms) {
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < timeout_ms) {
        if (!IsWindow(dialog)) return true;
        Sleep(10);
    }
    return !IsWindow(dialog);
}

using user_action = std::function<void(HWND dialog, seen_dialog& seen)>;

// Opens the dialog through gpu_config on this thread; a second thread reads
// it once it is on the screen and then does what the user does.  Returns
// gpu_config's result.
int32_t run_dialog(pixtrel_dll& dll, seen_dialog& seen, const user_action& act, bool take_picture = false) {
    std::thread watcher([&] {
        HWND dialog = find_dialog(10000);
        if (dialog == nullptr) {
            seen.problem = "no settings dialog appeared";
            return;
        }
        seen.found = true;
        Sleep(100); // let it paint
        read_dialog(dialog, seen);
        if (take_picture) capture(dialog, seen);
        act(dialog, seen);
        seen.closed = wait_closed(dialog, 5000);
        if (!seen.closed) {
            seen.problem += " the dialog stayed open;";
            PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0); // let the host go on
        }
    });
    const int32_t result = dll.config(host_window);
    watcher.join();
    return result;
}

// The user's actions, done from the watcher thread.  A click on a check box
// or radio button is carried out before click returns; OK and Cancel are
// pressed through the dialog's message queue, so that the dialog can close
// without a sent message waiting on it.
void click(HWND dialog, int id) { SendMessageA(GetDlgItem(dialog, id), BM_CLICK, 0, 0); }
void press(HWND dialog, int id) { PostMessageA(GetDlgItem(dialog, id), BM_CLICK, 0, 0); }
void choose_frameskip(HWND dialog, int index) {
    HWND combo = GetDlgItem(dialog, 1000);
    SendMessageA(combo, CB_SETCURSEL, index, 0);
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(1000, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
}

// A real Escape key press, through the system's input queue, to the dialog in
// the foreground.
void press_escape(HWND dialog, seen_dialog& seen) {
    SetForegroundWindow(dialog);
    Sleep(50);
    if (GetForegroundWindow() != dialog) seen.problem += " the dialog is not in the foreground;";
    INPUT keys[2] = {};
    keys[0].type = INPUT_KEYBOARD;
    keys[0].ki.wVk = VK_ESCAPE;
    keys[0].ki.wScan = static_cast<WORD>(MapVirtualKeyA(VK_ESCAPE, MAPVK_VK_TO_VSC));
    keys[1] = keys[0];
    keys[1].ki.dwFlags = KEYEVENTF_KEYUP;
    if (SendInput(2, keys, sizeof(INPUT)) != 2) seen.problem += " SendInput failed;";
}

// -------------------------------------------------- the host window's pixels

constexpr int host_width = 480;
constexpr int host_height = 340;
constexpr COLORREF marker = RGB(255, 0, 255);

void paint_marker() {
    HDC dc = GetDC(host_window);
    RECT r = {0, 0, host_width, host_height};
    HBRUSH brush = CreateSolidBrush(marker);
    FillRect(dc, &r, brush);
    DeleteObject(brush);
    GdiFlush();
    ReleaseDC(host_window, dc);
}

COLORREF pixel(int x, int y) {
    HDC dc = GetDC(host_window);
    const COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(host_window, dc);
    return c;
}

bool is_black(COLORREF c) { return c == RGB(0, 0, 0); }

// Runs `frames` frames, marking the window before each, and tells for each
// frame whether the plug-in drew into the window.
std::string presented_pattern(pixtrel_dll& dll, int frames) {
    std::string pattern;
    for (int i = 0; i < frames; ++i) {
        paint_marker();
        dll.frame();
        GdiFlush();
        pattern += pixel(5, 5) == marker ? '.' : 'P';
    }
    return pattern;
}

// One 16 x 16 sprite in 256 colours at (16, 16), drawn in OBJ palette
// colour 1, pure green.
void place_sprite(pixtrel_dll& dll) {
    uint8_t* memory = dll.memory();
    uint8_t* io = memory + 0x1D000;
    const uint16_t dispcnt = 0x1000; // mode 0, sprites on, no background
    std::memcpy(io, &dispcnt, 2);
    const uint16_t attributes[3] = {static_cast<uint16_t>(16 | 0x2000), static_cast<uint16_t>(16 | 0x4000), 0};
    std::memcpy(memory + 0x20000, attributes, sizeof attributes);
    std::memset(memory + 0x10000, 1, 15 * 8 + 16); // every row of the sprite: colour 1
    const uint16_t green = 0x03E0;
    std::memcpy(memory + 0x1C200 + 2, &green, 2);
}

// Writes 0x00RRGGBB pixels, top row first, as a PNG file with WIC.
bool save_png(const char* path, const std::vector<uint32_t>& pixels, int width, int height) {
    const bool com = SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED));
    bool ok = false;
    IWICImagingFactory* factory = nullptr;
    IWICStream* stream = nullptr;
    IWICBitmapEncoder* encoder = nullptr;
    IWICBitmapFrameEncode* frame = nullptr;
    wchar_t wide_path[MAX_PATH] = {};
    MultiByteToWideChar(CP_ACP, 0, path, -1, wide_path, MAX_PATH);
    if (SUCCEEDED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                   reinterpret_cast<void**>(&factory))) &&
        SUCCEEDED(factory->CreateStream(&stream)) && SUCCEEDED(stream->InitializeFromFilename(wide_path, GENERIC_WRITE)) &&
        SUCCEEDED(factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, &encoder)) &&
        SUCCEEDED(encoder->Initialize(stream, WICBitmapEncoderNoCache)) &&
        SUCCEEDED(encoder->CreateNewFrame(&frame, nullptr)) && SUCCEEDED(frame->Initialize(nullptr)) &&
        SUCCEEDED(frame->SetSize(width, height))) {
        WICPixelFormatGUID format = GUID_WICPixelFormat32bppBGR;
        std::vector<uint32_t> rows(pixels);
        ok = SUCCEEDED(frame->SetPixelFormat(&format)) && format == GUID_WICPixelFormat32bppBGR &&
             SUCCEEDED(frame->WritePixels(height, width * 4, width * height * 4, reinterpret_cast<BYTE*>(rows.data()))) &&
             SUCCEEDED(frame->Commit()) && SUCCEEDED(encoder->Commit());
    }
    if (frame) frame->Release();
    if (encoder) encoder->Release();
    if (stream) stream->Release();
    if (factory) factory->Release();
    if (com) CoUninitialize();
    return ok;
}

// ------------------------------------------------------------- the fixture

class settings_dialog : public ::testing::Test {
protected:
    void SetUp() override {
        if (host_window == nullptr) host_window = create_host_window(host_width, host_height, "pixtrel dialog host");
        ASSERT_TRUE(dll.load()) << "pixtrel.dll or one of its exports is missing";
        host_notices.clear();
        ASSERT_EQ(dll.init(host_query), 1);
        ASSERT_EQ(dll.reset(), 1);
    }
    void TearDown() override {
        dll.close();
        dll.unload(); // the settings go back to their start values with the library
    }
    pixtrel_dll dll;
};

std::string describe_style(DWORD s) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "0x%08lX", static_cast<unsigned long>(s));
    return buffer;
}

TEST_F(settings_dialog, template_101_holds_the_dialog_and_its_17_controls) {
    HRSRC found = FindResourceA(dll.module, MAKEINTRESOURCEA(101), MAKEINTRESOURCEA(5) /* RT_DIALOG */);
    ASSERT_NE(found, nullptr);
    HGLOBAL loaded = LoadResource(dll.module, found);
    const auto* base = static_cast<const uint8_t*>(LockResource(loaded));
    ASSERT_NE(base, nullptr);
    template_reader r{base};
    EXPECT_EQ(r.word(), 1) << "version";
    EXPECT_EQ(r.word(), 0xFFFF) << "DLGTEMPLATEEX signature";
    EXPECT_EQ(r.dword(), 0u) << "help id";
    EXPECT_EQ(r.dword(), static_cast<DWORD>(WS_EX_TOOLWINDOW)) << "extended style";
    EXPECT_EQ(describe_style(r.dword()), describe_style(dialog_style)) << "style";
    ASSERT_EQ(r.word(), 17) << "controls";
    EXPECT_EQ(r.word(), 0);
    EXPECT_EQ(r.word(), 0);
    EXPECT_EQ(r.word(), 208);
    EXPECT_EQ(r.word(), 180);
    EXPECT_EQ(r.name_or_ordinal(), "") << "menu";
    EXPECT_EQ(r.name_or_ordinal(), "") << "window class";
    EXPECT_EQ(r.text(), "Pixtrel") << "caption";
    EXPECT_EQ(r.word(), 9) << "point size";
    EXPECT_EQ(r.word(), 0) << "weight";
    EXPECT_EQ(*r.at++, 0) << "italic";
    EXPECT_EQ(*r.at++, DEFAULT_CHARSET) << "character set";
    EXPECT_EQ(r.text(), "MS Sans Serif");
    for (const template_control& t : expected_controls) {
        SCOPED_TRACE(std::string("control \"") + t.text + "\" id " + std::to_string(t.id));
        r.align4(base);
        EXPECT_EQ(r.dword(), 0u) << "help id";
        EXPECT_EQ(r.dword(), 0u) << "extended style";
        EXPECT_EQ(describe_style(r.dword()), describe_style(t.style)) << "style";
        EXPECT_EQ(static_cast<short>(r.word()), t.x);
        EXPECT_EQ(static_cast<short>(r.word()), t.y);
        EXPECT_EQ(static_cast<short>(r.word()), t.cx);
        EXPECT_EQ(static_cast<short>(r.word()), t.cy);
        EXPECT_EQ(static_cast<int32_t>(r.dword()), t.id);
        EXPECT_EQ(class_from_template(r.name_or_ordinal()), lower(t.class_name));
        EXPECT_EQ(r.name_or_ordinal(), t.text);
        EXPECT_EQ(r.word(), 0) << "creation data";
    }
}

TEST_F(settings_dialog, opens_as_the_template_lays_it_out_with_the_start_values) {
    seen_dialog seen;
    const int32_t result = run_dialog(dll, seen, [](HWND dialog, seen_dialog&) { press(dialog, IDCANCEL); }, true);
    ASSERT_TRUE(seen.found) << seen.problem;
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(seen.closed) << seen.problem;

    EXPECT_EQ(seen.caption, "Pixtrel");
    EXPECT_EQ(seen.class_name, "#32770");
    EXPECT_EQ(seen.owner, host_window);
    // The template's styles and what the system adds to every dialog box:
    // WS_VISIBLE and WS_CLIPSIBLINGS, DS_3DLOOK, and for the extended style
    // WS_EX_DLGMODALFRAME (from DS_MODALFRAME), WS_EX_WINDOWEDGE and
    // WS_EX_CONTROLPARENT.  Above all no WS_SYSMENU: no close box.
    EXPECT_EQ(describe_style(seen.style), describe_style(dialog_style | WS_VISIBLE | WS_CLIPSIBLINGS | DS_3DLOOK));
    EXPECT_EQ(describe_style(seen.ex_style), describe_style(WS_EX_TOOLWINDOW | WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE |
                                                            WS_EX_CONTROLPARENT));
    EXPECT_EQ(seen.client_rect.right, seen.template_client.right) << "208 dialog units wide";
    EXPECT_EQ(seen.client_rect.bottom, seen.template_client.bottom) << "180 dialog units high";
    EXPECT_EQ(seen.client_origin.x, seen.owner_origin.x) << "at 0, 0 of the host's client area";
    EXPECT_EQ(seen.client_origin.y, seen.owner_origin.y);

    ASSERT_EQ(seen.controls.size(), 17u);
    for (size_t i = 0; i < 17; ++i) {
        const template_control& t = expected_controls[i];
        const seen_control& c = seen.controls[i];
        SCOPED_TRACE(std::string("control ") + std::to_string(i + 1) + " \"" + t.text + "\"");
        EXPECT_EQ(c.id, t.id);
        EXPECT_EQ(lower(c.class_name), lower(t.class_name));
        // The combo box shows the selected item in its edit field.
        EXPECT_EQ(c.text, t.id == 1000 ? "0" : t.text);
        if (t.id == 1000) {
            // The combo box window itself does not keep WS_VSCROLL: its
            // drop-down list gets the scroll bar, shown when the list needs
            // one.  The template above holds the bit.
            EXPECT_EQ(describe_style(c.style & ~WS_VSCROLL), describe_style(t.style & ~WS_VSCROLL));
        } else {
            EXPECT_EQ(describe_style(c.style), describe_style(t.style));
        }
        EXPECT_EQ(describe_style(c.ex_style), describe_style(WS_EX_NOPARENTNOTIFY)) << "as the system creates controls";
        EXPECT_EQ(c.enabled, (t.style & WS_DISABLED) == 0);
        EXPECT_TRUE(c.visible);
        EXPECT_EQ(c.rect.left, c.template_rect.left);
        EXPECT_EQ(c.rect.top, c.template_rect.top);
        EXPECT_EQ(c.rect.right, c.template_rect.right);
        // The closed combo box is as high as its edit field; 64 units is the
        // height with the list dropped down.
        if (t.id != 1000) {
            EXPECT_EQ(c.rect.bottom, c.template_rect.bottom);
        }
    }

    EXPECT_EQ(seen.tab_forward, (std::vector<int>{IDOK, IDCANCEL, 1000, 1001, 1002, 1009}));
    EXPECT_EQ(seen.tab_backward, (std::vector<int>{IDOK, 1009, 1002, 1001, 1000, IDCANCEL}));
    EXPECT_EQ(seen.focus_id, IDOK) << "the first tab stop has the focus";

    EXPECT_EQ(seen.items, (std::vector<std::string>{"0", "1", "2", "3", "4", "5"}));
    EXPECT_EQ(seen.selection, 0);
    const std::pair<int, LRESULT> checks[] = {{1001, BST_CHECKED},   {1002, BST_CHECKED}, {1003, BST_CHECKED},
                                              {1004, BST_CHECKED},   {1005, BST_CHECKED}, {1006, BST_CHECKED},
                                              {1007, BST_CHECKED},   {1008, BST_UNCHECKED},
                                              {1009, BST_CHECKED},   {1010, BST_UNCHECKED}};
    for (const auto& [id, state] : checks) {
        for (const seen_control& c : seen.controls) {
            if (c.id == id) {
                EXPECT_EQ(c.check, state) << "check state of " << id;
            }
        }
    }
    EXPECT_TRUE(scale_notices().empty());

    // The picture as the dialog opened: the text "Frameskip" is drawn where
    // its control lies, and the picture is saved when asked for
    // (PIXTREL_DIALOG_PNG names the file).
    ASSERT_EQ(seen.picture.size(), static_cast<size_t>(seen.picture_width) * seen.picture_height);
    const int dx = seen.client_origin.x - seen.window_rect.left, dy = seen.client_origin.y - seen.window_rect.top;
    const RECT label = seen.controls[3].rect;
    int dark = 0;
    for (int y = label.top; y < label.bottom; ++y) {
        for (int x = label.left; x < label.right; ++x) {
            const uint32_t p = seen.picture[static_cast<size_t>(y + dy) * seen.picture_width + x + dx];
            dark += ((p >> 16 & 0xFF) < 0x60 && (p >> 8 & 0xFF) < 0x60 && (p & 0xFF) < 0x60) ? 1 : 0;
        }
    }
    EXPECT_GT(dark, 20) << "no text where \"Frameskip\" stands in the captured dialog";
    if (const char* path = std::getenv("PIXTREL_DIALOG_PNG")) {
        EXPECT_TRUE(save_png(path, seen.picture, seen.picture_width, seen.picture_height)) << path;
    }
}

// What the next frames show in the host window.
struct frame_view {
    COLORREF top_left;       // (5, 5)
    COLORREF sprite_natural; // (20, 20): inside the sprite at natural size
    COLORREF sprite_stretched; // (40, 40): the same sprite pixel stretched 2x
    COLORREF inside_1x;      // (239, 159): the last pixel of a natural-size frame
    COLORREF outside_1x;     // (300, 200): beyond it
    COLORREF above_margin;   // (470, 319): the last row of the stretched picture
    COLORREF in_margin;      // (470, 320): the 20 rows below it
};

frame_view look() {
    GdiFlush();
    return {pixel(5, 5), pixel(20, 20), pixel(40, 40), pixel(239, 159), pixel(300, 200), pixel(470, 319),
            pixel(470, 320)};
}

constexpr COLORREF green = RGB(0, 255, 0);

size_t frame_ends() {
    size_t n = 0;
    for (const auto& notice : host_notices) n += notice.first == 0x203 ? 1 : 0;
    return n;
}

TEST_F(settings_dialog, ok_without_changes_keeps_the_settings_and_tells_the_host_the_scale) {
    seen_dialog seen;
    EXPECT_EQ(run_dialog(dll, seen, [](HWND dialog, seen_dialog&) { press(dialog, IDOK); }), 0);
    ASSERT_TRUE(seen.found) << seen.problem;
    EXPECT_TRUE(seen.closed) << seen.problem;
    EXPECT_EQ(scale_notices(), std::vector<uint32_t>{1});
    EXPECT_EQ(presented_pattern(dll, 3), "PPP");
    const frame_view v = look();
    EXPECT_TRUE(is_black(v.inside_1x));
    EXPECT_EQ(v.outside_1x, marker) << "natural size";
}

TEST_F(settings_dialog, ok_stores_the_changes_and_the_next_frames_follow_them) {
    seen_dialog seen;
    const int32_t result = run_dialog(dll, seen, [](HWND dialog, seen_dialog&) {
        choose_frameskip(dialog, 2);
        click(dialog, 1002); // OBJ off
        click(dialog, 1010); // 2x
        click(dialog, 1008); // greyed: nothing happens
        press(dialog, IDOK);
    });
    ASSERT_TRUE(seen.found) << seen.problem;
    EXPECT_TRUE(seen.closed) << seen.problem;
    EXPECT_EQ(result, 0);
    EXPECT_EQ(scale_notices(), std::vector<uint32_t>{2});

    // The settings outlive gpu_reset.  Frameskip 2: two frames left out, the
    // third presented, stretched over the window but its bottom 20 rows.
    ASSERT_EQ(dll.reset(), 1);
    host_notices.clear();
    place_sprite(dll);
    EXPECT_EQ(presented_pattern(dll, 9), "..P..P..P");
    EXPECT_EQ(frame_ends(), 9u);
    frame_view v = look();
    EXPECT_TRUE(is_black(v.outside_1x)) << "stretched";
    EXPECT_TRUE(is_black(v.above_margin));
    EXPECT_EQ(v.in_margin, marker);
    EXPECT_TRUE(is_black(v.sprite_stretched)) << "sprites off";

    // The dialog opens with these values; back to frameskip 0, sprites, 1x.
    seen_dialog again;
    EXPECT_EQ(run_dialog(dll, again, [](HWND dialog, seen_dialog&) {
                  choose_frameskip(dialog, 0);
                  click(dialog, 1002);
                  click(dialog, 1009);
                  press(dialog, IDOK);
              }),
              0);
    ASSERT_TRUE(again.found) << again.problem;
    EXPECT_EQ(again.selection, 2);
    ASSERT_EQ(again.controls.size(), 17u);
    EXPECT_EQ(again.controls[5].check, BST_UNCHECKED) << "OBJ";
    EXPECT_EQ(again.controls[15].check, BST_UNCHECKED) << "1x";
    EXPECT_EQ(again.controls[16].check, BST_CHECKED) << "2x";
    EXPECT_EQ(again.controls[13].check, BST_CHECKED) << "Full (PC) stays: its buttons are greyed";
    EXPECT_EQ(again.controls[14].check, BST_UNCHECKED) << "Truncated (GBA)";
    // A checked radio button is the tab stop of its group.
    EXPECT_EQ(again.tab_forward, (std::vector<int>{IDOK, IDCANCEL, 1000, 1001, 1002, 1010}));
    EXPECT_EQ(scale_notices(), std::vector<uint32_t>{1});

    EXPECT_EQ(presented_pattern(dll, 3), "PPP");
    v = look();
    EXPECT_TRUE(is_black(v.inside_1x));
    EXPECT_EQ(v.outside_1x, marker) << "natural size";
    EXPECT_EQ(v.sprite_natural, green) << "sprites on";
}

TEST_F(settings_dialog, cancel_and_escape_change_nothing) {
    const auto change_everything = [](HWND dialog) {
        choose_frameskip(dialog, 5);
        click(dialog, 1001);
        click(dialog, 1002);
        click(dialog, 1010);
    };
    seen_dialog cancelled;
    EXPECT_EQ(run_dialog(dll, cancelled, [&](HWND dialog, seen_dialog&) {
                  change_everything(dialog);
                  press(dialog, IDCANCEL);
              }),
              1);
    ASSERT_TRUE(cancelled.found) << cancelled.problem;
    EXPECT_TRUE(cancelled.closed) << cancelled.problem;

    seen_dialog escaped;
    EXPECT_EQ(run_dialog(dll, escaped, [&](HWND dialog, seen_dialog& seen) {
                  change_everything(dialog);
                  press_escape(dialog, seen);
              }),
              1);
    ASSERT_TRUE(escaped.found) << escaped.problem;
    EXPECT_TRUE(escaped.closed) << escaped.problem;
    EXPECT_EQ(escaped.selection, 0) << "opened with the start values again";

    EXPECT_TRUE(scale_notices().empty());
    place_sprite(dll);
    EXPECT_EQ(presented_pattern(dll, 3), "PPP");
    const frame_view v = look();
    EXPECT_EQ(v.outside_1x, marker) << "natural size";
    EXPECT_EQ(v.sprite_natural, green) << "sprites on";
}

TEST_F(settings_dialog, typed_text_leaves_the_frameskip_in_force) {
    seen_dialog first;
    ASSERT_EQ(run_dialog(dll, first, [](HWND dialog, seen_dialog&) {
                  choose_frameskip(dialog, 1);
                  press(dialog, IDOK);
              }),
              0);
    seen_dialog typed;
    LRESULT selection_after_typing = 0;
    EXPECT_EQ(run_dialog(dll, typed, [&](HWND dialog, seen_dialog&) {
                  COMBOBOXINFO info = {};
                  info.cbSize = sizeof info;
                  GetComboBoxInfo(GetDlgItem(dialog, 1000), &info);
                  SendMessageA(info.hwndItem, WM_CHAR, 'x', 0);
                  selection_after_typing = SendMessageA(GetDlgItem(dialog, 1000), CB_GETCURSEL, 0, 0);
                  click(dialog, 1010);
                  press(dialog, IDOK);
              }),
              0);
    ASSERT_TRUE(typed.found) << typed.problem;
    EXPECT_EQ(typed.selection, 1);
    EXPECT_EQ(selection_after_typing, CB_ERR) << "typing leaves no list item selected";
    EXPECT_EQ(scale_notices(), (std::vector<uint32_t>{1, 2}));
    ASSERT_EQ(dll.reset(), 1);
    EXPECT_EQ(presented_pattern(dll, 6), ".P.P.P") << "frameskip 1 still";
    EXPECT_TRUE(is_black(look().above_margin)) << "the scale was stored";
}

// ------------------------------------------------- the complete plug-in's dialog

// pixtrel-complete.dll opens the same template under its own caption, with
// the BG0-BG3 boxes enabled: a cleared box hides its background.
class complete_settings_dialog : public settings_dialog {
protected:
    void SetUp() override {
        if (host_window == nullptr) host_window = create_host_window(host_width, host_height, "pixtrel dialog host");
        ASSERT_TRUE(dll.load(complete_plugin.file)) << complete_plugin.file << " or one of its exports is missing";
        host_notices.clear();
        ASSERT_EQ(dll.init(host_query), 1);
        ASSERT_EQ(dll.reset(), 1);
    }
    // BG0 over the whole screen in pure red (16-colour tile 1 in BG palette
    // entry 1, screen block 28), over a black backdrop.
    void red_background() {
        uint8_t* memory = dll.memory();
        std::memset(memory + 32, 0x11, 32);
        const uint16_t red = 0x001F, entry = 1, control = 28 << 8, dispcnt = 0x0100;
        std::memcpy(memory + 0x1C000 + 2, &red, 2);
        for (int e = 0; e < 32 * 32; ++e) std::memcpy(memory + 0xE000 + 2 * e, &entry, 2);
        std::memcpy(memory + 0x1D008, &control, 2);
        std::memcpy(memory + 0x1D000, &dispcnt, 2);
    }
};

TEST_F(complete_settings_dialog, opens_under_its_own_caption_with_the_background_boxes_enabled_and_checked) {
    seen_dialog seen;
    EXPECT_EQ(run_dialog(dll, seen, [](HWND dialog, seen_dialog&) { press(dialog, IDCANCEL); }), 1);
    ASSERT_TRUE(seen.found) << seen.problem;
    EXPECT_EQ(seen.caption, "Pixtrel (complete)");
    ASSERT_EQ(seen.controls.size(), 17u);
    for (size_t i = 0; i < 17; ++i) {
        const template_control& t = expected_controls[i];
        const seen_control& c = seen.controls[i];
        SCOPED_TRACE(t.text);
        const bool background_box = t.id >= 1003 && t.id <= 1006;
        EXPECT_EQ(c.enabled, background_box || (t.style & WS_DISABLED) == 0);
        if (background_box) {
            EXPECT_EQ(c.check, BST_CHECKED);
        }
    }
    EXPECT_EQ(seen.tab_forward, (std::vector<int>{IDOK, IDCANCEL, 1000, 1001, 1002, 1003, 1004, 1005, 1006, 1009}));
}

TEST_F(complete_settings_dialog, a_cleared_background_box_hides_its_layer_and_a_checked_one_shows_it) {
    red_background();
    const COLORREF red = RGB(255, 0, 0);
    EXPECT_EQ(presented_pattern(dll, 1), "P");
    EXPECT_EQ(pixel(5, 5), red);

    seen_dialog cleared;
    EXPECT_EQ(run_dialog(dll, cleared, [](HWND dialog, seen_dialog&) {
                  click(dialog, 1006); // BG0
                  press(dialog, IDOK);
              }),
              0);
    ASSERT_TRUE(cleared.found) << cleared.problem;
    EXPECT_EQ(presented_pattern(dll, 1), "P");
    EXPECT_TRUE(is_black(pixel(5, 5))) << "BG0 hidden";

    seen_dialog checked;
    EXPECT_EQ(run_dialog(dll, checked, [](HWND dialog, seen_dialog&) {
                  click(dialog, 1006);
                  press(dialog, IDOK);
              }),
              0);
    ASSERT_TRUE(checked.found) << checked.problem;
    EXPECT_EQ(checked.controls[10].check, BST_UNCHECKED) << "the dialog opened with BG0 cleared";
    EXPECT_EQ(checked.controls[9].check, BST_CHECKED) << "BG1 untouched";
    EXPECT_EQ(presented_pattern(dll, 1), "P");
    EXPECT_EQ(pixel(5, 5), red) << "BG0 shown again";
}

} // namespace
