#include "GE/Zul/Control/ZulProgressBar.h"

#include "GE/Zul/FrameWork/ZulX.h"

#include <string>

namespace {

// The message texts come from the catalogue, so only integer places are filled in: "%d" and
// "%ld" take the two numbers in turn, "%%" is a percent sign, anything else stays as written.
std::string FillSteps(const std::string& format, long step, long count)
{
    std::string out;
    int used = 0;
    for (std::string::size_type i = 0; i < format.size(); ++i) {
        if (format[i] != '%') {
            out += format[i];
            continue;
        }
        if (format.compare(i, 2, "%%") == 0) {
            out += '%';
            ++i;
            continue;
        }
        std::string::size_type length = 0;
        if (format.compare(i, 2, "%d") == 0) {
            length = 2;
        } else if (format.compare(i, 3, "%ld") == 0) {
            length = 3;
        }
        if (length == 0 || used >= 2) {
            out += format[i];
            continue;
        }
        out += std::to_string(used == 0 ? step : count);
        ++used;
        i += length - 1;
    }
    return out;
}

} // namespace

CZulProgressBar::CJanitor::CJanitor(long stepCount, int code) : CJanitor(ZulX().GetProgressBar(), stepCount, code) {}

CZulProgressBar::CJanitor::CJanitor(CZulProgressBar* bar, long stepCount, int code)
    : mBar(bar), mStepCount(stepCount), mText(ZulMessageText(code))
{
    if (mBar != nullptr) {
        mBar->Start(mStepCount, mText, false);
    }
}

CZulProgressBar::CJanitor::~CJanitor()
{
    if (mBar != nullptr) {
        mBar->End();
    }
}

void CZulProgressBar::CJanitor::IncreaseStep()
{
    if (mBar == nullptr || mTaken >= mStepCount) {
        return;
    }
    ++mTaken;
    const long step = mBar->GetStep() + 1;
    mBar->SetStep(step);
    mBar->SetText(FillSteps(mText, step, mStepCount));
}
