// A recording top-level window on the headless host for the menu and dialog tests, and a
// way to read back what a window shows.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

struct Logged {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

class UiWindowTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    HWND CreateRecordingWindow(HMENU menu, int clientWidth = 320, int clientHeight = 240);
    // Messages received so far that are in `only` (empty: all), in order; clears the log.
    std::vector<Logged> Take(const std::vector<UINT>& only = {});
    // Dispatches what is queued, without waiting.
    void Drain();
    // The whole window's pixels (menu bar included), 0x00RRGGBB, read through a window DC.
    std::vector<std::uint32_t> WindowPixels(HWND window, int* width, int* height);

public:
    HWND window = nullptr;
    static std::vector<Logged> log;
    // Runs first for every message; returns true when it answered (*result is returned).
    static std::function<bool(HWND, UINT, WPARAM, LPARAM, LRESULT*)> handler;
};
