// libFuzzer target over the script reader, the parameter-tree builder, value references and
// the expression evaluator: any bytes must end in a clean answer, never a crash. Built only
// into the libFuzzer program; in the test program this file is empty.

#ifdef QX_FUZZER_BUILD

#include "GE/Zul/FrameWork/Zul.h"
#include "GE/Zul/FrameWork/ZulExpression.h"
#include "GE/Zul/FrameWork/ZulTextWriter.h"
#include "GE/Zul/FrameWork/ZulValueRef.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>

class CZulGraphDrawer {
public:
    virtual ~CZulGraphDrawer() = default;
};

namespace {

class CQuietOut : public CZulTextOut {
protected:
    void DoWrite(const std::string&) override {}
};

class CFuzzTextWriter : public CZulTextWriter {
public:
    bool CreateFont(const SFontCreationAttribute& attribute) override
    {
        mAttribute = attribute;
        return true;
    }
    bool GetAttribute(SFontCreationAttribute& attribute) const override
    {
        attribute = mAttribute;
        return true;
    }
    void Write(UL::ADrawInfo*, const GT::CRectT<long>&, const std::string&) override {}

private:
    SFontCreationAttribute mAttribute;
};

class CFuzzFactory : public IZulResourceFactory {
public:
    std::unique_ptr<CZulTextWriter> CreateTextWriter() const override { return std::make_unique<CFuzzTextWriter>(); }
    std::unique_ptr<CZulGraphDrawer> CreateGraphDrawer() const override { return nullptr; }
};

} // namespace

int QxFuzzZulScript(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    CZul zul;
    zul.SetMonitorOut(new CQuietOut);
    zul.mResourceManager.SetFactory(std::make_unique<CFuzzFactory>());
    std::istringstream in(text);
    if (zul.ReadScript(in)) {
        zul.Create();
    }
    // The same bytes as an expression and as a value name, against whatever tree was built.
    CZulValueRefs refs;
    long result = 0;
    CZulExpression(text).EvaluateFirst(result, refs);
    CZulValueRef ref{CZulName(text)};
    ref.Associate();
    return 0;
}

#endif
