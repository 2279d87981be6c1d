#pragma once
// The sample library's diagnostic text stream: a stack of loggers, each handing
// every flushed line to a printer. The program installs only the null printer.

#include <memory>
#include <ostream>
#include <sstream>
#include <stack>
#include <string>

namespace SL {

class CGeneralStringBuffer : public std::stringbuf {
public:
    class IPrinter {
    public:
        virtual ~IPrinter() = default;
        virtual void Print(const std::string& text) = 0;
    };

    explicit CGeneralStringBuffer(IPrinter& printer);
    ~CGeneralStringBuffer() override;

    // Hands the pending text to the printer and empties the buffer.
    void Print();

protected:
    int_type overflow(int_type c) override;
    int sync() override;

private:
    IPrinter& mPrinter;
};

class CLogger : public std::ostream {
public:
    class CNullPrinter : public CGeneralStringBuffer::IPrinter {
    public:
        void Print(const std::string&) override {}
    };

    explicit CLogger(std::shared_ptr<CGeneralStringBuffer::IPrinter> printer);
    ~CLogger() override;

    // The top logger; pushes one over a null printer when the stack is empty.
    static std::ostream& Instance();
    static void Push(std::shared_ptr<CGeneralStringBuffer::IPrinter> printer);
    static void Pop();
    static void Clear();

private:
    static std::stack<std::shared_ptr<CLogger>>& Loggers();

    std::shared_ptr<CGeneralStringBuffer::IPrinter> mPrinter;
    std::shared_ptr<CGeneralStringBuffer> mBuffer;
};

} // namespace SL
