// The number routines' tests: each value's text, written in one call.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/fake_platform.h"

namespace number_writes {

// The bytes of every write call since the last Reset, one string per call.
inline std::vector<std::string> Writes() {
    std::vector<std::string> writes;
    for (const fake::Call& call : fake::CallsOf(fake::Op::WriteConsole)) {
        writes.push_back(call.bytes);
    }
    return writes;
}

template <typename Value>
struct Row {
    Value value;
    const char* text;
};

template <typename Value>
void ExpectOneWriteEach(void (*routine)(Value), const std::vector<Row<Value>>& rows) {
    for (const Row<Value>& row : rows) {
        fake::Reset();
        routine(row.value);
        EXPECT_EQ(Writes(), std::vector<std::string>{row.text}) << "for " << row.value;
    }
}

}  // namespace number_writes
