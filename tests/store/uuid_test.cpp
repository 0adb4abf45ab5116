// SPDX-License-Identifier: GPL-3.0-or-later
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "uuid.h"

namespace {

using qb::Uuid;

// Makes 1000 random identifiers and checks their bits, their text form and the way back through
// parse, then pins parse itself: the order of the bytes, both letter cases, and a list of
// malformed texts that must give an empty result. Parsing and printing are checked against each
// other as well as against fixed text.
TEST(Uuid, RandomIsVersionFourVariantOneInUpperCaseText) {
    std::set<std::string> seen;
    for (int i = 0; i < 1000; ++i) {
        const Uuid uuid = Uuid::random();
        EXPECT_EQ(uuid.bytes[6] >> 4U, 4);
        // The top two bits must be binary 10, so this byte lies in 0x80 to 0xBF: 0xA7 >> 6 is 2,
        // while 0xC0 >> 6 would be 3.
        EXPECT_EQ(uuid.bytes[8] >> 6U, 2);
        const std::string text = uuid.text();
        ASSERT_EQ(text.size(), 36U);
        EXPECT_EQ(text.find_first_not_of("0123456789ABCDEF-"), std::string::npos) << text;
        EXPECT_EQ(Uuid::parse(text), uuid);
        seen.insert(text);
    }
    EXPECT_EQ(seen.size(), 1000U);
}

TEST(Uuid, TextPlacesBytesInOrder) {
    const auto uuid = Uuid::parse("00112233-4455-6677-8899-aAbBcCdDeEfF");
    // Stops the test here when parsing fails, since the lines below dereference the optional.
    ASSERT_TRUE(uuid);
    for (std::size_t i = 0; i < 16; ++i) {
        // Each byte repeats its index in both digits, so a swapped pair shows: byte 10 is 10 *
        // 0x11 = 170, or 0xAA.
        EXPECT_EQ(uuid->bytes[i], static_cast<std::uint8_t>(i * 0x11U));
    }
    EXPECT_EQ(uuid->text(), "00112233-4455-6677-8899-AABBCCDDEEFF");
}

TEST(Uuid, ParseAcceptsEitherCase) {
    EXPECT_EQ(Uuid::parse("0f0f0f0f-1111-4222-8333-444455556666"),
              Uuid::parse("0F0F0F0F-1111-4222-8333-444455556666"));
}

TEST(Uuid, ParseIsStrict) {
    for (const char* text : {
             "",
             "0F0F0F0F-1111-4222-8333-44445555666",    // one digit short
             "0F0F0F0F-1111-4222-8333-4444555566667",  // one digit long
             "0F0F0F0F11114222833344445555666600000",  // no hyphens, same length
             "0F0F0F0F1111-4222-8333-4444555566660-",  // hyphens moved
             "0F0F0F0F-1111-4222-8333_444455556666",   // another separator
             "0G0F0F0F-1111-4222-8333-444455556666",   // not hexadecimal
             "0f0f0f0f-1111-4222-8333-44445555666g",   // not hexadecimal, lower case
             "{0F0F0F0F-1111-4222-8333-444455556666}", // braces
             " 0F0F0F0F-1111-4222-8333-444455556666",  // blank
             "+F0F0F0F-1111-4222-8333-444455556666",   // sign
             "0F0F0F0F111142228333444455556666",       // 32 digits without hyphens
         }) {
        EXPECT_FALSE(Uuid::parse(text)) << text;
    }
    // An embedded NUL is not a digit either.
    EXPECT_FALSE(Uuid::parse(std::string_view("0F0F0F0F-1111-4222-8333-44445555666\0", 36)));
}

} // namespace
