// Faulty effect files (errors/*.fx) and the first message each must produce, position
// included; errors/expected.txt is the table ("file: message"). Every file must fail
// cleanly. AFTERIMAGE_UPDATE_GOLDEN=1 rewrites the table from the current messages.
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "effect_files.h"

namespace {

// Returns the whole line, position included, and passes over warnings that come before it. Without
// an error line the result is empty.
std::string FirstError(const std::string& messages)
{
    std::istringstream in(messages);
    std::string line;
    while (std::getline(in, line))
        if (line.find(": error X") != std::string::npos) return line;
    return "";
}

TEST(EffectDiagnostics, EachFaultyFileGivesItsMessage)
{
    std::map<std::string, std::string> expected;
    std::string table;
    // A missing table is accepted only while it is being rewritten.
    ASSERT_TRUE(effecttest::ReadText("errors/expected.txt", &table) || effecttest::UpdatingGoldens());
    std::istringstream in(table);
    for (std::string line; std::getline(in, line);) {
        // Only the first ": " splits the line, as the message has more of them: "a.fx: a.fx(2,1):
        // error X1" gives the key "a.fx" and the rest as the message.
        size_t colon = line.find(": ");
        if (colon != std::string::npos) expected[line.substr(0, colon)] = line.substr(colon + 2);
    }
    std::string updated;
    std::vector<std::string> files = effecttest::FilesIn("errors", ".fx");
    // With no files the loop would check nothing and the test would pass.
    ASSERT_GT(files.size(), 0u);
    for (const std::string& file : files) {
        std::string text, messages;
        ASSERT_TRUE(effecttest::ReadText("errors/" + file, &text));
        bool ok = effecttest::CompileEffect(text, file, "errors", &messages);
        EXPECT_FALSE(ok) << file << " compiled";
        std::string first = FirstError(messages);
        // Same form as the lines parsed above; FilesIn sorts the names, so the rewritten table
        // keeps a steady order.
        updated += file + ": " + first + "\n";
        if (!effecttest::UpdatingGoldens()) {
            // Checked before the lookup below, because expected[file] would add an empty entry for
            // an unknown file.
            ASSERT_TRUE(expected.count(file)) << file << " is missing from errors/expected.txt; it gives\n" << first;
            EXPECT_EQ(first, expected[file]) << "all messages:\n" << messages;
        }
    }
    if (effecttest::UpdatingGoldens()) effecttest::WriteText("errors/expected.txt", updated);
}

// Warnings where HLSL warns, with the compilation still succeeding.
TEST(EffectDiagnostics, TruncationAndPrecisionWarnings)
{
    const char* text =
        "float4 PS(float4 c : COLOR0) : COLOR\n"
        "{\n"
        "    float2 a = c;\n"
        "    int i = c.x;\n"
        "    return a.xyxy * i;\n"
        "}\n";
    std::string messages;
    EXPECT_TRUE(effecttest::CompileEffect(text, "warn.fx", ".", &messages));
    // Columns count from 1 and point at the converted value: in "    float2 a = c;" the c is
    // character 16. Comparing the whole text also rules out further messages.
    EXPECT_EQ(messages,
              "warn.fx(3,16): warning X3206: implicit truncation of vector type\n"
              "warn.fx(4,13): warning X3205: conversion from larger type to smaller, possible loss of data\n");
}

}  // namespace
