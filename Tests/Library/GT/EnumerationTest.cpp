/*
 * Checks the table and enumeration helpers. A string table maps ids and names both ways and falls
 * back to a default pair on a miss, and a description built from it reports bounds and iterates
 * the ids. Enumeration types derive from CEnumeration over themselves and list their values in a
 * static NameEntries. The tests build them by id, by name and by default, cover Create, Assign and
 * copying, and expect invalid input to throw an error that carries the description's bounds.
 */
#include "Library/GT/Com/Enumeration.h"
#include "Library/GT/Com/PairTable.h"
#include "Library/GT/Com/StringTable.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

// Fallback pair for table lookups that miss: ToId then answers -1 and ToString an empty string.
const std::pair<int, std::string> kDefault(-1, std::string());

// Same shape as the loop modes: ids not contiguous, listed in rising order.
class CMode : public GT::CEnumeration<CMode> {
public:
    using CEnumeration::CEnumeration;
    static std::vector<std::pair<int, std::string>> NameEntries() {
        return {{0, "1SHOT"}, {1, "FWD"}, {3, "ALT++"}, {7, "ALT+-"},
                {8, "1SHOTR"}, {9, "FWDR"}, {11, "ALT++R"}, {15, "ALT+-R"}};
    }
};

class CCurve : public GT::CEnumeration<CCurve> {
public:
    using CEnumeration::CEnumeration;
    static std::vector<std::pair<int, std::string>> NameEntries() { return {{0, "LIN"}, {1, "LOG"}, {2, "SPL"}}; }
};

// An entry with an empty name is not a valid value.
class CGappy : public GT::CEnumeration<CGappy> {
public:
    using CEnumeration::CEnumeration;
    // Bounds come from the first and last entries, not from the smallest and largest ids, so here
    // they are 4 and 2, and a default-built value takes 4.
    static std::vector<std::pair<int, std::string>> NameEntries() { return {{4, "A"}, {5, ""}, {2, "B"}}; }
};

TEST(PairTableTest, LooksUpBothWaysWithTheDefaultPairAsFallback) {
    const GT::CStringTable table({{0, "A"}, {5, "B"}}, kDefault);
    EXPECT_EQ(table.GetCount(), 2);
    EXPECT_EQ(table.ToId("B"), 5);
    EXPECT_EQ(table.ToId("b"), -1);
    EXPECT_EQ(table.ToString(7), "");
    EXPECT_EQ(table.ToString(0), "A");
    EXPECT_EQ(table.ToIndexFirst(5), 1);
    // An id not in the table answers the count, 2, one past the last index.
    EXPECT_EQ(table.ToIndexFirst(6), 2);
    EXPECT_EQ(table.ToIndexSecond("A"), 0);

    const GT::CEnumerationDescription description(table);
    EXPECT_EQ(description.GetLowerBound(), 0);
    EXPECT_EQ(description.GetUpperBound(), 5);
    auto it = description.Instances();
    ASSERT_TRUE(it);
    std::vector<int> ids;
    while (it->HasNext()) {
        ids.push_back(it->Next());
    }
    EXPECT_EQ(ids, (std::vector<int>{0, 5}));
}

TEST(PairTableTest, EarlierEntryWinsAndInitializeReplaces) {
    // Duplicates keep the earlier entry both ways: X maps to 1, and id 1 maps to X, not Y.
    GT::CStringTable table({{1, "X"}, {2, "X"}, {1, "Y"}}, kDefault);
    EXPECT_EQ(table.ToId("X"), 1);
    EXPECT_EQ(table.ToString(1), "X");

    // Initialize replaces the entries and the default pair together, so old names now miss to -2
    // and old ids to none.
    table.Initialize({{9, "Z"}}, {-2, "none"});
    EXPECT_EQ(table.GetCount(), 1);
    EXPECT_EQ(table.ToId("X"), -2);
    EXPECT_EQ(table.ToString(1), "none");

    const GT::CStringTable empty(std::vector<std::pair<int, std::string>>{}, kDefault);
    EXPECT_EQ(empty.GetCount(), 0);
    const GT::CEnumerationDescription d(empty);
    EXPECT_EQ(d.GetLowerBound(), 0);
    // An empty table still answers bounds of 0 and an iterator with nothing to give.
    EXPECT_EQ(d.GetUpperBound(), 0);
    EXPECT_FALSE(d.Instances()->HasNext());

    // The array form, as the tone file's loop-type table is built.
    const std::pair<long, int> pairs[] = {{0, 10}, {1, 11}};
    // The array form takes a pointer and a count; misses answer the default pair's halves, 99 and
    // -1.
    const GT::CPairTable<long, int> loops(pairs, 2, {-1L, 99});
    EXPECT_EQ(loops.ToSecond(1), 11);
    EXPECT_EQ(loops.ToSecond(4), 99);
    EXPECT_EQ(loops.ToFirst(10), 0);
    EXPECT_EQ(loops.ToFirst(12), -1);
}

TEST(EnumerationTest, ValidValuesAndNames) {
    const CMode fwd(1);
    EXPECT_EQ(fwd.GetValue(), 1);
    EXPECT_EQ(fwd.ToString(), "FWD");
    EXPECT_EQ(CMode("ALT+-R").GetValue(), 15);
    // A default-built value takes the first entry's id.
    EXPECT_EQ(CMode().GetValue(), 0);
    EXPECT_EQ(CCurve().ToString(), "LIN");
    EXPECT_TRUE(CMode(3) == CMode("ALT++"));
    EXPECT_FALSE(CMode(3) == CMode(7));

    const auto& d = fwd.GetDescription();
    EXPECT_EQ(d.GetLowerBound(), 0);
    EXPECT_EQ(d.GetUpperBound(), 15);
    EXPECT_EQ(d.GetResolution(), 1);
    std::vector<int> ids;
    for (auto it = d.Instances(); it->HasNext();) {
        ids.push_back(it->Next());
    }
    EXPECT_EQ(ids, (std::vector<int>{0, 1, 3, 7, 8, 9, 11, 15}));
}

TEST(EnumerationTest, InvalidValuesThrowTheDescriptionsBounds) {
    struct Case {
        const char* label;
        std::function<void()> make;
        int lower, upper;
    };
    const Case cases[] = {
        {"id 2", [] { CMode m(2); }, 0, 15},
        {"default pair id", [] { CMode m(-1); }, 0, 15},
        {"unknown name", [] { CMode m("fwd"); }, 0, 15},
        {"empty name", [] { CCurve c(""); }, 0, 2},
        {"null name", [] { CCurve c(static_cast<const char*>(nullptr)); }, 0, 2},
        {"id with empty name", [] { CGappy g(5); }, 4, 2},
        {"create by id", [] { CCurve().Create(3); }, 0, 2},
        {"create by name", [] { CCurve().Create(std::string("CUBIC")); }, 0, 2},
    };
    // Each invalid construction runs inside its lambda; reaching ADD_FAILURE means nothing was
    // thrown, and any other exception type escapes and fails the test.
    for (const auto& c : cases) {
        try {
            c.make();
            ADD_FAILURE() << c.label << " did not throw";
        } catch (const GT::IRangedNumber<int>::CError& e) {
            EXPECT_EQ(e.GetLowerBound(), c.lower) << c.label;
            EXPECT_EQ(e.GetUpperBound(), c.upper) << c.label;
        }
    }
    EXPECT_EQ(CGappy().GetValue(), 4);
    // Id 5 is listed, but its name is empty, so Verify rejects it.
    EXPECT_FALSE(CGappy().Verify(5));
}

TEST(EnumerationTest, CreateAndAssign) {
    const CCurve log(1);
    // Create answers a new object of the same enumeration through the ranged-number interface and
    // leaves log at 1.
    std::unique_ptr<GT::IRangedNumber<int>> made = log.Create(2);
    EXPECT_EQ(made->GetValue(), 2);
    EXPECT_EQ(made->ToString(), "SPL");
    EXPECT_EQ(log.Create(std::string("LIN"))->GetValue(), 0);

    CCurve target(0);
    // Assign takes the value of another object of the same kind, here 2.
    target.Assign(*made);
    EXPECT_EQ(target.GetValue(), 2);

    // Another enumeration kind, or the object itself, changes nothing.
    const CMode mode(7);
    target.Assign(mode);
    EXPECT_EQ(target.GetValue(), 2);
    target.Assign(target);
    EXPECT_EQ(target.GetValue(), 2);

    CCurve copy(target);
    EXPECT_EQ(copy.GetValue(), 2);
    copy = log;
    EXPECT_EQ(copy.GetValue(), 1);
}

} // namespace
