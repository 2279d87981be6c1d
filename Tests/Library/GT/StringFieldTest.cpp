/*
 * Checks CStringField, which cuts a text into fields at one separator character, a set of
 * characters, a string or a list of strings, can merge runs of separators, and can parse again
 * with a new separator. Fields gathers every field through GetCount and Get, so each case compares
 * the whole split at once.
 */
#include "Library/GT/Com/StringField.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// "?" is what Get returns for an index out of range, so it never appears in a correct split.
std::vector<std::string> Fields(const GT::CStringField& f) {
    std::vector<std::string> out;
    for (int i = 0; i < f.GetCount(); ++i) {
        out.emplace_back(f.Get(i, "?"));
    }
    return out;
}

using V = std::vector<std::string>;

TEST(StringFieldTest, SplitsAtACharacter) {
    struct Case {
        const char* text;
        bool merge;
        V fields;
    };
    // A double-quoted span keeps the separators inside it, a backslash-escaped quote does not
    // close it, and a quote that never closes runs to the end of the text. A backslash quote
    // outside any span opens nothing. Merging drops the empty fields between separators but keeps
    // a leading empty one.
    const Case cases[] = {
        {"", false, {""}},
        {"a,b,", false, {"a", "b", ""}},
        {",a", false, {"", "a"}},
        {"a,,b", true, {"a", "b"}},
        {",,a", true, {"", "a"}},
        {"a,,b", false, {"a", "", "b"}},
        {"\"x,y\",c", false, {"\"x,y\"", "c"}},
        {"\"x\\\",y\",c", false, {"\"x\\\",y\"", "c"}},
        {"a\\\",b", false, {"a\\\"", "b"}},
        {"\"open,end", false, {"\"open,end"}},
        {"\"q\"\"r,s\",t", false, {"\"q\"\"r", "s\",t"}},
    };
    for (const auto& c : cases) {
        const GT::CStringField f(c.text, ',', c.merge);
        EXPECT_EQ(Fields(f), c.fields) << c.text;
    }
    const GT::CStringField f(std::string("a;;b"), ';', true);
    EXPECT_EQ(f.GetCount(), 2);
    // Get returns its default for an index past either end, here 5 or -1.
    EXPECT_STREQ(f.Get(5, "d"), "d");
    EXPECT_STREQ(f.Get(-1, "d"), "d");
}

TEST(StringFieldTest, SplitsAtStrings) {
    const GT::CStringField byString("a::b:c", std::string("::"));
    EXPECT_EQ(Fields(byString), (V{"a", "b:c"}));

    // Strings are tried in list order: the shorter "<" wins over "<>".
    const GT::CStringField first("a<>b", V{"<", "<>"});
    EXPECT_EQ(Fields(first), (V{"a", ">b"}));

    // Any one of the listed characters ends a field.
    const GT::CStringField chars(std::string("a b\tc"), std::vector<char>{' ', '\t'});
    EXPECT_EQ(Fields(chars), (V{"a", "b", "c"}));

    const GT::CStringField merged("a \t b", std::vector<char>{' ', '\t'}, true);
    EXPECT_EQ(Fields(merged), (V{"a", "b"}));

    // An empty separator string ends the search, so later ones never match.
    const GT::CStringField empty("a,b", V{"", ","});
    EXPECT_EQ(Fields(empty), (V{"a,b"}));
}

TEST(StringFieldTest, ReparsingReplacesTheFields) {
    // A null text parses as one empty field.
    GT::CStringField f(static_cast<const char*>(nullptr), ',');
    EXPECT_EQ(Fields(f), (V{""}));
    f.Parse("1,2,3");
    EXPECT_EQ(f.GetCount(), 3);
    // SetSeparator takes effect only on the next Parse, which replaces every earlier field:
    // "1,2,3" cut at '2' gives "1," and ",3".
    f.SetSeparator('2');
    f.Parse(std::string("1,2,3"));
    EXPECT_EQ(Fields(f), (V{"1,", ",3"}));
    // GetSeparatorLength gives the separator's length when the text begins with it, and 0
    // otherwise.
    EXPECT_EQ(f.GetSeparatorLength("2x"), 1);
    EXPECT_EQ(f.GetSeparatorLength("x2"), 0);
}

} // namespace
