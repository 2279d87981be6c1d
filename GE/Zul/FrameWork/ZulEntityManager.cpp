/*
 * Maps entities between two numbering schemes, entity ids and program ids, through banks. Each
 * bank pairs an entity id mapper and an information mapper with an optional program id mapper over
 * one shared index range. A conversion finds the bank that includes the id, takes its index and
 * asks the other mapper for the id at that index. Inserters fill a bank's mappers, iterators walk
 * the entries matching a pattern bank by bank, and Verify checks that no two non-empty banks
 * overlap in either scheme.
 */
#include "GE/Zul/FrameWork/ZulEntityManager.h"

#include <algorithm>

using CManager = CZulEntityManager;

// ---- mappers ----

int CManager::CEntityIdMapper::ToIndex(const CZulEntityId& id) const
{
    // Unlike Includes, no wildcard is accepted: kind, group and subgroup must equal the base. With
    // base number 100 and size 16, number 105 gives 5 and 116 gives -1.
    if (id.HasNegative() || id.mKind != mBase.mKind || id.mGroup != mBase.mGroup || id.mSubgroup != mBase.mSubgroup) {
        return -1;
    }
    // Computed in 64 bits, so a large difference is range-checked instead of wrapping.
    const std::int64_t index = static_cast<std::int64_t>(id.mNumber) - mBase.mNumber;
    return index >= 0 && index < mSize ? static_cast<int>(index) : -1;
}

CZulEntityId CManager::CEntityIdMapper::ToId(int index) const
{
    if (index < 0 || index >= mSize) {
        return CZulEntityId();
    }
    CZulEntityId id = mBase;
    id.mNumber += index;
    return id;
}

bool CManager::CEntityIdMapper::Includes(const CZulEntityId& id) const
{
    // An empty mapper includes nothing, not even for an all-wildcard pattern.
    if (mSize < 1) {
        return false;
    }
    // A field equal to kAny matches any value, so one pattern can select the whole mapper.
    auto matches = [](std::int32_t field, std::int32_t base) { return field == base || field == CZulEntityId::kAny; };
    if (!matches(id.mKind, mBase.mKind) || !matches(id.mGroup, mBase.mGroup) || !matches(id.mSubgroup, mBase.mSubgroup)) {
        return false;
    }
    const std::int64_t number = id.mNumber;
    return number == CZulEntityId::kAny ||
           (number >= mBase.mNumber && number < static_cast<std::int64_t>(mBase.mNumber) + mSize);
}

int CManager::CSequentialProgramIdMapper::ToIndex(const CZulProgramId& id) const
{
    // A program at or beyond the per-bank count is refused, since it would alias the next bank's
    // first programs.
    if (mPerBank < 1 || id.HasNegative() || id.mKind != mBase.mKind || id.mProgram >= mPerBank) {
        return -1;
    }
    // Banks lie back to back: base bank 2, program 0 and 128 per bank put bank 3 program 5 at
    // index 133.
    const std::int64_t index = (static_cast<std::int64_t>(id.mBank) - mBase.mBank) * mPerBank + id.mProgram - mBase.mProgram;
    return index >= 0 && index < mSize ? static_cast<int>(index) : -1;
}

CZulProgramId CManager::CSequentialProgramIdMapper::ToId(int index) const
{
    if (mPerBank < 1 || index < 0 || index >= mSize) {
        return CZulProgramId();
    }
    // The inverse of ToIndex: base bank 2, base program 10, 128 per bank and index 120 give v =
    // 130, so bank 3, program 2, which ToIndex maps back to 120.
    const std::int64_t v = static_cast<std::int64_t>(index) + mBase.mProgram;
    return CZulProgramId(mBase.mKind, static_cast<std::int32_t>(mBase.mBank + v / mPerBank),
                         static_cast<std::int32_t>(v - (v / mPerBank) * mPerBank));
}

int CManager::CRandomProgramIdMapper::ToIndex(const CZulProgramId& id) const
{
    const auto it = std::find(mIds.begin(), mIds.end(), id);
    if (it == mIds.end()) {
        return -1;
    }
    // An id stored beyond the logical size counts as absent.
    const auto index = it - mIds.begin();
    return index < mSize ? static_cast<int>(index) : -1;
}

CZulProgramId CManager::CRandomProgramIdMapper::ToId(int index) const
{
    // The index is bounded by both the logical size and the number of stored ids.
    if (index < 0 || index >= mSize || static_cast<std::size_t>(index) >= mIds.size()) {
        return CZulProgramId();
    }
    return mIds[static_cast<std::size_t>(index)];
}

// ---- bank ----

CManager::CBank::CBank(std::unique_ptr<IEntityIdMapper> entityIds, std::unique_ptr<IProgramIdMapper> programIds,
                       std::unique_ptr<IInformationMapper> information)
    : mEntityIds(std::move(entityIds)), mProgramIds(std::move(programIds)), mInformation(std::move(information))
{
}

CManager::CBank::~CBank()
{
    // Released explicitly in this order, information, program ids, entity ids, regardless of the
    // members' declaration order.
    mInformation.reset();
    mProgramIds.reset();
    mEntityIds.reset();
}

void CManager::CBank::SetLogicalSize(int size)
{
    // The entity id and information mappers are used unchecked, so a bank needs both; only the
    // program id mapper may be absent.
    mEntityIds->SetLogicalSize(size);
    if (mProgramIds != nullptr) {
        mProgramIds->SetLogicalSize(size);
    }
    mInformation->SetLogicalSize(size);
}

// A bank without a program id mapper maps no program ids.
CZulProgramId CManager::CBank::GetProgramId(int index) const
{
    return mProgramIds != nullptr ? mProgramIds->ToId(index) : CZulProgramId();
}

int CManager::CBank::GetIndex(const CZulProgramId& id) const
{
    return mProgramIds != nullptr ? mProgramIds->ToIndex(id) : -1;
}

bool CManager::CBank::Includes(const CZulProgramId& id) const
{
    return mProgramIds != nullptr && mProgramIds->Includes(id);
}

// ---- inserter ----

namespace {

// Returned when no bank matches, so callers can assign without checking; it reports itself done
// and ignores every assignment.
class CNullInserter : public CZulEntityManager::IInserter {
public:
    bool IsNull() const override { return true; }
    bool IsDone() const override { return true; }
    void Assign(const CZulEntityManager::IInformation&) override {}
    void Assign(const CZulEntityId&, const CZulEntityManager::IInformation&) override {}
    void Assign(const CZulProgramId&, const CZulEntityManager::IInformation&) override {}
};

// Calls op on each of the bank's mappers, skipping an absent program id mapper.
void ForEachMapper(CZulEntityManager::IBank& bank, void (CZulEntityManager::IMapper::*op)())
{
    (bank.EntityIdMapper()->*op)();
    if (bank.ProgramIdMapper() != nullptr) {
        (bank.ProgramIdMapper()->*op)();
    }
    (bank.InformationMapper()->*op)();
}

} // namespace

CManager::CInserter::CInserter(IBank& bank, bool clear) : mBank(bank)
{
    if (clear) {
        ForEachMapper(mBank, &IMapper::Clear);
    }
}

CManager::CInserter::~CInserter()
{
    // Trimming happens once, when the inserter goes away, not after each assignment.
    ForEachMapper(mBank, &IMapper::ShirinkToFit);
}

void CManager::CInserter::Assign(const IInformation& information)
{
    // Appended with no index: information is stored in the order of these calls.
    mBank.InformationMapper()->PushBack(information);
}

void CManager::CInserter::Assign(const CZulEntityId& id, const IInformation& information)
{
    // An id outside the bank is dropped without an error.
    const int index = mBank.GetIndex(id);
    if (index != -1) {
        mBank.InformationMapper()->PushBack(IInformationMapper::CPair(index, &information));
    }
}

void CManager::CInserter::Assign(const CZulProgramId& id, const IInformation& information)
{
    IProgramIdMapper* programs = mBank.ProgramIdMapper();
    if (programs == nullptr) {
        return;
    }
    // A random mapper has no computed position, so the id and its information are appended
    // together and stay at the same index.
    if (auto* random = dynamic_cast<CRandomProgramIdMapper*>(programs)) {
        random->PushBack(id);
        mBank.InformationMapper()->PushBack(information);
        return;
    }
    const int index = programs->ToIndex(id);
    if (index != -1) {
        mBank.InformationMapper()->PushBack(IInformationMapper::CPair(index, &information));
    }
}

// ---- iterator ----

CManager::CIterator::CIterator(const CZulEntityId& pattern, const CBanks& banks)
    : mPattern(pattern), mBanks(banks), mCurrent(banks.end())
{
    Seek(banks.begin());
}

void CManager::CIterator::Seek(CBanks::const_iterator from)
{
    // The first bank from here that includes the pattern; a wildcard number starts at index 0, a
    // specific one at its own index.
    mCurrent = std::find_if(from, mBanks.end(), [this](const std::unique_ptr<IBank>& b) { return b->Includes(mPattern); });
    if (mCurrent != mBanks.end()) {
        mIndex = mPattern.mNumber == CZulEntityId::kAny ? 0 : (*mCurrent)->GetIndex(mPattern);
    }
}

void CManager::CIterator::Next()
{
    if (mCurrent == mBanks.end()) {
        return;
    }
    // A specific number names one entity, so one step ends the iteration.
    if (mPattern.mNumber != CZulEntityId::kAny) {
        mCurrent = mBanks.end();
        return;
    }
    // Past the last logical index, the search moves on to the next bank that includes the pattern.
    if (++mIndex >= (*mCurrent)->GetLogicalSize()) {
        Seek(std::next(mCurrent));
    }
}

// ---- manager ----

void CManager::Register(std::unique_ptr<IBank> bank)
{
    if (bank != nullptr) {
        mBanks.insert(std::move(bank));
    }
}

CManager::CBanks::const_iterator CManager::Find(const CZulEntityId& id) const
{
    // The first bank that includes the id; end() when none does.
    return std::find_if(mBanks.begin(), mBanks.end(), [&](const std::unique_ptr<IBank>& b) { return b->Includes(id); });
}

CManager::CBanks::const_iterator CManager::Find(const CZulProgramId& id) const
{
    return std::find_if(mBanks.begin(), mBanks.end(), [&](const std::unique_ptr<IBank>& b) { return b->Includes(id); });
}

CManager::CBanks::const_iterator CManager::SpecifyBank(const CZulEntityId& id) const
{
    const auto found = Find(id);
    if (found != mBanks.end()) {
        return found;
    }
    // Falls back to the bank whose entity id base equals the id, so a bank whose Includes rejects
    // it can still be reached by its exact base.
    return std::find_if(mBanks.begin(), mBanks.end(),
                        [&](const std::unique_ptr<IBank>& b) { return b->GetEntityIdBase() == id; });
}

void CManager::Unregister(const CZulEntityId& id)
{
    const auto found = SpecifyBank(id);
    if (found != mBanks.end()) {
        mBanks.erase(found);
    }
}

int CManager::GetBanksPhysicalSize(const CZulEntityId& id) const
{
    const auto found = SpecifyBank(id);
    // 0 when no bank matches.
    return found != mBanks.end() ? (*found)->GetPhysicalSize() : 0;
}

int CManager::GetBanksLogicalSize(const CZulEntityId& id) const
{
    const auto found = SpecifyBank(id);
    return found != mBanks.end() ? (*found)->GetLogicalSize() : 0;
}

bool CManager::SetBanksLogicalSize(const CZulEntityId& id, int size)
{
    const auto found = SpecifyBank(id);
    if (found == mBanks.end()) {
        return false;
    }
    (*found)->SetLogicalSize(size);
    return true;
}

CZulProgramId CManager::Convert(const CZulEntityId& id) const
{
    // Ids with a negative field are refused before any bank is searched.
    if (id.HasNegative()) {
        return CZulProgramId();
    }
    const auto found = Find(id);
    // The entity's index in its bank selects the program id at that index; a bank without a
    // program id mapper yields the default id.
    return found != mBanks.end() ? (*found)->GetProgramId((*found)->GetIndex(id)) : CZulProgramId();
}

CZulEntityId CManager::Convert(const CZulProgramId& id) const
{
    if (id.HasNegative()) {
        return CZulEntityId();
    }
    const auto found = Find(id);
    return found != mBanks.end() ? (*found)->GetEntityId((*found)->GetIndex(id)) : CZulEntityId();
}

std::unique_ptr<CManager::IInserter> CManager::CreateInserter(const CZulEntityId& id, bool clear)
{
    const auto found = SpecifyBank(id);
    if (found == mBanks.end()) {
        // Never null: without a bank, callers get an inserter that ignores everything.
        return std::make_unique<CNullInserter>();
    }
    return std::make_unique<CInserter>(**found, clear);
}

std::unique_ptr<CManager::CIterator> CManager::CreateIterator(const CZulEntityId& pattern) const
{
    return std::make_unique<CIterator>(pattern, mBanks);
}

bool CManager::Verify() const
{
    // A bank of no entities covers no range and cannot overlap another.
    auto entityRange = [](const IBank& b) {
        // A half-open range from the first id to one past the last logical one: numbers 100 to 115
        // give [100, 116).
        CZulEntityId end = b.GetEntityId(b.GetLogicalSize() - 1);
        ++end.mNumber;
        return std::make_pair(b.GetEntityId(0), end);
    };
    auto programRange = [](const IBank& b) {
        CZulProgramId end = b.GetProgramId(b.GetLogicalSize() - 1);
        ++end.mProgram;
        return std::make_pair(b.GetProgramId(0), end);
    };
    for (auto a = mBanks.begin(); a != mBanks.end(); ++a) {
        if ((*a)->GetLogicalSize() < 1) {
            continue;
        }
        for (auto b = std::next(a); b != mBanks.end(); ++b) {
            if ((*b)->GetLogicalSize() < 1) {
                continue;
            }
            const auto ea = entityRange(**a);
            const auto eb = entityRange(**b);
            // Ranges overlap when each starts before the other ends: [100, 116) and [110, 120)
            // overlap, [116, 120) does not.
            if (eb.first < ea.second && ea.first < eb.second) {
                return false;
            }
            // Banks without program ids have no program range to overlap.
            if ((*a)->ProgramIdMapper() == nullptr || (*b)->ProgramIdMapper() == nullptr) {
                continue;
            }
            const auto pa = programRange(**a);
            const auto pb = programRange(**b);
            if (pb.first < pa.second && pa.first < pb.second) {
                return false;
            }
        }
    }
    return true;
}
