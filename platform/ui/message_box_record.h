// Every MessageBoxA call is recorded, on every host, so that tests of the shell and the
// demo can check which boxes appeared and with what. On the headless host a box answers
// at once: with the next queued answer, or else IDOK (the first button of its kind).
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace platform::ui {

struct MessageBoxRecord {
    HWND owner = nullptr;
    std::string text;
    std::string caption;
    UINT style = 0;
    int result = 0;  // what MessageBoxA returned
};

const std::vector<MessageBoxRecord>& MessageBoxRecords();
void ClearMessageBoxRecords();

// The answer the next headless box gives (each queued answer is used once). An answer
// that the box has no button for is ignored in favour of the first button.
void QueueMessageBoxAnswer(int id);

}  // namespace platform::ui
