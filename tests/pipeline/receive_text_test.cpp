#include "pipeline/receive_text.h"

#include <gtest/gtest.h>

#include <QString>

namespace quorvane::pipeline {
namespace {

TEST(HoldsWholeFrame, NeedsSixItemsBeforeTheFirstFrameEnd) {
    const struct {
        const char* text;
        bool whole;
    } cases[] = {
        {"21 00 3B 09 00 17 04 AB CD ", true},
        {"21 00 3B 09 00 17 AB CD ", true},
        {"21 00 3B 09 00 AB CD ", false},
        {"05 01 AB CD ", false},
        {"AB CD ", false},
        {"", false},
        {"21 00 3B 09 00 17 04 ", false},  // no frame end
        {"ab cd 21 00 3B 09 00 17 04 ", false},
        // The window's sample frame completed by one byte: the first frame end counts.
        {"21 00 3B 09 00 17 04 AB CD 21 ", true},
        {"21 00 AB CD 3B 09 00 17 04 AB CD ", false},
        // Empty pieces between spaces are no items.
        {"21  00 3B 09  00 AB CD ", false},
        {" 21 00 3B 09 00 17  AB CD", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HoldsWholeFrame(QString::fromLatin1(c.text)), c.whole) << '"' << c.text << '"';
    }
}

}  // namespace
}  // namespace quorvane::pipeline
