// Message boxes on the headless host: the line on standard error, the answer and the record.
#include "ui/message_box_record.h"

#include <windows.h>

#include <gtest/gtest.h>

namespace {

TEST(MessageBox, HeadlessBoxWritesCaptionAndTextAndRecordsIt)
{
    // The records are shared by the whole process, so boxes from earlier tests have to be removed
    // before the count is checked.
    platform::ui::ClearMessageBoxRecords();
    testing::internal::CaptureStderr();
    int answer = MessageBoxA(nullptr, "Could not initialize Direct3D.", "main", MB_OK | MB_ICONERROR);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(answer, IDOK);
    EXPECT_EQ(err, "main: Could not initialize Direct3D.\n");
    ASSERT_EQ(platform::ui::MessageBoxRecords().size(), 1u);
    // A reference into the record list: it must not be used after the list is cleared below.
    const auto& box = platform::ui::MessageBoxRecords()[0];
    EXPECT_EQ(box.owner, nullptr);
    EXPECT_EQ(box.text, "Could not initialize Direct3D.");
    EXPECT_EQ(box.caption, "main");
    EXPECT_EQ(box.style, static_cast<UINT>(MB_OK | MB_ICONERROR));
    EXPECT_EQ(box.result, IDOK);
    platform::ui::ClearMessageBoxRecords();
    EXPECT_TRUE(platform::ui::MessageBoxRecords().empty());
}

// Runs each style with and without a queued answer. MB_YESNO alone would give IDYES, but with IDNO
// queued it gives IDNO; MB_OK with IDNO queued still gives IDOK, as that box has no such button.
TEST(MessageBox, HeadlessAnswersAreTheFirstButtonOrTheQueuedOne)
{
    struct Case {
        UINT style;
        int queued;  // 0: none
        int expected;
    } cases[] = {
        {MB_OK, 0, IDOK},           {MB_OKCANCEL, 0, IDOK},   {MB_YESNO | MB_ICONWARNING, 0, IDYES},
        {MB_YESNO, IDNO, IDNO},     {MB_OKCANCEL, IDCANCEL, IDCANCEL},
        {MB_OK, IDNO, IDOK},  // no such button: the first one
    };
    for (const Case& c : cases) {
        platform::ui::ClearMessageBoxRecords();
        // Queued before the box is shown, because MessageBoxA returns at once on this host without
        // waiting for a user.
        if (c.queued) platform::ui::QueueMessageBoxAnswer(c.queued);
        testing::internal::CaptureStderr();
        int answer = MessageBoxA(nullptr, "text", nullptr, c.style);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(answer, c.expected) << c.style << " " << c.queued;
        EXPECT_EQ(err, "Error: text\n") << "a box without a caption is captioned Error";
    }
    platform::ui::ClearMessageBoxRecords();
}

}  // namespace
