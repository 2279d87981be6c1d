/*
 * Implements a pre-order and post-order struct walk and three change hooks that all report their
 * side edits through CZulBuffer::sBufferManager when it is set. The effect swapper keeps, per
 * buffer id, one saved copy of a struct's bytes from an offset onward for each selector index, and
 * swaps them when the selector changes. The fade range clipper pulls one end of a lower/upper pair
 * along when the other crosses it. The synchronizer copies a changed value's bytes into the value
 * at the same offset in the other segments enabled by a bit mask.
 */
#include "GE/Zul/FrameWork/ZulBufferOperation.h"

#include "GE/Zul/FrameWork/ZulBufferManager.h"
#include "GE/Zul/FrameWork/ZulStruct.h"
#include "GE/Zul/FrameWork/ZulTable.h"
#include "GE/Zul/FrameWork/ZulValue.h"

#include <algorithm>
#include <functional>

void CZulBufferOperation::Traverse(CZulStruct& root, IVisitor& visitor)
{
    // Visit runs before any child is walked and Leave after all descendants, so a visitor can keep
    // a stack of open structs.
    visitor.Visit(root);
    if (CZulStructs* children = root.GetChildStructs()) {
        for (const auto& child : *children) {
            Traverse(*child, visitor);
        }
    }
    visitor.Leave(root);
}

// ---- effect swapper ----

void CZulEffectSwapper::RegisterSwapStruct(CZulValue& selector, CZulStruct& swapped, int bufferId, long offset)
{
    // One registration per selector: registering the same selector again replaces the earlier
    // entry.
    mSwapStructs[&selector] = CSwapStruct{&swapped, bufferId, static_cast<std::int32_t>(offset)};
}

long CZulEffectSwapper::InitializeSwapBuffer(CZulStruct* swapped, long offset, const CZulStringTable& table, CBlocks& blocks)
{
    if (swapped == nullptr || swapped->GetData() == nullptr) {
        return 0;
    }
    const std::vector<unsigned char>& data = *swapped->GetData();
    // A negative offset becomes 0 and one past the end becomes the size; with 100 data bytes, an
    // offset of 40 makes each block hold bytes 40 to 99, and an offset of 200 makes every block
    // empty.
    const std::size_t from = std::min(static_cast<std::size_t>(std::max(0L, offset)), data.size());
    long count = 0;
    for (long i = 0; i < table.GetElementCount(); ++i) {
        const std::string& entry = table.ConvertIntegerToElement(i);
        // Each DELIMITER takes a snapshot of the data as it stands now; resets named before it
        // stay in force for later blocks. With entries {A, DELIMITER, B, DELIMITER}, block 0 has A
        // at its default and block 1 has both A and B at theirs.
        if (entry == "DELIMITER") {
            blocks.emplace_back(data.begin() + static_cast<std::ptrdiff_t>(from), data.end());
            ++count;
            continue;
        }
        CZulValue* value = nullptr;
        if (swapped->NameToValue(CZulName(entry), value) && value->Spec() != nullptr) {
            value->SetIntegerDirect(value->Spec()->mDefault);
        }
    }
    // The block count equals the number of DELIMITER entries; the table's other names only reset
    // values.
    return count;
}

long CZulEffectSwapper::InitializeSwapBuffer(int bufferId, const CZulStringTable& table, CZulStruct* swapped)
{
    auto entry = std::find_if(mSwapStructs.begin(), mSwapStructs.end(), [&](const auto& e) {
        // A non-null struct is matched by pointer, otherwise the buffer id is matched; the first
        // hit in the map's order (by selector address) is used.
        return swapped != nullptr ? e.second.mStruct == swapped : e.second.mBufferId == bufferId;
    });
    if (entry == mSwapStructs.end()) {
        return 0;
    }
    const CSwapStruct& swap = entry->second;
    CBlocks& blocks = mSwapBuffers[swap.mBufferId];
    // The blocks are rebuilt from scratch; operator[] creates an empty list for a new id.
    blocks.clear();
    const long count = InitializeSwapBuffer(swap.mStruct, swap.mOffset, table, blocks);
    // Loads the selector's current block back, undoing the default resets in the live data; if the
    // selector has no block, Restore returns false and the resets remain.
    Restore(swap, static_cast<int>(entry->first->GetInteger()));
    return count;
}

std::vector<unsigned char>* CZulEffectSwapper::SpecifySwapBuffer(int bufferId, int index)
{
    // operator[] leaves an empty entry behind for an unknown id, which then yields nullptr.
    CBlocks& blocks = mSwapBuffers[bufferId];
    if (index < 0 || static_cast<std::size_t>(index) >= blocks.size()) {
        return nullptr;
    }
    return &blocks[static_cast<std::size_t>(index)];
}

bool CZulEffectSwapper::Store(const CSwapStruct& swap, int index)
{
    std::vector<unsigned char>* block = SpecifySwapBuffer(swap.mBufferId, index);
    std::vector<unsigned char>* data = swap.mStruct != nullptr ? swap.mStruct->GetData() : nullptr;
    // The offset may equal the data size, which copies nothing; it may not be negative or beyond
    // the end.
    if (block == nullptr || data == nullptr || swap.mOffset < 0 || static_cast<std::size_t>(swap.mOffset) > data->size()) {
        return false;
    }
    // Only what both hold is copied: a block of another length never writes past either.
    const std::size_t count = std::min(block->size(), data->size() - static_cast<std::size_t>(swap.mOffset));
    std::copy_n(data->begin() + swap.mOffset, count, block->begin());
    return true;
}

bool CZulEffectSwapper::Restore(const CSwapStruct& swap, int index)
{
    std::vector<unsigned char>* block = SpecifySwapBuffer(swap.mBufferId, index);
    std::vector<unsigned char>* data = swap.mStruct != nullptr ? swap.mStruct->GetData() : nullptr;
    if (block == nullptr || data == nullptr || swap.mOffset < 0 || static_cast<std::size_t>(swap.mOffset) > data->size()) {
        return false;
    }
    const std::size_t count = std::min(block->size(), data->size() - static_cast<std::size_t>(swap.mOffset));
    // The reverse of Store: with a 60-byte block and 80 data bytes from offset 40, only 40 bytes
    // are written back.
    std::copy_n(block->begin(), count, data->begin() + swap.mOffset);
    return true;
}

bool CZulEffectSwapper::HandlePreSet(const CIntegerChanges& changes)
{
    // Only a batch of exactly one change is considered; any other batch returns false.
    if (changes.size() != 1) {
        return false;
    }
    CZulValue* selector = changes[0].first;
    const auto entry = mSwapStructs.find(selector);
    if (entry == mSwapStructs.end()) {
        return false;
    }
    const long oldIndex = selector->GetInteger();
    const long newIndex = changes[0].second;
    // Reselecting the current index returns true without storing or restoring anything.
    if (oldIndex == newIndex) {
        return true;
    }
    const CSwapStruct& swap = entry->second;
    // Saving into the old index's block before loading the new one keeps the edits made under the
    // old selection. If either step fails, the function returns true and leaves the selector at
    // its old index.
    if (!Store(swap, static_cast<int>(oldIndex)) || !Restore(swap, static_cast<int>(newIndex))) {
        return true;
    }
    // For a change from 0 to 2, the live bytes have gone into block 0 and block 2 has been copied
    // in, and the selector now reads 2.
    selector->SetIntegerDirect(newIndex);
    // Without a manager, no modification is recorded, but the struct is still sent.
    if (CZulBufferManager* buffers = CZulBuffer::sBufferManager) {
        buffers->AddToModifiedValues(selector);
    }
    swap.mStruct->SendMessage();
    return true;
}

// ---- fade range clipper ----

bool CZulFadeRangeClipper::HandlePostSet(const std::vector<CZulValue*>& values)
{
    // The sort happens once, on the first call; std::less gives a total order on the pointers even
    // across unrelated objects.
    if (!mSorted) {
        // Ordered by lower value, then upper value: a strict weak order on the pairs.
        std::stable_sort(mRanges.begin(), mRanges.end(), [](const CRange& a, const CRange& b) {
            std::less<const CZulValue*> less;
            if (a.mLower != b.mLower) {
                return less(a.mLower, b.mLower);
            }
            return less(a.mUpper, b.mUpper);
        });
        mSorted = true;
    }
    bool result = false;
    CZulBufferManager* buffers = CZulBuffer::sBufferManager;
    for (CZulValue* v : values) {
        // A value belongs to a range when it is that range's lower or upper value itself.
        const auto r = std::find_if(mRanges.begin(), mRanges.end(),
                                    [v](const CRange& range) { return range.mLower == v || range.mUpper == v; });
        if (r == mRanges.end()) {
            continue;
        }
        // Returns true once any value belongs to a range, even when nothing had to be clipped.
        result = true;
        if (v == r->mLower) {
            // With an upper of 20, a lower set to 30 raises the upper to 30. The partner is set
            // directly and only marked modified, so it does not pass through the handlers again.
            if (v->GetInteger() > r->mUpper->GetInteger()) {
                r->mUpper->SetIntegerDirect(v->GetInteger());
                if (buffers != nullptr) {
                    buffers->AddToModifiedValues(r->mUpper);
                }
            }
        } else if (v->GetInteger() < r->mLower->GetInteger()) {
            // With a lower of 10, an upper set to 5 drops the lower to 5.
            r->mLower->SetIntegerDirect(v->GetInteger());
            if (buffers != nullptr) {
                buffers->AddToModifiedValues(r->mLower);
            }
        }
    }
    return result;
}

// ---- buffer synchronizer ----

void CZulBufferSynchronizer::Register(CZulStruct& s)
{
    std::vector<unsigned char>* data = s.GetData();
    if (data == nullptr) {
        return;
    }
    // The segment starts at the data's start and runs for the smaller of the data size and the
    // struct's address-range size, with a negative size taken as 0; 128 data bytes and a range
    // size of 100 give 100 bytes.
    const std::size_t size = std::min(data->size(), static_cast<std::size_t>(std::max(0, s.GetAddressRange().GetSize().Get())));
    mSegments.push_back({&s, data->data(), data->data() + size});
}

void CZulBufferSynchronizer::Register(CZulStruct& s, const CZulAddressRange& range)
{
    std::vector<unsigned char>* data = s.GetData();
    // Rejects a negative begin, an end before the begin, or an end past the data; an empty range
    // is accepted.
    if (data == nullptr || range.GetBegin() < 0 || range.GetEnd() < range.GetBegin() ||
        static_cast<std::size_t>(range.GetEnd().Get()) > data->size()) {
        return;
    }
    mSegments.push_back({&s, data->data() + range.GetBegin().Get(), data->data() + range.GetEnd().Get()});
}

bool CZulBufferSynchronizer::HandlePostSet(const std::vector<CZulValue*>& values)
{
    bool result = false;
    CZulBufferManager* buffers = CZulBuffer::sBufferManager;
    for (CZulValue* v : values) {
        const unsigned char* p = v->GetData();
        if (p == nullptr) {
            continue;
        }
        bool found = false;
        std::ptrdiff_t offset = 0;
        std::vector<std::size_t> targets;
        for (std::size_t i = 0; i < mSegments.size(); ++i) {
            // Only bits 0 to 31 of the mask link segments.
            const long mask = mLinkMask != nullptr ? mLinkMask->GetInteger() : 0;
            if (i >= 32 || ((static_cast<std::uint64_t>(mask) >> i) & 1u) == 0) {
                continue;
            }
            const CSegment& segment = mSegments[i];
            // The linked segment holding the changed bytes becomes the source and gives their
            // offset; every other linked segment becomes a target.
            if (std::less_equal<const unsigned char*>()(segment.mFirst, p) && std::less<const unsigned char*>()(p, segment.mEnd)) {
                found = true;
                offset = p - segment.mFirst;
            } else {
                targets.push_back(i);
            }
        }
        // Needs both a source segment and at least one target.
        if (!found || targets.empty()) {
            continue;
        }
        const std::size_t size = static_cast<std::size_t>(std::max(0, v->GetAddressRange().GetSize().Get()));
        for (std::size_t i : targets) {
            const CSegment& target = mSegments[i];
            std::vector<CZulValue>* children = target.mStruct->GetChildValues();
            if (children == nullptr || target.mStruct->GetData() == nullptr) {
                continue;
            }
            for (CZulValue& other : *children) {
                // The child value matched is the one whose bytes start at the same offset in the
                // target. A 4-byte value at offset 12 of segment 0 is copied to the child at
                // offset 12 of segment 2.
                if (other.GetData() != target.mFirst + offset) {
                    continue;
                }
                // Never more than the value found holds, nor beyond its struct's data.
                const std::size_t otherSize = static_cast<std::size_t>(std::max(0, other.GetAddressRange().GetSize().Get()));
                std::vector<unsigned char>& targetData = *target.mStruct->GetData();
                const std::size_t at = static_cast<std::size_t>(other.GetData() - targetData.data());
                std::copy_n(p, std::min({size, otherSize, targetData.size() - at}), targetData.begin() + static_cast<std::ptrdiff_t>(at));
                if (buffers != nullptr) {
                    buffers->AddToModifiedValues(&other);
                }
                // Only the first match per target is copied and marked modified, and it is not run
                // through the handlers again.
                break;
            }
        }
        // Set once a source and targets were found, even if no child value in the targets matched.
        result = true;
    }
    return result;
}
