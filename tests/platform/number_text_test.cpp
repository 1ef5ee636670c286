// The number a field's text gives: text that is wholly one number a float holds, spaces around it
// aside; nothing for text without a number, with more than a number (a comma decimal among them)
// or with one that a float cannot hold, too large or too small to be anything but 0.
#include <gtest/gtest.h>

#include <string>

#include "platform/os/number_text.h"

namespace
{

struct ZNREADCASE {
    const char *text;
    bool read;
    double value;
};

TEST(NumberTextTest, TakesOneNumberAFloatHoldsAndNothingElse)
{
    const ZNREADCASE cases[] = {
        {"-20000", true, -20000.0},
        {" -7", true, -7.0},
        {"2.5 ", true, 2.5},
        {"\t2.5\n", true, 2.5},
        {"+3", true, 3.0},
        {"1.", true, 1.0},
        {".5", true, 0.5},
        {"-12.5000", true, -12.5},
        {"0", true, 0.0},
        {"0.000", true, 0.0},
        {"1e-40", true, 1e-40},
        {"3e38", true, 3e38},
        // The typographic minus, and the no-break spaces around a number.
        {"\xE2\x88\x92" "2", true, -2.0},
        {"\xE2\x88\x92" "0.5", true, -0.5},
        {"\xC2\xA0" "4\xC2\xA0", true, 4.0},
        {"\xE2\x80\xAF" "-4.5\xE2\x80\xAF", true, -4.5},
        {"\xE3\x80\x80" "6", true, 6.0},
        {"\xE2\x88\x92" "-2", false, 0},
        {"-\xE2\x88\x92" "2", false, 0},
        {"\xE2\x88\x92", false, 0},
        {"2\xE2\x88\x92", false, 0},
        {"\xC2\xA0", false, 0},
        {"4\xC2", false, 0},
        {"2.5x", false, 0},
        {"0,5", false, 0},
        {"1,5", false, 0},
        {"1e", false, 0},
        {"1e3x", false, 0},
        {"0x10", false, 0},
        {"+-3", false, 0},
        {"--3", false, 0},
        {"1 2", false, 0},
        {"1\xC2\xA0" "2", false, 0},
        // Too small for a float to hold as anything but 0, however written.
        {"1e-50", false, 0},
        {"-1e-50", false, 0},
        {"0.00000000000000000000000000000000000000000000000001", false, 0},
        {"1e-400", false, 0},
        {"nan", false, 0},
        {"inf", false, 0},
        {"-inf", false, 0},
        {"infinity", false, 0},
        {"1e39", false, 0},
        {"-1e39", false, 0},
        {"", false, 0},
        {"-", false, 0},
        {"n", false, 0},
        {"abc", false, 0},
        {".", false, 0},
    };
    for (const ZNREADCASE &c : cases) {
        double value = 42.0;
        EXPECT_EQ(ZnReadNumber(c.text, &value), c.read) << c.text;
        EXPECT_EQ(value, c.read ? c.value : 42.0) << c.text;
    }
}

} // namespace
