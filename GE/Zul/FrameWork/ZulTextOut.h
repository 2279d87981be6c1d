#pragma once
// Text sinks of the framework: the monitor, error, clipboard and buffered outputs all derive
// from CZulTextOut, which indents every line and formats printf-style.

#include <fstream>
#include <sstream>
#include <string>

class CZulTextOut {
public:
    enum EDialogType { DialogTypeOk = 0, DialogTypeOkCancel = 1, DialogTypeYesNo = 2, DialogTypeYesNoCancel = 3 };
    enum EDialogIcon { DialogIconNote = 0, DialogIconCaution = 1, DialogIconStop = 2 };

    CZulTextOut() = default;
    virtual ~CZulTextOut() = default;
    CZulTextOut(const CZulTextOut&) = delete;
    CZulTextOut& operator=(const CZulTextOut&) = delete;

    // Formats the whole text however long it is; nothing is cut.
    virtual void Write(const char* format, ...) __attribute__((format(printf, 2, 3)));
    virtual void Write(const std::string& text);
    virtual void Indent(int delta);
    virtual int Dialog(EDialogType type, const std::string& text, EDialogIcon icon);

    const std::string& GetIndent() const { return mIndent; }

protected:
    virtual void DoWrite(const std::string& text);

private:
    std::string mIndent;
    bool mAtLineStart = true;
};

// Holds the last text written until it is flushed into another output.
class CZulTextOutBuffer : public CZulTextOut {
public:
    void Flush(CZulTextOut* target);
    const std::string& GetText() const { return mText; }

protected:
    void DoWrite(const std::string& text) override;

private:
    std::string mText;
};

class CZulTextOutStringStream : public std::ostringstream, public CZulTextOut {
public:
    using CZulTextOut::Write;

protected:
    void DoWrite(const std::string& text) override;
};

class CZulTextOutFStream : public std::ofstream, public CZulTextOut {
public:
    CZulTextOutFStream() = default;
    explicit CZulTextOutFStream(const std::string& path) : std::ofstream(path, std::ios::binary) {}
    using CZulTextOut::Write;

protected:
    void DoWrite(const std::string& text) override;
};
