// The script's tag reader, definitions and macros.

#include "GE/Zul/FrameWork/ScriptParser.h"
#include "GE/Zul/FrameWork/ZulDef.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// Every tag of the text with the content the reader gives it.
std::vector<std::pair<std::string, std::string>> ReadAll(const std::string& text)
{
    // Reads until GetTag returns an empty name. The 100-tag cap keeps a reader that does not
    // advance from looping forever.
    std::istringstream in(text);
    CScriptParser parser(in);
    std::vector<std::pair<std::string, std::string>> result;
    std::string tag;
    std::string content;
    while (!parser.GetTag(tag).empty() && result.size() < 100) {
        result.emplace_back(tag, parser.GetContent(content));
    }
    return result;
}

using Tags = std::vector<std::pair<std::string, std::string>>;

} // namespace

TEST(ScriptParser, TagsContentsAndComments)
{
    struct Case {
        std::string mText;
        Tags mTags;
    };
    // In these cases, a nested tag of the same name stays whole inside the outer content, and
    // comments are cut out of content. In "<a >" the space becomes part of the tag name, so the
    // closing tag never matches and everything to the end is content. A tag with no closing tag
    // runs to the end of the text, and spaces inside content are kept.
    const Case cases[] = {
        {"<a>x<!-- <b>y</b> -->z</a>", {{"a", "xz"}}},
        {"<a>1<a>2</a>3</a>", {{"a", "1<a>2</a>3"}}},
        {"<a>1<b>2</b></a>", {{"a", "1<b>2</b>"}}},
        {"<!-- a > b --><c>d</c>", {{"c", "d"}}},
        {"<!--><c>d</c>", {{"c", "d"}}},
        {"<a >x</a>", {{"a ", "x</a>"}}},
        {"no tags at all", {}},
        {"<>", {}},
        {"<name>abc", {{"name", "abc"}}},
        {"<name> a </name>", {{"name", " a "}}},
        {"<a>\x83\x5C</a><b>\x95\x5C</b>", {{"a", "\x83\x5C"}, {"b", "\x95\x5C"}}},
        {"<a>x<!-- unterminated", {{"a", "x"}}},
        {"<!-- unterminated", {}},
        {"<a", {{"a", ""}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ReadAll(c.mText), c.mTags) << c.mText;
    }
}

TEST(ScriptParser, DefinitionsAndTypeDefinitions)
{
    CZulDef def;
    // With type given twice, the last one wins; other elements keep their order and their
    // duplicates.
    EXPECT_TRUE(def.Read("<type>T</type><a>1</a><a>2</a><type>U</type>"));
    EXPECT_EQ(def.mType, "U");
    EXPECT_EQ(def.mElements, (CZulElementDefs{{"a", "1"}, {"a", "2"}}));
    std::string written;
    def.Write(written);
    // Write puts the type first, then one element per line.
    EXPECT_EQ(written, "<type>U</type>\n<a>1</a>\n<a>2</a>\n");

    CZulTypeDef type;
    // name stays an element. The struct and panel children become child struct definitions and the
    // value and control children become child value definitions, each keeping its own type.
    ASSERT_TRUE(ReadTypeDef("<name>n</name><struct><type>S</type></struct><value><name>v</name></value>"
                            "<panel><type>P</type></panel><control><type>knob</type></control><type>T</type>",
                            type));
    EXPECT_EQ(type.mType, "T");
    EXPECT_EQ(type.mElements, (CZulElementDefs{{"name", "n"}}));
    ASSERT_EQ(type.mChildStructDefs.size(), 2u);
    EXPECT_EQ(type.mChildStructDefs[1].mType, "P");
    ASSERT_EQ(type.mChildValueDefs.size(), 2u);
    EXPECT_EQ(type.mChildValueDefs[1].mType, "knob");

    CZulTypeDefs types;
    types.push_back(type);
    types.push_back(type);
    types.back().mElements.clear();
    // Find returns the first match and compares case-sensitively.
    EXPECT_EQ(types.Find("T"), &types[0]);
    EXPECT_EQ(types.Find("t"), nullptr);
}

TEST(ScriptParser, MacroResolution)
{
    struct Case {
        CZulElementDefs mMacros;
        std::string mContent;
        bool mOk;
        std::string mResult;
    };
    // Macros are tried in list order and matched by prefix, so with n listed before num, "$num"
    // becomes "7um". Repeated references are all replaced. A value of "$n" for n is not expanded
    // again, so that case ends. "$q$n" with no q defined fails and leaves the text untouched.
    const Case cases[] = {
        {{{"n", "7"}, {"num", "9"}}, "$num", true, "7um"},
        {{{"num", "9"}, {"n", "7"}}, "$num", true, "9"},
        {{{"n", "1"}}, "x$n$q", true, "x1$q"},
        {{{"n", "1"}}, "$q$n", false, "$q$n"},
        {{{"n", "1"}}, "a$n$n", true, "a11"},
        {{{"n", "$n"}}, "$n", true, "$n"},
        {{}, "plain", true, "plain"},
    };
    for (const Case& c : cases) {
        CZulElementDefs elements{{"e", c.mContent}};
        EXPECT_EQ(ResolveMacro(c.mMacros, elements), c.mOk) << c.mContent;
        EXPECT_EQ(elements.front().mContent, c.mResult) << c.mContent;
    }
    // A failure stops at its element: earlier ones keep their substitutions, later ones are untouched.
    CZulElementDefs elements{{"a", "$n"}, {"b", "$x"}, {"c", "$n"}};
    EXPECT_FALSE(ResolveMacro({{"n", "1"}}, elements));
    EXPECT_EQ(elements, (CZulElementDefs{{"a", "1"}, {"b", "$x"}, {"c", "$n"}}));
}
