// A recording window for the window-system tests: every message its procedure receives is
// logged, and a test may give a handler that runs before DefWindowProcA.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "windows.h"

struct LoggedMessage {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// The handler returns true when it answered the message (its *result is returned).
using MessageHandler = std::function<bool(HWND, UINT, WPARAM, LPARAM, LRESULT*)>;

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Restarts the headless host with an input script (empty: none) and options.
    void RestartHost(const std::string& script = "", double fixedStep = 0.0);

    HWND CreateTestWindow(DWORD style = WS_OVERLAPPEDWINDOW | WS_VISIBLE, HMENU menu = nullptr, int width = 300,
                          int height = 200);

    // Messages logged so far, filtered to `only` (empty: all); clears the log.
    std::vector<UINT> TakeMessages(const std::vector<UINT>& only = {});
    std::vector<LoggedMessage> TakeLog();

    // Runs the usual loop (translate, dispatch) until the queue is empty, without waiting.
    void Drain(HACCEL accel = nullptr, HWND accelWindow = nullptr);

public:
    static std::vector<LoggedMessage> log;
    static MessageHandler handler;
};

// A message name for readable failures.
std::string MessageName(UINT message);
std::vector<std::string> Names(const std::vector<UINT>& messages);
