// The screen print under Wine: the print dialog's answers through a stand-in (and the real one,
// which finds no printer), the messages of each failure, and the picture of a window copied into
// a DIB at 24, 8, 4 and 1 bits and stretched onto a page.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mswin/core/driver/wc_globals.h"
#include "mswin/win32/wc_win32.h"
#include "vnt/sm_messages.h"

namespace {

std::vector<std::string> messages;
int record_message(const char *text, int)
{
    messages.push_back(text ? text : "");
    return 1;
}

// The stand-in dialog: what it was asked, and what it answers.
struct Dialog {
    BOOL answer = FALSE;
    DWORD error = 0;
    HDC dc = nullptr;
    DWORD flags = 0;
    WORD copies = 0;
    int calls = 0;
} dialog;

BOOL stand_in(LPPRINTDLGA request, DWORD *error)
{
    dialog.calls++;
    dialog.flags = request->Flags;
    dialog.copies = request->nCopies;
    request->hDC = dialog.dc;
    *error = dialog.error;
    return dialog.answer;
}

LRESULT CALLBACK paint_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == WM_PAINT) {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        RECT all;
        GetClientRect(window, &all);
        FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        const RECT corner{0, 0, 4, 4};
        FillRect(dc, &corner, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        EndPaint(window, &paint);
        return 0;
    }
    return DefWindowProcA(window, message, wparam, lparam);
}

// The colour of a pixel of the DIB, counted from the top.
COLORREF dib_pixel(const WcScreenDib &dib, int x, int y)
{
    const BITMAPINFOHEADER &h = dib.info->bmiHeader;
    const int stride = ((h.biWidth * h.biBitCount + 31) / 32) * 4;
    const auto *row = static_cast<const unsigned char *>(dib.bits) + (h.biHeight - 1 - y) * stride;
    if (h.biBitCount == 24)
        return RGB(row[x * 3 + 2], row[x * 3 + 1], row[x * 3]);
    const int per_byte = 8 / h.biBitCount;
    const int shift = (per_byte - 1 - x % per_byte) * h.biBitCount;
    const int index = (row[x / per_byte] >> shift) & ((1 << h.biBitCount) - 1);
    const RGBQUAD &q = dib.info->bmiColors[index];
    return RGB(q.rgbRed, q.rgbGreen, q.rgbBlue);
}

class ScreenPrint : public ::testing::Test {
protected:
    // One window for the suite: a shown window takes Wine a while to make and take down.
    static void SetUpTestSuite()
    {
        WNDCLASSA c{};
        c.lpfnWndProc = paint_proc;
        c.hInstance = GetModuleHandleA(nullptr);
        c.lpszClassName = "vnttestprint";
        RegisterClassA(&c);
        window = CreateWindowExA(0, "vnttestprint", "print", WS_POPUP | WS_BORDER | WS_VISIBLE, 20, 20, 60, 40,
                                 nullptr, nullptr, c.hInstance, nullptr);
        ASSERT_NE(window, nullptr);
    }
    static void TearDownTestSuite()
    {
        DestroyWindow(window);
        window = nullptr;
    }
    void SetUp() override
    {
        messages.clear();
        dialog = Dialog{};
        previous = sm_set_msg_hook(record_message);
        ASSERT_NE(window, nullptr);
        InvalidateRect(window, nullptr, TRUE);
        UpdateWindow(window);
        GdiFlush();
    }
    void TearDown() override
    {
        wc_print_set_dialog(nullptr);
        wc_globals()->mdi_client_window = 0;
        sm_set_msg_hook(previous);
    }
    static inline HWND window = nullptr;
    SmMsgErrorHook previous = nullptr;
};

TEST_F(ScreenPrint, NoPrinterWithoutDialogIsSilent)
{
    // Wine has no printer here: the default printer's request fails without a window.
    const int answer = sm_mw_PrintScreen(WC_PRINT_MDI_CLIENT, 0);
    EXPECT_TRUE(answer == PDERR_NODEFAULTPRN || answer == PDERR_NODEVICES) << answer;
    EXPECT_TRUE(messages.empty());
}

TEST_F(ScreenPrint, DialogAnswers)
{
    wc_print_set_dialog(stand_in);
    struct Case {
        int show_dialog;
        DWORD error;
        int answer;
        const char *message;
        DWORD flags;
    } cases[] = {
        {0, PDERR_NODEFAULTPRN, PDERR_NODEFAULTPRN, nullptr, 0x4050C},
        {1, PDERR_NODEVICES, PDERR_NODEVICES, nullptr, 0x40108},
        {1, 0, 0, nullptr, 0x40108}, // cancelled
        {1, PDERR_PRINTERNOTFOUND, 0, "Unexpected error getting the printer.", 0x40108},
        {0, CDERR_MEMALLOCFAILURE, 0, "Unexpected error getting default printer.", 0x4050C},
    };
    for (const Case &c : cases) {
        messages.clear();
        dialog.error = c.error;
        EXPECT_EQ(sm_mw_PrintScreen(WC_PRINT_MDI_CLIENT, c.show_dialog), c.answer) << c.error;
        EXPECT_EQ(dialog.flags, c.flags);
        EXPECT_EQ(dialog.copies, 1);
        if (c.message)
            EXPECT_EQ(messages, std::vector<std::string>{c.message});
        else
            EXPECT_TRUE(messages.empty()) << c.error;
    }
}

TEST_F(ScreenPrint, DocumentThatCannotStart)
{
    // A memory context is no printer: the document does not start, and the context goes.
    wc_print_set_dialog(stand_in);
    dialog.answer = TRUE;
    dialog.dc = CreateCompatibleDC(nullptr);
    EXPECT_EQ(sm_mw_PrintScreen(WC_PRINT_MDI_CLIENT, 0), 0);
    EXPECT_EQ(messages, std::vector<std::string>{"Cannot start print job."});
    EXPECT_EQ(GetObjectType(dialog.dc), 0u);
}

TEST_F(ScreenPrint, PictureAtEachDepth)
{
    RECT client;
    GetClientRect(window, &client);
    for (int bits : {24, 8, 4, 1}) {
        WcScreenDib dib;
        ASSERT_EQ(wc_screen_dib_capture(window, WC_PRINT_MDI_CLIENT, bits, &dib), nullptr) << bits;
        EXPECT_EQ(dib.info->bmiHeader.biBitCount, bits);
        EXPECT_EQ(dib.width, client.right);
        EXPECT_EQ(dib.height, client.bottom);
        EXPECT_EQ(dib_pixel(dib, 1, 1), RGB(0, 0, 0)) << bits;
        EXPECT_EQ(dib_pixel(dib, 30, 20), RGB(255, 255, 255)) << bits;
        wc_screen_dib_free(&dib);
    }
}

TEST_F(ScreenPrint, FramedPictureHasTheBorder)
{
    RECT outer;
    GetWindowRect(window, &outer);
    WcScreenDib dib;
    ASSERT_EQ(wc_screen_dib_capture(window, WC_PRINT_FRAME, 24, &dib), nullptr);
    EXPECT_EQ(dib.width, outer.right - outer.left);
    EXPECT_EQ(dib.height, outer.bottom - outer.top);
    EXPECT_EQ(dib_pixel(dib, 2, 2), RGB(0, 0, 0)) << "the corner inside the one-pixel border";
    wc_screen_dib_free(&dib);
}

TEST_F(ScreenPrint, PageOfTheSameResolution)
{
    // A memory context of the screen's resolution as the page: the picture lands one to one.
    wc_globals()->mdi_client_window = reinterpret_cast<uintptr_t>(window);
    HDC screen = GetDC(nullptr);
    HDC page = CreateCompatibleDC(screen);
    HBITMAP paper = CreateCompatibleBitmap(screen, 200, 200);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(page, paper);
    PatBlt(page, 0, 0, 200, 200, WHITENESS);
    EXPECT_EQ(wc_print_screen_dib(page, WC_PRINT_MDI_CLIENT), 1);
    EXPECT_EQ(GetPixel(page, 1, 1), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(page, 5, 5), RGB(255, 255, 255));
    EXPECT_TRUE(messages.empty());
    SelectObject(page, old);
    DeleteObject(paper);
    DeleteDC(page);
}

TEST_F(ScreenPrint, NoWindowToPrint)
{
    HDC page = CreateCompatibleDC(nullptr);
    EXPECT_EQ(wc_print_screen_dib(page, 0), 0); // no form's drawing area yet
    EXPECT_EQ(messages, std::vector<std::string>{"Cannot get handle of screen."});
    WcScreenDib dib;
    EXPECT_STREQ(wc_screen_dib_capture(nullptr, 0, 24, &dib), "Cannot get handle of screen.");
    EXPECT_EQ(dib.info, nullptr);
    DeleteDC(page);
}

} // namespace
