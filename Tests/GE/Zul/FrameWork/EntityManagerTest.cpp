// The entity manager: id mappers, bank lookup and conversion, inserters, iteration with a
// wildcard, and the overlap check.

#include "GE/Zul/FrameWork/ZulEntityManager.h"

#include <gtest/gtest.h>

#include <map>
#include <typeinfo>

namespace {

using CManager = CZulEntityManager;

// Information that carries only a number, so a test can tell which record was assigned.
class CInfo : public CManager::IInformation {
public:
    explicit CInfo(int n) : mN(n) {}
    int mN;
};

// Records by logical index; plain pushes go to the next free index.
class CInfoMapper : public CManager::IInformationMapper {
public:
    void Clear() override { mRecords.clear(); }
    // Only counts calls; nothing is actually released.
    void ShirinkToFit() override { ++mShrinks; }
    // A CPair puts its information at the pair's index; any other object goes in at the index
    // equal to the current record count. Anything that is not an IInformation makes the reference
    // dynamic_cast throw std::bad_cast.
    void PushBack(const IObject& object) override
    {
        if (const auto* pair = dynamic_cast<const CPair*>(&object)) {
            mRecords[pair->mIndex] = pair->mInformation;
        } else {
            mRecords[static_cast<int>(mRecords.size())] = &dynamic_cast<const CManager::IInformation&>(object);
        }
    }
    void SetLogicalSize(int size) override { mSize = size; }
    int GetLogicalSize() const override { return mSize; }
    int GetCount() const override { return static_cast<int>(mRecords.size()); }
    // Returns nullptr for an index that has no record.
    const CManager::IInformation* GetInformation(int index) const override
    {
        const auto it = mRecords.find(index);
        return it != mRecords.end() ? it->second : nullptr;
    }

    // Maps logical index to information the mapper does not own.
    std::map<int, const CManager::IInformation*> mRecords;
    int mSize = 0;
    int mShrinks = 0;
};

// Builds a bank that covers size entity numbers from base. programs may be null, and the
// CInfoMapper's logical size is set to match the bank's size.
std::unique_ptr<CManager::IBank> Bank(CZulEntityId base, int size, std::unique_ptr<CManager::IProgramIdMapper> programs)
{
    auto info = std::make_unique<CInfoMapper>();
    info->SetLogicalSize(size);
    return std::make_unique<CManager::CBank>(std::make_unique<CManager::CEntityIdMapper>(base, size), std::move(programs),
                                             std::move(info));
}

std::unique_ptr<CManager::IProgramIdMapper> Sequential(CZulProgramId base, int perBank, int size)
{
    return std::make_unique<CManager::CSequentialProgramIdMapper>(base, perBank, size);
}

} // namespace

TEST(ZulEntityManager, MappersIncludeAndConvert)
{
    // Covers entity numbers 10 to 14 in group (1, 0, 0).
    const CManager::CEntityIdMapper entities(CZulEntityId(1, 0, 0, 10), 5);
    struct Case {
        CZulEntityId mId;
        bool mIncluded;
        int mIndex;
    };
    // 14 maps to index 4. 15 and 9 fall outside the range, and so does a different third
    // component. A -2 number, or all -2 fields, counts as included but has no index.
    const Case cases[] = {
        {{1, 0, 0, 14}, true, 4},  {{1, 0, 0, 15}, false, -1}, {{1, 0, 0, -2}, true, -1},
        {{-2, -2, -2, -2}, true, -1}, {{1, 0, 1, 10}, false, -1}, {{1, 0, 0, 9}, false, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(entities.Includes(c.mId), c.mIncluded) << c.mId.mNumber;
        EXPECT_EQ(entities.ToIndex(c.mId), c.mIndex) << c.mId.mNumber;
    }
    // Index 5 is one past the size of 5, so it gives the default id.
    EXPECT_TRUE(entities.ToId(5) == CZulEntityId());

    // Index 9 with 8 programs per bank becomes bank 2 + 9 / 8 = 3 and program 9 % 8 = 1. (0,1,7)
    // lies below the base bank, and program 8 is not below the 8-per-bank limit.
    const CManager::CSequentialProgramIdMapper programs(CZulProgramId(0, 2, 0), 8, 20);
    EXPECT_TRUE(programs.ToId(9) == CZulProgramId(0, 3, 1));
    EXPECT_EQ(programs.ToIndex(CZulProgramId(0, 3, 1)), 9);
    EXPECT_EQ(programs.ToIndex(CZulProgramId(0, 1, 7)), -1);
    EXPECT_EQ(programs.ToIndex(CZulProgramId(0, 2, 8)), -1);
    // No programs per bank numbers nothing rather than dividing by zero.
    const CManager::CSequentialProgramIdMapper none(CZulProgramId(0, 0, 0), 0, 20);
    EXPECT_TRUE(none.ToId(3) == CZulProgramId());
    EXPECT_EQ(none.ToIndex(CZulProgramId(0, 0, 0)), -1);

    // Indices follow push order. The third push gets index 2, which is beyond logical size 2, and
    // pushing an entity id instead of a program id throws.
    CManager::CRandomProgramIdMapper random(2);
    random.PushBack(CZulProgramId(5, 1, 1));
    random.PushBack(CZulProgramId(5, 0, 0));
    random.PushBack(CZulProgramId(5, 9, 9));
    EXPECT_EQ(random.ToIndex(CZulProgramId(5, 0, 0)), 1);
    EXPECT_EQ(random.ToIndex(CZulProgramId(5, 9, 9)), -1); // beyond the logical size
    EXPECT_THROW(random.PushBack(CZulEntityId(1, 1, 1, 1)), std::bad_cast);
}

TEST(ZulEntityManager, BanksAreFoundConvertedFilledAndIterated)
{
    CManager manager;
    // Bank A covers entities 0 to 1 with programs (0,0,0) to (0,0,1). Bank B covers entities 10 to
    // 12 with programs (0,1,0) to (0,1,2). The next three banks are a rejected duplicate base, an
    // empty bank and a bank with no program mapper.
    manager.Register(Bank(CZulEntityId(1, 0, 0, 0), 2, Sequential(CZulProgramId(0, 0, 0), 8, 2)));
    manager.Register(Bank(CZulEntityId(1, 0, 0, 10), 3, Sequential(CZulProgramId(0, 1, 0), 8, 3)));
    manager.Register(Bank(CZulEntityId(1, 0, 0, 10), 9, nullptr)); // same base: not kept
    manager.Register(Bank(CZulEntityId(2, 0, 0, 0), 0, Sequential(CZulProgramId(1, 0, 0), 8, 0)));
    manager.Register(Bank(CZulEntityId(3, 0, 0, 0), 4, nullptr));
    EXPECT_EQ(manager.GetBankCount(), 4u);
    EXPECT_TRUE(manager.Verify());

    // Entity 11 is index 1 of bank B, which maps to program (0,1,1).
    EXPECT_TRUE(manager.Convert(CZulEntityId(1, 0, 0, 11)) == CZulProgramId(0, 1, 1));
    EXPECT_TRUE(manager.Convert(CZulProgramId(0, 1, 2)) == CZulEntityId(1, 0, 0, 12));
    EXPECT_TRUE(manager.Convert(CZulEntityId(1, 0, 0, -2)) == CZulProgramId());
    // 5 lies in the gap between bank A and bank B.
    EXPECT_FALSE(manager.IsValid(CZulEntityId(1, 0, 0, 5)));
    // A bank without program ids converts to none.
    EXPECT_FALSE(manager.IsValid(CZulEntityId(3, 0, 0, 1)));
    // A bank of logical size 0 is found only by its exact base.
    EXPECT_EQ(manager.Find(CZulEntityId(2, 0, 0, 0)), manager.End());
    ASSERT_NE(manager.SpecifyBank(CZulEntityId(2, 0, 0, 0)), manager.End());
    EXPECT_EQ(manager.GetBanksLogicalSize(CZulEntityId(2, 0, 0, 0)), 0);

    std::vector<CZulEntityId> seen;
    // A -2 number walks every entity of group (1, 0, 0) across banks in base order. The empty bank
    // and bank 3 belong to other groups and are skipped.
    for (auto it = manager.CreateIterator(CZulEntityId(1, 0, 0, -2)); !it->IsEnd(); it->Next()) {
        seen.push_back(it->CurrentEntityId());
    }
    const std::vector<CZulEntityId> expected{{1, 0, 0, 0}, {1, 0, 0, 1}, {1, 0, 0, 10}, {1, 0, 0, 11}, {1, 0, 0, 12}};
    EXPECT_EQ(seen, expected);
    auto one = manager.CreateIterator(CZulEntityId(1, 0, 0, 11));
    ASSERT_FALSE(one->IsEnd());
    EXPECT_TRUE(one->CurrentProgramId() == CZulProgramId(0, 1, 1));
    one->Next();
    EXPECT_TRUE(one->IsEnd());
    // No bank has group 9, so the iterator starts at its end.
    EXPECT_TRUE(manager.CreateIterator(CZulEntityId(9, 0, 0, -2))->IsEnd());

    const CInfo a(1), b(2), c(3);
    {
        // Assigns may come by entity id or by program id and in any order. The inserter counts as
        // done once all three slots of bank B are filled.
        auto inserter = manager.CreateInserter(CZulEntityId(1, 0, 0, 10), true);
        EXPECT_FALSE(inserter->IsNull());
        inserter->Assign(CZulEntityId(1, 0, 0, 12), c);
        inserter->Assign(CZulProgramId(0, 1, 0), a);
        EXPECT_FALSE(inserter->IsDone());
        // 99 is outside bank B, so this neither stores a record nor counts toward completion.
        inserter->Assign(CZulEntityId(1, 0, 0, 99), b); // outside: ignored
        inserter->Assign(CZulEntityId(1, 0, 0, 11), b);
        EXPECT_TRUE(inserter->IsDone());
    }
    auto it = manager.CreateIterator(CZulEntityId(1, 0, 0, 12));
    EXPECT_EQ(dynamic_cast<const CInfo*>(it->CurrentInformation())->mN, 3);
    EXPECT_EQ(manager.GetBanksPhysicalSize(CZulEntityId(1, 0, 0, 10)), 3);
    // No bank has base (7,0,0,0), so the inserter is null. It counts as done at once, and calling
    // Assign on it must not fail.
    auto null = manager.CreateInserter(CZulEntityId(7, 0, 0, 0), false);
    EXPECT_TRUE(null->IsNull());
    EXPECT_TRUE(null->IsDone());
    null->Assign(a);

    // Removing the empty bank leaves the other three registered.
    manager.Unregister(CZulEntityId(2, 0, 0, 0));
    EXPECT_EQ(manager.GetBankCount(), 3u);
}

TEST(ZulEntityManager, VerifyFindsOverlappingBanks)
{
    struct Case {
        std::int32_t mSecondBase;
        int mSecondProgramBank;
        bool mValid;
    };
    // The first bank covers entities 0 to 9 and program bank 0, programs 0 to 9. A second base of
    // 5 shares entities 5 to 9. A base of 10 only touches the first range. Program bank 0 reuses
    // the first bank's program ids.
    const Case cases[] = {
        {5, 5, false},  // entity ranges overlap
        {10, 5, true},  // entity ranges touch
        {10, 0, false}, // program ranges overlap
    };
    for (const Case& c : cases) {
        CManager manager;
        manager.Register(Bank(CZulEntityId(1, 0, 0, 0), 10, Sequential(CZulProgramId(0, 0, 0), 10, 10)));
        manager.Register(
            Bank(CZulEntityId(1, 0, 0, c.mSecondBase), 10, Sequential(CZulProgramId(0, c.mSecondProgramBank, 0), 10, 10)));
        EXPECT_EQ(manager.Verify(), c.mValid) << c.mSecondBase;
    }
}
