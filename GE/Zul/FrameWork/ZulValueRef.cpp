/*
 * Binds a value reference by evaluating each index group in its name, substituting the numbers,
 * and looking the resulting name up in the buffer manager. The values read by those expressions
 * are collected as dependencies, together with their own dependencies. A file-wide counter limits
 * how deeply binding may nest through the expression evaluation.
 */
#include "GE/Zul/FrameWork/ZulValueRef.h"

#include "GE/Zul/FrameWork/ZulBufferManager.h"
#include "GE/Zul/FrameWork/ZulExpression.h"
#include "GE/Zul/FrameWork/ZulString.h"
#include "GE/Zul/FrameWork/ZulTextOut.h"
#include "GE/Zul/FrameWork/ZulValue.h"

#include <algorithm>

namespace {

// Index groups may name values with index groups of their own; a name nested deeper than this
// is refused rather than followed until the stack ends.
constexpr int kMaxNesting = 32;
int sNesting = 0;

struct CNestingScope {
    CNestingScope() { ++sNesting; }
    ~CNestingScope() { --sNesting; }
};

} // namespace

bool CZulValueRef::Associate()
{
    // Cleared first, so a failed binding leaves no stale dependencies. mValue keeps its earlier
    // binding on failure.
    mDependencies.clear();
    // The check comes before the scope object exists, so a refused call does not change the count.
    if (sNesting >= kMaxNesting) {
        return false;
    }
    // Decrements the count on every return path below.
    const CNestingScope scope;
    std::string name = mName;
    std::string::size_type pos = 0;
    for (;;) {
        std::string::size_type begin = pos;
        std::string::size_type end = 0;
        if (!ExtractIndexString(name, begin, end)) {
            break;
        }
        CZulValueRefs local;
        long result = 0;
        // Evaluates the group's text; the references it reads are filled into local.
        if (!CZulExpression(name.substr(begin, end - begin)).EvaluateFirst(result, local)) {
            return false;
        }
        // Dependencies are flattened and may repeat; DependsOn only needs membership.
        for (const CZulValueRef& ref : local) {
            mDependencies.push_back(ref.GetValue());
            mDependencies.insert(mDependencies.end(), ref.GetDependencies().begin(), ref.GetDependencies().end());
        }
        const std::string number = FormatString("%ld", result);
        name.replace(begin, end - begin, number);
        // Resumes one character past the inserted number. A group evaluating to 12 becomes "12"
        // and scanning continues after its closing character.
        pos = begin + number.size() + 1;
    }
    CZulBufferManager* manager = CZulBuffer::sBufferManager;
    CZulValue* value = nullptr;
    if (manager == nullptr || !manager->NameToValue(CZulName(name), value)) {
        return false;
    }
    mValue = value;
    return true;
}

bool CZulValueRef::DependsOn(const CZulValue* value) const
{
    return std::find(mDependencies.begin(), mDependencies.end(), value) != mDependencies.end();
}

CZulValueRef* CZulValueRefs::Find(const std::string& name)
{
    for (CZulValueRef& ref : *this) {
        if (ref.GetName() == name) {
            return &ref;
        }
    }
    return nullptr;
}

const CZulValueRef* CZulValueRefs::Find(const std::string& name) const
{
    return const_cast<CZulValueRefs*>(this)->Find(name);
}

// Stops at the first failure; references before it stay bound, and later ones are not touched.
bool CZulValueRefs::Associate()
{
    for (CZulValueRef& ref : *this) {
        if (!ref.Associate()) {
            if (CZulTextOut* out = CZulBuffer::GetMonitorOut()) {
                out->Write("Unable to convert value reference name %s to value.\n", ref.GetName().c_str());
            }
            return false;
        }
    }
    return true;
}
