#pragma once
// The progress display for long operations; the host implements it and installs it in the
// framework root. Without one, progress scopes do nothing.

#include <string>

class CZulProgressBar {
public:
    virtual ~CZulProgressBar() = default;
    virtual void Start(long stepCount, const std::string& text, bool cancelable) = 0;
    virtual void End() = 0;
    virtual void SetStep(long step) { mStep = step; }
    virtual void SetText(const std::string& text) { mText = text; }
    virtual bool IsCanceled() const { return false; }
    virtual void SetStepCount(long) {}

    long GetStepCount() const { return mStepCount; }
    long GetStep() const { return mStep; }
    const std::string& GetText() const { return mText; }

    // One progress run, from construction to destruction.
    class CJanitor {
    public:
        // The framework root's progress display; the text is the message of the code, a
        // format taking the step reached and the step count.
        CJanitor(long stepCount, int code);
        CJanitor(CZulProgressBar* bar, long stepCount, int code);
        ~CJanitor();
        CJanitor(const CJanitor&) = delete;
        CJanitor& operator=(const CJanitor&) = delete;

        // Advances by one step, never past the step count.
        void IncreaseStep();

    private:
        CZulProgressBar* mBar;
        long mStepCount;
        long mTaken = 0;
        std::string mText;
    };

protected:
    long mStepCount = 100;
    long mStep = 0;
    std::string mText;
};
